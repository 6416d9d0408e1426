// Shared fixture of the renderer tests: headless Allegro, a fresh VIP memory,
// the seventeen work bitmaps of an emulation run (no screen), and small
// writers for characters, cells, worlds and objects.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bus/memory_map.h"
#include "cart/memory_setup.h"
#include "cart/rom_loader.h"
#include "frontend/settings.h"
#include "headless_allegro.h"
#include "video/backgrounds.h"
#include "video/masked_copy.h"
#include "video/objects.h"
#include "video/render.h"
#include "video/screen_output.h"

// A two-bit value repeated over the eight pixels of a character row.
constexpr uint16_t solid_row(int v) {
    return static_cast<uint16_t>(v * 0x5555);
}

// Keys for the viewers without a keyboard: a stand-in keyboard driver lets
// readkey take what simulate_keypress queued. When the queue runs dry the
// driver queues Esc, so a viewer under test always ends, and counts it.
inline int fake_keyboard_dry_reads = 0;
inline int fake_keyboard_init() {
    return 0;
}
inline void fake_keyboard_exit() {}
inline void fake_keyboard_ran_dry() {
    ++fake_keyboard_dry_reads;
    simulate_keypress(27);
}
inline KEYBOARD_DRIVER make_fake_keyboard_driver() {
    KEYBOARD_DRIVER d = {};
    d.name = d.desc = d.ascii_name = "fake";
    d.init = fake_keyboard_init;
    d.exit = fake_keyboard_exit;
    d.wait_for_input = fake_keyboard_ran_dry;  // readkey calls it while the queue is empty
    return d;
}
inline KEYBOARD_DRIVER fake_keyboard_driver = make_fake_keyboard_driver();

// Puts the stand-in driver in place (when no real keyboard is installed)
// and queues the character codes.
inline void feed_keys(const std::string& keys) {
    if (!keyboard_driver) keyboard_driver = &fake_keyboard_driver;
    for (char c : keys) simulate_keypress(static_cast<unsigned char>(c));
}
inline void remove_fake_keyboard() {
    if (keyboard_driver == &fake_keyboard_driver) {
        clear_keybuf();
        keyboard_driver = nullptr;
    }
    fake_keyboard_dry_reads = 0;
}

// World halfword 0.
constexpr uint16_t LON_BIT = 0x8000;
constexpr uint16_t RON_BIT = 0x4000;
constexpr uint16_t END_BIT = 0x0040;
constexpr uint16_t bgm_bits(int bgm) {
    return static_cast<uint16_t>(bgm << 12);
}
constexpr uint16_t scx_bits(int scx) {
    return static_cast<uint16_t>(scx << 10);
}
constexpr uint16_t scy_bits(int scy) {
    return static_cast<uint16_t>(scy << 8);
}

// A world record by its halfwords; w and h are the record values (size - 1).
struct WorldRecord {
    uint16_t h0;
    int gx, gp, gy, mx, mp, my;
    uint16_t w, h, param_base;
};

class RenderFixture : public ::testing::Test {
   protected:
    void SetUp() override {
        start_headless_allegro();
        setup_memory_map(static_cast<uint8_t*>(calloc(4, 1)), 4);
        memory_map.vip_regs = VipRegisters{};
        for (int& f : bg_segment_dirty) f = 0;
        framebuffer_dirty = objects_dirty = bg_palette_dirty = obj_palette_dirty =
            brightness_dirty = 0;
        set_default_options();
        use_vip_palettes = 0;
        object_group = 3;
        for (BITMAP*& b : bg_segment_bitmaps) b = make(512, 512);
        left_image = make(EYE_IMAGE_SIZE, EYE_IMAGE_SIZE);
        right_image = make(EYE_IMAGE_SIZE, EYE_IMAGE_SIZE);
        compose_image = make(768, 448);
        // Identity palettes: value v shows as v + 1 in backgrounds and objects.
        for (int p = 0; p < 4; p++)
            memory_map.vip_regs.GPLT[p] = memory_map.vip_regs.JPLT[p] = 0xE4;
    }

    void TearDown() override {
        for (BITMAP*& b : bg_segment_bitmaps) release(&b);
        release(&left_image);
        release(&right_image);
        release(&compose_image);
    }

    static BITMAP* make(int w, int h) {
        BITMAP* b = create_bitmap(w, h);
        clear_to_color(b, 0);
        return b;
    }
    static void release(BITMAP** b) {
        if (*b) destroy_bitmap(*b);
        *b = nullptr;
    }

    // What invalidate_render_caches marks, so the first frame builds everything.
    static void mark_all_dirty() {
        for (int& f : bg_segment_dirty) f = 1;
        objects_dirty = bg_palette_dirty = obj_palette_dirty = brightness_dirty = 1;
    }

    static void poke16(uint32_t offset, uint16_t v) {
        vip_memory[offset] = static_cast<uint8_t>(v);
        vip_memory[offset + 1] = static_cast<uint8_t>(v >> 8);
    }
    static uint16_t peek16(uint32_t offset) { return read_le16(vip_memory + offset); }

    static uint32_t char_offset(int chr) {
        return chr_table_offset[(chr >> 9) & 3] + 16 * (chr & 0x1FF);
    }
    static void set_char_row(int chr, int row, uint16_t bits) {
        poke16(char_offset(chr) + 2 * row, bits);
    }
    static void set_solid_char(int chr, int v) {
        for (int r = 0; r < 8; r++) set_char_row(chr, r, solid_row(v));
    }
    static void set_cell(int segment, int cx, int cy, uint16_t cell) {
        poke16(0x20000 + 0x2000 * segment + 2 * (64 * cy + cx), cell);
    }
    static void set_world(int n, const WorldRecord& w) {
        const uint32_t o = 0x3D800 + 32 * n;
        const uint16_t h[11] = {w.h0,
                                static_cast<uint16_t>(w.gx),
                                static_cast<uint16_t>(w.gp),
                                static_cast<uint16_t>(w.gy),
                                static_cast<uint16_t>(w.mx),
                                static_cast<uint16_t>(w.mp),
                                static_cast<uint16_t>(w.my),
                                w.w,
                                w.h,
                                w.param_base,
                                0};
        for (int i = 0; i < 11; i++) poke16(o + 2 * i, h[i]);
    }
    static void set_end_world(int n) {
        set_world(n, WorldRecord{END_BIT, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    static void set_object(int i, int jx, uint16_t h1, int jy, uint16_t h3) {
        const uint32_t o = 0x3E000 + 8 * i;
        poke16(o, static_cast<uint16_t>(jx));
        poke16(o + 2, h1);
        poke16(o + 4, static_cast<uint16_t>(jy));
        poke16(o + 6, h3);
    }

    static int px(BITMAP* b, int x, int y) { return getpixel(b, x, y); }
    // A pixel of the console's picture in an eye image.
    static int eye_px(BITMAP* b, int x, int y) {
        return getpixel(b, x + IMAGE_MARGIN, y + IMAGE_MARGIN);
    }
};

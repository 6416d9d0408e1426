// Cost of one drawn frame (render_frame) for the typical loads: full-screen
// normal worlds, line-by-line worlds, object groups, the frame-buffer
// overlay, and cells or characters rewritten before every frame, in display
// modes 0 and 1, with and without a 640 x 480 memory bitmap standing in for
// the screen.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_scenes.h"
#include "bus/memory_map.h"
#include "cart/memory_setup.h"
#include "cart/rom_loader.h"
#include "frontend/settings.h"
#include "video/render.h"

namespace {

// A small deterministic generator, so every run draws the same scene.
uint32_t next_random(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

// A fresh console with characters of mixed pixels (about a quarter of them
// transparent) and every segment filled with flipped, paletted cells.
void setup_console(int display_mode, bool with_screen) {
    create_work_bitmaps();
    setup_memory_map(static_cast<uint8_t*>(calloc(4, 1)), 4);
    memory_map.vip_regs = VipRegisters{};
    set_default_options();
    settings.display_mode = display_mode;
    uint32_t seed = 12345;
    for (int chr = 1; chr < 2048; chr++) {
        for (int r = 0; r < 8; r++) {
            const uint32_t o = chr_table_offset[chr >> 9] + 16 * (chr & 0x1FF) + 2 * r;
            poke16(o, static_cast<uint16_t>(next_random(&seed)));
        }
    }
    for (int s = 0; s < BG_SEGMENT_COUNT; s++) {
        for (int i = 0; i < 4096; i++) {
            const uint16_t cell = static_cast<uint16_t>(next_random(&seed) & 0xF7FF);
            poke16(0x20000 + 0x2000 * s + 2 * i, cell);
        }
    }
    for (int p = 0; p < 4; p++) {
        memory_map.vip_regs.GPLT[p] = static_cast<uint16_t>(0xE4 ^ (p << 2));
        memory_map.vip_regs.JPLT[p] = 0xE4;
    }
    memory_map.vip_regs.BRTA = memory_map.vip_regs.BRTB = memory_map.vip_regs.BRTC = 32;
    for (int& f : bg_segment_dirty) f = 1;
    objects_dirty = bg_palette_dirty = obj_palette_dirty = brightness_dirty = 1;
    framebuffer_dirty = 0;
    // Our own stand-in, so no other benchmark's bitmap is taken or freed.
    static BITMAP* stand_in_screen = create_bitmap(640, 480);
    screen = with_screen ? stand_in_screen : nullptr;
}

// Runs one frame to fill the caches, then times render_frame.
void time_frames(benchmark::State& state, void (*before_each)()) {
    render_frame(0);
    for (auto _ : state) {
        if (before_each) {
            state.PauseTiming();
            before_each();
            state.ResumeTiming();
        }
        render_frame(0);
    }
    state.SetItemsProcessed(state.iterations());
    screen = nullptr;
}

// (a) Four full-screen normal worlds, each from its own cached segment,
// three of them offset so that all four wrap pieces are copied.
void BM_NormalWorlds(benchmark::State& state) {
    setup_console(static_cast<int>(state.range(0)), state.range(1) != 0);
    set_world(31, LON_RON | 0, 0, 0, 0, 0, 0, 0, 384, 224, 0);
    set_world(30, LON_RON | 1, 0, 2, 0, 300, 1, 400, 384, 224, 0);
    set_world(29, LON_RON | 2, 0, -2, 0, 200, 0, 350, 384, 224, 0);
    set_world(28, LON_RON | 3, 0, 1, 0, 450, -1, 100, 384, 224, 0);
    set_world(27, END, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    time_frames(state, nullptr);
}

// (b) An H-bias world and an affine world of 224 lines each.
void BM_HBiasAndAffine(benchmark::State& state) {
    setup_console(static_cast<int>(state.range(0)), state.range(1) != 0);
    const uint32_t hbias_table = 0x38000, affine_table = 0x3A000;
    for (int y = 0; y < 224; y++) {
        poke16(hbias_table + 4 * y, static_cast<uint16_t>((y * 7) % 32 - 16));
        poke16(hbias_table + 4 * y + 2, static_cast<uint16_t>((y * 5) % 32 - 16));
        poke16(affine_table + 16 * y, static_cast<uint16_t>(y * 8 * 3));
    }
    set_world(31, LON_RON | 0x1000 | 4, 0, 2, 0, 16, 1, 0, 384, 224, (hbias_table - 0x20000) / 2);
    set_world(30, LON_RON | 0x2000 | 0x0400 | 5, 0, -2, 0, 0, 0, 0, 384, 224,
              (affine_table - 0x20000) / 2);
    set_world(29, END, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    time_frames(state, nullptr);
}

// (c) Four object worlds, each drawing a group of 256 objects.
void BM_ObjectGroups(benchmark::State& state) {
    setup_console(static_cast<int>(state.range(0)), state.range(1) != 0);
    uint32_t seed = 777;
    for (int i = 0; i < 1024; i++) {
        const uint32_t o = 0x3E000 + 8 * i;
        poke16(o, static_cast<uint16_t>(next_random(&seed) % 384));
        poke16(o + 2, static_cast<uint16_t>(LON_RON | (next_random(&seed) % 8)));
        poke16(o + 4, static_cast<uint16_t>(next_random(&seed) % 224));
        poke16(o + 6, static_cast<uint16_t>(next_random(&seed) & 0xF7FF));
    }
    const uint16_t spt[4] = {255, 511, 767, 1023};
    std::memcpy(memory_map.vip_regs.SPT, spt, sizeof spt);
    for (int n = 31; n >= 28; n--) set_world(n, LON_RON | 0x3000, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    set_world(27, END, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    time_frames(state, nullptr);
}

// (d) The frame-buffer overlay with full buffers, refilled (untimed) and
// flagged before every frame, since the overlay clears what it reads.
std::vector<uint8_t> frame_buffer_picture;

void refill_frame_buffers() {
    std::memcpy(vip_memory + 0x00000, frame_buffer_picture.data(), 0x6000);
    std::memcpy(vip_memory + 0x10000, frame_buffer_picture.data(), 0x6000);
    framebuffer_dirty = 1;
}

void BM_FrameBufferOverlay(benchmark::State& state) {
    setup_console(static_cast<int>(state.range(0)), state.range(1) != 0);
    frame_buffer_picture.resize(0x6000);
    uint32_t seed = 99;
    for (uint8_t& b : frame_buffer_picture) b = static_cast<uint8_t>(next_random(&seed));
    set_world(31, END, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    refill_frame_buffers();
    time_frames(state, refill_frame_buffers);
}

// (e) What a game does every frame: 16 cells of each of four segments
// rewritten through the bus, then one drawn frame of four full-screen normal
// worlds, one over each segment.
constexpr int UPDATED_SEGMENTS = 4;
constexpr int CELLS_PER_SEGMENT = 16;

void set_segment_worlds() {
    for (int s = 0; s < UPDATED_SEGMENTS; s++)
        set_world(31 - s, static_cast<uint16_t>(LON_RON | s), 0, 0, 0, 8 * s, 0, 0, 384, 224, 0);
    set_world(31 - UPDATED_SEGMENTS, END, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void BM_CellUpdates(benchmark::State& state) {
    setup_console(static_cast<int>(state.range(0)), state.range(1) != 0);
    set_segment_worlds();
    uint32_t seed = 4242;
    render_frame(0);
    for (auto _ : state) {
        for (int s = 0; s < UPDATED_SEGMENTS; s++) {
            for (int i = 0; i < CELLS_PER_SEGMENT; i++) {
                const uint32_t cell = next_random(&seed) & 4095;
                mem_write16(0x20000 + 0x2000 * s + 2 * cell, next_random(&seed) & 0xF7FF);
            }
        }
        render_frame(0);
    }
    state.SetItemsProcessed(state.iterations());
    screen = nullptr;
}

// (f) Two characters rewritten a row at a time through the character-table
// mirror every frame, under the same four worlds.
void BM_CharacterUpdates(benchmark::State& state) {
    setup_console(static_cast<int>(state.range(0)), state.range(1) != 0);
    set_segment_worlds();
    uint32_t seed = 2424;
    render_frame(0);
    for (auto _ : state) {
        for (int k = 0; k < 2; k++) {
            const uint32_t chr = next_random(&seed) & 0x7FF;
            const uint32_t mirror = 0x78000 + 0x2000 * (chr >> 9) + 16 * (chr & 0x1FF);
            for (int r = 0; r < 8; r++) mem_write16(mirror + 2 * r, next_random(&seed) & 0xFFFF);
        }
        render_frame(0);
    }
    state.SetItemsProcessed(state.iterations());
    screen = nullptr;
}

#define RENDER_BENCH(fn)                \
    BENCHMARK(fn)                       \
        ->ArgsProduct({{0, 1}, {0, 1}}) \
        ->ArgNames({"mode", "screen"})  \
        ->Unit(benchmark::kMicrosecond)

RENDER_BENCH(BM_NormalWorlds);
RENDER_BENCH(BM_HBiasAndAffine);
RENDER_BENCH(BM_ObjectGroups);
RENDER_BENCH(BM_FrameBufferOverlay);
RENDER_BENCH(BM_CellUpdates);
RENDER_BENCH(BM_CharacterUpdates);

}  // namespace

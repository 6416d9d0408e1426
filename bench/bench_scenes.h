// What the drawing benchmarks share: headless Allegro with the emulation
// run's work bitmaps, and writers for VIP memory and world records.
#pragma once

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "bus/memory_map.h"
#include "video/backgrounds.h"
#include "video/masked_copy.h"
#include "video/objects.h"
#include "video/render.h"
#include "video/screen_output.h"

constexpr uint16_t LON_RON = 0xC000;  // world shown to both eyes
constexpr uint16_t END = 0x0040;      // world list ends here

inline void poke16(uint32_t offset, uint16_t v) {
    vip_memory[offset] = static_cast<uint8_t>(v);
    vip_memory[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// World n's first ten halfwords; w and h are the world's size in pixels.
inline void set_world(int n, uint16_t h0, int gx, int gp, int gy, int mx, int mp, int my, int w,
                      int h, uint16_t param_base) {
    const uint32_t o = 0x3D800 + 32 * n;
    const int v[10] = {h0, gx, gp, gy, mx, mp, my, w - 1, h - 1, param_base};
    for (int i = 0; i < 10; i++) poke16(o + 2 * i, static_cast<uint16_t>(v[i]));
}

// Headless Allegro and the segment, eye and compose bitmaps, made once and
// kept for every later benchmark.
inline void create_work_bitmaps() {
    if (!system_driver) install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    for (BITMAP*& b : bg_segment_bitmaps)
        if (!b) b = create_bitmap(512, 512);
    if (!left_image) left_image = create_bitmap(EYE_IMAGE_SIZE, EYE_IMAGE_SIZE);
    if (!right_image) right_image = create_bitmap(EYE_IMAGE_SIZE, EYE_IMAGE_SIZE);
    if (!compose_image) compose_image = create_bitmap(768, 448);
}

// The renderer: VIP memory and registers become the eye images, composed for
// the display mode and copied to the screen once per drawn frame.
#pragma once

#include <allegro.h>

#include <cstdint>

#include "bus/memory_map.h"

constexpr int IMAGE_MARGIN = 7;
constexpr int EYE_IMAGE_SIZE = 520;
constexpr int SEGMENT_BITMAP_SIZE = 512;  // one background-map segment, 64 x 64 cells
constexpr int COMPOSE_W = 768;
constexpr int COMPOSE_H = 448;
constexpr int SCREEN_W_VB = 384;
constexpr int SCREEN_H_VB = 224;

enum Eye { EYE_NONE = 0, EYE_LEFT = 1, EYE_RIGHT = 2 };

// Display modes 1 to 5 draw both eyes; 0, and any unknown mode, the left only.
inline bool stereo_display_mode(int mode) {
    return mode >= 1 && mode <= 5;
}

// VIP memory is little-endian halfwords.
inline uint16_t read_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

extern const uint32_t chr_table_offset[4];

struct BgCell {
    int hflip;
    int vflip;
    uint16_t chr;  // bits 0-10
    uint8_t palette;
};

struct WorldEntry {
    int LON, RON;
    uint8_t BGM, SCX, SCY;
    int OVER, END;
    uint8_t BGMAP_BASE;
    int GX, GP, GY, MX, MP, MY;
    uint16_t W, H;  // record value plus one, in 16 bits
    uint16_t PARAM_BASE, OVERPLANE_CHARACTER;
};

struct ObjectEntry {
    int JX;
    int JLON, JRON;
    int JP;
    int JY;
    int hflip, vflip;
    uint16_t chr;
    uint8_t palette;
};

// The run's work bitmaps (created by display_start, empty outside a run).
extern BITMAP* bg_segment_bitmaps[BG_SEGMENT_COUNT];
extern BITMAP* left_image;
extern BITMAP* right_image;
extern BITMAP* compose_image;

extern PALETTE render_palette;
extern uint8_t bg_palette_map[4][4];
extern uint8_t obj_palette_map[4][4];
extern int use_vip_palettes;
extern ObjectEntry object_table[1024];
extern int object_group;
extern int shades[5];
extern int brightness_divisor;
extern int screenshot_count;

// One drawn frame: shades, worlds, the frame-buffer overlay, the display
// mode's composition, the copy to the screen and the P-key screenshot.
void render_frame(int shown_fb);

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
inline bool stereo_display_mode(int mode) { return mode >= 1 && mode <= 5; }

// VIP memory is little-endian halfwords.
inline uint16_t read_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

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

// Fills worlds[n & 31] from world record n & 31; the array holds 32 entries.
void decode_world(int n, WorldEntry* worlds);
// Fills objects[n & 1023] from object record n & 1023; the array holds 1024.
void decode_object(int n, ObjectEntry* objects);
void vip_draw_char(uint16_t chr, BITMAP* target, int hflip, int vflip, const uint8_t* map);
void draw_bg_segment(int s, BITMAP* target);
// Reads worlds[n & 31]; the caller has decoded it.
void draw_world(int n, WorldEntry* worlds, BITMAP* target, int eye);

void render_frame(int shown_fb);
void set_base_palette(int l1, int l2, int l3);

// The steps behind the entry points above, shared by the renderer's files
// and open to the tests and the benchmark.
BgCell decode_bg_cell(uint16_t cell);
// masked_blit for the renderer: the same clipping and the same result, index 0
// transparent, but fast on plain 8-bit memory bitmaps (others go to Allegro).
void masked_copy(BITMAP* src, BITMAP* dest, int s_x, int s_y, int d_x, int d_y, int w, int h);
// Outside render_frame every map is {1, 2, 3, 4}; inside, a set flag
// rebuilds the maps from the four palette registers and clears the flag.
void refresh_palette_maps(uint8_t maps[4][4], const uint16_t registers[4], int* dirty);
// Redraws the flagged cached segments of a background world's segment set.
void refresh_segment_set(const WorldEntry* e);
// The object branch of draw_world, for a world that passed the eye test.
void draw_object_world(BITMAP* target, int eye);
void decode_object_table();
// Clears the eye images and draws worlds 31 down to the first END world.
void world_pass();
// Lays the shown frame buffers over the eye images when they were written.
void overlay_frame_buffers(int shown_fb);
// Shades from BRTA..BRTC and the brightness scale, then the palette.
void rebuild_shades();
// Palette entries from shades[] for the display mode, then set_palette.
void build_palette_from_shades();

// What a display mode shows: a sub-bitmap of an eye image or of
// compose_image, and the size copied to the screen.
struct DisplayOutput {
    BITMAP* picture;  // null for a display mode outside 0 to 5
    int width, height;
};
// Composes the eye images for the display mode and takes the output picture
// (the caller destroys it).
DisplayOutput compose_display(int mode, int w, int h);
// Saves the picture as the next "dsp%d.bmp" in the working directory.
void save_screenshot(BITMAP* picture);

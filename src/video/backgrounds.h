// Characters, background-map segments and the background worlds.
#pragma once

#include <allegro.h>

#include <cstdint>

#include "video/render.h"

// Fills worlds[n & 31] from world record n & 31; the array holds 32 entries.
void decode_world(int n, WorldEntry* worlds);
void vip_draw_char(uint16_t chr, BITMAP* target, int hflip, int vflip, const uint8_t* map);
void draw_bg_segment(int s, BITMAP* target);
// Reads worlds[n & 31]; the caller has decoded it.
void draw_world(int n, WorldEntry* worlds, BITMAP* target, int eye);

// The steps behind the entry points above, open to the tests and the
// benchmarks.
BgCell decode_bg_cell(uint16_t cell);
// Outside render_frame every map is {1, 2, 3, 4}; inside, a set flag
// rebuilds the maps from the four palette registers and clears the flag.
void refresh_palette_maps(uint8_t maps[4][4], const uint16_t registers[4], int* dirty);
// Brings the cached segments of a background world's segment set up to date:
// a whole redraw where bg_segment_dirty is 1 or the palette maps in force
// differ from those a picture was drawn with, otherwise only the cells that
// stores marked and those that show a marked character.
void refresh_segment_set(const WorldEntry* e);
// Clears the eye images and draws worlds 31 down to the first END world.
void world_pass();

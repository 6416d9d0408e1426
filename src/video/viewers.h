// The debugging viewers: a one-key menu over VIP memory ("-debug"), pictures
// of ROM, memory, characters, object groups, background segments and worlds,
// each shown on screen and saved as a BMP on P.
#pragma once

#include <allegro.h>

#include <cstdint>

#include "video/render.h"

// The viewer menu of a "-debug" run, in place of the frame loop.
void viewer_menu();
// Sets display_mode from one key, then runs the frame loop.
void choose_display_mode();
// Stands in for the mode switch of a "-debug" run's display start-up.
int debug_display_ok();

void view_rom();
void view_memory();
void view_chars();
// Fills the 8 x 8 bitmap from eight character rows.
void char_to_bitmap(const uint16_t rows[8], BITMAP* target);

// The object-group, background-segment and world viewers.
void view_object_groups();
void view_bg_segments();
void view_worlds();
// Draws object group g (0 to 3) from objects into target, with no parallax.
// 0, with a message on standard output and nothing drawn, when its 8 x 8
// work bitmap cannot be created; 1 otherwise.
int draw_object_group(ObjectEntry* objects, BITMAP* target, int g);

// How every viewer gets its 8-bit bitmaps (the renderer writes palette
// indexes into them as bytes): behind pointers so tests can make a creation
// fail (Allegro's create_bitmap_ex(8, ...) and create_sub_bitmap by default).
using ViewerBitmapFunction = BITMAP* (*)(int width, int height);
using ViewerSubBitmapFunction = BITMAP* (*)(BITMAP* parent, int x, int y, int width, int height);
extern ViewerBitmapFunction viewer_create_bitmap;
extern ViewerSubBitmapFunction viewer_create_sub_bitmap;

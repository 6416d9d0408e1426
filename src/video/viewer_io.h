// What every viewer shares: reading its keys, making its bitmaps and saving
// its pictures.
#pragma once

#include <allegro.h>

// How every viewer gets its 8-bit bitmaps (the renderer writes palette
// indexes into them as bytes): behind pointers so tests can make a creation
// fail (Allegro's create_bitmap_ex(8, ...) and create_sub_bitmap by default).
using ViewerBitmapFunction = BITMAP* (*)(int width, int height);
using ViewerSubBitmapFunction = BITMAP* (*)(BITMAP* parent, int x, int y, int width, int height);
extern ViewerBitmapFunction viewer_create_bitmap;
extern ViewerSubBitmapFunction viewer_create_sub_bitmap;

constexpr int VIEWER_KEY_ESC = 27;
// The palette entry of the viewers' text (white in every palette they run in).
constexpr int VIEWER_TEXT_COLOUR = 255;

// The character code of the next key (readkey's low 8 bits); 0 for a key
// that gives no character.
int read_viewer_key();
// a to z become A to Z; every other code stays as it is.
int upper_case_key(int code);

// A w x h bitmap, or null after "Out of memory creating <what>" on
// standard output.
BITMAP* create_viewer_bitmap(int w, int h, const char* what);
// An 8 x 8 window of parent at (x, y), or null after the message.
BITMAP* create_viewer_cell(BITMAP* parent, int x, int y);
// Draws count lines of text at x, from y = 10 down in steps of 10.
void draw_viewer_lines(BITMAP* bmp, const char* const* lines, int count, int x);
// Writes the whole bitmap as an 8-bit BMP with the palette in force,
// replacing the file at name; a failed write is not reported.
void save_viewer_picture(const char* name, BITMAP* bmp);

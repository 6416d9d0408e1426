// What the viewer menu and the memory viewers share, open to the tests:
// reading a key, making and saving the viewers' bitmaps, and the
// display-mode chooser's key rule.
#pragma once

#include <allegro.h>

#include "video/viewers.h"

constexpr int VIEWER_KEY_ESC = 27;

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
// Writes the whole bitmap as an 8-bit BMP with the palette in force,
// replacing the file at name; a failed write is not reported.
void save_viewer_picture(const char* name, BITMAP* bmp);

// The display mode after the chooser reads key code k with mode in force:
// a code with bits 4 and 5 set selects its low four bits, any other keeps
// mode; above 5 means Normal (0).
int display_mode_for_key(int k, int mode);

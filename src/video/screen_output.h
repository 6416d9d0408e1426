// The brightness palette, the display modes' composition and screenshots.
#pragma once

#include <allegro.h>

#include "video/render.h"

// The shade palette for three levels (the frame loop's reset uses 21, 42, 63).
void set_base_palette(int l1, int l2, int l3);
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

// masked_blit for the renderer: the same clipping and the same result, index 0
// transparent, but fast on plain 8-bit memory bitmaps (others go to Allegro).
#pragma once

#include <allegro.h>

void masked_copy(BITMAP* src, BITMAP* dest, int s_x, int s_y, int d_x, int d_y, int w, int h);

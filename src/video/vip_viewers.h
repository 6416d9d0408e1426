// The VIP's own pictures one at a time: object groups, background segments
// and worlds.
#pragma once

#include <allegro.h>

#include "video/render.h"

// The object-group, background-segment and world viewers.
void view_object_groups();
void view_bg_segments();
void view_worlds();
// Draws object group g (0 to 3) from objects into target, with no parallax.
// 0, with a message on standard output and nothing drawn, when its 8 x 8
// work bitmap cannot be created; 1 otherwise.
int draw_object_group(ObjectEntry* objects, BITMAP* target, int g);

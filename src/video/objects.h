// Objects and the frame-buffer overlay.
#pragma once

#include <allegro.h>

#include "video/render.h"

// Fills objects[n & 1023] from object record n & 1023; the array holds 1024.
void decode_object(int n, ObjectEntry* objects);
void decode_object_table();
// The object branch of draw_world, for a world that passed the eye test.
void draw_object_world(BITMAP* target, int eye);
// Lays the shown frame buffers over the eye images when they were written.
void overlay_frame_buffers(int shown_fb);

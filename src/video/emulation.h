// One emulation run: display start-up, the frame loop, tear-down.
#pragma once

void run_emulation();
int display_start();
void display_abort();
void frame_loop();
void invalidate_render_caches();

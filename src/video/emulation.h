// One emulation run: display start-up, the frame loop, tear-down.
#pragma once

// 1 after a run ended with Esc, 0 when the display could not be started.
int run_emulation();
int display_start();
void display_abort();
void frame_loop();
void invalidate_render_caches();

// One emulated frame of 7000 instructions: 1000, the pad and VIP interrupts,
// then 6000. shown_fb (0 or 1) and frame_counter carry the frame loop's state
// from frame to frame; it starts them at 1 and 0. No screen needed, so tests
// and benchmarks drive frames headless.
void emulate_frame(int* shown_fb, int* frame_counter);
// True while at least one of the fourteen pad bindings is held.
bool pad_key_held();

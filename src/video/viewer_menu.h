// The one-key viewer menu of a "-debug" run and its display-mode chooser.
#pragma once

// The viewer menu, in place of the frame loop.
void viewer_menu();
// Sets display_mode from one key, then runs the frame loop.
void choose_display_mode();
// Stands in for the mode switch of a "-debug" run's display start-up.
int debug_display_ok();

// The display mode after the chooser reads key code k with mode in force:
// a code with bits 4 and 5 set selects its low four bits, any other keeps
// mode; above 5 means Normal (0).
int display_mode_for_key(int k, int mode);

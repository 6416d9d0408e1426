// The drop-down list object of the dialogs: a closed box showing the selected
// string, which opens into a list of all strings while the mouse button is held.
//
// Record use: x, y, w, h the closed box; fg, bg its colours; dp a
// NULL-terminated array of strings; d1 the selected entry; d2 the highlighted
// row while the list is open; D_SELECTED set while it is open.
#pragma once

#include <allegro.h>

// An Allegro dialog procedure: answers MSG_DRAW, MSG_CLICK, MSG_CHAR and
// MSG_WANTFOCUS, D_O_K to every other message.
int d_droplist_proc(int msg, DIALOG* d, int c);

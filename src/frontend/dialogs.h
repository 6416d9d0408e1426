// The dialogs behind "&Options": "&Video" (the mode selector), "&Input" (the
// "Input Keys" dialog) and "&Emulation" (the "Emulation Options" dialog).
// Both dialogs are static and keep what a use leaves in them, except what
// each use presets.
#pragma once

#include <allegro.h>

#include <cstdint>

#include "frontend/settings.h"

constexpr int INPUT_DIALOG_SIZE = 33;
constexpr int OPTIONS_DIALOG_SIZE = 15;

// Records of input_dialog: Ok and Cancel, then a label and a key button per
// pad input in PadInput order.
constexpr int INPUT_OK = 2;
constexpr int INPUT_CANCEL = 3;
constexpr int input_label(int pad) {
    return 4 + 2 * pad;
}
constexpr int input_key_button(int pad) {
    return 5 + 2 * pad;
}

// Records of options_dialog.
constexpr int OPTIONS_OK = 2;
constexpr int OPTIONS_CANCEL = 3;
constexpr int OPTIONS_FRAME_SKIP = 5;    // slider, value in d2
constexpr int OPTIONS_DISPLAY_MODE = 7;  // drop-down list, selection in d1
constexpr int OPTIONS_HACK_ON = 9;       // radio buttons of "Brigtness Hack:"
constexpr int OPTIONS_HACK_OFF = 10;
constexpr int OPTIONS_PALETTE = 12;  // drop-down list, selection in d1
constexpr int OPTIONS_SWAP = 13;     // check box "Swap 3D"

constexpr int DISPLAY_MODE_COUNT = 6;
constexpr int PALETTE_ENTRY_COUNT = 5;

extern DIALOG input_dialog[INPUT_DIALOG_SIZE];
extern DIALOG options_dialog[OPTIONS_DIALOG_SIZE];
// NULL-terminated lists of the two drop-down lists.
extern const char* display_mode_names[DISPLAY_MODE_COUNT + 1];
extern const char* palette_names[PALETTE_ENTRY_COUNT + 1];
// The palette_mode each "Palette:" entry stands for, as "-pallet" maps its words.
extern const int32_t palette_entry_modes[PALETTE_ENTRY_COUNT];

// Draws the active dialog again: the last step of every callback that drew
// over the menu or changed the mode; its result is the callback's.
int redraw_dialog();

// Menu callbacks: no arguments, an Allegro dialog code as result.
int menu_video();
int input_keys_dialog();
int emulation_options_dialog();

// True when this exit button ended the last do_dialog: it holds the focus
// and nothing else (flags exactly D_EXIT and D_GOTFOCUS), whether it was
// clicked, pressed with Enter or Space, or had the focus when Esc came.
bool exit_button_chosen(const DIALOG* d);

// The steps of the dialogs around do_dialog.
// Names the bindings on the fourteen key buttons.
void input_keys_show(const int32_t bindings[PAD_INPUT_COUNT]);
// After one do_dialog of input_dialog: captures a key for the key button that
// ended it; on "Ok!" stores the bindings in settings.key_map.
enum InputPassEnd { INPUT_PASS_AGAIN, INPUT_PASS_CANCEL, INPUT_PASS_OK };
InputPassEnd input_keys_end_pass(int32_t bindings[PAD_INPUT_COUNT]);
// Waits until a key is down (the lowest stored number 1 to 114 wins), then
// until it is up again; returns its stored number.
int capture_key();
// Presets options_dialog from settings; stores it back when "Ok!" ended it.
void emulation_options_preset();
void emulation_options_store();

// Hooks, so tests can stand in for the keyboard and the display: the pause
// between two polls of the key capture (Allegro's rest(1)), the mode selector
// (gfx_mode_select_ex) and the mode switch (set_gfx_mode).
using PollWaitFunction = void (*)();
using ModeSelectFunction = int (*)(int* card, int* w, int* h, int* color_depth);
using SetModeFunction = int (*)(int card, int w, int h, int v_w, int v_h);
extern PollWaitFunction key_capture_wait;
extern ModeSelectFunction video_mode_select;
extern SetModeFunction video_set_mode;

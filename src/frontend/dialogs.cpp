#include "frontend/dialogs.h"

#include <cstdio>
#include <cstring>

#include "frontend/droplist.h"
#include "frontend/key_names.h"
#include "platform/gui_hooks.h"
#include "platform/keys.h"

namespace {

const char* const VIDEO_ERROR = "Error settings graphics mode!";

// The selector's starting colour depth; what it returns is not used, since
// every mode is set at the library's 8 bits per pixel.
constexpr int SELECTOR_DEPTH = 24;

// Allegro's DIALOG holds its data as void*; the procedures never write
// through the strings and lists given here.
constexpr void* text(const char* s) {
    return const_cast<char*>(s);
}
void* list(const char** items) {
    return static_cast<void*>(items);
}

void rest_a_moment() {
    rest(1);
}

}  // namespace

int redraw_dialog() {
    return broadcast_dialog_message(MSG_DRAW, 0);
}

PollWaitFunction key_capture_wait = rest_a_moment;
ModeSelectFunction video_mode_select = gfx_mode_select_ex;
SetModeFunction video_set_mode = set_gfx_mode;

const char* display_mode_names[DISPLAY_MODE_COUNT + 1] = {
    "Normal", "Red / Blue", "Interlaced", "Over / Under", "Side by Side", "CyberScope", nullptr,
};

// "&&" is drawn as one "&".
const char* palette_names[PALETTE_ENTRY_COUNT + 1] = {
    "Normal", "Red", "Red && Blue", "Red && Green", "Red, Blue, Green", nullptr,
};

const int32_t palette_entry_modes[PALETTE_ENTRY_COUNT] = {0, 1, 0, 1, 2};

// clang-format off
// The key buttons' "   " is replaced by the binding's name at every use.
DIALOG input_dialog[INPUT_DIALOG_SIZE] = {
    // proc              x    y    w    h    fg   bg  key flags   d1 d2 dp                  dp2      dp3
    {d_shadow_box_proc,  5,   20,  305, 160, 255, 0,  0,  0,      0, 0, nullptr,            nullptr, nullptr},
    {d_ctext_proc,       150, 25,  0,   0,   255, 0,  0,  0,      0, 0, text("Input Keys"), nullptr, nullptr},
    {d_button_proc,      90,  150, 50,  15,  255, 0,  0,  D_EXIT, 0, 0, text("Ok!"),        nullptr, nullptr},
    {d_button_proc,      160, 150, 75,  15,  255, 0,  0,  D_EXIT, 0, 0, text("Cancel"),     nullptr, nullptr},
    {d_text_proc,        10,  45,  0,   0,   255, 0,  0,  0,      0, 0, text("L Up:"),      nullptr, nullptr},
    {d_button_proc,      85,  45,  30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        10,  55,  0,   0,   255, 0,  0,  0,      0, 0, text("L Down:"),    nullptr, nullptr},
    {d_button_proc,      85,  55,  30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        10,  65,  0,   0,   255, 0,  0,  0,      0, 0, text("L Left:"),    nullptr, nullptr},
    {d_button_proc,      85,  65,  30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        10,  75,  0,   0,   255, 0,  0,  0,      0, 0, text("L Right:"),   nullptr, nullptr},
    {d_button_proc,      85,  75,  30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        10,  95,  0,   0,   255, 0,  0,  0,      0, 0, text("R Up:"),      nullptr, nullptr},
    {d_button_proc,      85,  95,  30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        10,  105, 0,   0,   255, 0,  0,  0,      0, 0, text("R Down:"),    nullptr, nullptr},
    {d_button_proc,      85,  105, 30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        10,  115, 0,   0,   255, 0,  0,  0,      0, 0, text("R Left:"),    nullptr, nullptr},
    {d_button_proc,      85,  115, 30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        10,  125, 0,   0,   255, 0,  0,  0,      0, 0, text("R Right:"),   nullptr, nullptr},
    {d_button_proc,      85,  125, 30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        150, 45,  0,   0,   255, 0,  0,  0,      0, 0, text("Button A:"),  nullptr, nullptr},
    {d_button_proc,      245, 45,  30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        150, 55,  0,   0,   255, 0,  0,  0,      0, 0, text("Button B:"),  nullptr, nullptr},
    {d_button_proc,      245, 55,  30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        150, 65,  0,   0,   255, 0,  0,  0,      0, 0, text("Start:"),     nullptr, nullptr},
    {d_button_proc,      245, 65,  30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        150, 75,  0,   0,   255, 0,  0,  0,      0, 0, text("Select:"),    nullptr, nullptr},
    {d_button_proc,      245, 75,  30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        150, 95,  0,   0,   255, 0,  0,  0,      0, 0, text("L Trigger:"), nullptr, nullptr},
    {d_button_proc,      245, 95,  30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {d_text_proc,        150, 105, 0,   0,   255, 0,  0,  0,      0, 0, text("R Trigger:"), nullptr, nullptr},
    {d_button_proc,      245, 105, 30,  10,  255, 0,  0,  D_EXIT, 0, 0, text("   "),        nullptr, nullptr},
    {nullptr,            0,   0,   0,   0,   255, 0,  0,  0,      0, 0, nullptr,            nullptr, nullptr},
};

// The slider runs from 0 to its d1 (9) and holds its value in d2.
DIALOG options_dialog[OPTIONS_DIALOG_SIZE] = {
    // proc              x    y    w    h    fg   bg  key flags   d1 d2 dp                         dp2      dp3
    {d_shadow_box_proc,  5,   20,  305, 160, 255, 0,  0,  0,      0, 0, nullptr,                   nullptr, nullptr},
    {d_ctext_proc,       150, 25,  0,   0,   255, 0,  0,  0,      0, 0, text("Emulation Options"), nullptr, nullptr},
    {d_button_proc,      90,  150, 50,  15,  255, 0,  0,  D_EXIT, 0, 0, text("Ok!"),               nullptr, nullptr},
    {d_button_proc,      160, 150, 75,  15,  255, 0,  0,  D_EXIT, 0, 0, text("Cancel"),            nullptr, nullptr},
    {d_text_proc,        10,  45,  0,   0,   255, 0,  0,  0,      0, 0, text("Frameskip:"),        nullptr, nullptr},
    {d_slider_proc,      100, 45,  100, 8,   255, 0,  0,  0,      9, 0, nullptr,                   nullptr, nullptr},
    {d_text_proc,        10,  65,  0,   0,   255, 0,  0,  0,      0, 0, text("Display Mode:"),     nullptr, nullptr},
    {d_droplist_proc,    120, 63,  110, 10,  255, 0,  0,  0,      0, 0, list(display_mode_names),  nullptr, nullptr},
    {d_text_proc,        10,  85,  0,   0,   255, 0,  0,  0,      0, 0, text("Brigtness Hack:"),   nullptr, nullptr},
    {d_radio_proc,       140, 85,  8,   6,   255, 0,  0,  0,      0, 0, text("On"),                nullptr, nullptr},
    {d_radio_proc,       175, 85,  8,   6,   255, 0,  0,  0,      0, 0, text("Off"),               nullptr, nullptr},
    {d_text_proc,        10,  105, 0,   0,   255, 0,  0,  0,      0, 0, text("Palette:"),          nullptr, nullptr},
    {d_droplist_proc,    100, 105, 140, 10,  255, 0,  0,  0,      0, 0, list(palette_names),       nullptr, nullptr},
    {d_check_proc,       10,  125, 120, 8,   255, 0,  0,  0,      0, 0, text("Swap 3D"),           nullptr, nullptr},
    {nullptr,            0,   0,   0,   0,   255, 0,  0,  0,      0, 0, nullptr,                   nullptr, nullptr},
};
// clang-format on

bool exit_button_chosen(const DIALOG* d) {
    return d->flags == (D_EXIT | D_GOTFOCUS);
}

// "&Video"
namespace {

// A failed set_gfx_mode leaves no mode at all, and the alert and the menu
// after it need one: go back to the mode of the settings from before the
// choice, or else to the one actually in force then (the menu may have fallen
// back from the settings' mode). 1 when a mode is set again.
int restore_mode(int card, int w, int h, int live_card, int live_w, int live_h) {
    if (video_set_mode(card, w, h, 0, 0) == 0) return 1;
    if (live_card == GFX_NONE) return 0;
    if (live_card == card && live_w == w && live_h == h) return 0;
    return video_set_mode(live_card, live_w, live_h, 0, 0) == 0;
}

// A mode switch takes the mouse pointer off the screen, and the running
// menu dialog only puts it back on its next run: without this the menu
// would go on with no pointer.
void show_mouse_again() {
    show_mouse(screen);
}

}  // namespace

int menu_video() {
    const int old_card = settings.gfx_card, old_w = settings.screen_w, old_h = settings.screen_h;
    const int live_card = gfx_driver ? gfx_driver->id : GFX_NONE;
    const int live_w = SCREEN_W, live_h = SCREEN_H;

    int card = old_card, w = old_w, h = old_h, depth = SELECTOR_DEPTH;
    if (video_mode_select(&card, &w, &h, &depth) == 0) return D_O_K;

    int switched = video_set_mode(card, w, h, 0, 0) == 0;
    // The choice is kept even when it fails, so "&Save Options" writes it.
    settings.gfx_card = card;
    settings.screen_w = w;
    settings.screen_h = h;
    if (switched) {
        show_mouse_again();
        return redraw_dialog();
    }

    if (!restore_mode(old_card, old_w, old_h, live_card, live_w, live_h)) {
        // Nothing can be drawn; the menu visit sets a mode again.
        printf("%s\n", VIDEO_ERROR);
        fflush(stdout);
        return D_CLOSE;
    }
    show_mouse_again();
    gui_alert(VIDEO_ERROR, nullptr, nullptr, "Ok!", nullptr, 1, 0);
    printf("%s\n", VIDEO_ERROR);
    fflush(stdout);
    return redraw_dialog();
}

// "Input Keys"

void input_keys_show(const int32_t bindings[PAD_INPUT_COUNT]) {
    for (int k = 0; k < PAD_INPUT_COUNT; k++)
        input_dialog[input_key_button(k)].dp = text(key_name_of(bindings[k]));
}

// Stored numbers, never Allegro's own index: the modifiers sit at 103 to 114
// in what the settings keep.
int capture_key() {
    for (;;) {
        for (int code = 1; code < LEGACY_KEY_MAX; code++) {
            if (!legacy_key_down(code)) continue;
            while (legacy_key_down(code)) key_capture_wait();
            return code;
        }
        key_capture_wait();
    }
}

InputPassEnd input_keys_end_pass(int32_t bindings[PAD_INPUT_COUNT]) {
    for (int k = 0; k < PAD_INPUT_COUNT; k++)
        if (exit_button_chosen(&input_dialog[input_key_button(k)])) bindings[k] = capture_key();
    if (exit_button_chosen(&input_dialog[INPUT_CANCEL])) return INPUT_PASS_CANCEL;
    if (exit_button_chosen(&input_dialog[INPUT_OK])) {
        memcpy(settings.key_map, bindings, sizeof settings.key_map);
        return INPUT_PASS_OK;
    }
    return INPUT_PASS_AGAIN;
}

// Each pass is one do_dialog and at most one capture; the bindings live here
// until "Ok!" stores them.
int input_keys_dialog() {
    int32_t bindings[PAD_INPUT_COUNT];
    memcpy(bindings, settings.key_map, sizeof bindings);
    InputPassEnd end;
    do {
        input_keys_show(bindings);
        do_dialog(input_dialog, -1);
        end = input_keys_end_pass(bindings);
    } while (end == INPUT_PASS_AGAIN);
    return redraw_dialog();
}

// "Emulation Options"

void emulation_options_preset() {
    options_dialog[OPTIONS_FRAME_SKIP].d2 = settings.frame_skip;
    // A mode the list does not name is shown as its first entry.
    int mode = settings.display_mode;
    options_dialog[OPTIONS_DISPLAY_MODE].d1 = (mode >= 0 && mode < DISPLAY_MODE_COUNT) ? mode : 0;
    options_dialog[OPTIONS_SWAP].flags = settings.display_swap ? D_SELECTED : 0;
    int hack = settings.brightness_hack != 0;
    options_dialog[OPTIONS_HACK_ON].flags = hack ? D_SELECTED : 0;
    options_dialog[OPTIONS_HACK_OFF].flags = hack ? 0 : D_SELECTED;
    int entry = 0;
    for (int i = PALETTE_ENTRY_COUNT - 1; i >= 0; i--)
        if (palette_entry_modes[i] == settings.palette_mode) entry = i;
    options_dialog[OPTIONS_PALETTE].d1 = entry;
}

void emulation_options_store() {
    if (!exit_button_chosen(&options_dialog[OPTIONS_OK])) return;
    settings.frame_skip = options_dialog[OPTIONS_FRAME_SKIP].d2;
    settings.display_mode = options_dialog[OPTIONS_DISPLAY_MODE].d1;
    if (options_dialog[OPTIONS_HACK_ON].flags & D_SELECTED) settings.brightness_hack = 1;
    if (options_dialog[OPTIONS_HACK_OFF].flags & D_SELECTED) settings.brightness_hack = 0;
    settings.display_swap = (options_dialog[OPTIONS_SWAP].flags & D_SELECTED) ? 1 : 0;
    int entry = options_dialog[OPTIONS_PALETTE].d1;
    if (entry >= 0 && entry < PALETTE_ENTRY_COUNT)
        settings.palette_mode = palette_entry_modes[entry];
}

int emulation_options_dialog() {
    emulation_options_preset();
    do_dialog(options_dialog, -1);
    emulation_options_store();
    return redraw_dialog();
}

#include "frontend/dialogs.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alert_checks.h"
#include "frontend/droplist.h"
#include "frontend/key_names.h"
#include "gui_spies.h"
#include "headless_allegro.h"
#include "settings_checks.h"
#include "test_files.h"

namespace {

// --- scripted keyboard for the key capture -------------------------------

// Each call of the capture's wait applies the next step to Allegro's key
// array (indexes are Allegro 4.4's own). A capture that waits for more steps
// than the script has is a fault: it is reported, and from then on the keys
// are all released, then Z pressed, in turn, so any capture ends and the
// test can go on.
struct KeyStep {
    std::vector<int> press, release;
};
std::vector<KeyStep> key_script;
size_t key_step = 0;
bool script_overrun = false;

void scripted_wait() {
    if (key_step < key_script.size()) {
        const KeyStep& s = key_script[key_step++];
        for (int k : s.press) key[k] = 1;
        for (int k : s.release) key[k] = 0;
        return;
    }
    script_overrun = true;
    bool any_down = false;
    for (int i = 0; i < KEY_MAX; i++) any_down = any_down || key[i];
    for (int i = 0; i < KEY_MAX; i++) key[i] = 0;
    if (!any_down) key[KEY_Z] = 1;
}

void clear_keys() {
    for (int i = 0; i < KEY_MAX; i++) key[i] = 0;
}

// One key tapped: down at the first wait, up at the second.
std::vector<KeyStep> tap(int allegro_key) {
    return {{{allegro_key}, {}}, {{}, {allegro_key}}};
}

// --- scripted selector, mode switch and alert ----------------------------

struct ModeCall {
    int card, w, h, v_w, v_h;
};
std::vector<std::string> events;  // "select", "mode", "alert" in call order
std::vector<ModeCall> mode_calls;
std::vector<int> mode_results;  // results of the successive mode switches
int select_result = 1;
int select_card, select_w, select_h, select_depth;  // what the user picks
int seen_card, seen_w, seen_h, seen_depth;          // what the selector was given

int scripted_select(int* card, int* w, int* h, int* depth) {
    events.push_back("select");
    seen_card = *card;
    seen_w = *w;
    seen_h = *h;
    seen_depth = *depth;
    if (select_result) {
        *card = select_card;
        *w = select_w;
        *h = select_h;
        *depth = select_depth;
    }
    return select_result;
}

int scripted_set_mode(int card, int w, int h, int v_w, int v_h) {
    events.push_back("mode");
    size_t n = mode_calls.size();
    mode_calls.push_back({card, w, h, v_w, v_h});
    return n < mode_results.size() ? mode_results[n] : -1;
}

// The alert spy, with its place among the other calls.
int scripted_alert(const char* s1, const char* s2, const char* s3, const char* b1, const char* b2,
                   int c1, int c2) {
    events.push_back("alert");
    return spy_alert(s1, s2, s3, b1, b2, c1, c2);
}

// Every test changes the static dialogs, the settings, the key array or the
// hooks; all of them are put back afterwards.
class DialogsTest : public ::testing::Test {
   protected:
    void SetUp() override {
        start_headless_allegro();
        saved_settings_ = settings;
        set_default_options();
        memcpy(saved_input_, input_dialog, sizeof saved_input_);
        memcpy(saved_options_, options_dialog, sizeof saved_options_);
        saved_wait_ = key_capture_wait;
        saved_select_ = video_mode_select;
        saved_set_mode_ = video_set_mode;
        key_capture_wait = scripted_wait;
        video_mode_select = scripted_select;
        video_set_mode = scripted_set_mode;
        gui_alert = scripted_alert;
        clear_keys();
        key_script.clear();
        key_step = 0;
        script_overrun = false;
        events.clear();
        mode_calls.clear();
        mode_results.clear();
        select_result = 1;
    }

    void TearDown() override {
        clear_keys();
        key_capture_wait = saved_wait_;
        video_mode_select = saved_select_;
        video_set_mode = saved_set_mode_;
        memcpy(input_dialog, saved_input_, sizeof saved_input_);
        memcpy(options_dialog, saved_options_, sizeof saved_options_);
        settings = saved_settings_;
    }

    // What do_dialog leaves when the exit button at index ended it: that
    // button holds the focus, every other exit button has lost it.
    static void end_input_dialog_on(int index) {
        for (int i = 0; input_dialog[i].proc; i++) input_dialog[i].flags &= ~D_GOTFOCUS;
        if (index >= 0) input_dialog[index].flags |= D_GOTFOCUS;
    }
    static void focus_options(int index) {
        for (int i = 0; options_dialog[i].proc; i++) options_dialog[i].flags &= ~D_GOTFOCUS;
        if (index >= 0) options_dialog[index].flags |= D_GOTFOCUS;
    }

    // One pass that ends on the key button of pad input k, with the key
    // tapped during the capture.
    InputPassEnd capture_pass(int32_t* bindings, int pad, int allegro_key) {
        key_script = tap(allegro_key);
        key_step = 0;
        end_input_dialog_on(input_key_button(pad));
        return input_keys_end_pass(bindings);
    }

    Settings saved_settings_{};
    DIALOG saved_input_[INPUT_DIALOG_SIZE];
    DIALOG saved_options_[OPTIONS_DIALOG_SIZE];
    PollWaitFunction saved_wait_ = nullptr;
    ModeSelectFunction saved_select_ = nullptr;
    SetModeFunction saved_set_mode_ = nullptr;
    GuiSpies spies_;  // gui_alert is scripted_alert in each test
};

// --- key_names -----------------------------------------------------------

TEST(KeyNames, EveryEntryIsThreeCharacters) {
    for (int i = 0; i < LEGACY_KEY_MAX; i++) {
        ASSERT_NE(key_names[i], nullptr) << i;
        EXPECT_EQ(strlen(key_names[i]), 3u) << i;
    }
}

TEST(KeyNames, SpotChecksAcrossTheRanges) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {0, "   "},   {1, " A "},   {26, " Z "},  {27, " 0 "},  {36, " 9 "},  {37, "0PD"},
        {46, "9PD"},  {47, "F1 "},  {55, "F9 "},  {56, "F10"},  {58, "F12"},  {59, "ESC"},
        {60, " ~ "},  {63, "BKS"},  {67, "ENT"},  {69, " \" "}, {70, " \\ "}, {71, " \\ "},
        {72, " , "},  {75, "SPC"},  {78, "HOM"},  {84, "UP "},  {85, "DWN"},  {86, "SPD"},
        {91, "EPD"},  {94, "ABN"},  {99, " @ "},  {101, ":2 "}, {102, "KJI"}, {103, "LSH"},
        {106, "RCT"}, {108, "ALG"}, {111, "MNU"}, {114, "CAP"},
    };
    for (const Case& c : cases) EXPECT_STREQ(key_names[c.code], c.name) << c.code;
    // The names follow the stored numbering, which matches Allegro below
    // the modifiers.
    EXPECT_STREQ(key_names[KEY_COMMA], " , ");
    EXPECT_STREQ(key_names[KEY_ENTER], "ENT");
    EXPECT_STREQ(key_names[KEY_KANJI], "KJI");
}

TEST(KeyNames, NumbersOutsideTheTableHaveTheUnknownName) {
    for (int code : {-1, -100000, 115, 126, 1000}) EXPECT_STREQ(key_name_of(code), "???") << code;
    EXPECT_STREQ(key_name_of(0), "   ");
    EXPECT_STREQ(key_name_of(114), "CAP");
}

// --- the dialog records --------------------------------------------------

TEST_F(DialogsTest, RecordsShareColoursAndEndWithTheClosingRecord) {
    struct Array {
        DIALOG* d;
        int size;
    } arrays[] = {{input_dialog, INPUT_DIALOG_SIZE}, {options_dialog, OPTIONS_DIALOG_SIZE}};
    for (const Array& a : arrays) {
        for (int i = 0; i < a.size; i++) {
            EXPECT_EQ(a.d[i].fg, 255) << i;
            EXPECT_EQ(a.d[i].bg, 0) << i;
            EXPECT_EQ(a.d[i].key, 0) << i;
            EXPECT_EQ(a.d[i].dp2, nullptr) << i;
            EXPECT_EQ(a.d[i].dp3, nullptr) << i;
            EXPECT_EQ(a.d[i].proc == nullptr, i == a.size - 1) << i;
        }
        EXPECT_STREQ(static_cast<const char*>(a.d[2].dp), "Ok!");
        EXPECT_STREQ(static_cast<const char*>(a.d[3].dp), "Cancel");
    }
    // Each key button stands on its label's line, in KeyMap order.
    const char* labels[PAD_INPUT_COUNT] = {
        "L Up:",    "L Down:",   "L Left:",   "L Right:", "R Up:",   "R Down:",    "R Left:",
        "R Right:", "Button A:", "Button B:", "Start:",   "Select:", "L Trigger:", "R Trigger:"};
    for (int k = 0; k < PAD_INPUT_COUNT; k++) {
        const DIALOG& label = input_dialog[input_label(k)];
        const DIALOG& button = input_dialog[input_key_button(k)];
        EXPECT_STREQ(static_cast<const char*>(label.dp), labels[k]);
        EXPECT_EQ(button.proc, d_button_proc) << k;
        EXPECT_EQ(button.y, label.y) << k;
        EXPECT_EQ(button.flags, D_EXIT) << k;
    }
    EXPECT_EQ(options_dialog[OPTIONS_DISPLAY_MODE].proc, d_droplist_proc);
    EXPECT_EQ(options_dialog[OPTIONS_PALETTE].proc, d_droplist_proc);
    EXPECT_EQ(options_dialog[OPTIONS_FRAME_SKIP].d1, 9);
    EXPECT_EQ(display_mode_names[DISPLAY_MODE_COUNT], nullptr);
    EXPECT_EQ(palette_names[PALETTE_ENTRY_COUNT], nullptr);
}

// --- "Input Keys" ----------------------------------------------------------

TEST_F(DialogsTest, ButtonsNameTheBindingsAndUnknownOnesShowQuestionMarks) {
    int32_t bindings[PAD_INPUT_COUNT];
    memcpy(bindings, settings.key_map, sizeof bindings);
    bindings[PAD_LU] = 103;  // left shift in the stored numbering
    bindings[PAD_RD] = 0;
    bindings[PAD_ST] = 115;
    bindings[PAD_TR] = -7;
    input_keys_show(bindings);
    auto shown = [](int pad) {
        return std::string(static_cast<const char*>(input_dialog[input_key_button(pad)].dp));
    };
    EXPECT_EQ(shown(PAD_LU), "LSH");
    EXPECT_EQ(shown(PAD_LD), " C ");
    EXPECT_EQ(shown(PAD_RD), "   ");
    EXPECT_EQ(shown(PAD_ST), "???");
    EXPECT_EQ(shown(PAD_TR), "???");
    EXPECT_EQ(shown(PAD_BA), " M ");
}

TEST_F(DialogsTest, CaptureTakesTheLowestStoredNumberAfterItIsReleased) {
    struct Case {
        const char* name;
        std::vector<KeyStep> steps;
        int want;
        size_t waits;  // the capture waits through every step
    } cases[] = {
        {"a letter", tap(KEY_Q), KEY_Q, 2},
        // Several down at once: the lowest number wins, and the capture
        // waits for that one to go up, whatever the others do.
        {"two keys", {{{KEY_Z, KEY_B}, {}}, {{}, {KEY_Z}}, {{}, {KEY_B}}}, KEY_B, 3},
        // Allegro 4.4's modifiers are stored under the old numbers.
        {"left shift", tap(KEY_LSHIFT), 103, 2},
        {"right control", tap(KEY_RCONTROL), 106, 2},
        {"caps lock", tap(KEY_CAPSLOCK), 114, 2},
        // Allegro 4.4's own 103 to 114 have no stored number: ignored, so
        // the right shift pressed after it is the binding.
        {"4.4-only key", {{{KEY_SEMICOLON}, {}}, {{KEY_RSHIFT}, {}}, {{}, {KEY_RSHIFT}}}, 104, 3},
        // Held from the moment the capture starts (Enter on the button).
        {"held already", {{{}, {KEY_ENTER}}}, KEY_ENTER, 1},
    };
    for (const Case& c : cases) {
        clear_keys();
        if (std::string(c.name) == "held already") key[KEY_ENTER] = 1;
        key_script = c.steps;
        key_step = 0;
        script_overrun = false;
        EXPECT_EQ(capture_key(), c.want) << c.name;
        EXPECT_EQ(key_step, c.waits) << c.name;
        EXPECT_FALSE(script_overrun) << c.name;
    }
    EXPECT_STREQ(key_names[103], "LSH");
}

TEST_F(DialogsTest, EscWithNoButtonFocusedShowsTheDialogAgain) {
    int32_t bindings[PAD_INPUT_COUNT];
    memcpy(bindings, settings.key_map, sizeof bindings);
    const Settings before = settings;
    end_input_dialog_on(-1);
    EXPECT_EQ(input_keys_end_pass(bindings), INPUT_PASS_AGAIN);
    EXPECT_EQ(key_step, 0u) << "a key was captured";
    EXPECT_FALSE(script_overrun);
    expect_same_settings(settings, before, "esc");

    // A button that held the focus with another flag (pressed) did not end it.
    input_dialog[INPUT_OK].flags = D_EXIT | D_GOTFOCUS | D_SELECTED;
    EXPECT_EQ(input_keys_end_pass(bindings), INPUT_PASS_AGAIN);
    expect_same_settings(settings, before, "selected ok");
}

TEST_F(DialogsTest, SeveralPassesAreStoredByOneOk) {
    int32_t bindings[PAD_INPUT_COUNT];
    memcpy(bindings, settings.key_map, sizeof bindings);
    Settings want = settings;

    EXPECT_EQ(capture_pass(bindings, PAD_LU, KEY_UP), INPUT_PASS_AGAIN);
    EXPECT_EQ(capture_pass(bindings, PAD_TR, KEY_LSHIFT), INPUT_PASS_AGAIN);
    EXPECT_EQ(capture_pass(bindings, PAD_LU, KEY_W), INPUT_PASS_AGAIN);  // rebound again
    EXPECT_EQ(settings.key_map[PAD_LU], want.key_map[PAD_LU]) << "stored before Ok!";

    // The next pass names the bindings as they now stand.
    input_keys_show(bindings);
    EXPECT_STREQ(static_cast<const char*>(input_dialog[input_key_button(PAD_LU)].dp), " W ");
    EXPECT_STREQ(static_cast<const char*>(input_dialog[input_key_button(PAD_TR)].dp), "LSH");

    end_input_dialog_on(INPUT_OK);
    EXPECT_EQ(input_keys_end_pass(bindings), INPUT_PASS_OK);
    want.key_map[PAD_LU] = KEY_W;
    want.key_map[PAD_TR] = 103;
    expect_same_settings(settings, want, "ok");
}

TEST_F(DialogsTest, CancelDropsEveryBindingCapturedInThisUse) {
    int32_t bindings[PAD_INPUT_COUNT];
    memcpy(bindings, settings.key_map, sizeof bindings);
    const Settings before = settings;
    capture_pass(bindings, PAD_RR, KEY_P);
    capture_pass(bindings, PAD_SL, KEY_SPACE);
    capture_pass(bindings, PAD_BB, KEY_RCONTROL);
    end_input_dialog_on(INPUT_CANCEL);
    EXPECT_EQ(input_keys_end_pass(bindings), INPUT_PASS_CANCEL);
    expect_same_settings(settings, before, "cancel");
}

TEST_F(DialogsTest, AKeyButtonStillFocusedCapturesAgainInTheNextPass) {
    int32_t bindings[PAD_INPUT_COUNT];
    memcpy(bindings, settings.key_map, sizeof bindings);
    capture_pass(bindings, PAD_LL, KEY_A);
    // The next pass ends with the same button focused (Esc at once).
    key_script = tap(KEY_D);
    key_step = 0;
    EXPECT_EQ(input_keys_end_pass(bindings), INPUT_PASS_AGAIN);
    EXPECT_EQ(bindings[PAD_LL], KEY_D);
}

// --- "Emulation Options" ---------------------------------------------------

TEST_F(DialogsTest, PresetShowsTheCurrentSettings) {
    settings.frame_skip = 4;
    settings.display_mode = 5;
    settings.display_swap = 1;
    settings.brightness_hack = 1;
    settings.palette_mode = 2;
    // Whatever a previous use left behind is replaced.
    options_dialog[OPTIONS_SWAP].flags = D_GOTFOCUS;
    options_dialog[OPTIONS_HACK_OFF].flags = D_SELECTED | D_GOTFOCUS;
    emulation_options_preset();
    EXPECT_EQ(options_dialog[OPTIONS_FRAME_SKIP].d2, 4);
    EXPECT_EQ(options_dialog[OPTIONS_DISPLAY_MODE].d1, 5);
    EXPECT_EQ(options_dialog[OPTIONS_SWAP].flags, D_SELECTED);
    EXPECT_EQ(options_dialog[OPTIONS_HACK_ON].flags, D_SELECTED);
    EXPECT_EQ(options_dialog[OPTIONS_HACK_OFF].flags, 0);
    EXPECT_EQ(options_dialog[OPTIONS_PALETTE].d1, 4);

    settings.display_swap = 0;
    settings.brightness_hack = 0;
    emulation_options_preset();
    EXPECT_EQ(options_dialog[OPTIONS_SWAP].flags, 0);
    EXPECT_EQ(options_dialog[OPTIONS_HACK_ON].flags, 0);
    EXPECT_EQ(options_dialog[OPTIONS_HACK_OFF].flags, D_SELECTED);
}

TEST_F(DialogsTest, ListsOpenOnAnEntryTheyHave) {
    struct Case {
        int display_mode, palette_mode, want_mode_entry, want_palette_entry;
    } cases[] = {
        {0, 0, 0, 0}, {3, 1, 3, 1}, {-1, -1, 0, 0}, {6, 3, 0, 0}, {-100000, 100, 0, 0},
    };
    for (const Case& c : cases) {
        settings.display_mode = c.display_mode;
        settings.palette_mode = c.palette_mode;
        emulation_options_preset();
        EXPECT_EQ(options_dialog[OPTIONS_DISPLAY_MODE].d1, c.want_mode_entry) << c.display_mode;
        EXPECT_EQ(options_dialog[OPTIONS_PALETTE].d1, c.want_palette_entry) << c.palette_mode;
    }
}

TEST_F(DialogsTest, PaletteEntriesStoreTheModesOfThePalletWords) {
    // "Normal", "Red", "Red & Blue", "Red & Green", "Red, Blue, Green" as
    // "-pallet" normal, red, rb, rg, rbg.
    const int32_t want[PALETTE_ENTRY_COUNT] = {0, 1, 0, 1, 2};
    for (int entry = 0; entry < PALETTE_ENTRY_COUNT; entry++) {
        settings.palette_mode = 2;
        emulation_options_preset();
        options_dialog[OPTIONS_PALETTE].d1 = entry;
        focus_options(OPTIONS_OK);
        emulation_options_store();
        EXPECT_EQ(settings.palette_mode, want[entry]) << entry;
    }
}

TEST_F(DialogsTest, OkWithoutChangesStoresTheSameValues) {
    settings.frame_skip = 9;
    settings.display_mode = 2;
    settings.display_swap = 7;  // non-zero: stored back as exactly 1
    settings.brightness_hack = 1;
    settings.palette_mode = 1;
    Settings want = settings;
    want.display_swap = 1;
    emulation_options_preset();
    focus_options(OPTIONS_OK);
    emulation_options_store();
    expect_same_settings(settings, want, "ok");
}

TEST_F(DialogsTest, OnlyOkOrEscWhileOkIsFocusedStores) {
    struct Case {
        const char* name;
        int focus;  // the record holding the focus when do_dialog ended
        bool stores;
    } cases[] = {
        {"Ok!", OPTIONS_OK, true},  // clicked, Enter, or Esc while focused
        {"Cancel", OPTIONS_CANCEL, false},
        {"Esc on the slider", OPTIONS_FRAME_SKIP, false},
        {"Esc on a list", OPTIONS_DISPLAY_MODE, false},
        {"Esc, no focus", -1, false},
    };
    for (const Case& c : cases) {
        set_default_options();
        const Settings before = settings;
        emulation_options_preset();
        options_dialog[OPTIONS_FRAME_SKIP].d2 = 3;
        options_dialog[OPTIONS_DISPLAY_MODE].d1 = 4;
        options_dialog[OPTIONS_HACK_ON].flags = D_SELECTED;
        options_dialog[OPTIONS_HACK_OFF].flags = 0;
        options_dialog[OPTIONS_PALETTE].d1 = 4;
        options_dialog[OPTIONS_SWAP].flags = D_SELECTED;
        focus_options(c.focus);
        emulation_options_store();
        Settings want = before;
        if (c.stores) {
            want.frame_skip = 3;
            want.display_mode = 4;
            want.brightness_hack = 1;
            want.palette_mode = 2;
            want.display_swap = 1;
        }
        expect_same_settings(settings, want, c.name);
    }
}

TEST_F(DialogsTest, BrightnessHackFollowsTheSelectedRadioButton) {
    struct Case {
        int on_flags, off_flags, before, want;
    } cases[] = {
        {D_SELECTED, 0, 0, 1}, {0, D_SELECTED, 1, 0}, {0, 0, 1, 1},  // neither selected: left alone
    };
    for (const Case& c : cases) {
        settings.brightness_hack = c.before;
        emulation_options_preset();
        options_dialog[OPTIONS_HACK_ON].flags = c.on_flags;
        options_dialog[OPTIONS_HACK_OFF].flags = c.off_flags;
        focus_options(OPTIONS_OK);
        emulation_options_store();
        EXPECT_EQ(settings.brightness_hack, c.want) << c.on_flags << " " << c.off_flags;
    }
}

// --- "&Video" --------------------------------------------------------------

TEST_F(DialogsTest, CancelledSelectorChangesNothing) {
    settings.gfx_card = GFX_AUTODETECT_WINDOWED;
    const Settings before = settings;
    select_result = 0;
    EXPECT_EQ(menu_video(), D_O_K);
    EXPECT_EQ(events, std::vector<std::string>{"select"});
    expect_same_settings(settings, before, "cancel");
    EXPECT_EQ(seen_card, GFX_AUTODETECT_WINDOWED);
    EXPECT_EQ(seen_w, 640);
    EXPECT_EQ(seen_h, 480);
    EXPECT_EQ(seen_depth, 24);
}

TEST_F(DialogsTest, WorkingSwitchStoresTheModeAndIgnoresTheDepth) {
    select_card = GFX_AUTODETECT_WINDOWED;
    select_w = 800;
    select_h = 600;
    select_depth = 32;
    mode_results = {0};
    std::string out = capture_stdout([] { EXPECT_EQ(menu_video(), D_O_K); });
    EXPECT_EQ(out, "");
    ASSERT_EQ(mode_calls.size(), 1u);
    EXPECT_EQ(mode_calls[0].card, GFX_AUTODETECT_WINDOWED);
    EXPECT_EQ(mode_calls[0].w, 800);
    EXPECT_EQ(mode_calls[0].h, 600);
    EXPECT_EQ(mode_calls[0].v_w, 0);
    EXPECT_EQ(mode_calls[0].v_h, 0);
    EXPECT_EQ(get_color_depth(), 8);
    EXPECT_EQ(alert_spy.calls, 0);
    EXPECT_EQ(settings.gfx_card, GFX_AUTODETECT_WINDOWED);
    EXPECT_EQ(settings.screen_w, 800);
    EXPECT_EQ(settings.screen_h, 600);
}

TEST_F(DialogsTest, FailedSwitchRestoresTheOldModeBeforeTheAlert) {
    settings.gfx_card = GFX_AUTODETECT;
    settings.screen_w = 320;
    settings.screen_h = 200;
    select_card = GFX_AUTODETECT_FULLSCREEN;
    select_w = 1024;
    select_h = 768;
    mode_results = {-1, 0};
    std::string out = capture_stdout([] { EXPECT_EQ(menu_video(), D_O_K); });
    EXPECT_EQ(out, "Error settings graphics mode!\n");
    EXPECT_EQ(events, (std::vector<std::string>{"select", "mode", "mode", "alert"}));
    ASSERT_EQ(mode_calls.size(), 2u);
    EXPECT_EQ(mode_calls[1].card, GFX_AUTODETECT);
    EXPECT_EQ(mode_calls[1].w, 320);
    EXPECT_EQ(mode_calls[1].h, 200);
    expect_ok_alert("Error settings graphics mode!", nullptr, nullptr);
    // The choice is kept, so "&Save Options" writes it.
    EXPECT_EQ(settings.gfx_card, GFX_AUTODETECT_FULLSCREEN);
    EXPECT_EQ(settings.screen_w, 1024);
    EXPECT_EQ(settings.screen_h, 768);
}

TEST_F(DialogsTest, FailedSwitchFallsBackToTheModeInForce) {
    // The menu runs on a fallback mode because the settings' mode failed.
    GFX_DRIVER in_force{};
    in_force.id = GFX_AUTODETECT_WINDOWED;
    in_force.w = 640;
    in_force.h = 480;
    GFX_DRIVER* saved_driver = gfx_driver;
    gfx_driver = &in_force;
    settings.gfx_card = GFX_AUTODETECT_FULLSCREEN;
    settings.screen_w = 1024;
    settings.screen_h = 768;
    select_card = GFX_AUTODETECT_FULLSCREEN;
    select_w = 800;
    select_h = 600;
    mode_results = {-1, -1, 0};
    std::string out = capture_stdout([] { menu_video(); });
    gfx_driver = saved_driver;
    EXPECT_EQ(out, "Error settings graphics mode!\n");
    ASSERT_EQ(mode_calls.size(), 3u);
    EXPECT_EQ(mode_calls[2].card, GFX_AUTODETECT_WINDOWED);
    EXPECT_EQ(mode_calls[2].w, 640);
    EXPECT_EQ(mode_calls[2].h, 480);
    EXPECT_EQ(alert_spy.calls, 1);
}

TEST_F(DialogsTest, NoModeAtAllClosesWithoutDrawing) {
    select_card = GFX_AUTODETECT_FULLSCREEN;
    select_w = 1024;
    select_h = 768;
    mode_results = {-1, -1};
    std::string out = capture_stdout([] { EXPECT_EQ(menu_video(), D_CLOSE); });
    EXPECT_EQ(out, "Error settings graphics mode!\n");
    EXPECT_EQ(mode_calls.size(), 2u);  // no mode was in force to try as well
    EXPECT_EQ(alert_spy.calls, 0);
    EXPECT_EQ(settings.screen_w, 1024);
}

}  // namespace

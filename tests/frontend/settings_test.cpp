/*
 * Checks set_default_options and parse_command_line through the global settings they change. Each
 * command line case is parsed over fresh defaults and compared with a copy of those defaults
 * altered by the case's own function, so an option that disturbs an unrelated field is caught as
 * well. The fixture puts the global record back after each test. Printing the usage text ends the
 * program, so those cases run in child processes whose standard output goes to a file.
 */
#include "frontend/settings.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings_checks.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

// argv built from words; the strings live as long as the object.
struct Argv {
    explicit Argv(const std::vector<std::string>& words) : storage(words) {
        // The program name takes index 0, so the first word of a case becomes argv[1].
        storage.insert(storage.begin(), "tolvex");
        // Pointers are taken only once storage has its final size: inserting moves the strings,
        // and a short string keeps its characters inside the object that moved.
        for (std::string& s : storage) pointers.push_back(&s[0]);
        // Ends the array as main's argv does; argc() leaves it out, so {"game.vb", "-flip"} gives
        // 3.
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(storage.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> storage;
    // These point into this object's storage, so storage must not change after construction, and a
    // copied Argv would still point into the original.
    std::vector<char*> pointers;
};

// {"game.vb", "-flip "} becomes "[game.vb][-flip ]"; the brackets make a trailing blank visible in
// a failure message.
std::string label_of(const std::vector<std::string>& words) {
    std::string label;
    for (const std::string& w : words) label += "[" + w + "]";
    return label;
}

// Every test changes the global settings; they are put back afterwards so
// no other test sees them, nor a ROM path into an argv that is gone.
class SettingsTest : public ::testing::Test {
   protected:
    void SetUp() override { saved_ = settings; }
    void TearDown() override {
        settings.rom_path = nullptr;
        settings = saved_;
    }

   private:
    Settings saved_{};
};

TEST_F(SettingsTest, DefaultsMatchTheShippedBindings) {
    // Wipes the record first, so a value left by an earlier test cannot pass for a default.
    settings = Settings{};
    set_default_options();
    // clang-format off
    const int32_t keys[PAD_INPUT_COUNT] = {KEY_E, KEY_C, KEY_S, KEY_F, KEY_I, KEY_COMMA, KEY_J,
                                           KEY_L, KEY_M, KEY_N, KEY_B, KEY_V, KEY_G, KEY_H};
    // clang-format on
    for (int i = 0; i < PAD_INPUT_COUNT; i++) EXPECT_EQ(settings.key_map[i], keys[i]) << i;
    EXPECT_EQ(settings.frame_skip, 0);
    EXPECT_EQ(settings.display_mode, 0);
    EXPECT_EQ(settings.display_swap, 0);
    EXPECT_EQ(settings.palette_mode, 0);
    EXPECT_EQ(settings.debug_viewers, 0);
    EXPECT_EQ(settings.brightness, 64);
    EXPECT_EQ(settings.screen_w, 640);
    EXPECT_EQ(settings.screen_h, 480);
    EXPECT_EQ(settings.brightness_hack, 0);
    EXPECT_EQ(settings.record_pcs, 0);
    EXPECT_EQ(settings.gfx_card, GFX_AUTODETECT);
}

// Names are matched exactly, so "0640" and "Side" change nothing. Numbers are read from the
// leading digits: "100abc" gives 100, and "x7" gives 0, which is in range and replaces an earlier
// 5. A number out of range, such as -frmskp 10, keeps the earlier value instead. 4294967296 is 2
// to the power 32; cut to 32 bits it would become a valid brightness of 0, so it must be refused
// before that.
TEST_F(SettingsTest, CommandLineSetsTheOptionsItNames) {
    struct Case {
        std::vector<std::string> words;
        // An empty function means the options leave the defaults. Where the expected value is
        // itself the default, as with -pallet normal, the case sets another value first, so being
        // set can be told from being ignored.
        void (*expect)(Settings& s);  // applied to the defaults
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{"game.vb"}, [](Settings&) {}},
        {{"game.vb", "-display", "320"},
         [](Settings& s) { s.gfx_card = GFX_AUTODETECT; s.screen_w = 320; s.screen_h = 200; }},
        {{"game.vb", "-display", "640"},
         [](Settings& s) { s.gfx_card = GFX_AUTODETECT_FULLSCREEN; }},
        {{"game.vb", "-display", "800"},
         [](Settings& s) { s.gfx_card = GFX_AUTODETECT_FULLSCREEN; s.screen_w = 800; s.screen_h = 600; }},
        {{"game.vb", "-display", "1024"},
         [](Settings& s) { s.gfx_card = GFX_AUTODETECT_FULLSCREEN; s.screen_w = 1024; s.screen_h = 768; }},
        {{"game.vb", "-display", "1280"}, [](Settings&) {}},
        {{"game.vb", "-display", "0640"}, [](Settings&) {}},
        {{"game.vb", "-dspmode", "normal"}, [](Settings&) {}},
        {{"game.vb", "-dspmode", "red_blue"}, [](Settings& s) { s.display_mode = 1; }},
        {{"game.vb", "-dspmode", "interlace"}, [](Settings& s) { s.display_mode = 2; }},
        {{"game.vb", "-dspmode", "over_under"}, [](Settings& s) { s.display_mode = 3; }},
        {{"game.vb", "-dspmode", "side"}, [](Settings& s) { s.display_mode = 4; }},
        {{"game.vb", "-dspmode", "cscope"}, [](Settings& s) { s.display_mode = 5; }},
        {{"game.vb", "-dspmode", "Side"}, [](Settings&) {}},
        {{"game.vb", "-pallet", "red"}, [](Settings& s) { s.palette_mode = 1; }},
        {{"game.vb", "-pallet", "rg"}, [](Settings& s) { s.palette_mode = 1; }},
        {{"game.vb", "-pallet", "rbg"}, [](Settings& s) { s.palette_mode = 2; }},
        {{"game.vb", "-pallet", "rbg", "-pallet", "rb"}, [](Settings&) {}},
        {{"game.vb", "-pallet", "rbg", "-pallet", "normal"}, [](Settings&) {}},
        {{"game.vb", "-frmskp", "9"}, [](Settings& s) { s.frame_skip = 9; }},
        {{"game.vb", "-frmskp", "10"}, [](Settings&) {}},
        {{"game.vb", "-frmskp", "-1"}, [](Settings&) {}},
        {{"game.vb", "-frmskp", "5", "-frmskp", "x7"}, [](Settings&) {}},  // no digits: 0
        {{"game.vb", "-frmskp", "5", "-frmskp", "10"}, [](Settings& s) { s.frame_skip = 5; }},
        {{"game.vb", "-brite", "127"}, [](Settings& s) { s.brightness = 127; }},
        {{"game.vb", "-brite", "0"}, [](Settings& s) { s.brightness = 0; }},
        {{"game.vb", "-brite", "128"}, [](Settings&) {}},
        {{"game.vb", "-brite", "100abc"}, [](Settings& s) { s.brightness = 100; }},
        {{"game.vb", "-brite", "  +42"}, [](Settings& s) { s.brightness = 42; }},
        {{"game.vb", "-brite", "-5"}, [](Settings&) {}},
        {{"game.vb", "-brite", "4294967296"}, [](Settings&) {}},
        {{"game.vb", "-brite", "99999999999999999999"}, [](Settings&) {}},
        {{"game.vb", "-flip"}, [](Settings& s) { s.display_swap = 1; }},
        {{"game.vb", "-fixpal"}, [](Settings& s) { s.brightness_hack = 1; }},
        {{"game.vb", "-disasm"}, [](Settings& s) { s.record_pcs = 1; }},
        {{"game.vb", "-debug"}, [](Settings& s) { s.debug_viewers = 1; }},
        {{"game.vb", "-stdout"}, [](Settings&) {}},
        // A value option swallows the next word, whatever it is.
        {{"game.vb", "-dspmode", "-flip"}, [](Settings&) {}},
        {{"game.vb", "-brite", "-debug", "-fixpal"},
         [](Settings& s) { s.brightness = 0; s.brightness_hack = 1; }},
        // Without a value word the option counts as absent.
        {{"game.vb", "-flip", "-frmskp"}, [](Settings& s) { s.display_swap = 1; }},
        {{"game.vb", "-display"}, [](Settings&) {}},
        // Help is only help in first place; elsewhere it is an unknown word.
        {{"game.vb", "-help", "-?", "-flip"}, [](Settings& s) { s.display_swap = 1; }},
        {{"game.vb", "-FLIP", "--flip", "flip", "-flip "}, [](Settings&) {}},
        {{"-flip"}, [](Settings&) {}},
        {{"game.vb", "-dspmode", "side", "-display", "320", "-dspmode", "cscope", "-display", "800",
          "-debug", "-flip", "-flip"},
         [](Settings& s) {
             // The later of two equal options wins: side then cscope leaves mode 5, and 320 then
             // 800 leaves 800 x 600 with the fullscreen driver. A second -flip still leaves 1, so
             // the option sets the flag and does not toggle it.
             s.display_mode = 5; s.gfx_card = GFX_AUTODETECT_FULLSCREEN; s.screen_w = 800;
             s.screen_h = 600; s.debug_viewers = 1; s.display_swap = 1;
         }},
    };
    // clang-format on
    for (const Case& c : cases) {
        set_default_options();
        // The pointer from the previous case leads into an Argv that no longer exists; clearing it
        // also makes the check below depend on this parse.
        settings.rom_path = nullptr;
        Settings want = settings;
        c.expect(want);
        // Must outlive the rom_path checks, because the parsed settings point into it.
        Argv args(c.words);
        parse_command_line(args.argc(), args.argv());
        std::string label = label_of(c.words);
        expect_same_settings(settings, want, label);
        ASSERT_NE(settings.rom_path, nullptr) << label;
        // Compares addresses, not text: the parser keeps the pointer it was given. The first word
        // is the ROM path whatever it looks like, even "-flip".
        EXPECT_EQ(settings.rom_path, args.argv()[1]) << label;
    }
}

TEST_F(SettingsTest, OptionsOverrideEarlierSettings) {
    set_default_options();
    // Starts away from the defaults to show that parsing builds on what settings already hold: the
    // frame skip goes from 4 to 2 and the screen from 1024 x 768 to 320 x 200.
    settings.frame_skip = 4;
    settings.screen_w = 1024;
    settings.screen_h = 768;
    Argv args({"game.vb", "-frmskp", "2", "-display", "320"});
    parse_command_line(args.argc(), args.argv());
    EXPECT_EQ(settings.frame_skip, 2);
    EXPECT_EQ(settings.screen_w, 320);
    EXPECT_EQ(settings.screen_h, 200);
}

TEST_F(SettingsTest, UsageTextEndsTheProgram) {
    const std::string usage =
        " Usage: tolvex <rom_name.vb> [-options]\n"
        " Options: \n"
        "  -display (320, 640, 800, 1024) \n"
        "  -dspmode (normal, red_blue, interlace, over_under, side, cscope)\n"
        "  -frmskp (0-9)\n"
        "  -pallet (normal, red, rb, rg, rbg)\n"
        "  -brite (0-127)\n"
        "  -flip\n"
        "  -fixpal\n"
        "  -disasm\n"
        "  -debug\n"
        "  -stdout\n";
    TempDir dir;
    ASSERT_TRUE(temp_dir_make(&dir, "tolvex_usage_"));
    const std::string out = dir.path + "/stdout.txt";
    // Usage appears with no words at all and with either help word in first place, even when a ROM
    // name follows it.
    const std::vector<std::vector<std::string>> cases = {{}, {"-help"}, {"-?", "game.vb"}};
    for (const auto& words : cases) {
        // Removes the previous case's output, so a child that wrote nothing cannot pass on old
        // text.
        remove(out.c_str());
        // Empties the buffer before the process is duplicated, so the child cannot print pending
        // output again.
        fflush(stdout);
        // The parser itself must end the child with code 0; if it returned, the check would fail.
        // Code 3 marks a redirection that did not work.
        EXPECT_EXIT(
            {
                if (!freopen(out.c_str(), "w", stdout)) _exit(3);
                Argv args(words);
                parse_command_line(args.argc(), args.argv());
            },
            ::testing::ExitedWithCode(0), "")
            << label_of(words);
        EXPECT_EQ(read_text(out), usage) << label_of(words);
    }
    EXPECT_TRUE(temp_dir_remove(&dir));
}

}  // namespace

/*
 * Checks the menu bar, its submenus, the main dialog and the callbacks behind them without running
 * a dialog. The tests call each callback directly, then compare its return code, which tells the
 * dialog what to do next, with menu_state, which holds why the visit ends. The file selector and
 * the alert are answered by selector_spy and alert_spy, so a test sets the answer first and reads
 * the recorded call afterwards. Menu flags, menu_state and the ROM path are globals shared by the
 * tests, so the fixture saves and restores them around each one.
 */
#include "frontend/menu.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert_checks.h"
#include "bus/memory_map.h"
#include "cart/rom_info.h"
#include "frontend/dialogs.h"
#include "frontend/options_file.h"
#include "frontend/settings.h"
#include "frontend/state_file.h"
#include "gui_spies.h"
#include "test_files.h"
#include "test_machine.h"

namespace {

using MenuProc = int (*)();

// The three items that set_rom_menus rewrites.
int& close_rom_flags() {
    // The accessors find their items by position: an item inserted ahead of Close ROM, Emulation
    // or Debug means changing the index here too.
    return file_menu[1].flags;
}
int& emulation_flags() {
    return main_menu[2].flags;
}
int& debug_flags() {
    return main_menu[3].flags;
}

// Every test leaves the menu data, the menu state, rom_path, the ROM path
// buffer and the GUI hooks as it found them.
class MenuTest : public ::testing::Test {
   protected:
    void SetUp() override {
        flags_[0] = close_rom_flags();
        flags_[1] = emulation_flags();
        flags_[2] = debug_flags();
        state_ = menu_state;
        rom_path_ = settings.rom_path;
        // The text is saved as well as the pointer: rom_path may point into rom_path_buf, and
        // putting back the pointer alone would leave it on another test's path.
        memcpy(path_buf_, rom_path_buf, sizeof path_buf_);
    }
    void TearDown() override {
        close_rom_flags() = flags_[0];
        emulation_flags() = flags_[1];
        debug_flags() = flags_[2];
        menu_state = state_;
        settings.rom_path = rom_path_;
        memcpy(rom_path_buf, path_buf_, sizeof path_buf_);
    }

   private:
    // As a member it is built before SetUp and destroyed after TearDown, so the spies cover the
    // whole test.
    GuiSpies spies_;
    int flags_[3] = {};
    int state_ = 0;
    const char* rom_path_ = nullptr;
    // Must be as large as rom_path_buf, since both memcpy calls take their length from this array.
    char path_buf_[ROM_PATH_SIZE] = {};
};

// The expected form of one MENU entry. A submenu has a child and no proc, a command has a proc and
// no child, and a separator has neither and an empty text. dp is left out because expect_menu
// wants it null throughout.
struct ItemCase {
    const char* text;
    MenuProc proc;
    MENU* child;
    int flags;
};

void expect_menu(const char* name, const MENU* menu, const std::vector<ItemCase>& items) {
    for (size_t i = 0; i < items.size(); i++) {
        SCOPED_TRACE(std::string(name) + " item " + std::to_string(i));
        // A null text ends an Allegro menu. If the menu is shorter than the expected list, this
        // stops before the loop reads past its end; it leaves only this function, so the caller
        // still checks the other menus.
        ASSERT_NE(menu[i].text, nullptr);
        EXPECT_STREQ(menu[i].text, items[i].text);
        EXPECT_EQ(menu[i].proc, items[i].proc);
        EXPECT_EQ(menu[i].child, items[i].child);
        EXPECT_EQ(menu[i].flags, items[i].flags);
        EXPECT_EQ(menu[i].dp, nullptr);
    }
    // The entry after the last expected one has to be the terminator, which catches an item added
    // to the menu but not to the list.
    EXPECT_EQ(menu[items.size()].text, nullptr) << name << " does not end after its items";
}

// Runs first: the flags are still those of the static data.
TEST_F(MenuTest, MenuTreeHoldsEveryItemAsDesigned) {
    expect_menu("main_menu", main_menu,
                {{"&File", nullptr, file_menu, 0},
                 {"&Options", nullptr, options_menu, 0},
                 {"&Emulation", nullptr, emulation_menu, D_DISABLED},
                 {"&Debug", nullptr, debug_menu, D_DISABLED},
                 {"&Help", nullptr, help_menu, 0}});
    // Allegro draws an empty text as a separator bar and right-aligns what follows a tab, here the
    // shortcut.
    expect_menu("file_menu", file_menu,
                {{"&Load ROM", menu_load_rom, nullptr, 0},
                 {"&Close ROM", menu_close_rom, nullptr, D_DISABLED},
                 {"", nullptr, nullptr, 0},
                 {"E&xit\tCtrl-X", menu_exit, nullptr, 0}});
    expect_menu("options_menu", options_menu,
                {{"&Video", menu_video, nullptr, 0},
                 {"&Input", menu_input, nullptr, 0},
                 {"&Emulation", menu_emulation_options, nullptr, 0},
                 {"", nullptr, nullptr, 0},
                 {"&Save Options", save_options, nullptr, 0}});
    expect_menu("emulation_menu", emulation_menu,
                {{"&Resume Emulation", menu_resume, nullptr, 0},
                 {"&Save State", save_state, nullptr, 0},
                 {"Loa&d State", load_state, nullptr, 0}});
    expect_menu("debug_menu", debug_menu,
                {{"S&how ROM Info", show_rom_info, nullptr, 0},
                 {"&Reset System", menu_reset, nullptr, 0},
                 {"&View", nullptr, view_menu, 0}});
    expect_menu("view_menu", view_menu,
                {{"&Memory", menu_view_memory, nullptr, 0},
                 {"&Chars", menu_view_chars, nullptr, 0},
                 {"&BGMaps", menu_view_bgmaps, nullptr, 0}});
    expect_menu("help_menu", help_menu, {{"&About", menu_about, nullptr, 0}});
}

TEST_F(MenuTest, MainDialogIsClearScreenMenuBarAndCtrlX) {
    struct Record {
        DIALOG_PROC proc;
        int w, h, key;
        void* dp;
    };
    // The dialog in order, ended by the record with a null proc. Fields not listed in Record are
    // expected to be zero. The keyboard object takes its callback through dp, hence the cast to
    // void*.
    const Record records[] = {
        {d_clear_proc, 640, 480, 0, nullptr},
        {d_menu_proc, 0, 0, 0, main_menu},
        {d_keyboard_proc, 0, 0, 24, reinterpret_cast<void*>(menu_exit)},
        {nullptr, 0, 0, 0, nullptr},
    };
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE("record " + std::to_string(i));
        const DIALOG& d = main_dialog[i];
        EXPECT_EQ(d.proc, records[i].proc);
        EXPECT_EQ(d.w, records[i].w);
        EXPECT_EQ(d.h, records[i].h);
        EXPECT_EQ(d.key, records[i].key);
        EXPECT_EQ(d.dp, records[i].dp);
        // The OR is 0 only if all seven fields are 0.
        EXPECT_EQ(d.x | d.y | d.fg | d.bg | d.flags | d.d1 | d.d2, 0);
        EXPECT_EQ(d.dp2, nullptr);
        EXPECT_EQ(d.dp3, nullptr);
    }
}

// The keyboard object as the dialog manager drives it: the manager sends
// MSG_KEY to it for its key, Ctrl-X (24), and it calls menu_exit; other
// characters leave it alone.
TEST_F(MenuTest, CtrlXInTheMainDialogQuits) {
    menu_state = MENU_STAY;
    // A copy, so the messages sent here cannot alter main_dialog itself.
    DIALOG ctrl_x = main_dialog[2];
    // The scancode is in the high byte and the character in the low one. d_keyboard_proc compares
    // the scancode with d1 and d2, both 0 here, so KEY_A matches neither.
    EXPECT_EQ(ctrl_x.proc(MSG_XCHAR, &ctrl_x, (KEY_A << 8) | 'a'), D_O_K);
    EXPECT_EQ(menu_state, MENU_STAY);
    EXPECT_EQ(ctrl_x.proc(MSG_KEY, &ctrl_x, 0), D_CLOSE);
    EXPECT_EQ(menu_state, MENU_LEAVE | MENU_QUIT);
}

TEST_F(MenuTest, SetRomMenusTakesZeroAndOneAndIgnoresOtherValues) {
    struct Case {
        int before, arg, after;
    };
    // The flag is the inverse of the argument: 1 gives 0 and 0 gives D_DISABLED. Each argument is
    // tried from both starting flags, so code that merely toggled the flag would fail.
    const Case cases[] = {
        {0, 0, D_DISABLED}, {D_DISABLED, 0, D_DISABLED},
        {D_DISABLED, 1, 0}, {0, 1, 0},
        {0, 2, 0},          {D_DISABLED, 2, D_DISABLED},
        {0, -1, 0},         {D_DISABLED, -1, D_DISABLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("before " + std::to_string(c.before) + ", argument " + std::to_string(c.arg));
        // Each argument reaches its own item only.
        for (int item = 0; item < 3; item++) {
            int* flags[3] = {&close_rom_flags(), &emulation_flags(), &debug_flags()};
            for (int* f : flags) *f = 0x40;  // a value neither 0 nor D_DISABLED
            *flags[item] = c.before;
            // For item 1 and the case {D_DISABLED, 1, 0}, the flags start as 0x40, D_DISABLED,
            // 0x40 and the arguments are 7, 1, 7. Afterwards the flags must be 0x40, 0, 0x40, and
            // the call returns 7.
            int args[3] = {7, 7, 7};  // 7 leaves an item alone
            args[item] = c.arg;
            // The result is the first argument as passed, even when it is a value that changes
            // nothing.
            EXPECT_EQ(set_rom_menus(args[0], args[1], args[2]), args[0]);
            for (int other = 0; other < 3; other++)
                EXPECT_EQ(*flags[other], other == item ? c.after : 0x40) << "item " << other;
        }
    }
}

TEST_F(MenuTest, VisitResultFollowsQuitThenReset) {
    struct Case {
        int state, result;
    };
    // Quit outranks reset when both bits are set. A plain leave and a stay both give 0, so the
    // result alone does not tell them apart.
    const Case cases[] = {
        {MENU_LEAVE | MENU_QUIT, 1},
        {MENU_LEAVE | MENU_RESET, 2},
        {MENU_LEAVE | MENU_QUIT | MENU_RESET, 1},
        {MENU_LEAVE, 0},
        {MENU_STAY, 0},
        {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(menu_result(c.state), c.result) << "state " << c.state;
}

TEST_F(MenuTest, ItemsThatEndTheVisitStoreTheirState) {
    struct Case {
        const char* item;
        MenuProc proc;
        int state;
    };
    const Case cases[] = {
        {"exit", menu_exit, MENU_LEAVE | MENU_QUIT},
        {"resume", menu_resume, MENU_LEAVE},
        {"reset", menu_reset, MENU_LEAVE | MENU_RESET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Set again for each case, because the previous callback has overwritten it.
        menu_state = MENU_STAY;
        EXPECT_EQ(c.proc(), D_CLOSE);
        EXPECT_EQ(menu_state, c.state);
    }
}

TEST_F(MenuTest, ResumeEnablesAndCloseRomDisablesTheRomItems) {
    // Starts with all three items disabled, so that the zero flags below can only come from
    // menu_resume.
    set_rom_menus(0, 0, 0);
    menu_resume();
    EXPECT_EQ(close_rom_flags() | emulation_flags() | debug_flags(), 0);

    // No dialog is running here, so the broadcast has nothing to do; the
    // bar is asked to draw itself again once its menu has closed.
    menu_state = MENU_STAY;
    EXPECT_EQ(menu_close_rom(), D_REDRAW);
    EXPECT_EQ(close_rom_flags(), D_DISABLED);
    EXPECT_EQ(emulation_flags(), D_DISABLED);
    EXPECT_EQ(debug_flags(), D_DISABLED);
    EXPECT_EQ(menu_state, MENU_STAY) << "closing the ROM does not end the visit";
}

TEST_F(MenuTest, LoadRomTakesTheChosenPath) {
    snprintf(rom_path_buf, sizeof rom_path_buf, "/games/old.vb");
    // Deliberately different from the buffer's text, so path_seen shows that the selector starts
    // from rom_path_buf and not from rom_path.
    settings.rom_path = "from_the_command_line.vb";
    set_rom_menus(0, 0, 0);
    menu_state = MENU_STAY;
    selector_spy.answer = "/games/new.vb";

    EXPECT_EQ(menu_load_rom(), D_CLOSE);
    EXPECT_EQ(selector_spy.calls, 1);
    EXPECT_EQ(selector_spy.message, "Load ROM:");
    EXPECT_EQ(selector_spy.path_seen, "/games/old.vb") << "the selector opens on the last path";
    EXPECT_EQ(selector_spy.ext, "vb");
    EXPECT_EQ(selector_spy.size, 384);
    EXPECT_EQ(selector_spy.w, -1);
    EXPECT_EQ(selector_spy.h, -1);
    // Compares addresses, not text: rom_path has to point at the buffer itself, and the next check
    // covers its contents.
    EXPECT_EQ(settings.rom_path, rom_path_buf);
    EXPECT_STREQ(rom_path_buf, "/games/new.vb");
    EXPECT_EQ(menu_state, MENU_LEAVE);
    EXPECT_EQ(close_rom_flags() | emulation_flags() | debug_flags(), 0);
}

// The selector edits its buffer as the user types, also when the user then
// cancels: neither rom_path nor the buffer it points into may change.
TEST_F(MenuTest, CancelledLoadRomChangesNothing) {
    snprintf(rom_path_buf, sizeof rom_path_buf, "/games/current.vb");
    settings.rom_path = rom_path_buf;
    set_rom_menus(0, 0, 0);
    menu_state = MENU_STAY;
    selector_spy.answer = "/games/half-typ";
    // A result of 0 is the cancel; the spy's answer plays the half-typed text.
    selector_spy.result = 0;

    EXPECT_EQ(menu_load_rom(), D_O_K);
    EXPECT_EQ(settings.rom_path, rom_path_buf);
    EXPECT_STREQ(rom_path_buf, "/games/current.vb");
    EXPECT_EQ(menu_state, MENU_STAY);
    EXPECT_EQ(close_rom_flags(), D_DISABLED);

    // The next use opens on the last path chosen, not on the cancelled text.
    selector_spy.result = 0;
    menu_load_rom();
    EXPECT_EQ(selector_spy.path_seen, "/games/current.vb");
}

TEST_F(MenuTest, LoadRomPathFillingTheWholeBufferStaysTerminated) {
    // Has to be at least ROM_PATH_SIZE - 1 characters long to fill the buffer; if that size grows
    // beyond 601, this string must grow too.
    selector_spy.answer = std::string(600, 'a');
    EXPECT_EQ(menu_load_rom(), D_CLOSE);
    EXPECT_EQ(strlen(rom_path_buf), size_t(ROM_PATH_SIZE - 1));
}

TEST_F(MenuTest, AboutBoxShowsItsThreeLinesAndOneButton) {
    for (int answer : {1, 0}) {
        // A fresh spy drops what the previous round recorded, so the check below sees one round's
        // alert only.
        alert_spy = AlertSpy();
        alert_spy.result = answer;
        EXPECT_EQ(menu_about(), answer) << "the alert's result is the callback's";
        expect_ok_alert("Corvane v0.35 for DOS", "Written by Halvick (no address given)",
                        "Heavily Based on Lumetta by its original author");
    }
}

TEST_F(MenuTest, DumpVipAddressesListsEveryFourthAddressOfVipMemory) {
    install_rom(std::vector<uint8_t>(1024, 0));
    std::string out = capture_stdout(dump_vip_addresses);
    // With empty output, out.size() - 22 would wrap round and substr would throw.
    ASSERT_FALSE(out.empty());
    // A line is 11 bytes with its newline, so 22 bytes are two lines.
    EXPECT_EQ(out.substr(0, 22), "0x00000000\n0x00000004\n");
    EXPECT_EQ(out.substr(out.size() - 22), "0x0003fff8\n0x0003fffc\n");
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    // 0x40000 / 4 is 65,536 lines, the last one for 0x40000 - 4 = 0x3fffc.
    EXPECT_EQ(lines, size_t(0x40000 / 4));
    EXPECT_EQ(out.size(), lines * 11) << "every line is 0x and eight digits";
}

}  // namespace

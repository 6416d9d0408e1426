#include "frontend/options_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "alert_checks.h"
#include "frontend/settings.h"
#include "gui_spies.h"
#include "platform/allegro_ids.h"
#include "settings_checks.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

// The exact bytes a save of the default settings must give: key, "=", four decimal digits,
// newline. The last fourteen lines hold Allegro key codes, so lu=0005 is KEY_E, while scrmode
// holds an index into gfx_card_ids and not the driver ID itself.
const char* const default_file_text =
    "platform=0001\n"
    "frmskip=0000\n"
    "dspmode=0000\n"
    "dspswap=0000\n"
    "palmode=0000\n"
    "scrx=0640\n"
    "scry=0480\n"
    "scrmode=0000\n"
    "lu=0005\n"
    "ld=0003\n"
    "ll=0019\n"
    "lr=0006\n"
    "ru=0009\n"
    "rd=0072\n"
    "rl=0010\n"
    "rr=0012\n"
    "ba=0013\n"
    "bb=0014\n"
    "st=0002\n"
    "sl=0022\n"
    "tl=0007\n"
    "tr=0008\n";

// The tests read into and write from the global settings; they are put back
// afterwards so no other test sees them.
class OptionsFileTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // Comes before the ASSERT because TearDown runs even when SetUp stops early; saved_ must
        // then already hold the real settings.
        saved_ = settings;
        ASSERT_TRUE(temp_dir_enter(&dir_, "tolvex_opts_"));
        set_default_options();
    }
    void TearDown() override {
        settings.rom_path = nullptr;
        settings = saved_;
        EXPECT_TRUE(temp_dir_remove(&dir_));
    }
    // Protected, since a derived test leaves the directory and needs the path to return to it.
    TempDir dir_;

   private:
    Settings saved_{};
};

// Comparing the whole text also catches a changed line order, which reading the file back would
// not show.
TEST_F(OptionsFileTest, DefaultSettingsWriteTheStandardFile) {
    std::string out = capture_stdout([] { EXPECT_EQ(save_options(), 0); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(read_text("options.dat"), default_file_text);
    EXPECT_EQ(options_file, nullptr);
}

TEST_F(OptionsFileTest, SavedSettingsReadBack) {
    // Each value differs from its default and lies within the range the reader takes, so a field
    // dropped by either the save or the load shows up as a mismatch.
    settings.frame_skip = 7;
    settings.display_mode = 4;
    settings.display_swap = 1;
    settings.palette_mode = 2;
    settings.screen_w = 800;
    settings.screen_h = 600;
    settings.gfx_card = GFX_VESA2L;
    // No two inputs share a code, so two keys stored under each other's names would be noticed;
    // 114 is the highest code the reader takes.
    for (int i = 0; i < PAD_INPUT_COUNT; i++) settings.key_map[i] = 100 + i;  // up to 113
    Settings saved = settings;
    ASSERT_EQ(save_options(), 0);
    // The driver is written as its table index, 7, and the next line pins the order of the keys.
    EXPECT_NE(read_text("options.dat").find("\nscrmode=0007\nlu=0100\n"), std::string::npos);

    // Only the stored settings come back; the rest keep their defaults.
    set_default_options();
    // The file has no line for these two. They get values other than the defaults 64 and 0, and so
    // does the expected record, so a load that reset them would fail.
    settings.brightness = 100;
    settings.record_pcs = 1;
    saved.brightness = 100;
    saved.record_pcs = 1;
    std::string out = capture_stdout([] { EXPECT_EQ(load_options_file(), 1); });
    EXPECT_EQ(out, "");
    expect_same_settings(settings, saved, "round trip");
}

// The first three table entries hold the same driver ID, so a search from the front stores index 0
// for each of them. From index 3 on, an entry is stored under its own number: index 5 gives
// "scrmode=0005".
TEST_F(OptionsFileTest, GraphicsDriverIsStoredByItsFirstIndex) {
    for (int i = 0; i < num_gfx_cards; i++) {
        set_default_options();
        settings.gfx_card = gfx_card_ids[i];
        ASSERT_EQ(save_options(), 0);
        char line[32];
        snprintf(line, sizeof line, "\nscrmode=%04d\nlu=", i < 3 ? 0 : i);
        EXPECT_NE(read_text("options.dat").find(line), std::string::npos) << i;
        // Wipes out the value left from before the save, so the check below sees what the load
        // stored.
        settings.gfx_card = -1;
        ASSERT_EQ(load_options_file(), 1);
        EXPECT_EQ(settings.gfx_card, gfx_card_ids[i]) << i;
    }
}

TEST_F(OptionsFileTest, DriverOutsideTheTableIsStoredAsAutodetect) {
    // This driver, which the command line can choose, has no index in gfx_card_ids. The save falls
    // back to 0000, so the reload gives GFX_AUTODETECT and the fullscreen choice does not outlive
    // a round trip.
    settings.gfx_card = GFX_AUTODETECT_FULLSCREEN;
    ASSERT_EQ(save_options(), 0);
    EXPECT_EQ(read_text("options.dat"), default_file_text);
    ASSERT_EQ(load_options_file(), 1);
    EXPECT_EQ(settings.gfx_card, GFX_AUTODETECT);
}

// Values are clamped to 0..9999 rather than cut or widened: 10000 gives 9999 and -1 gives 0000. A
// fifth digit or a minus sign would break the fixed width the reader depends on.
TEST_F(OptionsFileTest, ValuesAreWrittenAsFourDigits) {
    struct Case {
        int32_t value;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {0, "0000\n"},     {7, "0007\n"},    {42, "0042\n"},       {999, "0999\n"},
        {1000, "1000\n"},  {9999, "9999\n"}, {10000, "9999\n"},    {INT32_MAX, "9999\n"},
        {-1, "0000\n"},    {INT32_MIN, "0000\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // write_option_value takes no file argument but writes to the global options_file, so the
        // test opens that handle itself and must null it again after closing.
        options_file = fopen("value.txt", "w");
        ASSERT_NE(options_file, nullptr);
        write_option_value(c.value);
        fclose(options_file);
        options_file = nullptr;
        EXPECT_EQ(read_text("value.txt"), c.text) << c.value;
    }
}

TEST_F(OptionsFileTest, OversizedSettingsKeepOneLinePerKey) {
    // 12345 is clamped to 9999 and -1 to 0000, so each still fills one four-digit line and the
    // following scrmode line stays intact.
    settings.screen_w = 12345;
    settings.screen_h = -1;
    ASSERT_EQ(save_options(), 0);
    std::string text = read_text("options.dat");
    EXPECT_NE(text.find("\nscrx=9999\nscry=0000\nscrmode=0000\n"), std::string::npos) << text;
    // Both are outside the screen sizes the reader takes, so both keep their
    // values on reading back.
    set_default_options();
    ASSERT_EQ(load_options_file(), 1);
    EXPECT_EQ(settings.screen_w, 640);
    EXPECT_EQ(settings.screen_h, 480);
}

TEST_F(OptionsFileTest, ReadingTakesValidLinesAndRefusesTheRest) {
    const std::string long_junk(100, 'x');
    const std::string chunk(69, 'y');  // exactly one fgets chunk, no "="
    // Lines without "=" up to the given offset, so that what follows stands
    // where the test wants it against the 64 KB that are read.
    auto filled_to = [](const std::string& head, size_t offset) {
        std::string text = head;
        while (text.size() + 69 <= offset) text += std::string(68, '#') + "\n";
        text += std::string(offset - text.size() - 1, '#') + "\n";
        return text;
    };
    struct Case {
        const char* label;
        std::string text;
        void (*expect)(Settings& s);  // applied to the defaults
        const char* out;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"empty file", "", [](Settings&) {}, ""},
        {"all keys",
         "frmskip=0003\ndspmode=0005\ndspswap=0001\npalmode=0002\nscrx=1024\nscry=0768\n"
         "scrmode=0010\nlu=0001\nld=0114\nll=0030\nlr=0031\nru=0032\nrd=0033\nrl=0034\n"
         "rr=0035\nba=0036\nbb=0037\nst=0038\nsl=0039\ntl=0040\ntr=0041\n",
         [](Settings& s) {
             s.frame_skip = 3; s.display_mode = 5; s.display_swap = 1; s.palette_mode = 2;
             s.screen_w = 1024; s.screen_h = 768; s.gfx_card = GFX_XTENDED;
             const int32_t keys[] = {1, 114, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41};
             for (int i = 0; i < PAD_INPUT_COUNT; i++) s.key_map[i] = keys[i];
         },
         ""},
        {"no platform line needed, platform 1 accepted",
         "platform=0001\nfrmskip=0002\n", [](Settings& s) { s.frame_skip = 2; }, ""},
        {"out of range refused",
         "frmskip=0010\ndspmode=0006\ndspswap=0002\npalmode=0003\nscrx=0000\nscry=0000\n"
         "scrmode=0011\nlu=0000\nld=0115\nll=9999\n",
         [](Settings&) {}, ""},
        // A 9999 x 9999 mode would take hundreds of megabytes.
        {"screen sizes above 4096 refused", "scrx=9999\nscry=9999\nscrx=4097\nscry=4097\n",
         [](Settings&) {}, ""},
        {"screen sizes 1 and 4096 taken", "scrx=0001\nscry=4096\n",
         [](Settings& s) { s.screen_w = 1; s.screen_h = 4096; }, ""},
        {"screen sizes 4096 and 1 taken", "scrx=4096\nscry=0001\n",
         [](Settings& s) { s.screen_w = 4096; s.screen_h = 1; }, ""},
        {"short value takes in the newline", "frmskip=5\n", [](Settings&) {}, ""},
        {"negative and hostile bytes",
         "scrx=-100\nscrmode=-001\nlu=\xff\xff\xff\xff\nld=~~~~\nscry=\x80\x80\x80\x80\n",
         [](Settings&) {}, ""},
        {"key case and blanks", "FRMSKIP=0005\nfrmskip =0005\n frmskip=0005\nfrm=0005\n",
         [](Settings&) {}, ""},
        {"lines without =", "frmskip0005\n00050005\n\n\n", [](Settings&) {}, ""},
        {"later line wins", "dspmode=0002\ndspmode=0003\n", [](Settings& s) { s.display_mode = 3; },
         ""},
        {"last line without newline is lost", "frmskip=0003\ndspmode=0002",
         [](Settings& s) { s.frame_skip = 3; }, ""},
        {"CRLF lines", "frmskip=0003\r\ndspmode=0002\r\nscrx=0320\r\n",
         [](Settings& s) { s.frame_skip = 3; s.display_mode = 2; s.screen_w = 320; }, ""},
        {"long line is read in chunks", long_junk + "\ndspmode=0001\n",
         [](Settings& s) { s.display_mode = 1; }, ""},
        {"a chunk of a long line is a line", chunk + "frmskip=0006\n",
         [](Settings& s) { s.frame_skip = 6; }, ""},
        {"= at the end of a chunk", std::string(68, 'z') + "=0007\nfrmskip=0001\n",
         [](Settings& s) { s.frame_skip = 1; }, ""},
        {"value cut short by the end of the line", "frmskip=\n", [](Settings&) {}, ""},
        // '-' 'r' NUL '\n': -3000 + 6600 - 480 - 38.
        {"a NUL among the value's characters counts as 0", std::string("scrx=-r\0\nscry=0\0\0\0\n", 20),
         [](Settings& s) { s.screen_w = 3082; }, ""},
        {"a line ending at 64 KB counts, nothing after it",
         filled_to("frmskip=0003\n", 65536 - 10) + "scrx=0320\n" + "dspmode=0002\n",
         [](Settings& s) { s.frame_skip = 3; s.screen_w = 320; }, ""},
        // Its newline is the 65,537th byte: one byte more read and it counts.
        {"a line that 64 KB cut is the last line, without its newline",
         filled_to("frmskip=0003\n", 65536 - 9) + "scrx=0320\n" + "dspmode=0002\n",
         [](Settings& s) { s.frame_skip = 3; }, ""},
        {"wrong platform stops reading",
         "frmskip=0003\nplatform=0002\ndspmode=0002\n", [](Settings& s) { s.frame_skip = 3; },
         "Option file is for the wrong platform of Corvane!\n"},
        {"platform value must be four digits", "platform=1\nfrmskip=0003\n", [](Settings&) {},
         "Option file is for the wrong platform of Corvane!\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file("options.dat", std::vector<uint8_t>(c.text.begin(), c.text.end())))
            << c.label;
        set_default_options();
        Settings want = settings;
        c.expect(want);
        int result = 0;
        std::string out = capture_stdout([&] { result = load_options_file(); });
        EXPECT_EQ(result, 1) << c.label;
        EXPECT_EQ(out, c.out) << c.label;
        expect_same_settings(settings, want, c.label);
        EXPECT_EQ(options_file, nullptr) << c.label;
    }
}

// A sparse file takes no room on disk yet passes for a regular file; only
// its head is read, so the start does not wait for 100 GB of zero bytes.
TEST_F(OptionsFileTest, HugeSparseFileIsReadOnlyAtItsHead) {
    const std::string text = "frmskip=0004\ndspmode=0001\n";
    ASSERT_TRUE(write_file("options.dat", std::vector<uint8_t>(text.begin(), text.end())));
    if (truncate("options.dat", 100LL << 30) != 0) GTEST_SKIP() << "no sparse 100 GB file here";
    std::string out = capture_stdout([] { EXPECT_EQ(load_options_file(), 1); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(settings.frame_skip, 4);
    EXPECT_EQ(settings.display_mode, 1);
    EXPECT_EQ(options_file, nullptr);
}

// The directory is new and empty. A missing file is silent and gives 0, whereas a file for the
// wrong platform prints a message and still gives 1.
TEST_F(OptionsFileTest, MissingFileIsReportedAsZero) {
    std::string out = capture_stdout([] { EXPECT_EQ(load_options_file(), 0); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(options_file, nullptr);
}

// Anything but a regular file reads as missing, at once: a FIFO without a
// writer would block the open (the test hangs then) and /dev/zero would feed
// empty lines without end.
TEST_F(OptionsFileTest, OnlyARegularFileIsRead) {
    // 4 differs from the default frame skip of 0, so a load through the link can be told from one
    // that did nothing.
    const std::string real = "frmskip=0004\n";
    ASSERT_TRUE(write_file("real.dat", std::vector<uint8_t>(real.begin(), real.end())));
    struct Case {
        const char* label;
        int (*make)();  // puts the thing at "options.dat"; 0 on success
        int result;
    };
    // clang-format off
    const Case cases[] = {
        {"fifo", [] { return mkfifo("options.dat", 0600); }, 0},
        {"link to /dev/zero", [] { return symlink("/dev/zero", "options.dat"); }, 0},
        {"link to /dev/null", [] { return symlink("/dev/null", "options.dat"); }, 0},
        {"directory", [] { return mkdir("options.dat", 0700); }, 0},
        {"link to a regular file", [] { return symlink("real.dat", "options.dat"); }, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Removes a link itself and not its target, so real.dat survives. On the first pass there
        // is nothing to remove, which is no error, and the directory case is empty and so can be
        // removed.
        std::filesystem::remove("options.dat");
        ASSERT_EQ(c.make(), 0) << c.label;
        set_default_options();
        Settings want = settings;
        if (c.result) want.frame_skip = 4;
        // Neither of the two results a load gives, so a call that never ran cannot pass.
        int result = -1;
        std::string out = capture_stdout([&] { result = load_options_file(); });
        EXPECT_EQ(result, c.result) << c.label;
        EXPECT_EQ(out, "") << c.label;
        expect_same_settings(settings, want, c.label);
        EXPECT_EQ(options_file, nullptr) << c.label;
    }
}

// What the user's answer at the failure alert is: save_options returns it.
constexpr int ALERT_ANSWER = 7;

// Fixture for saves that may fail. The answer 7 cannot be confused with the 0 of a successful
// save.
class SaveOptionsTest : public OptionsFileTest {
   protected:
    void SetUp() override {
        OptionsFileTest::SetUp();
        // spies_ is constructed before SetUp runs, so nothing its constructor does can replace
        // this answer.
        alert_spy.result = ALERT_ANSWER;
    }
    void expect_failure_alert(const std::string& label) {
        expect_ok_alert("Error creating options file!", nullptr, nullptr, label);
    }

   private:
    GuiSpies spies_;
};

TEST_F(SaveOptionsTest, DirectoryAtTheNameIsReportedAndKept) {
    ASSERT_EQ(mkdir("options.dat", 0700), 0);
    // The inner file would be gone if the save had cleared the directory out of its way.
    ASSERT_TRUE(write_file("options.dat/inside", {'x'}));
    Settings before = settings;
    int result = 0;
    std::string out = capture_stdout([&] { result = save_options(); });
    EXPECT_EQ(result, ALERT_ANSWER);
    EXPECT_EQ(out, "Error creating options file!\n");
    expect_failure_alert("directory");
    EXPECT_EQ(options_file, nullptr);
    expect_same_settings(settings, before, "directory");
    EXPECT_TRUE(std::filesystem::is_directory("options.dat"));
    EXPECT_EQ(read_text("options.dat/inside"), "x");
    EXPECT_EQ(directory_entries(),
              (std::set<std::string>{"options.dat"}));  // no new file left behind
}

// The working directory is gone, so nothing can be created in it.
TEST_F(SaveOptionsTest, MissingDirectoryIsReported) {
    // A full path, because relative names stop working once the working directory has been
    // removed.
    const std::string gone = dir_.path + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    int result = 0;
    std::string out = capture_stdout([&] { result = save_options(); });
    // Return before the checks: directory_entries() and TearDown need a working directory that
    // exists.
    ASSERT_EQ(chdir(dir_.path.c_str()), 0);
    EXPECT_EQ(result, ALERT_ANSWER);
    EXPECT_EQ(out, "Error creating options file!\n");
    expect_failure_alert("missing directory");
    EXPECT_EQ(options_file, nullptr);
    EXPECT_TRUE(directory_entries().empty());
}

// In the child, after the case's hindrance: the save fails with its message
// and alert, and leaves no stream open.
void save_hindered(const std::string& out_path, void (*hinder)()) {
    if (!freopen(out_path.c_str(), "w", stdout)) _exit(3);
    hinder();
    int result = save_options();
    fflush(stdout);
    _exit(result == ALERT_ANSWER && alert_spy.calls == 1 && !options_file ? 0 : 1);
}

// A write that runs out of room (the file size limit stands in for a full
// disk), and a file the user may not write (root gives up its rights first:
// it may write any file, as with "w"), both keep the old file whole.
TEST_F(SaveOptionsTest, FailedSaveKeepsTheOldFile) {
    struct Case {
        const char* label;
        mode_t file_mode;
        void (*hinder)();
        bool needs_another_user;
    } cases[] = {
        {"write error", 0644, [] { limit_file_size(100); }, false},  // the settings take ~200 bytes
        {"read-only file", 0444, become_unprivileged, true},
    };
    const std::string old_text = "platform=0001\nfrmskip=0003\n";
    ASSERT_EQ(chmod(".", 0777), 0);  // only the file's own bits may refuse
    const bool other_user = can_become_unprivileged();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needs_another_user && !other_user) continue;
        unlink("options.dat");  // the last case's may be read-only
        ASSERT_TRUE(
            write_file("options.dat", std::vector<uint8_t>(old_text.begin(), old_text.end())));
        ASSERT_EQ(chmod("options.dat", c.file_mode), 0);
        ASSERT_TRUE(write_file("stdout.txt", {}));
        ASSERT_EQ(chmod("stdout.txt", 0666), 0);
        settings.frame_skip = 9;
        fflush(stdout);
        EXPECT_EXIT(save_hindered("stdout.txt", c.hinder), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(read_text("stdout.txt"), "Error creating options file!\n");
        EXPECT_EQ(read_text("options.dat"), old_text);
        EXPECT_EQ(directory_entries(), (std::set<std::string>{"options.dat", "stdout.txt"}));
    }
    if (!other_user) GTEST_SKIP() << "read-only case not run: " << no_unprivileged_user;
}

// The save puts a new regular file at the name instead of opening the link, so the link's target
// keeps its old text.
TEST_F(SaveOptionsTest, LinkAtTheNameIsReplacedNotWrittenThrough) {
    ASSERT_TRUE(write_file("elsewhere.txt", {'o', 'l', 'd'}));
    ASSERT_EQ(symlink("elsewhere.txt", "options.dat"), 0);
    std::string out = capture_stdout([] { EXPECT_EQ(save_options(), 0); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(alert_spy.calls, 0);
    EXPECT_FALSE(std::filesystem::is_symlink("options.dat"));
    EXPECT_EQ(read_text("options.dat"), default_file_text);
    EXPECT_EQ(read_text("elsewhere.txt"), "old");
    EXPECT_EQ(directory_entries(), (std::set<std::string>{"options.dat", "elsewhere.txt"}));
}

// A new file gets 0666 less the umask; saving again keeps the file's own
// permissions, whatever the umask is by then.
TEST_F(SaveOptionsTest, NewFileHasTheUmasksPermissionsAndKeepsThem) {
    const mode_t saved = umask(027);
    ASSERT_EQ(save_options(), 0);
    umask(077);
    struct stat first;
    ASSERT_EQ(stat("options.dat", &first), 0);
    ASSERT_EQ(chmod("options.dat", 0604), 0);
    ASSERT_EQ(save_options(), 0);
    umask(saved);
    struct stat second;
    ASSERT_EQ(stat("options.dat", &second), 0);
    EXPECT_EQ(first.st_mode & 07777, 0640u);
    EXPECT_EQ(second.st_mode & 07777, 0604u);
    EXPECT_EQ(read_text("options.dat"), default_file_text);
}

}  // namespace

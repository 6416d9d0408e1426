/*
 * Saves and loads console states through the real save_state and load_state, with spies in place
 * of the file selector and the alert box, and checks the bytes on disk and the console afterwards.
 * Tests give registers and memories known patterns, take a ConsoleSnapshot, run a save or load,
 * then compare. The vip_fields table ties the VIP registers to their file offsets and drives both
 * the filling and the checking. Saving is not passive: reading the registers changes some of them,
 * so it matters whether a snapshot is taken before or after a save. The console, the flags,
 * state_path and the spies are globals, which the fixture and the tests set again before use.
 */
#include "frontend/state_file.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "alert_checks.h"
#include "bus/memory_map.h"
#include "cpu/v810.h"
#include "gui_spies.h"
#include "platform/safe_file.h"
#include "temp_dir.h"
#include "test_files.h"
#include "test_machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Everything a load could change, to show that a refused one changed nothing.
struct ConsoleSnapshot {
    VipRegisters vip;
    HwRegisters hw;
    // Own copies of the bytes, not pointers into the console's buffers, so a snapshot keeps its
    // contents when a load writes over those buffers.
    Bytes vip_memory, sound, wram, sram;
};

Bytes region_bytes(const MemRegion& r) {
    // The region's hi is its last address, not one past it, hence the + 1.
    return Bytes(r.buffer, r.buffer + (r.hi - r.lo + 1));
}

ConsoleSnapshot take_snapshot() {
    return {memory_map.vip_regs,
            memory_map.hw_regs,
            region_bytes(memory_map.vip_mem_region),
            region_bytes(memory_map.sound_region),
            region_bytes(memory_map.wram_region),
            region_bytes(memory_map.sram_region)};
}

void expect_same_console(const ConsoleSnapshot& a, const ConsoleSnapshot& b,
                         const std::string& what) {
    EXPECT_EQ(memcmp(&a.vip, &b.vip, sizeof a.vip), 0) << what;  // halfwords only, no padding
    const HwRegisters &x = a.hw, &y = b.hw;
    // Compared member by member, because memcmp would also compare any padding between members,
    // and padding bytes carry no meaning.
    EXPECT_TRUE(x.SCR == y.SCR && x.WCR == y.WCR && x.TCR == y.TCR && x.THB == y.THB &&
                x.TLB == y.TLB && x.timer_reload == y.timer_reload && x.SHB == y.SHB &&
                x.SLB == y.SLB && x.CDRR == y.CDRR && x.CDTR == y.CDTR && x.CCSR == y.CCSR &&
                x.CCR == y.CCR)
        << what;
    // Comparing inside EXPECT_TRUE makes a mismatch print the case's label instead of a list of
    // bytes.
    EXPECT_TRUE(a.vip_memory == b.vip_memory) << what;
    EXPECT_TRUE(a.sound == b.sound) << what;
    EXPECT_TRUE(a.wram == b.wram) << what;
    EXPECT_TRUE(a.sram == b.sram) << what;
}

void fill_region(const MemRegion& r, uint8_t seed) {
    // i * 7 alone repeats every 256 bytes, so i >> 9 shifts the pattern by one for each 512-byte
    // block. With seed 0x11, byte 0 is 0x11 and byte 512 is 0x12, so data stored or loaded 512
    // bytes out of place does not match.
    for (uint32_t i = 0; i <= r.hi - r.lo; ++i) r.buffer[i] = uint8_t(seed + i * 7 + (i >> 9));
}

void fill_memories(uint8_t seed) {
    // Each region starts from its own seed, so two regions swapped in the file would show up as a
    // mismatch.
    fill_region(memory_map.vip_mem_region, seed);
    fill_region(memory_map.sound_region, uint8_t(seed + 1));
    fill_region(memory_map.wram_region, uint8_t(seed + 2));
    fill_region(memory_map.sram_region, uint8_t(seed + 3));
}

void clear_flags() {
    for (int& f : bg_segment_dirty) f = 0;
    framebuffer_dirty = objects_dirty = bg_palette_dirty = obj_palette_dirty = brightness_dirty = 0;
}

// Where each VIP register sits in the file and the value a test gives it.
struct VipField {
    long offset;  // -1: not in the file
    // Exactly one of single and array is set; index counts only with array. The null one tells the
    // code which kind of register the entry names.
    uint16_t VipRegisters::*single;
    uint16_t (VipRegisters::*array)[4];
    int index;
};

// Returns a reference into the live registers, so the same call serves to set a register and to
// read it. The parentheses around r.*f.array are needed because [] binds tighter than .* does.
uint16_t& field(const VipField& f) {
    VipRegisters& r = memory_map.vip_regs;
    return f.single ? r.*f.single : (r.*f.array)[f.index];
}

// clang-format off
const VipField vip_fields[] = {
    {0,  &VipRegisters::INTPND, nullptr, 0},  {2,  &VipRegisters::INTENB, nullptr, 0},
    {-1, &VipRegisters::INTCLR, nullptr, 0},  {4,  &VipRegisters::DPSTTS, nullptr, 0},
    {6,  &VipRegisters::DPCTRL, nullptr, 0},  {8,  &VipRegisters::BRTA,   nullptr, 0},
    {10, &VipRegisters::BRTB,   nullptr, 0},  {12, &VipRegisters::BRTC,   nullptr, 0},
    {14, &VipRegisters::REST,   nullptr, 0},  {16, &VipRegisters::FRMCYC, nullptr, 0},
    {18, &VipRegisters::CTA,    nullptr, 0},  {20, &VipRegisters::XPSTTS, nullptr, 0},
    {22, &VipRegisters::XPCTRL, nullptr, 0},  {24, &VipRegisters::VER,    nullptr, 0},
    {26, nullptr, &VipRegisters::SPT,  0},    {28, nullptr, &VipRegisters::SPT,  1},
    {30, nullptr, &VipRegisters::SPT,  2},    {32, nullptr, &VipRegisters::SPT,  3},
    {34, nullptr, &VipRegisters::GPLT, 0},    {-1, nullptr, &VipRegisters::GPLT, 1},
    {36, nullptr, &VipRegisters::GPLT, 2},    {38, nullptr, &VipRegisters::GPLT, 3},
    {40, nullptr, &VipRegisters::JPLT, 0},    {42, nullptr, &VipRegisters::JPLT, 1},
    {44, nullptr, &VipRegisters::JPLT, 2},    {46, nullptr, &VipRegisters::JPLT, 3},
    {48, &VipRegisters::BKCOL,  nullptr, 0},
};
// clang-format on

bool vip_field_is(const VipField& f, uint16_t VipRegisters::*single) {
    // Entries for array registers have a null single, so they match none of the registers named
    // here.
    return f.single == single;
}

// Registers a load leaves as they are: the status registers only the
// hardware sets, and the two the file has no place for.
bool kept_on_load(const VipField& f) {
    return f.offset < 0 || vip_field_is(f, &VipRegisters::INTPND) ||
           vip_field_is(f, &VipRegisters::DPSTTS) || vip_field_is(f, &VipRegisters::XPSTTS);
}

// Gives every VIP register its own value; DPSTTS gets one of its two states.
void number_vip_registers(uint16_t base) {
    // Values follow the position in the table, not the file offset: with base 0x1020, INTENB at
    // position 1 gets 0x1121 and GPLT[1] at position 19 gets 0x2333. DPSTTS is set after the loop,
    // which would otherwise leave it a numbered value.
    int i = 0;
    for (const VipField& f : vip_fields) field(f) = uint16_t(base + 0x0101 * i++);
    memory_map.vip_regs.DPSTTS = 0x40;
}

// The writable hardware registers, as the game reads them.
const uint32_t writable_hw_registers[] = {HW_CCR, HW_CCSR, HW_CDTR, HW_TLB,
                                          HW_THB, HW_TCR,  HW_WCR,  HW_SCR};

class StateFileTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // An empty answer keeps state_path: the path the selector opens on.
        selector_spy.keep_buffer_when_empty = true;
        // Must come before the ASSERT: TearDown runs even when SetUp stops early, and would then
        // overwrite cpu_state with the zeroed saved_cpu_.
        saved_cpu_ = cpu_state;
        ASSERT_TRUE(temp_dir_enter(&dir_, "tolvex_state_"));
        install_rom(Bytes(1024, 0));
        memory_map.vip_regs = VipRegisters{};
        clear_flags();
        state_path[0] = '\0';
    }
    void TearDown() override {
        state_file = nullptr;
        cpu_state = saved_cpu_;  // the CPU registers a test sets are no one else's
        EXPECT_TRUE(temp_dir_remove(&dir_));
    }

    // Allegro's D_O_K is 0, so the result is the same number for a finished, a refused and a
    // cancelled action. Tests tell these apart by the alert spy, the files and the snapshots.
    int save_to(const std::string& path) {
        selector_spy.answer = path;
        return save_state();
    }
    int load_from(const std::string& path) {
        selector_spy.answer = path;
        return load_state();
    }

    TempDir dir_;

   private:
    // As a member it is built before SetUp sets selector_spy and destroyed after TearDown.
    GuiSpies spies_;
    V810State saved_cpu_{};
};

TEST_F(StateFileTest, SavedFileHoldsEveryFieldAtItsOffset) {
    number_vip_registers(0x1020);
    memory_map.vip_regs.XPSTTS = 0x1234;
    HwRegisters& h = memory_map.hw_regs;
    // With these at zero, the 0x04 and 0x4C expected further down can only be the fixed bits that
    // the reads add.
    h.CCR = h.CCSR = h.TCR = h.WCR = h.SCR = 0x00;
    h.CDTR = 0x5A;
    h.CDRR = 0xA5;
    h.SLB = 0x12;
    h.SHB = 0x34;
    h.TLB = 0x56;
    h.THB = 0x78;
    fill_memories(0x11);
    // Taken before the save; only its memory copies are compared with the file, since the register
    // reads of the save change DPSTTS and XPSTTS.
    ConsoleSnapshot before = take_snapshot();

    EXPECT_EQ(save_to("slot.vbs"), 0);
    EXPECT_EQ(alert_spy.calls, 0);
    EXPECT_EQ(selector_spy.message, "Save State:");
    EXPECT_EQ(selector_spy.ext, "vbs");
    EXPECT_EQ(selector_spy.size, 384);
    EXPECT_EQ(selector_spy.w, -1);
    EXPECT_EQ(selector_spy.h, -1);
    EXPECT_STREQ(state_path, "slot.vbs");
    EXPECT_EQ(state_file, nullptr);

    std::vector<uint8_t> file;
    // The limit lies well above the expected size, so a file that is too long is still read and
    // fails on its size below.
    ASSERT_TRUE(read_regular_file("slot.vbs", &file, 1 << 20));
    // 25 halfwords (50 bytes) and 11 hardware bytes, then 262144 bytes of VIP memory, 1536 of
    // sound, 65536 of WRAM and 8192 of SRAM make 337469. The number is written out here so that
    // changing the layout and STATE_FILE_SIZE together still fails the test.
    ASSERT_EQ(file.size(), 337469u);
    EXPECT_EQ(STATE_FILE_SIZE, 337469);

    // The registers, high byte first; the DPSTTS read toggles it before it is
    // stored, and the XPCTRL read sets XPSTTS only after XPSTTS was stored.
    for (const VipField& f : vip_fields) {
        if (f.offset < 0) continue;
        // The live register still holds what was stored, except for the two that the save itself
        // changes; those need constants. INTENB, for example, is 0x1121, so bytes 2 and 3 must be
        // 0x11 and 0x21.
        uint16_t expected = f.single == &VipRegisters::DPSTTS ? 0x3C : field(f);
        if (f.single == &VipRegisters::XPSTTS) expected = 0x1234;
        EXPECT_EQ(file[f.offset] << 8 | file[f.offset + 1], expected) << "offset " << f.offset;
    }
    EXPECT_EQ(memory_map.vip_regs.DPSTTS, 0x3C);
    EXPECT_EQ(memory_map.vip_regs.XPSTTS, 0xFFF0);

    // The hardware registers as their reads show them, fixed bits included.
    const uint8_t hw_expected[] = {0x04, 0x04, 0x5A, 0xA5, 0x12, 0x34,
                                   0x56, 0x78, 0x04, 0x00, 0x4C};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(file[50 + i], hw_expected[i]) << "offset " << 50 + i;

    struct Span {
        long at;
        const Bytes* bytes;
        const char* name;
    } spans[] = {{61, &before.vip_memory, "VIP memory"},
                 {262205, &before.sound, "sound"},
                 {263741, &before.wram, "WRAM"},
                 {329277, &before.sram, "SRAM"}};
    for (const Span& s : spans) {
        // Must stop the test on failure, because std::equal would otherwise read past the end of
        // the file's bytes.
        ASSERT_LE(s.at + long(s.bytes->size()), long(file.size())) << s.name;
        EXPECT_TRUE(std::equal(s.bytes->begin(), s.bytes->end(), file.begin() + s.at)) << s.name;
    }
}

// Each save reads DPSTTS once and so flips it: 0x40 becomes 0x3C in the first file and 0x40 again
// in the second. XPSTTS goes into the first file as set, 0x0002; the XPCTRL read that follows
// leaves 0xFFF0 for the second.
TEST_F(StateFileTest, EverySaveTogglesTheDisplayStatus) {
    memory_map.vip_regs.DPSTTS = 0x40;
    memory_map.vip_regs.XPSTTS = 0x0002;
    ASSERT_EQ(save_to("first.vbs"), 0);
    ASSERT_EQ(save_to("second.vbs"), 0);
    Bytes first, second;
    ASSERT_TRUE(read_regular_file("first.vbs", &first, 1 << 20));
    ASSERT_TRUE(read_regular_file("second.vbs", &second, 1 << 20));
    EXPECT_EQ(first[4] << 8 | first[5], 0x3C);
    EXPECT_EQ(second[4] << 8 | second[5], 0x40);
    EXPECT_EQ(first[20] << 8 | first[21], 0x0002);
    EXPECT_EQ(second[20] << 8 | second[21], 0xFFF0);
}

TEST_F(StateFileTest, LoadRestoresMemoriesAndWritableRegisters) {
    number_vip_registers(0x1020);
    // Values the write handlers give back unchanged; none latches the pad.
    hw_reg_write8(HW_CCR, 0x80);
    hw_reg_write8(HW_CCSR, 0x81);
    hw_reg_write8(HW_CDTR, 0x5A);
    hw_reg_write8(HW_TLB, 0x34);
    hw_reg_write8(HW_THB, 0x12);
    hw_reg_write8(HW_TCR, 0x01);
    hw_reg_write8(HW_WCR, 0x01);
    hw_reg_write8(HW_SCR, 0x01);
    fill_memories(0x11);
    ASSERT_EQ(save_to("slot.vbs"), 0);
    ConsoleSnapshot saved = take_snapshot();
    uint32_t saved_hw[8];
    // Read through the handler, as after the load, so fixed bits appear on both sides of the
    // comparison.
    for (int i = 0; i < 8; ++i) saved_hw[i] = hw_reg_read8(writable_hw_registers[i]);

    // The game goes on and changes everything.
    number_vip_registers(0x7350);
    memory_map.vip_regs.DPSTTS = 0x3C;
    hw_reg_write8(HW_CCR, 0x00);
    hw_reg_write8(HW_CCSR, 0x00);
    hw_reg_write8(HW_CDTR, 0xC3);
    hw_reg_write8(HW_TLB, 0x99);
    hw_reg_write8(HW_THB, 0x88);
    hw_reg_write8(HW_TCR, 0x00);
    hw_reg_write8(HW_WCR, 0x00);
    hw_reg_write8(HW_SCR, 0x00);
    HwRegisters& h = memory_map.hw_regs;
    h.CDRR = 0x11;
    h.SLB = 0x22;
    h.SHB = 0x33;
    fill_memories(0x77);
    // The CPU registers are no part of the file, so a load has to leave this pattern alone.
    // Register 0 is put back to zero because it always reads as zero on the V810.
    for (int i = 0; i < 32; ++i) cpu_state.gpr[i] = 0xC0DE0000u + i;
    cpu_state.gpr[0] = 0;
    cpu_state.pc = 0x07000123;
    cpu_state.sysreg[SR_PSW] = 0x00008001;
    V810State cpu_before = cpu_state;
    // Taken last before the load: it supplies the expected values of the registers that a load
    // keeps.
    ConsoleSnapshot at_load = take_snapshot();

    // The selector opens on the path of the save.
    EXPECT_EQ(load_from(""), 0);
    EXPECT_EQ(selector_spy.message, "Load State:");
    EXPECT_EQ(selector_spy.path_seen, "slot.vbs");
    EXPECT_EQ(selector_spy.ext, "vbs");
    EXPECT_EQ(selector_spy.size, 384);
    EXPECT_EQ(alert_spy.calls, 0);
    EXPECT_EQ(state_file, nullptr);

    ConsoleSnapshot now = take_snapshot();
    EXPECT_TRUE(now.vip_memory == saved.vip_memory);
    EXPECT_TRUE(now.sound == saved.sound);
    EXPECT_TRUE(now.wram == saved.wram);
    EXPECT_TRUE(now.sram == saved.sram);

    for (const VipField& f : vip_fields) {
        // GPLT[0] must return to its saved 0x2232, while GPLT[1], which has no place in the file,
        // must stay at 0x8663 from the second numbering.
        const VipRegisters& from = kept_on_load(f) ? at_load.vip : saved.vip;
        const uint16_t& want = f.single ? from.*f.single : (from.*f.array)[f.index];
        EXPECT_EQ(field(f), want) << "VIP field at offset " << f.offset;
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(hw_reg_read8(writable_hw_registers[i]), saved_hw[i]) << i;
    // Made of THB 0x12 and TLB 0x34 as saved, so the load must bring back the reload value as well
    // as the two bytes.
    EXPECT_EQ(h.timer_reload, 0x1234);
    // The file holds these three at offsets 53 to 55, yet a load keeps the live values.
    EXPECT_EQ(h.CDRR, 0x11);
    EXPECT_EQ(h.SLB, 0x22);
    EXPECT_EQ(h.SHB, 0x33);

    EXPECT_EQ(memcmp(cpu_state.gpr, cpu_before.gpr, sizeof cpu_state.gpr), 0);
    EXPECT_EQ(cpu_state.pc, cpu_before.pc);
    EXPECT_EQ(memcmp(cpu_state.sysreg, cpu_before.sysreg, sizeof cpu_state.sysreg), 0);
}

TEST_F(StateFileTest, LoadingSetsEveryChangeFlag) {
    ASSERT_EQ(save_to("slot.vbs"), 0);
    // Cleared after the save, so the flags checked below are the work of the load alone.
    clear_flags();
    ASSERT_EQ(load_from("slot.vbs"), 0);
    for (int s = 0; s < BG_SEGMENT_COUNT; ++s) EXPECT_EQ(bg_segment_dirty[s], 1) << s;
    EXPECT_EQ(framebuffer_dirty, 1);
    EXPECT_EQ(objects_dirty, 1);
    EXPECT_EQ(bg_palette_dirty, 1);
    EXPECT_EQ(obj_palette_dirty, 1);
    EXPECT_EQ(brightness_dirty, 1);
}

TEST_F(StateFileTest, FileOfAnotherLengthIsRefusedAndNothingChanges) {
    const long sizes[] = {0, 1, 337468, 337470, 1 << 20};
    number_vip_registers(0x1020);
    fill_memories(0x11);
    for (long size : sizes) {
        std::string what = "size " + std::to_string(size);
        // The contents are zeros while the memories hold a pattern, so even a partly applied load
        // would show in the snapshot.
        ASSERT_TRUE(write_file("short.vbs", Bytes(size_t(size), 0x00))) << what;
        ConsoleSnapshot before = take_snapshot();
        clear_flags();
        // Reset for each size, so that an alert from an earlier round cannot count for this one.
        alert_spy = AlertSpy{};

        EXPECT_EQ(load_from("short.vbs"), D_O_K) << what;
        std::string line2 = "Its size is " + std::to_string(size) + " bytes, not 337469";
        expect_ok_alert("Not a state file!", line2.c_str(), nullptr, what);
        expect_same_console(before, take_snapshot(), what);
        EXPECT_EQ(framebuffer_dirty + objects_dirty + brightness_dirty + bg_palette_dirty, 0)
            << what;
        EXPECT_EQ(state_file, nullptr) << what;
    }
}

TEST_F(StateFileTest, PathThatIsNoRegularFileIsReportedWithoutBlocking) {
    ASSERT_EQ(mkdir("folder.vbs", 0755), 0);
    ASSERT_EQ(mkfifo("pipe.vbs", 0644), 0);
    // Opening a pipe with no writer would normally block, and /dev/zero never ends, so a load that
    // treated them as plain files would hang the test instead of failing it.
    const char* const paths[] = {"missing.vbs", "folder.vbs", "pipe.vbs", "/dev/zero"};
    fill_memories(0x11);
    for (const char* path : paths) {
        ConsoleSnapshot before = take_snapshot();
        alert_spy = AlertSpy{};
        EXPECT_EQ(load_from(path), D_O_K) << path;
        expect_ok_alert("Error reading file!", "Check that it still exists", nullptr, path);
        expect_same_console(before, take_snapshot(), path);
    }
}

TEST_F(StateFileTest, CancelledSelectorDoesNothing) {
    // Makes the snapshot sensitive to a started save: a single read of DPSTTS would turn 0x40 into
    // 0x3C.
    memory_map.vip_regs.DPSTTS = 0x40;
    fill_memories(0x11);
    ConsoleSnapshot before = take_snapshot();
    selector_spy.result = 0;
    EXPECT_EQ(save_to("slot.vbs"), D_O_K);
    EXPECT_EQ(load_from("slot.vbs"), D_O_K);
    EXPECT_EQ(selector_spy.calls, 2);
    EXPECT_EQ(alert_spy.calls, 0);
    EXPECT_TRUE(directory_entries(dir_.path).empty());
    expect_same_console(before, take_snapshot(), "cancelled");  // no register was read
}

TEST_F(StateFileTest, FailedSaveKeepsThePreviousFileAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        const char* target;
        std::function<void()> set_up;
        bool fail_writes;  // the file may grow to 1000 bytes only
        const char* line1;
        const char* line2;
    };
    // Only the missing directory is reported as a creation error; the other two cases are reported
    // as write errors, with the previous file kept.
    const Case cases[] = {
        {"directory missing", "missing/slot.vbs", [] {}, false, "Error creating file!",
         "Check that you have permission to write"},
        {"target is a directory", "slot.vbs", [] { ASSERT_EQ(mkdir("slot.vbs", 0755), 0); }, false,
         "Error writing file!", "The previous file was kept"},
        {"write fails", "slot.vbs",
         [] {
             ASSERT_TRUE(write_file("slot.vbs", Bytes{'o', 'l', 'd'}));
         },
         true, "Error writing file!", "The previous file was kept"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(temp_dir_enter(&dir, "tolvex_state_save_"));
        // Runs inside the new directory. An ASSERT within set_up returns only from the lambda, so
        // a failure there is recorded but the round goes on.
        c.set_up();
        std::set<std::string> before = directory_entries(dir.path);
        alert_spy = AlertSpy{};

        struct rlimit old_limit;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        // By default SIGXFSZ ends the process; when it is ignored, a write past the limit fails
        // with an error that the save can report.
        auto old_handler = signal(SIGXFSZ, SIG_IGN);
        if (c.fail_writes) {
            struct rlimit small = old_limit;
            // Only the soft limit is lowered. The hard limit stays, so the old value can be set
            // again without special rights.
            small.rlim_cur = 1000;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        int result = save_to(c.target);
        // Restored before the checks, since limit and handler hold for the whole process and would
        // also affect whatever the test program writes.
        setrlimit(RLIMIT_FSIZE, &old_limit);
        signal(SIGXFSZ, old_handler);

        EXPECT_EQ(result, D_O_K) << c.name;
        expect_ok_alert(c.line1, c.line2, nullptr, c.name);
        EXPECT_EQ(directory_entries(dir.path), before) << c.name;
        EXPECT_EQ(state_file, nullptr) << c.name;
        if (c.fail_writes) {
            EXPECT_EQ(read_text("slot.vbs"), "old") << c.name;
        }
        EXPECT_TRUE(temp_dir_remove(&dir)) << c.name;
    }
}

// The new state takes the old file's place and its permissions: a private
// slot stays private.
TEST_F(StateFileTest, SaveReplacesTheOldFile) {
    ASSERT_TRUE(write_file("slot.vbs", Bytes{'o', 'l', 'd'}));
    ASSERT_EQ(chmod("slot.vbs", 0600), 0);
    ASSERT_EQ(save_to("slot.vbs"), 0);
    struct stat st;
    ASSERT_EQ(stat("slot.vbs", &st), 0);
    EXPECT_EQ(st.st_size, 337469);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(directory_entries(dir_.path), std::set<std::string>{"slot.vbs"});
}

TEST_F(StateFileTest, HalfwordsGoHighByteFirst) {
    // The halfword functions work on the global state_file, so the test lends them a temporary
    // stream and takes it back at the end.
    state_file = tmpfile();
    ASSERT_NE(state_file, nullptr);
    // 0x1234A is cut to 0x234A, stored as 0x23 and then 0x4A.
    EXPECT_EQ(state_put16(0x1234A), 0);  // only the low 16 bits
    EXPECT_EQ(state_put16(0xFF00), 0);
    rewind(state_file);
    EXPECT_EQ(fgetc(state_file), 0x23);
    EXPECT_EQ(fgetc(state_file), 0x4A);
    // Besides going back to the start, a reposition like this is required when a stream changes
    // between writing and reading.
    rewind(state_file);
    EXPECT_EQ(state_get16(), 0x234A);
    EXPECT_EQ(state_get16(), 0xFF00);
    // Each read past the end gives -1, and the two are added: -1 * 256 - 1 is -257, which is
    // 0xFEFF in 16 bits. Joining them with OR would give 0xFFFF instead.
    EXPECT_EQ(state_get16(), 0xFEFF);  // both bytes past the end
    fclose(state_file);
    state_file = nullptr;
}

}  // namespace

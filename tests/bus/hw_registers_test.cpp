/*
 * Checks the hardware control registers: the bits forced on writes and reads, the timer reload,
 * the pad latch and the traces. Tests write through hw_reg_write8 or the bus and look at the
 * stored fields through hw(), which avoids the bits that reads add. Held keys are simulated by
 * setting Allegro's key array, and settings.key_map decides which pad bit a key sets. Both are
 * global, so the fixture saves the settings and releases the keys around each test.
 */
#include <allegro.h>

#include <functional>
#include <vector>

#include "bus_fixture.h"
#include "frontend/settings.h"

namespace {

// The default bindings, by pad input.
const int32_t DEFAULT_KEY_MAP[PAD_INPUT_COUNT] = {
    KEY_E, KEY_C, KEY_S, KEY_F, KEY_I, KEY_COMMA, KEY_J,
    KEY_L, KEY_M, KEY_N, KEY_B, KEY_V, KEY_G,     KEY_H,
};

// The tests write this global array by hand, so a key left down would carry into the next latch or
// test.
void release_all_keys() {
    for (int i = 0; i < KEY_MAX; ++i) key[i] = 0;
}

class HwRegistersTest : public BusFixture {
   protected:
    // The base SetUp runs first because it loads the ROM and resets the register file. Settings
    // are copied before the bindings are overwritten, so TearDown can put the earlier ones back.
    void SetUp() override {
        BusFixture::SetUp();
        saved_settings_ = settings;
        for (int i = 0; i < PAD_INPUT_COUNT; ++i) settings.key_map[i] = DEFAULT_KEY_MAP[i];
        release_all_keys();
        // A ROM load leaves this value alone, so without the line a reload value from one test
        // would reach the next.
        memory_map.hw_regs.timer_reload = 0;
    }
    void TearDown() override {
        release_all_keys();
        settings = saved_settings_;
        BusFixture::TearDown();
    }

   private:
    Settings saved_settings_;
};

// Gives the live register file. Assigning through it skips the write handler, so a test can set up
// states that a register write cannot produce, such as the timer's zero flag.
HwRegisters& hw() {
    return memory_map.hw_regs;
}

// Stored and read values are separate because reads can add bits: CCR written with 0x00 is stored
// as 0x69 and reads as 0x6D, with bit 2 set.
struct FixedBitsCase {
    uint32_t address;
    uint8_t HwRegisters::*field;
    uint8_t value;
    uint8_t stored;
    uint8_t read;
};

// TCR shows both kinds of fixed bit: writing 0xFF stores 0xF9, with bits 1 and 2 dropped, and
// writing 0x00 stores 0xE0, with the top three forced on. Some writes also reload the timer or
// latch the pad, which is harmless here as each case checks its own register right after writing
// it.
TEST_F(HwRegistersTest, WritesKeepEachRegistersFixedBits) {
    using H = HwRegisters;
    const std::vector<FixedBitsCase> cases = {
        {HW_CCR, &H::CCR, 0x00, 0x69, 0x6D},   {HW_CCR, &H::CCR, 0xFF, 0xFD, 0xFD},
        {HW_CCSR, &H::CCSR, 0x00, 0x60, 0x64}, {HW_CCSR, &H::CCSR, 0xFF, 0xFA, 0xFE},
        {HW_CDTR, &H::CDTR, 0xA5, 0xA5, 0xA5}, {HW_CDTR, &H::CDTR, 0x00, 0x00, 0x00},
        {HW_TLB, &H::TLB, 0x34, 0x34, 0x34},   {HW_THB, &H::THB, 0x12, 0x12, 0x12},
        {HW_TCR, &H::TCR, 0x00, 0xE0, 0xE4},   {HW_TCR, &H::TCR, 0x19, 0xF9, 0xFD},
        {HW_TCR, &H::TCR, 0x02, 0xE0, 0xE4},   {HW_TCR, &H::TCR, 0xFF, 0xF9, 0xFD},
        {HW_WCR, &H::WCR, 0x00, 0xFC, 0xFC},   {HW_WCR, &H::WCR, 0x03, 0xFF, 0xFF},
        {HW_SCR, &H::SCR, 0x00, 0x48, 0x4C},   {HW_SCR, &H::SCR, 0x02, 0x48, 0x4C},
        {HW_SCR, &H::SCR, 0xFF, 0xFD, 0xFD},   {HW_SCR, &H::SCR, 0x05, 0x4D, 0x4D},
    };
    for (const FixedBitsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " <- " << unsigned(c.value));
        hw_reg_write8(c.address, c.value);
        EXPECT_EQ(hw().*c.field, c.stored);
        EXPECT_EQ(hw_reg_read8(c.address), c.read);
        EXPECT_EQ(mem_read8(c.address), c.read);
    }
}

TEST_F(HwRegistersTest, EveryTimerControlWriteClearsTheZeroFlag) {
    // The values include some with bit 1 set, to show that writing a 1 there clears the flag as
    // well.
    for (uint8_t v : {0x00, 0x01, 0x02, 0x08, 0x19, 0xFF}) {
        hw().TCR = 0xE3;  // enabled, zero flag set by the tick
        hw_reg_write8(HW_TCR, v);
        EXPECT_EQ(hw().TCR & 0x02, 0) << unsigned(v);
    }
}

TEST_F(HwRegistersTest, TimerControlWithBitTwoReloadsTheCount) {
    mem_write8(HW_TLB, 0x34);
    mem_write8(HW_THB, 0x12);
    EXPECT_EQ(hw().timer_reload, 0x1234);

    // Set directly, because a register write to TLB or THB would also change timer_reload.
    hw().TLB = 0x00;  // the tick has counted down
    hw().THB = 0x10;
    mem_write8(HW_TCR, 0x01);  // bit 2 clear: no reload
    EXPECT_EQ(hw().TLB, 0x00);
    EXPECT_EQ(hw().THB, 0x10);

    // Bit 2 acts once and is not stored: 0x05 becomes 0xE1 in TCR, yet the register reads 0xE5
    // because reads set that bit.
    mem_write8(HW_TCR, 0x05);
    EXPECT_EQ(hw().TCR, 0xE1);
    EXPECT_EQ(hw().TLB, 0x34);
    EXPECT_EQ(hw().THB, 0x12);
    EXPECT_EQ(mem_read8(HW_TCR), 0xE5u);
}

// The load resets the visible count (TLB becomes 0xFF) but not timer_reload, so a later write with
// bit 2 brings back the value set before the load.
TEST_F(HwRegistersTest, TimerReloadOutlivesARomLoad) {
    hw_reg_write8(HW_TLB, 0x78);
    hw_reg_write8(HW_THB, 0x56);
    load_rom_image(0x1000);
    EXPECT_EQ(hw().timer_reload, 0x5678);
    EXPECT_EQ(hw().TLB, 0xFF);
    hw_reg_write8(HW_TCR, 0x04);
    EXPECT_EQ(hw().TLB, 0x78);
    EXPECT_EQ(hw().THB, 0x56);
}

TEST_F(HwRegistersTest, PadControlLatchesOnlyWhenAsked) {
    struct Case {
        uint8_t value;
        bool latches;
    };
    // In these cases bit 2 latches when bit 0 is clear (0x04, 0x24), and bit 5 latches when bit 2
    // is clear (0x20, 0x21). Bits 0 and 2 together block it, even with bit 5 set (0x25, 0xFF).
    const std::vector<Case> cases = {
        {0x00, false}, {0x01, false}, {0x05, false}, {0x25, false}, {0xFF, false},
        {0x04, true},  {0x24, true},  {0x20, true},  {0x21, true},  {0xA0, true},
    };
    key[KEY_M] = 1;  // button A
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SCR <- " << std::hex << unsigned(c.value));
        // Neither byte can result from holding this one key, so finding them unchanged proves that
        // no latch took place.
        hw().SLB = 0x77;
        hw().SHB = 0x88;
        mem_write8(HW_SCR, c.value);
        EXPECT_EQ(hw().SLB, c.latches ? 0x06 : 0x77);
        EXPECT_EQ(hw().SHB, c.latches ? 0x00 : 0x88);
    }
}

TEST_F(HwRegistersTest, PadWordOfHeldKeys) {
    // Bit 1 is set even with no key down. The A button adds bit 2, which gives 0x06.
    EXPECT_EQ(read_pad_keys(), 0x0002);
    key[KEY_M] = 1;
    hw_reg_write8(HW_SCR, 0x04);
    EXPECT_EQ(hw().SLB, 0x06);
    EXPECT_EQ(hw().SHB, 0x00);

    // All fourteen inputs fill bits 2 to 15; with the fixed bit 1 that is 0xFFFE, and bit 0 stays
    // clear.
    for (int32_t k : DEFAULT_KEY_MAP) key[k] = 1;
    hw_reg_write8(HW_SCR, 0x20);
    EXPECT_EQ(hw().SLB, 0xFE);
    EXPECT_EQ(hw().SHB, 0xFF);

    // A new latch replaces the old word, so released keys disappear from it.
    release_all_keys();
    hw_reg_write8(HW_SCR, 0x04);
    EXPECT_EQ(hw().SLB, 0x02);
    EXPECT_EQ(hw().SHB, 0x00);
}

// Holding one key at a time ties it to its bit and shows that it sets no other: comma alone gives
// 0x8002.
TEST_F(HwRegistersTest, EachDefaultKeySetsItsBit) {
    struct Case {
        int scancode;
        int bit;
    };
    const std::vector<Case> cases = {
        {KEY_M, 2},  {KEY_N, 3},  {KEY_H, 4},  {KEY_G, 5},      {KEY_I, 6},
        {KEY_L, 7},  {KEY_F, 8},  {KEY_S, 9},  {KEY_C, 10},     {KEY_E, 11},
        {KEY_B, 12}, {KEY_V, 13}, {KEY_J, 14}, {KEY_COMMA, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scancode);
        release_all_keys();
        key[c.scancode] = 1;
        EXPECT_EQ(read_pad_keys(), 0x0002 | (1 << c.bit));
    }
}

TEST_F(HwRegistersTest, BindingsOutsideTheKeyArrayReadAsReleased) {
    const int32_t bad[] = {0, -1, 115, 1000, INT32_MIN, INT32_MAX};
    // With every key down, a bad binding that still reached an entry would show as an extra pad
    // bit. That includes entry 0, which exists but counts as no key.
    for (int k = 0; k < KEY_MAX; ++k) key[k] = 1;
    for (int i = 0; i < PAD_INPUT_COUNT; ++i) settings.key_map[i] = bad[i % 6];
    EXPECT_EQ(read_pad_keys(), 0x0002);
}

TEST_F(HwRegistersTest, StoredModifierNumbersReachAllegrosModifierKeys) {
    settings.key_map[PAD_BA] = 103;  // left shift as options.dat stores it
    // The stored number is 103, so bit 2 in the result shows that it leads to this entry.
    key[KEY_LSHIFT] = 1;
    EXPECT_EQ(read_pad_keys(), 0x0006);
}

// The bindings can change between any two latches (the Input Keys dialog,
// the settings file): each latch uses the bindings and the keys of its own
// moment, also when it comes from a state being loaded (a register write).
TEST_F(HwRegistersTest, EachLatchUsesTheBindingsAndKeysOfItsMoment) {
    key[KEY_M] = 1;
    EXPECT_EQ(read_pad_keys(), 0x0006);
    settings.key_map[PAD_BA] = KEY_Z;  // A moves to Z
    // M is still held, but A no longer looks at it.
    EXPECT_EQ(read_pad_keys(), 0x0002);
    key[KEY_Z] = 1;
    hw_reg_write8(HW_SCR, 0x04);  // as a state load writes SCR
    EXPECT_EQ(hw().SLB, 0x06);
    // One key may serve two inputs: Z now sets bit 2 for A and bit 15 for this one, so a single
    // press changes both pad bytes.
    settings.key_map[PAD_RD] = KEY_Z;  // Z also on right pad down
    hw_reg_write8(HW_SCR, 0x04);
    EXPECT_EQ(hw().SLB, 0x06);
    EXPECT_EQ(hw().SHB, 0x80);
    key[KEY_Z] = 0;
    hw_reg_write8(HW_SCR, 0x20);
    EXPECT_EQ(hw().SLB, 0x02);
    EXPECT_EQ(hw().SHB, 0x00);
    settings.key_map[PAD_BA] = 103;  // a stored modifier number
    settings.key_map[PAD_RD] = 0;    // and one that names no key
    key[KEY_LSHIFT] = 1;
    key[0] = 1;
    EXPECT_EQ(read_pad_keys(), 0x0006);
    key[0] = 0;
}

TEST_F(HwRegistersTest, LinkAndPadBytesIgnoreWrites) {
    hw().CDRR = 0x11;
    hw().SLB = 0x22;
    hw().SHB = 0x33;
    // Comparing the whole file afterwards also catches a store that misses its target and changes
    // another register.
    const HwRegisters before = hw();
    mem_write8(HW_CDRR, 0x55);
    mem_write8(HW_SLB, 0x55);
    mem_write8(HW_SHB, 0x55);
    mem_write16(HW_SLB, 0x5555);
    mem_write32(HW_SHB, 0x55555555);
    EXPECT_EQ(memcmp(&before, &hw(), sizeof before), 0);
    // The low two address bits do not matter: 0x2000011, 0x2000017 and 0x200000E reach the
    // registers at 0x10, 0x14 and 0x0C.
    EXPECT_EQ(mem_read8(0x2000011), 0x22u);
    EXPECT_EQ(mem_read8(0x2000017), 0x33u);
    EXPECT_EQ(mem_read8(0x200000E), 0x11u);
}

TEST_F(HwRegistersTest, IndexesAboveScrHoldNoRegister) {
    const HwRegisters before = hw();
    for (uint32_t a = 0x200002C; a < 0x2000040; ++a) {
        EXPECT_EQ(mem_read8(a), 0u) << std::hex << a;
        EXPECT_EQ(hw_reg_read8(a), 0u) << std::hex << a;
        mem_write8(a, 0xFF);
    }
    EXPECT_EQ(memcmp(&before, &hw(), sizeof before), 0);
    // Direct callers passing addresses outside the file get no register either.
    EXPECT_EQ(hw_reg_read8(0x10), 0u);
}

// The low six bits pick the register and the lowest two of those are ignored: 0x2FFFFC3 gives
// index 0, CCR, and 0x2FFFFE8 gives 0x28, SCR.
TEST_F(HwRegistersTest, FileRepeatsEverySixtyFourBytes) {
    hw().CCR = 0x69;
    hw().SCR = 0x48;
    EXPECT_EQ(mem_read8(0x2000040), 0x6Du);
    EXPECT_EQ(mem_read8(0x2FFFFC3), 0x6Du);
    EXPECT_EQ(mem_read8(0x2FFFFE8), 0x4Cu);
    mem_write8(0x2ABCDE7, 0x00);  // index 0x24: WCR
    EXPECT_EQ(hw().WCR, 0xFC);
}

// Wider accesses touch one byte register: 0x1234 stores 0x34, and reading back fills the upper
// bits with zeros.
TEST_F(HwRegistersTest, HalfwordAndWordAccessUseTheByteRegister) {
    mem_write16(0x2000008, 0x1234);
    EXPECT_EQ(hw().CDTR, 0x34);
    EXPECT_EQ(mem_read32(0x2000008), 0x00000034u);
    EXPECT_EQ(mem_read16(0x2000009), 0x0034u);
    mem_write32(0x2000008, 0x12345678);
    EXPECT_EQ(hw().CDTR, 0x78);
    EXPECT_EQ(mem_read16(0x200002C), 0u);
}

// Traces print the reduced address, so 0x200006F appears as 0200002c. A halfword or word access
// prints its own line and then that of the byte access beneath it.
TEST_F(HwRegistersTest, TraceFormats) {
    struct Case {
        const char* what;
        std::function<void()> access;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"register read", [] { hw_reg_read8(0x2000021); }, "\nRead  BYTE HREG TCR [02000020]"},
        {"read without register", [] { mem_read8(0x200006F); },
         "\nRead  BYTE HREG error [0200002c]"},
        {"register write", [] { mem_write8(0x2000025, 0x1AB); },
         "\nWrite  BYTE HCREG WCR [02000024]:ab "},
        {"unwritable register", [] { mem_write8(HW_SLB, 0x55); },
         "\nWrite  BYTE HREG error [02000010]:0055 "},
        {"write without register", [] { mem_write8(0x2000030, 0x7); },
         "\nWrite  BYTE HREG error [02000030]:0007 "},
        {"halfword write, then the byte write", [] { mem_write16(0x2000008, 0x1234); },
         "\nWrite  HWORD HReg [02000008]:1234 !!!!!!\nWrite  BYTE HCREG CDTR [02000008]:34 "},
        {"halfword read",
         [] {
             // Set just before the read because the trace prints the value, and the cases share
             // one register file.
             hw().SLB = 0x06;
             mem_read16(0x2000011);
         },
         "\nRead  HWORD HReg [02000010]:0006 !!!!!!\nRead  BYTE HREG SLB [02000010]"},
        {"word read",
         [] {
             hw().CDTR = 0x34;
             mem_read32(0x2000008);
         },
         "\nRead  WORD HReg [02000008]:00000034 !!!!!!\nRead  BYTE HREG CDTR [02000008]"},
        {"word write", [] { mem_write32(0x2000018, 0xCAFE0012); },
         "\nWrite  WORD HReg [02000018]:cafe0012 !!!!!!\nWrite  BYTE HCREG TLB [02000018]:12 "},
        {"word read without register", [] { mem_read32(0x2000030); },
         "\nRead  WORD HReg [02000030]:00000000 !!!!!!\nRead  BYTE HREG error [02000030]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_log(0);
        c.access();
        EXPECT_EQ(log_text(), c.expected);
    }
}

TEST_F(HwRegistersTest, RegisterTracesAtLevelThreeErrorsAtZero) {
    start_log(3);
    hw_reg_read8(HW_CCR);
    hw_reg_write8(HW_CCR, 0);
    EXPECT_EQ(take_log(), "\nRead  BYTE HREG CCR [02000000]\nWrite  BYTE HCREG CCR [02000000]:00 ");
    start_log(4);
    hw_reg_read8(HW_CCR);
    hw_reg_write8(HW_CCR, 0);
    EXPECT_EQ(log_text(), "");
    // At level 1 the error lines and the halfword line are gone, while the byte read made by
    // mem_read16 still prints, since register traces hold up to level 3.
    start_log(1);
    hw_reg_read8(0x200002C);
    hw_reg_write8(HW_SLB, 0);
    mem_read16(HW_CCR);
    EXPECT_EQ(take_log(), "\nRead  BYTE HREG CCR [02000000]");
}

}  // namespace

// Loads, stores and ports against work RAM: alignment of halfword and word
// addresses, sign extension of ld against zero extension of in.
#include <functional>
#include <vector>

#include "cpu_fixture.h"

namespace {

class LoadStoreTest : public CpuFixture {
   protected:
    // Work RAM bytes 0x10 to 0x17 after install: 80 01 80 ff 78 56 34 12.
    void fill_wram() {
        const uint8_t bytes[] = {0x80, 0x01, 0x80, 0xFF, 0x78, 0x56, 0x34, 0x12};
        // Written through the bus after start(). Stored low byte first, the word at 0x14 reads as
        // 0x12345678 and the one at 0x10 as 0xFF800180.
        for (uint32_t i = 0; i < sizeof bytes; ++i) mem_write8(WRAM + 0x10 + i, bytes[i]);
    }
};

struct LoadCase {
    const char* name;
    std::function<void(V810Asm&)> emit;  // reads through r1 (WRAM + 0x20) into r2
    uint32_t want;
};

// With r1 at WRAM + 0x20, a displacement of -0x10 reaches the first pattern byte. For an unaligned
// example, ld.w with -0x09 addresses 0x17, which aligns down to 0x14. The last case reads 0x20 +
// 0x7FF0 = 0x8010, far beyond the pattern, and expects 0.
TEST_F(LoadStoreTest, LoadsAlignAndExtend) {
    const std::vector<LoadCase> cases = {
        {"ld.b sign-extends", [](V810Asm& a) { a.ld_b(-0x10, 1, 2); }, 0xFFFFFF80},
        {"in.b zero-extends", [](V810Asm& a) { a.in_b(-0x10, 1, 2); }, 0x80},
        {"ld.b at odd address", [](V810Asm& a) { a.ld_b(-0x0F, 1, 2); }, 0x01},
        {"ld.h sign-extends", [](V810Asm& a) { a.ld_h(-0x0E, 1, 2); }, 0xFFFFFF80},
        {"in.h zero-extends", [](V810Asm& a) { a.in_h(-0x0E, 1, 2); }, 0xFF80},
        {"ld.h odd address aligns down", [](V810Asm& a) { a.ld_h(-0x0F, 1, 2); }, 0x0180},
        {"in.h odd address aligns down", [](V810Asm& a) { a.in_h(-0x0D, 1, 2); }, 0xFF80},
        {"ld.w", [](V810Asm& a) { a.ld_w(-0x0C, 1, 2); }, 0x12345678},
        {"ld.w unaligned aligns down", [](V810Asm& a) { a.ld_w(-0x09, 1, 2); }, 0x12345678},
        {"in.w unaligned aligns down", [](V810Asm& a) { a.in_w(-0x0E, 1, 2); }, 0xFF800180},
        {"ld.w positive displacement", [](V810Asm& a) { a.ld_w(0x7FF0, 1, 2); }, 0},
    };
    for (const LoadCase& c : cases) {
        // The order matters: a new program is begun, the case emits its one instruction, and
        // start() follows before the registers and the pattern are set up.
        reassemble();
        c.emit(a);
        start();
        fill_wram();
        r(1) = WRAM + 0x20;
        // None of the expected values equals this one, so a load that writes nothing is caught.
        r(2) = 0xDEADBEEF;
        v810_run(1);
        EXPECT_EQ(r(2), c.want) << c.name;
        // All these forms are four bytes long, whatever the width of the access.
        EXPECT_EQ(cpu_state.pc, PROGRAM + 4) << c.name;
    }
}

// The address must be formed from the old r1 before the loaded word replaces it: WRAM + 0x14 holds
// 0x12345678.
TEST_F(LoadStoreTest, LoadIntoItsOwnBaseRegister) {
    a.ld_w(0x14, 1, 1);
    start();
    fill_wram();
    r(1) = WRAM;
    v810_run(1);
    EXPECT_EQ(r(1), 0x12345678u);
}

struct StoreCase {
    const char* name;
    std::function<void(V810Asm&)> emit;  // stores r2 through r1 (WRAM + 0x20)
    std::vector<uint8_t> want;           // WRAM bytes 0x10 to 0x17 afterwards
};

// Bytes that a store should not touch are expected to be 0, so the table relies on work RAM being
// clear again at the start of each case. For an aligned example, st.h with -0x0D addresses 0x13
// and writes 0x44, 0x33 at 0x12 and 0x13.
TEST_F(LoadStoreTest, StoresAlignAndTruncate) {
    const std::vector<StoreCase> cases = {
        {"st.b odd address", [](V810Asm& a) { a.st_b(2, -0x0D, 1); }, {0, 0, 0, 0x44, 0, 0, 0, 0}},
        {"out.b", [](V810Asm& a) { a.out_b(2, -0x10, 1); }, {0x44, 0, 0, 0, 0, 0, 0, 0}},
        {"st.h odd address aligns down",
         [](V810Asm& a) { a.st_h(2, -0x0D, 1); },
         {0, 0, 0x44, 0x33, 0, 0, 0, 0}},
        {"out.h", [](V810Asm& a) { a.out_h(2, -0x0C, 1); }, {0, 0, 0, 0, 0x44, 0x33, 0, 0}},
        {"st.w unaligned aligns down",
         [](V810Asm& a) { a.st_w(2, -0x0A, 1); },
         {0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}},
        {"out.w unaligned aligns down",
         [](V810Asm& a) { a.out_w(2, -0x0F, 1); },
         {0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}},
        {"caxi changes nothing", [](V810Asm& a) { a.caxi(-0x10, 1, 2); }, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const StoreCase& c : cases) {
        reassemble();
        c.emit(a);
        start();
        r(1) = WRAM + 0x20;
        // Four different bytes, so the result shows which part of the register was stored and in
        // which order.
        r(2) = 0x11223344;
        v810_run(1);
        std::vector<uint8_t> got;
        for (uint32_t i = 0; i < 8; ++i) got.push_back(uint8_t(mem_read8(WRAM + 0x10 + i)));
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(r(2), 0x11223344u) << c.name;
        // A store must leave its base register alone, with no automatic increment.
        EXPECT_EQ(r(1), WRAM + 0x20) << c.name;
        EXPECT_EQ(cpu_state.pc, PROGRAM + 4) << c.name;
    }
}

TEST_F(LoadStoreTest, StoreThenLoadRoundTripThroughTheBus) {
    a.li(WRAM + 0x100, 1);
    a.li(0xCAFEF00D, 2);
    a.st_w(2, 0, 1);
    // Memory holds 0D F0 FE CA from WRAM + 0x100. The halfword at +2 is 0xCAFE and has its top bit
    // set, so ld.h fills the upper half with ones.
    a.ld_h(2, 1, 3);
    a.ld_b(0, 1, 4);
    // The same kind of halfword, 0xF00D, read as a port: the upper half stays zero.
    a.in_h(0, 1, 5);
    start();
    v810_run(8);
    EXPECT_EQ(r(3), 0xFFFFCAFEu);
    EXPECT_EQ(r(4), 0x0000000Du);
    EXPECT_EQ(r(5), 0x0000F00Du);
}

}  // namespace

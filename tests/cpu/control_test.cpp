// Branches, jumps, reti and the system registers.
#include <vector>

#include "cpu_fixture.h"

namespace {

// The sixteen conditions spelled out one by one, as the V810 manual lists
// them, over the four flags.
bool expected_taken(int cond, uint32_t f) {
    const bool z = f & PSW_Z, s = f & PSW_S, ov = f & PSW_OV, cy = f & PSW_CY;
    // clang-format off
    switch (cond) {
        case 0: return ov;                    // bv
        case 1: return cy;                    // bl
        case 2: return z;                     // be
        case 3: return cy || z;               // bnh
        case 4: return s;                     // bn
        case 5: return true;                  // br
        case 6: return s != ov;               // blt
        case 7: return (s != ov) || z;        // ble
        case 8: return !ov;                   // bnv
        case 9: return !cy;                   // bnl
        case 10: return !z;                   // bne
        case 11: return !(cy || z);           // bh
        case 12: return !s;                   // bp
        case 13: return false;                // nop
        case 14: return s == ov;              // bge
        case 15: return !((s != ov) || z);    // bgt
    }
    // clang-format on
    return false;
}

class ControlTest : public CpuFixture {};

TEST_F(ControlTest, EveryConditionOverEveryFlagCombination) {
    for (int cond = 0; cond < 16; ++cond) {
        reassemble();
        Label target = a.label();
        a.bcond(cond, target);
        a.org(PROGRAM + 0x40);
        a.bind(target);
        start();
        for (uint32_t f = 0; f < 16; ++f) {
            cpu_state.pc = PROGRAM;
            psw() = 0x0000F000 | f;  // bits beside the flags must not matter
            v810_run(1);
            const uint32_t want = expected_taken(cond, f) ? PROGRAM + 0x40 : PROGRAM + 2;
            EXPECT_EQ(cpu_state.pc, want) << "cond " << cond << " flags " << f;
            EXPECT_EQ(psw(), 0x0000F000 | f);
        }
    }
}

TEST_F(ControlTest, BranchReachAndIgnoredLowBits) {
    // br -256 from 0x100, br +254, and a branch whose bit 0 is set in the
    // encoding: the displacement loses it.
    a.org(PROGRAM + 0x100);
    a.raw16(0x8A00 | 0x100);  // br -256
    a.org(PROGRAM + 0x10);
    a.raw16(0x8A00 | 0x0FE);  // br +254
    a.org(PROGRAM + 0x20);
    a.raw16(0x8A00 | 0x011);  // br +0x10 with bit 0 set
    a.org(PROGRAM + 0x30);
    a.raw16(0x8A00);  // br 0: a branch to itself
    start();
    const struct {
        uint32_t from, to;
    } cases[] = {{0x100, 0x000}, {0x10, 0x10E}, {0x20, 0x30}, {0x30, 0x30}};
    for (auto c : cases) {
        cpu_state.pc = PROGRAM + c.from;
        v810_run(1);
        EXPECT_EQ(cpu_state.pc, PROGRAM + c.to) << std::hex << c.from;
    }
}

TEST_F(ControlTest, JumpsClearBitZeroAndJalLinks) {
    Label far = a.label();
    a.jal(far);  // 0x00
    a.jr(far);   // 0x04
    a.jmp(6);    // 0x08
    a.org(PROGRAM + 0x20);
    a.raw16(0xA800);  // jr with an odd displacement
    a.raw16(0x0011);
    a.org(PROGRAM + 0x30);
    a.raw16(0xABFF);  // jr -0x30 (26-bit sign)
    a.raw16(0xFFD0);
    a.org(PROGRAM + 0x20000);
    a.bind(far);
    start(0x40000);

    v810_run(1);
    EXPECT_EQ(cpu_state.pc, PROGRAM + 0x20000);
    EXPECT_EQ(r(31), PROGRAM + 4);

    cpu_state.pc = PROGRAM + 4;
    r(31) = 0;
    v810_run(1);
    EXPECT_EQ(cpu_state.pc, PROGRAM + 0x20000);
    EXPECT_EQ(r(31), 0u);

    cpu_state.pc = PROGRAM + 8;
    r(6) = 0x07000123;
    v810_run(1);
    EXPECT_EQ(cpu_state.pc, 0x07000122u);

    cpu_state.pc = PROGRAM + 0x20;
    v810_run(1);
    EXPECT_EQ(cpu_state.pc, PROGRAM + 0x30);

    v810_run(1);
    EXPECT_EQ(cpu_state.pc, PROGRAM);
}

TEST_F(ControlTest, JalWithReg31AsTarget) {
    // jal writes r31 before moving pc; jmp [r31] then returns.
    Label sub = a.label();
    a.jal(sub);
    a.mov_imm(1, 8);
    a.org(PROGRAM + 0x40);
    a.bind(sub);
    a.mov_imm(2, 9);
    a.jmp(31);
    start();
    v810_run(4);
    EXPECT_EQ(r(9), 2u);
    EXPECT_EQ(r(8), 1u);
    EXPECT_EQ(cpu_state.pc, PROGRAM + 6);
}

TEST_F(ControlTest, RetiPicksThePairByNp) {
    a.reti();
    start();
    uint32_t* sr = cpu_state.sysreg;
    sr[SR_EIPC] = 0x07000100;
    sr[SR_EIPSW] = 0x00020005;
    sr[SR_FEPC] = 0x07000200;
    sr[SR_FEPSW] = 0x0000000A;

    psw() = PSW_NP | PSW_EP | PSW_ID;
    v810_run(1);
    EXPECT_EQ(cpu_state.pc, 0x07000200u);
    EXPECT_EQ(psw(), 0x0000000Au);

    cpu_state.pc = PROGRAM;
    psw() = PSW_EP | PSW_ID | (3u << PSW_I_SHIFT);
    v810_run(1);
    EXPECT_EQ(cpu_state.pc, 0x07000100u);
    EXPECT_EQ(psw(), 0x00020005u);
}

TEST_F(ControlTest, RetiToAnOddAddressFetchesFromTheEvenOne) {
    a.reti();
    a.org(PROGRAM + 0x10);
    a.mov_imm(9, 4);
    start();
    cpu_state.sysreg[SR_EIPC] = PROGRAM + 0x11;
    psw() = 0;
    v810_run(1);
    EXPECT_EQ(cpu_state.pc, PROGRAM + 0x11);  // masked only at the next fetch
    v810_run(1);
    EXPECT_EQ(r(4), 9u);
    EXPECT_EQ(cpu_state.pc, PROGRAM + 0x12);
}

TEST_F(ControlTest, LdsrAndStsrReachAll32Registers) {
    for (int n = 0; n < 32; ++n) {
        a.ldsr(6, n);
        a.stsr(n, 8);
    }
    start();
    for (int n = 0; n < 32; ++n) {
        const uint32_t value = 0xA5C30000u ^ (static_cast<uint32_t>(n) * 0x01020304u);
        r(6) = value;
        v810_run(1);
        EXPECT_EQ(cpu_state.sysreg[n], value) << n;
        r(8) = 0;
        v810_run(1);
        EXPECT_EQ(r(8), value) << n;
    }
}

TEST_F(ControlTest, LdsrToPswReplacesEveryBit) {
    a.ldsr(6, SR_PSW);
    start();
    r(6) = 0xFFFFFFFF;
    v810_run(1);
    EXPECT_EQ(psw(), 0xFFFFFFFFu);
}

// The flags of one instruction are what the next system-register operation,
// reti or branch sees, within one run.
TEST_F(ControlTest, FlagsFlowThroughThePswWithinARun) {
    Label taken = a.label();
    a.cmp(6, 7);  // 0 - 1: S and CY
    a.stsr(SR_PSW, 8);
    a.ldsr(9, SR_PSW);  // Z only, and I = 0
    a.bcond(COND_E, taken);
    a.halt();
    a.bind(taken);
    a.ldsr(10, SR_EIPSW);
    a.ldsr(11, SR_EIPC);
    a.add(6, 7);  // 0 + 1: no flags
    a.reti();     // NP clear: PSW from EIPSW
    a.org(PROGRAM + 0x80);
    a.stsr(SR_PSW, 12);
    start();
    psw() = 0x00001000;
    r(6) = 1;
    r(7) = 0;
    r(9) = PSW_Z;
    r(10) = PSW_OV | PSW_CY;
    r(11) = PROGRAM + 0x80;
    v810_run(9);
    EXPECT_EQ(r(8), 0x00001000u | PSW_S | PSW_CY);
    EXPECT_EQ(cpu_state.pc, PROGRAM + 0x82);
    EXPECT_EQ(r(12), PSW_OV | PSW_CY);
    EXPECT_EQ(psw(), PSW_OV | PSW_CY);
}

TEST_F(ControlTest, EiAndDiChangeOnlyId) {
    a.di();
    a.ei();
    start();
    psw() = 0xFFFFEFFF;
    v810_run(1);
    EXPECT_EQ(psw(), 0xFFFFFFFFu);
    psw() = 0x00000000;
    cpu_state.pc = PROGRAM + 2;
    v810_run(1);
    EXPECT_EQ(psw(), 0u);
    psw() = 0xFFFFFFFF;
    cpu_state.pc = PROGRAM + 2;
    v810_run(1);
    EXPECT_EQ(psw(), 0xFFFFEFFFu);
}

}  // namespace

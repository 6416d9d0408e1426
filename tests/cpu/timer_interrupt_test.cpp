// The instruction-counted timer and interrupt entry.
#include <vector>

#include "cpu_fixture.h"

namespace {

class TimerTest : public CpuFixture {
   protected:
    // A page of nops at the program and at the timer's vector.
    void SetUp() override {
        CpuFixture::SetUp();
        for (int i = 0; i < 64; ++i) a.nop();
        a.org(0xFFFFFE10);
        for (int i = 0; i < 8; ++i) a.nop();
        start();
    }
    void set_timer(uint8_t tcr, uint16_t count) {
        memory_map.hw_regs.TCR = tcr;
        memory_map.hw_regs.THB = static_cast<uint8_t>(count >> 8);
        memory_map.hw_regs.TLB = static_cast<uint8_t>(count & 0xFF);
    }
    static uint16_t count() {
        return static_cast<uint16_t>((memory_map.hw_regs.THB << 8) | memory_map.hw_regs.TLB);
    }
    // Requests are visible as the level-4 "attempt" trace even while the
    // reset PSW (NP set) drops them.
    static int requests(const std::string& log) {
        int n = 0;
        for (size_t at = 0; (at = log.find("\nInt atempt 1", at)) != std::string::npos; ++at) ++n;
        return n;
    }
};

struct TickStep {
    uint16_t count;
    bool request;
};

struct TimerCase {
    const char* name;
    uint8_t tcr;
    uint16_t start;
    std::vector<TickStep> steps;
    bool zero_flag;  // after the steps
};

TEST_F(TimerTest, TickSequences) {
    const std::vector<TimerCase> cases = {
        {"step 1 from 1",
         0x09,
         1,
         {{0, true}, {0xFFFF, true}, {0xFFFE, false}, {0xFFFD, false}},
         true},
        {"step 5 from 7", 0x19, 7, {{2, true}, {0xFFFD, true}, {0xFFF8, false}}, true},
        {"step 1 from 0", 0x09, 0, {{0xFFFF, true}, {0xFFFE, false}}, true},
        {"step 1 from 2", 0x09, 2, {{1, false}, {0, true}}, true},
        {"step 5 from 10", 0x19, 10, {{5, false}, {0, true}, {0xFFFB, true}}, true},
        {"disabled", 0x08, 1, {{1, false}, {1, false}}, false},
        {"no interrupt enable", 0x01, 1, {{0, false}, {0xFFFF, false}}, true},
        {"no interrupt enable, above zero", 0x11, 100, {{95, false}}, false},
    };
    for (const TimerCase& c : cases) {
        cpu_state.pc = PROGRAM;
        set_timer(c.tcr, c.start);
        int step = 0;
        for (const TickStep& s : c.steps) {
            start_log(0);
            v810_run(1);
            const std::string log = log_text();
            EXPECT_EQ(count(), s.count) << c.name << " step " << step;
            EXPECT_EQ(requests(log), s.request ? 1 : 0) << c.name << " step " << step;
            ++step;
        }
        stop_log();
        EXPECT_EQ((memory_map.hw_regs.TCR & 0x02) != 0, c.zero_flag) << c.name;
        EXPECT_EQ(memory_map.hw_regs.TCR & ~0x02, c.tcr & ~0x02) << c.name;
        EXPECT_EQ(cpu_state.pc, PROGRAM + 2 * c.steps.size()) << c.name << ": NP drops them";
    }
}

TEST_F(TimerTest, ZeroFlagStaysSetWhileCountingOn) {
    set_timer(0x01, 1);
    v810_run(10);
    EXPECT_EQ(count(), 0xFFF7);
    EXPECT_EQ(memory_map.hw_regs.TCR, 0x03);
}

TEST_F(TimerTest, TheReloadValueIsNotUsed) {
    memory_map.hw_regs.timer_reload = 0x0100;
    set_timer(0x09, 0);
    v810_run(1);
    EXPECT_EQ(count(), 0xFFFF);
}

TEST_F(TimerTest, AcceptedTimerInterruptRunsTheHandlerInTheSameInstruction) {
    reassemble();  // nops, and the handler at the level-1 vector
    for (int i = 0; i < 4; ++i) a.nop();
    a.org(0xFFFFFE10);
    a.mov_imm(9, 12);
    start();
    memory_map.vip_regs.INTENB = 0x4008;
    memory_map.vip_regs.INTPND = 0;
    psw() = 0x0000000F;
    set_timer(0x09, 1);
    cpu_state.pc = PROGRAM | 0x08000002;  // not yet masked when the tick interrupts
    v810_run(1);
    EXPECT_EQ(r(12), 9u);
    EXPECT_EQ(cpu_state.pc, 0x0700FE12u);
    EXPECT_EQ(cpu_state.sysreg[SR_EIPC], PROGRAM | 0x08000002);
    EXPECT_EQ(cpu_state.sysreg[SR_EIPSW], 0x0000000Fu);
    EXPECT_EQ(cpu_state.sysreg[SR_ECR], 0xFE10u);
    EXPECT_EQ(psw(), 0x0000000Fu | PSW_EP | PSW_ID | (2u << PSW_I_SHIFT));
    EXPECT_EQ(memory_map.vip_regs.INTPND, 0x4008);
    // The second request of the wrap arrives while EP and ID block it.
    v810_run(1);
    EXPECT_EQ(count(), 0xFFFF);
    EXPECT_EQ(cpu_state.sysreg[SR_EIPC], PROGRAM | 0x08000002);
}

TEST_F(TimerTest, InterruptEntrySavesTheFlagsOfTheRunningCode) {
    reassemble();
    a.cmp(6, 7);  // 0 - 1: S and CY
    a.nop();
    a.org(0xFFFFFE10);
    a.nop();
    start();
    psw() = 0;
    r(6) = 1;
    r(7) = 0;
    set_timer(0x09, 2);
    v810_run(2);  // the second tick interrupts
    EXPECT_EQ(cpu_state.sysreg[SR_EIPSW], PSW_S | PSW_CY);
    EXPECT_EQ(cpu_state.sysreg[SR_EIPC], PROGRAM + 2);
    EXPECT_EQ(cpu_state.pc, 0x0700FE12u);
}

// The interpreter steps the timer in bulk between the points where its count
// can be seen; these runs look at it at every such point.
class TimerInBulkTest : public CpuFixture {
   protected:
    static constexpr uint32_t HW = 0x02000000;
    void set_timer(uint8_t tcr, uint16_t count) {
        memory_map.hw_regs.TCR = tcr;
        memory_map.hw_regs.THB = static_cast<uint8_t>(count >> 8);
        memory_map.hw_regs.TLB = static_cast<uint8_t>(count & 0xFF);
    }
    static uint16_t count() {
        return static_cast<uint16_t>((memory_map.hw_regs.THB << 8) | memory_map.hw_regs.TLB);
    }
};

TEST_F(TimerInBulkTest, RunsEndingAnywhereLeaveTheExactCount) {
    for (int i = 0; i < 512; ++i) a.nop();
    start();
    const struct {
        uint8_t tcr;
        uint16_t from;
        int32_t run;
        uint16_t want;
    } cases[] = {
        {0x01, 40000, 357, 40000 - 357},  // step 1, within one ring turn and past it
        {0x01, 40000, 99, 40000 - 99},
        {0x01, 40000, 1, 39999},
        {0x11, 40000, 257, 40000 - 5 * 257},  // step 5
        {0x01, 300, 301, 0xFFFF},             // through the event and the wrap
        {0x11, 12, 3, 0xFFFD},                // 12, 7, 2 (event), 0xFFFD (event)
        {0x00, 1234, 400, 1234},              // stopped
    };
    for (const auto& c : cases) {
        cpu_state.pc = PROGRAM;
        set_timer(c.tcr, c.from);
        v810_run(c.run);
        EXPECT_EQ(count(), c.want) << std::hex << int(c.tcr) << " from " << c.from;
        // A state save reads the count through the register handler.
        EXPECT_EQ(hw_reg_read8(HW_TLB), c.want & 0xFFu);
        EXPECT_EQ(hw_reg_read8(HW_THB), c.want >> 8);
    }
}

TEST_F(TimerInBulkTest, ReadsWithinARunSeeTheCountOfTheirInstruction) {
    a.li(HW, 1);  // two instructions
    for (int i = 0; i < 37; ++i) a.nop();
    a.in_b(0x18, 1, 5);  // TLB at instruction 40
    a.in_b(0x1C, 1, 6);  // THB at 41
    for (int i = 0; i < 70; ++i) a.nop();
    a.ld_h(0x18, 1, 7);  // TLB again at 112, through the halfword handler
    a.ld_w(0x20, 1, 8);  // TCR at 113
    start();
    for (uint8_t tcr : {0x01, 0x11}) {
        const int step = tcr & 0x10 ? 5 : 1;
        cpu_state.pc = PROGRAM;
        set_timer(tcr, 0x3000);
        v810_run(200);
        EXPECT_EQ(r(5), (0x3000u - 40 * step) & 0xFF) << step;
        EXPECT_EQ(r(6), (0x3000u - 41 * step) >> 8) << step;
        EXPECT_EQ(r(7), (0x3000u - 112 * step) & 0xFF) << step;
        EXPECT_EQ(r(8), tcr | 0x04u) << step;
        EXPECT_EQ(count(), 0x3000 - 200 * step) << step;
    }
}

TEST_F(TimerInBulkTest, WritesWithinARunCountOnFromWhatWasWritten) {
    a.li(HW, 1);
    a.movea(0x34, 0, 2);
    a.movea(0x12, 0, 3);
    for (int i = 0; i < 20; ++i) a.nop();
    a.st_b(2, 0x18, 1);  // TLB at instruction 25
    a.st_b(3, 0x1C, 1);  // THB at 26, after its tick took TLB to 0x33
    for (int i = 0; i < 50; ++i) a.nop();
    a.movea(0x11, 0, 4);
    a.out_b(4, 0x20, 1);  // TCR at 78: fast rate from there on
    for (int i = 0; i < 50; ++i) a.nop();
    start();
    set_timer(0x01, 0x8000);
    v810_run(100);
    // Ticks 27 to 78 at step 1 (52), 79 to 100 at step 5 (22).
    EXPECT_EQ(memory_map.hw_regs.timer_reload, 0x1233);
    EXPECT_EQ(count(), 0x1233 - 52 - 22 * 5);
}

TEST_F(TimerInBulkTest, TheInterruptComesAtTheTickOfItsEventWithThePswOfThatMoment) {
    // Counting down from 250 at step 1, the tick of instruction 250 starts
    // at 1 and raises the event: that instruction is the handler's first.
    // The flags before it come from the cmp at instruction 249.
    a.li(0x7FFFFFFF, 6);  // instructions 1 and 2
    a.movea(-1, 0, 7);    // 3
    for (int i = 0; i < 245; ++i) a.nop();
    a.cmp(7, 6);  // 249: 0x7FFFFFFF - 0xFFFFFFFF overflows: S, OV and CY
    a.nop();      // 250, replaced by the handler
    a.org(0xFFFFFE10);
    a.mov_imm(9, 12);
    start();
    psw() = 0;
    set_timer(0x09, 250);
    v810_run(249);
    EXPECT_EQ(r(12), 0u);
    EXPECT_EQ(cpu_state.sysreg[SR_EIPC], 0u);
    v810_run(1);
    EXPECT_EQ(r(12), 9u);
    EXPECT_EQ(cpu_state.sysreg[SR_EIPC], PROGRAM + 12 + 2 * 245 + 2);
    EXPECT_EQ(cpu_state.sysreg[SR_EIPSW], PSW_S | PSW_OV | PSW_CY);
    EXPECT_EQ(count(), 0);

    // The same in one run, and with the tick of the event in its middle.
    cpu_state.pc = PROGRAM;
    psw() = 0;
    r(12) = 0;
    cpu_state.sysreg[SR_EIPC] = 0;
    set_timer(0x09, 250);
    v810_run(1000);
    EXPECT_EQ(r(12), 9u);
    EXPECT_EQ(cpu_state.sysreg[SR_EIPC], PROGRAM + 12 + 2 * 245 + 2);
    EXPECT_EQ(cpu_state.sysreg[SR_EIPSW], PSW_S | PSW_OV | PSW_CY);
}

class InterruptTest : public CpuFixture {};

struct AcceptCase {
    const char* name;
    uint32_t psw;
    uint32_t level;
    bool accepted;
};

TEST_F(InterruptTest, AcceptanceRules) {
    const std::vector<AcceptCase> cases = {
        {"after reset (NP)", 0x8000, 4, false},
        {"NP alone", PSW_NP, 0, false},
        {"EP", PSW_EP, 4, false},
        {"ID", PSW_ID, 4, false},
        {"I = 4, level 4", 4u << PSW_I_SHIFT, 4, true},
        {"I = 4, level 3", 4u << PSW_I_SHIFT, 3, false},
        {"I = 4, level 5", 4u << PSW_I_SHIFT, 5, true},
        {"I = 15, level 15", 15u << PSW_I_SHIFT, 15, true},
        {"level 16", 0, 16, false},
        {"level 0xFFFFFFFF", 0, 0xFFFFFFFF, false},
        {"level 0, all clear", 0, 0, true},
        {"flags do not matter", 0xF, 1, true},
    };
    for (const AcceptCase& c : cases) {
        cpu_state.pc = 0x07001234;
        psw() = c.psw;
        cpu_state.sysreg[SR_EIPC] = 0xAAAA;
        cpu_state.sysreg[SR_EIPSW] = 0xBBBB;
        cpu_state.sysreg[SR_ECR] = 0xCCCC;
        memory_map.vip_regs.INTENB = 0x1234;
        memory_map.vip_regs.INTPND = 0;
        v810_interrupt(c.level);
        if (c.accepted) {
            const uint32_t next = c.level == 15 ? 15 : c.level + 1;
            EXPECT_EQ(cpu_state.pc, 0xFFFFFE00u + 16 * c.level) << c.name;
            EXPECT_EQ(cpu_state.sysreg[SR_ECR], 0xFE00u + 16 * c.level) << c.name;
            EXPECT_EQ(cpu_state.sysreg[SR_EIPC], 0x07001234u) << c.name;
            EXPECT_EQ(cpu_state.sysreg[SR_EIPSW], c.psw) << c.name;
            EXPECT_EQ(psw(), (c.psw & ~PSW_I_MASK) | PSW_EP | PSW_ID | (next << PSW_I_SHIFT))
                << c.name;
            EXPECT_EQ(memory_map.vip_regs.INTPND, 0x1234) << c.name;
        } else {
            EXPECT_EQ(cpu_state.pc, 0x07001234u) << c.name;
            EXPECT_EQ(psw(), c.psw) << c.name;
            EXPECT_EQ(cpu_state.sysreg[SR_EIPC], 0xAAAAu) << c.name;
            EXPECT_EQ(cpu_state.sysreg[SR_EIPSW], 0xBBBBu) << c.name;
            EXPECT_EQ(cpu_state.sysreg[SR_ECR], 0xCCCCu) << c.name;
            EXPECT_EQ(memory_map.vip_regs.INTPND, 0) << c.name;
        }
    }
}

TEST_F(InterruptTest, TracesByLevel) {
    psw() = 0;
    start_log(0);
    v810_interrupt(4);
    EXPECT_EQ(log_text(), "\nInt atempt 4\nInt 4");
    psw() = PSW_NP;
    start_log(0);
    v810_interrupt(0x1F);
    EXPECT_EQ(log_text(), "\nInt atempt 1f");
    psw() = 0;
    start_log(5);  // the attempt is level 4, the entry level 6
    v810_interrupt(2);
    EXPECT_EQ(log_text(), "\nInt 2");
}

TEST_F(InterruptTest, HandlerReturnsWithReti) {
    a.mov_imm(1, 5);
    a.mov_imm(2, 6);
    a.org(0xFFFFFE40);  // level 4
    a.mov_imm(3, 7);
    a.reti();
    start();
    psw() = 0x00000005;
    v810_run(1);
    v810_interrupt(4);
    v810_run(2);
    EXPECT_EQ(r(7), 3u);
    EXPECT_EQ(cpu_state.pc, PROGRAM + 2);
    EXPECT_EQ(psw(), 0x00000005u);  // EP, ID and I restored
    v810_run(1);
    EXPECT_EQ(r(6), 2u);
}

}  // namespace

// v810_run against the plain reference interpreter on random programs: the
// same start, the same counts, the same interrupts between runs, and after
// every run the same machine, ring, record and debug log. The programs mix
// every kind of instruction with work-RAM, VIP, register-file and timer
// traffic; the timer counts at both rates with its interrupt taken, runs end
// at every kind of point, and the log is off, quiet, at the CPU's level or at
// the bus's level (where every work-RAM access traces).
#include <random>
#include <string>
#include <vector>

#include "cpu/disassembler.h"
#include "cpu_fixture.h"
#include "machine_snapshot.h"
#include "reference_v810.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

// Registers with a fixed role in the random programs; the rest hold data.
constexpr int BASE_WRAM = 1;     // 0x05008000
constexpr int BASE_HW = 2;       // the hardware registers
constexpr int BASE_VIP = 3;      // VIP memory at 0x20000: frame buffers, tables, segments
constexpr int BASE_VIP_REG = 4;  // the VIP register file
constexpr int BASE_MISC = 5;     // sound, SRAM, an unused region, ROM or the table mirror
constexpr int VALUE = 28;        // scratch for set-up blocks (also data)
constexpr int JUMP = 29;         // jump targets
constexpr int LINK = 31;         // jal

constexpr uint32_t HW_TLB_OFFSET = 0x18, HW_THB_OFFSET = 0x1C, HW_TCR_OFFSET = 0x20;

std::vector<PcListNode> recorded_and_freed() {
    std::vector<PcListNode> out;
    for (PcListNode* n = pc_list; n; n = n->next) out.push_back(*n);
    pc_list_free();
    return out;
}
bool same_record(const std::vector<PcListNode>& a, const std::vector<PcListNode>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].address != b[i].address) return false;
    return true;
}

class RandomProgram {
   public:
    RandomProgram(uint32_t seed, uint32_t rom_size) : rng_(seed), rom_size_(rom_size) {}

    // Main code from PROGRAM, subroutines, and a handler behind every
    // interrupt vector. A looping program ends by branching back to its
    // start; a straight one has only forward control flow and ends with
    // exit_code (emitted by the caller's function).
    template <typename ExitCode>
    void build(V810Asm& a, Label entry, bool straight, ExitCode exit_code) {
        straight_ = straight;
        for (Label& s : subs_) s = a.label();
        for (Label& h : handlers_) h = a.label();
        const uint32_t limit = PROGRAM + (rom_size_ >= 0x10000 ? 0x6000 : 0x800);
        const int items = 60 + pick(straight ? 120 : 300);
        for (int i = 0; i < items && a.here() < limit; ++i) {
            Label l = a.label();
            a.bind(l);
            labels_.push_back({l, a.here()});
            item(a);
        }
        if (straight)
            exit_code(a);
        else
            a.jr(entry);
        for (Label s : subs_) {
            a.bind(s);
            for (int n = pick(5); n >= 0; --n) simple(a);
            a.jmp(LINK);
        }
        for (Label h : handlers_) {
            a.bind(h);
            for (int n = pick(4); n >= 0; --n) simple(a);
            a.reti();
        }
        for (uint32_t level = 0; level < 16; ++level) {
            a.org(0xFFFFFE00 + 16 * level);
            a.jr(handlers_[level]);
        }
    }

    // Registers, PSW, timer and VIP interrupt enables to start from.
    void set_up_machine() {
        for (int n = 1; n < 32; ++n) cpu_state.gpr[n] = word();
        cpu_state.gpr[BASE_WRAM] = 0x05008000;
        cpu_state.gpr[BASE_HW] = 0x02000000;
        cpu_state.gpr[BASE_VIP] = 0x00020000;
        cpu_state.gpr[BASE_VIP_REG] = 0x0005F800;
        const uint32_t misc[] = {0x01000000, 0x06000000, 0x03000000, 0x07000100, 0x00078000};
        cpu_state.gpr[BASE_MISC] = misc[pick(5)];
        for (int n = 8; n < 32; ++n) cpu_state.sysreg[n] = word();
        cpu_state.sysreg[SR_PSW] = (word() & 0xF) | (pick(3) << PSW_I_SHIFT);
        const uint8_t tcr[] = {0xE4, 0xE1, 0xE9, 0xF9, 0xF1, 0xE9};
        memory_map.hw_regs.TCR = tcr[pick(6)];
        const uint16_t count =
            pick(2) ? static_cast<uint16_t>(pick(40)) : static_cast<uint16_t>(word());
        memory_map.hw_regs.THB = static_cast<uint8_t>(count >> 8);
        memory_map.hw_regs.TLB = static_cast<uint8_t>(count);
        memory_map.hw_regs.timer_reload = static_cast<uint16_t>(pick(64));
        memory_map.vip_regs.INTENB = static_cast<uint16_t>(word());
    }

    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    uint32_t word() { return rng_(); }

   private:
    struct Placed {
        Label label;
        uint32_t address;
    };

    // 6 to 28 and 30; now and then r0, which holds what is written to it
    // until the next fetch.
    int data_reg() {
        if (pick(16) == 0) return 0;
        const int r = 6 + pick(24);  // 29 stands for 30
        return r == JUMP ? 30 : r;
    }
    int any_reg() { return pick(32); }

    void simple(V810Asm& a) {
        const int kind = pick(100);
        if (kind < 55)
            alu(a);
        else if (kind < 90)
            memory(a);
        else if (kind < 95)
            timer(a);
        else
            sub_operation(a);
    }

    void alu(V810Asm& a) {
        const int r1 = any_reg(), r2 = data_reg(), imm5 = pick(32),
                  imm16 = static_cast<int>(word());
        switch (pick(28)) {
            case 0:
                a.mov(r1, r2);
                break;
            case 1:
                a.add(r1, r2);
                break;
            case 2:
                a.sub(r1, r2);
                break;
            case 3:
                a.cmp(r1, any_reg());
                break;
            case 4:
                a.shl(r1, r2);
                break;
            case 5:
                a.shr(r1, r2);
                break;
            case 6:
                a.sar(r1, r2);
                break;
            case 7:
                a.mul(r1, r2);
                break;
            case 8:
                a.div(r1, r2);
                break;
            case 9:
                a.mulu(r1, r2);
                break;
            case 10:
                a.divu(r1, r2);
                break;
            case 11:
                a.or_(r1, r2);
                break;
            case 12:
                a.and_(r1, r2);
                break;
            case 13:
                a.xor_(r1, r2);
                break;
            case 14:
                a.not_(r1, r2);
                break;
            case 15:
                a.mov_imm(imm5, r2);
                break;
            case 16:
                a.add_imm(imm5, r2);
                break;
            case 17:
                a.cmp_imm(imm5, any_reg());
                break;
            case 18:
                a.shl_imm(imm5, r2);
                break;
            case 19:
                a.shr_imm(imm5, r2);
                break;
            case 20:
                a.sar_imm(imm5, r2);
                break;
            case 21:
                a.movea(imm16, r1, r2);
                break;
            case 22:
                a.addi(imm16, r1, r2);
                break;
            case 23:
                a.ori(imm16, r1, r2);
                break;
            case 24:
                a.andi(imm16, r1, r2);
                break;
            case 25:
                a.xori(imm16, r1, r2);
                break;
            case 26:
                a.movhi(imm16, r1, r2);
                break;
            default:
                a.stsr(pick(32), r2);
                break;
        }
    }

    void memory(V810Asm& a) {
        int base, disp;
        const int where = pick(100);
        if (where < 40) {
            base = BASE_WRAM;
            disp = static_cast<int>(word());
        } else if (where < 65) {
            base = BASE_HW;
            disp = 4 * pick(16) + pick(4);
        } else if (where < 80) {
            base = BASE_VIP;
            disp = static_cast<int>(word());
        } else if (where < 90) {
            base = BASE_VIP_REG;
            disp = pick(0x80);
        } else {
            base = BASE_MISC;
            disp = pick(0x800);
        }
        const int dest = data_reg(), value = any_reg();
        switch (pick(13)) {
            case 0:
                a.ld_b(disp, base, dest);
                break;
            case 1:
                a.ld_h(disp, base, dest);
                break;
            case 2:
                a.ld_w(disp, base, dest);
                break;
            case 3:
                a.in_b(disp, base, dest);
                break;
            case 4:
                a.in_h(disp, base, dest);
                break;
            case 5:
                a.in_w(disp, base, dest);
                break;
            case 6:
                a.caxi(disp, base, dest);
                break;
            case 7:
                a.st_b(value, disp, base);
                break;
            case 8:
                a.st_h(value, disp, base);
                break;
            case 9:
                a.st_w(value, disp, base);
                break;
            case 10:
                a.out_b(value, disp, base);
                break;
            case 11:
                a.out_h(value, disp, base);
                break;
            default:
                a.out_w(value, disp, base);
                break;
        }
    }

    // A short count, then a control value; or reads of the count mid-run.
    void timer(V810Asm& a) {
        if (pick(2)) {
            a.ld_b(HW_TLB_OFFSET, BASE_HW, data_reg());
            a.ld_b(HW_THB_OFFSET, BASE_HW, data_reg());
            a.in_b(HW_TCR_OFFSET, BASE_HW, data_reg());
            return;
        }
        a.movea(pick(48), 0, VALUE);
        a.st_b(VALUE, HW_TLB_OFFSET, BASE_HW);
        a.st_b(0, HW_THB_OFFSET, BASE_HW);
        const int tcr[] = {0x09, 0x19, 0x01, 0x11, 0x0D, 0x1D, 0x00, 0x08};
        a.movea(tcr[pick(8)], 0, VALUE);
        a.st_b(VALUE, HW_TCR_OFFSET, BASE_HW);
    }

    void sub_operation(V810Asm& a) {
        switch (pick(8)) {
            case 0:
                a.fpp(pick(20), any_reg(), data_reg());
                break;
            case 1:
                a.bstr(pick(32), any_reg());
                break;
            case 2:
                a.trap(pick(32));
                break;
            case 3:
                a.halt();
                break;
            case 4:
                a.setf(pick(32), data_reg());
                break;
            case 5:
                a.raw16(static_cast<uint16_t>(0x6C00 | pick(0x400)));
                break;  // 0x1B
            case 6:
                a.raw16(static_cast<uint16_t>(0xC800 | pick(0x400)));
                break;  // muli
            default:
                a.raw16(static_cast<uint16_t>(0xD800 | pick(0x400)));
                break;  // maci
        }
    }

    void item(V810Asm& a) {
        const int kind = pick(100);
        if (kind < 70) {
            simple(a);
        } else if (kind < 76 && !straight_) {  // back to a label within reach
            std::vector<Label> near;
            for (const Placed& p : labels_)
                if (p.address != a.here() && a.here() - p.address <= 240) near.push_back(p.label);
            if (near.empty())
                simple(a);
            else
                a.bcond(pick(16), near[pick(static_cast<int>(near.size()))]);
        } else if (kind < 82) {  // over a few instructions
            Label over = a.label();
            a.bcond(pick(16), over);
            for (int n = pick(3); n >= 0; --n) simple(a);
            a.bind(over);
        } else if (kind < 85) {
            a.jal(subs_[pick(4)]);
        } else if (kind < 88 && !straight_) {
            a.jr(labels_[pick(static_cast<int>(labels_.size()))].label);
        } else if (kind < 91 && !straight_) {
            a.la(labels_[pick(static_cast<int>(labels_.size()))].label, JUMP);
            a.jmp(JUMP);
        } else if (kind < 94) {  // a PSW that takes interrupts, or not
            const uint32_t psw = (word() & 0xF) | (pick(3) << PSW_I_SHIFT) | (pick(4) ? 0 : PSW_ID);
            a.li(psw, VALUE);
            a.ldsr(VALUE, SR_PSW);
        } else if (kind < 96) {
            if (pick(2))
                a.ei();
            else
                a.di();
        } else if (kind < 98) {  // storage-only system registers
            const int numbers[] = {4, 6, 7, 8, 10, 15, 20, 24, 25, 31};
            a.ldsr(any_reg(), numbers[pick(10)]);
        } else {
            timer(a);
        }
    }

    std::mt19937 rng_;
    uint32_t rom_size_;
    bool straight_ = false;
    std::vector<Placed> labels_;
    Label subs_[4];
    Label handlers_[16];
};

// A run's log text, record and resulting machine.
struct RunResult {
    MachineSnapshot machine;
    std::string log;
    std::vector<PcListNode> record;
};

class DifferentialTest : public CpuFixture {
   protected:
    void TearDown() override {
        settings.record_pcs = 0;
        pc_list_free();
        CpuFixture::TearDown();
    }

    // Runs count from `from` through run, with the log at level (none when
    // negative) and then the interrupt request (none when negative).
    template <typename Run>
    RunResult run_one(const MachineSnapshot& from, Run run, int32_t count, int level,
                      int interrupt) {
        if (level >= 0)
            start_log(level);
        else
            stop_log();
        restore_machine(from);
        pc_list_free();
        run(count);
        if (interrupt >= 0) v810_interrupt(static_cast<uint32_t>(interrupt));
        RunResult r{capture_machine(), log_text(), recorded_and_freed()};
        return r;
    }

    uint32_t rom_size_for(uint32_t seed) {
        if (seed % 6 == 5) return 0x1000000;  // the whole region: no mirror
        if (seed % 6 == 2) return 0x1000;
        return 0x10000;
    }
};

TEST_F(DifferentialTest, RandomProgramsRunAsTheReferenceDoes) {
    const int levels[] = {-1, 10, 6, 0};
    for (uint32_t seed = 1; seed <= 48; ++seed) {
        const uint32_t rom_size = rom_size_for(seed);
        reassemble();
        RandomProgram program(seed, rom_size);
        program.build(a, entry, false, [](V810Asm&) {});
        start(rom_size);
        program.set_up_machine();
        const int level = levels[seed % 4];
        settings.record_pcs = seed % 3 == 1;
        // A bus-level log traces every access: fewer instructions then.
        int32_t budget = level == 0 ? 4000 : 40000;
        int chunk = 0;
        while (budget > 0) {
            const int32_t sizes[] = {0, -3, 1, 2, 5, 99, 100, 101, 250, 1000, 3000};
            int32_t count = sizes[program.pick(11)];
            if (program.pick(3) == 0) count = program.pick(700);
            budget -= count > 0 ? count : 1;
            int interrupt = -1;
            if (program.pick(4) == 0) {
                const int levels_asked[] = {0, 1, 4, 4, 15, 16};
                interrupt = levels_asked[program.pick(6)];
            }
            const MachineSnapshot before = capture_machine();
            const RunResult got = run_one(before, v810_run, count, level, interrupt);
            const RunResult want = run_one(
                before, [](int32_t n) { reference_run(n); }, count, level, interrupt);
            const std::string diff = machine_differences(got.machine, want.machine);
            ASSERT_EQ(diff, "") << "seed " << seed << " chunk " << chunk << " count " << count;
            ASSERT_EQ(got.log, want.log) << "seed " << seed << " chunk " << chunk;
            ASSERT_TRUE(same_record(got.record, want.record)) << "seed " << seed;
            ++chunk;
        }
        stop_log();
    }
}

// The ways code leaves the image: a jump through a register, a relative jump
// below the ROM, reti to an address outside it and (in a 16 MB image, which
// does not repeat) running on past its top. Each stop writes the same trace
// and ring dump as the reference's, after the same work.
TEST_F(DifferentialTest, LeavingTheImageMidRunStopsAsTheReferenceDoes) {
    TempDir dir;
    ASSERT_TRUE(temp_dir_make(&dir, "cpu_diff_"));
    const std::string path = dir.path + "/log.txt";
    for (uint32_t seed = 100; seed < 112; ++seed) {
        const uint32_t rom_size = seed % 4 == 3 ? 0x1000000 : 0x10000;
        const int way = static_cast<int>(seed % 4);
        reassemble();
        RandomProgram program(seed, rom_size);
        const uint32_t targets[] = {0x05000000, 0x00000000, 0x01000010, 0xFFFFFFF0 & 0x06FFFFFE};
        const uint32_t target = targets[program.pick(4)];
        program.build(a, entry, true, [&](V810Asm& a) {
            if (way == 0) {
                a.li(target, JUMP);
                a.jmp(JUMP);
            } else if (way == 1) {  // jr from here to 0x100 below the ROM
                const uint32_t disp = (0x06FFFF00u - a.here()) & 0x3FFFFFF;
                a.raw16(static_cast<uint16_t>(0xA800 | (disp >> 16)));
                a.raw16(static_cast<uint16_t>(disp));
            } else if (way == 2) {  // no interrupt between setting EIPC and reti
                a.li(PSW_ID, VALUE);
                a.ldsr(VALUE, SR_PSW);
                a.ldsr(VALUE, SR_EIPSW);
                a.li(target | 1, JUMP);
                a.ldsr(JUMP, SR_EIPC);
                a.reti();
            } else {  // to the top of the image (above the reset jump), then on past it
                Label top = a.label();
                a.jr(top);
                const uint32_t rest = a.here();  // the subroutines and handlers go on here
                a.org(0x07FFFFF4);
                a.bind(top);
                for (int i = 0; i < 6; ++i) a.nop();
                a.org(rest);
            }
        });
        start(rom_size);
        program.set_up_machine();
        const int level = seed % 2 ? 6 : 0;
        settings.record_pcs = seed % 3 == 0;
        const MachineSnapshot before = capture_machine();
        pc_list_free();

        EXPECT_EXIT(
            {
                cpu_state.log_file = fopen(path.c_str(), "w");
                debug_level = level;
                for (int i = 0; i < 1000; ++i) v810_run(997);
            },
            ::testing::ExitedWithCode(1), "")
            << "seed " << seed;
        const std::string got = read_text(path);

        start_log(level);
        restore_machine(before);
        bool stopped = false;
        for (int i = 0; i < 1000 && !stopped; ++i) stopped = !reference_run(997);
        ASSERT_TRUE(stopped) << "seed " << seed;
        const std::string want = log_text();
        stop_log();
        // Each program stops where its way out leads, with the address as
        // it was before the PC mask.
        const uint32_t stops_at[] = {target, 0x06FFFF00, target | 1, 0x08000000};
        char stop_trace[32];
        snprintf(stop_trace, sizeof stop_trace, "\nPC Invalid %4x", stops_at[way]);
        EXPECT_NE(want.find(stop_trace), std::string::npos) << "seed " << seed;
        EXPECT_EQ(got, want) << "seed " << seed;
    }
    EXPECT_TRUE(temp_dir_remove(&dir));
}

}  // namespace

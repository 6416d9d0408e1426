// The run loop: reset, counts, fetch masking, r0, the PC ring, decoding of
// every format, the reduced and invalid instructions, and the stop outside ROM.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cpu/disassembler.h"
#include "cpu/opcodes.h"
#include "cpu_fixture.h"
#include "machine_snapshot.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

class RunLoopTest : public CpuFixture {
   protected:
    // The ring entry written by the most recent fetch.
    static uint32_t last_fetched() {
        return cpu_state.pc_trace[(trace_pos + PC_TRACE_SIZE - 1) % PC_TRACE_SIZE];
    }
};

TEST_F(RunLoopTest, ResetSetsOnlyItsRegisters) {
    start();
    for (int n = 0; n < 32; ++n) r(n) = 0x100 + n;
    for (int n = 0; n < 32; ++n) cpu_state.sysreg[n] = 0x200 + n;
    const int32_t pos = trace_pos;
    v810_reset();
    EXPECT_EQ(r(0), 0u);
    for (int n = 1; n < 32; ++n) EXPECT_EQ(r(n), 0x100u + n) << n;
    EXPECT_EQ(cpu_state.pc, 0xFFFFFFF0u);
    EXPECT_EQ(cpu_state.sysreg[SR_ECR], 0xFFF0u);
    EXPECT_EQ(cpu_state.sysreg[SR_PSW], 0x8000u);
    EXPECT_EQ(cpu_state.sysreg[SR_PIR], 0x8300u);
    EXPECT_EQ(cpu_state.sysreg[SR_TKCW], 0xE0u);
    for (int n : {0, 1, 2, 3, 8, 24, 25, 31}) EXPECT_EQ(cpu_state.sysreg[n], 0x200u + n) << n;
    EXPECT_EQ(trace_pos, pos);
}

TEST_F(RunLoopTest, ZeroOrNegativeCountDoesNothing) {
    a.mov_imm(1, 5);
    start();
    memory_map.hw_regs.TCR = 0x01;  // timer on: a tick would show in the count
    memory_map.hw_regs.THB = 0x12;
    memory_map.hw_regs.TLB = 0x34;
    const int32_t pos = trace_pos;
    for (int32_t count : {0, -1, -100000}) {
        v810_run(count);
        EXPECT_EQ(cpu_state.pc, PROGRAM);
        EXPECT_EQ(r(5), 0u);
        EXPECT_EQ(trace_pos, pos);
        EXPECT_EQ(memory_map.hw_regs.TLB, 0x34);
    }
    v810_run(3);
    EXPECT_EQ(memory_map.hw_regs.TLB, 0x31);
}

TEST_F(RunLoopTest, FirstFetchComesFromTheImageEnd) {
    a.reset_jump(entry);
    install_rom(a.build_rom(0x100000));
    v810_run(1);
    EXPECT_EQ(last_fetched(), 0x070FFFF0u);
    EXPECT_EQ(cpu_state.pc, PROGRAM);
}

TEST_F(RunLoopTest, PcIsMaskedIntoTheImageAndStoredBack) {
    a.mov_imm(3, 4);
    a.org(PROGRAM + 0x40);
    a.mov_imm(5, 6);
    start(0x1000);
    const struct {
        uint32_t pc, fetched;
    } cases[] = {
        {0x07000001, 0x07000000},  // odd: bit 0 dropped
        {0x07001040, 0x07000040},  // mirror of the 4 KB image
        {0xFF000040, 0x07000040},  // bits 27-31 dropped
        {0x0F000000, 0x07000000},
    };
    for (auto c : cases) {
        cpu_state.pc = c.pc;
        v810_run(1);
        EXPECT_EQ(last_fetched(), c.fetched) << std::hex << c.pc;
        EXPECT_EQ(cpu_state.pc, c.fetched + 2) << std::hex << c.pc;
    }
    EXPECT_EQ(r(4), 3u);
    EXPECT_EQ(r(6), 5u);
}

TEST_F(RunLoopTest, R0HoldsAWrittenValueUntilTheNextFetch) {
    a.mov_imm(5, 0);
    a.add(0, 7);
    start();
    r(7) = 10;
    v810_run(1);
    EXPECT_EQ(r(0), 5u);
    v810_run(1);
    EXPECT_EQ(r(0), 0u);
    EXPECT_EQ(r(7), 10u);
}

TEST_F(RunLoopTest, RingKeepsTheLast100FetchesAndTraceDumpListsThemOldestFirst) {
    for (int i = 0; i < 150; ++i) a.nop();
    start(0x1000);
    v810_run(150);
    for (int i = 0; i < PC_TRACE_SIZE; ++i) {
        const uint32_t want = PROGRAM + 2 * (50 + i);
        EXPECT_EQ(cpu_state.pc_trace[(trace_pos + i) % PC_TRACE_SIZE], want) << i;
    }
    start_log(10);  // the dump is no trace: it prints at any debug level
    const int32_t pos = trace_pos;
    trace_dump();
    EXPECT_EQ(trace_pos, pos);
    const std::string text = log_text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
    EXPECT_EQ(text.substr(0, 20), "\n0x07000064\tnop  \t\t0");
    EXPECT_NE(text.find("\n0x0700012a\tnop  \t\t0"), std::string::npos);
}

TEST_F(RunLoopTest, TracePushPcWraps) {
    trace_pos = 98;
    trace_push_pc(0x1111);
    EXPECT_EQ(trace_pos, 99);
    trace_push_pc(0x2222);
    EXPECT_EQ(trace_pos, 0);
    EXPECT_EQ(cpu_state.pc_trace[98], 0x1111u);
    EXPECT_EQ(cpu_state.pc_trace[99], 0x2222u);
}

TEST_F(RunLoopTest, FourByteInstructionInTheLastHalfwordReadsTheImageStart) {
    // A 32-byte image: the movea's immediate wraps to offset 0.
    V810Asm b;
    Label code = b.label();
    b.org(0x0700001E);
    b.bind(code);
    b.movea(0x1234, 0, 5);  // second halfword lands at offset 0
    b.org(0x07000002);
    b.mov_imm(7, 6);
    b.reset_jump(code);
    const std::vector<uint8_t> image = b.build_rom(0x20);
    EXPECT_EQ(image[0], 0x34);
    EXPECT_EQ(image[1], 0x12);
    install_rom(image);
    v810_run(2);
    EXPECT_EQ(r(5), 0x1234u);
    EXPECT_EQ(cpu_state.pc, 0x07000022u);
    v810_run(1);  // masked back to offset 2
    EXPECT_EQ(r(6), 7u);
}

TEST_F(RunLoopTest, SmallestImageRunsFromItsMirror) {
    // 4 bytes: the reset vector lands on offset 0 like every other address.
    V810Asm b;
    b.org(0x07000000);
    Label loop = b.label();
    b.bind(loop);
    b.add_imm(1, 3);
    b.br(loop);
    install_rom(b.build_rom(4));
    v810_run(10);
    EXPECT_EQ(r(3), 5u);
    EXPECT_EQ(cpu_state.pc, 0x07000000u);
}

// The length of each main opcode as the instruction set defines it. Below
// 0x28 all are 2 bytes: the register and 5-bit immediate forms, trap, halt,
// ldsr, stsr, ei, di, BSTR and the invalid 0x1B. From 0x28 on the 16-bit
// immediate, load, store, in, out, caxi and FPP forms are 4, all but muli
// (0x32) and maci (0x36), which are invalid and skipped as 2.
uint32_t main_opcode_length(uint32_t op) {
    if (op < 0x28) return 2;
    return (op == 0x32 || op == 0x36) ? 2 : 4;
}

TEST_F(RunLoopTest, EveryOpcodeAdvancesPcByItsFormatLength) {
    // All register and immediate fields 0, so loads and stores go to address 0
    // (VIP memory) and divisions divide by r0 = 0. jmp, jr and jal set pc
    // themselves and are left out; reti takes FEPC (NP is set).
    constexpr uint32_t RETI_TARGET = PROGRAM + 0x40;
    for (uint32_t op = 0; op < 0x40; ++op) {
        if (op == 0x06 || op == 0x2A || op == 0x2B) continue;
        if (op >= 0x20 && op < 0x28) continue;  // decode as branches
        reassemble();
        a.raw16(static_cast<uint16_t>(op << 10));
        a.raw16(0);
        start();
        psw() = PSW_NP;
        cpu_state.sysreg[SR_FEPC] = RETI_TARGET;
        v810_run(1);
        const uint32_t want = op == 0x19 ? RETI_TARGET : PROGRAM + main_opcode_length(op);
        EXPECT_EQ(cpu_state.pc, want) << std::hex << op;
    }
}

TEST_F(RunLoopTest, HalfwordsWithTop100AlwaysDecodeAsBranches) {
    // 0x8000-0x9FFF: bits 15-13 = 100; the table's 0x20-0x27 are unreachable.
    for (uint32_t cond = 0; cond < 16; ++cond) {
        EXPECT_EQ(opcode_table[0x40 + cond].format, FMT_III);
        reassemble();
        a.raw16(static_cast<uint16_t>(0x8000 | (cond << 9) | 0x20));  // +0x20 when taken
        start();
        psw() = 0;  // all flags clear
        v810_run(1);
        const bool taken = cond == 5 || cond == 8 || cond == 9 || cond == 10 || cond == 11 ||
                           cond == 12 || cond == 14 || cond == 15;
        EXPECT_EQ(cpu_state.pc, PROGRAM + (taken ? 0x20 : 2)) << cond;
    }
}

struct TraceCase {
    const char* name;
    std::function<void(V810Asm&)> emit;
    uint32_t length;
    std::string trace;
    bool prefix_only = false;  // the sub-operation's own traces follow
};

TEST_F(RunLoopTest, ReducedAndInvalidInstructionsTraceAndSkip) {
    const std::vector<TraceCase> cases = {
        {"trap", [](V810Asm& a) { a.trap(5); }, 2, "\nUnhandled opcode! trap"},
        {"halt", [](V810Asm& a) { a.halt(); }, 2, "\nUnhandled opcode! halt"},
        {"0x1B", [](V810Asm& a) { a.raw16(0x6C00); }, 2, "\n07000000\t\t 0 6c  ;Invalid Opcode"},
        {"muli",
         [](V810Asm& a) {
             a.raw16(0xC8E6);
             a.raw16(0x0005);
         },
         2, "\n07000000\t\te6 c8  ;Invalid Opcode"},
        {"maci", [](V810Asm& a) { a.raw16(0xD8E6); }, 2, "\n07000000\t\te6 d8  ;Invalid Opcode"},
        {"setf", [](V810Asm& a) { a.setf(1, 7); }, 2, ""},
        {"caxi", [](V810Asm& a) { a.caxi(0, 6, 7); }, 4, ""},
        {"bstr 11 (movbsu)", [](V810Asm& a) { a.bstr(11, 7); }, 2, "\nBitStr\nMove BITSTR", true},
        {"bstr 4 (invalid slot)", [](V810Asm& a) { a.bstr(4, 7); }, 2, "\nBitStr"},
        {"bstr 16", [](V810Asm& a) { a.bstr(16, 7); }, 2, "\nBitStr\n07000002\tBSR Error: 0010"},
        {"bstr 31", [](V810Asm& a) { a.bstr(31, 7); }, 2, "\nBitStr\n07000002\tBSR Error: 001f"},
        {"fpp 1 (invalid slot)", [](V810Asm& a) { a.fpp(1, 6, 7); }, 4, ""},
        {"fpp 16", [](V810Asm& a) { a.fpp(16, 6, 7); }, 4, "\n07000004\tFPU Error: 0010"},
        {"fpp 63", [](V810Asm& a) { a.fpp(63, 6, 7); }, 4, "\n07000004\tFPU Error: 003f"},
    };
    for (const TraceCase& c : cases) {
        reassemble();
        c.emit(a);
        start();
        for (int n = 1; n < 32; ++n) r(n) = 0x1000 + n;
        psw() = 0x000F100F;
        start_log(0);
        v810_run(1);
        const std::string text = log_text();
        stop_log();
        if (c.prefix_only)
            EXPECT_EQ(text.substr(0, c.trace.size()), c.trace) << c.name;
        else
            EXPECT_EQ(text, c.trace) << c.name;
        EXPECT_EQ(cpu_state.pc, PROGRAM + c.length) << c.name;
        for (int n = 1; n < 32; ++n) EXPECT_EQ(r(n), 0x1000u + n) << c.name << " r" << n;
        EXPECT_EQ(psw(), 0x000F100Fu) << c.name;
    }
}

TEST_F(RunLoopTest, TracesAreSilentAtTheDefaultLevel) {
    a.trap(0);
    a.raw16(0x6C00);
    a.bstr(16, 0);
    start();
    start_log(10);
    v810_run(3);
    EXPECT_EQ(log_text(), "");
}

TEST_F(RunLoopTest, FloatingPointDispatchPassesReg2ThenReg1) {
    a.subf_s(6, 7);  // r7 := r7 - r6
    start();
    const float six = 6.0f, two = 2.0f;
    memcpy(&r(7), &six, 4);
    memcpy(&r(6), &two, 4);
    v810_run(1);
    float got;
    memcpy(&got, &r(7), 4);
    EXPECT_EQ(got, 4.0f);
    EXPECT_EQ(cpu_state.pc, PROGRAM + 4);
}

TEST_F(RunLoopTest, RecordPcsHandsEveryMaskedAddressToTheRecord) {
    a.nop();
    a.nop();
    start();
    pc_list_free();  // whatever earlier tests recorded
    ASSERT_EQ(pc_list, nullptr);
    settings.record_pcs = 1;
    cpu_state.pc = PROGRAM | 0x08000001;
    v810_run(2);
    settings.record_pcs = 0;
    std::vector<uint32_t> recorded;
    for (PcListNode* n = pc_list; n; n = n->next) recorded.push_back(n->address);
    pc_list_free();
    EXPECT_EQ(recorded, (std::vector<uint32_t>{PROGRAM, PROGRAM + 2}));
}

// Sequential code runs on from the image's last instruction into its first,
// the mirror the PC mask makes; the same whether the run may take work RAM
// straight (no log) or must trace it (a log at level 0), starting there or
// jumping there mid-run, and with the second halfword of a 4-byte
// instruction in the last halfword taken from the image's start.
TEST_F(RunLoopTest, CodeRunsOnPastTheImageEndIntoItsStart) {
    constexpr uint32_t SIZE = 0x1000;
    const uint32_t end = PROGRAM + SIZE;  // the reset jump takes end - 16 to end - 13
    reassemble();
    a.org(PROGRAM + 0x100);
    entry = a.label();
    a.bind(entry);
    a.li(end - 12, 9);  // instructions 1 and 2
    a.jmp(9);           // 3
    a.org(end - 12);
    a.add_imm(1, 5);     // 4
    a.st_w(5, 0x40, 1);  // 5
    a.ld_w(0x40, 1, 6);  // 6
    a.raw16(0xA0E0);     // 7 at end - 2: movea r7 := r0 + 0x1234
    a.org(PROGRAM);
    a.raw16(0x1234);  // its second halfword
    a.add_imm(2, 5);  // 8
    a.add_imm(3, 5);  // 9
    a.reset_jump(entry);
    install_rom(a.build_rom(SIZE));
    v810_run(1);
    ASSERT_EQ(cpu_state.pc, PROGRAM + 0x100);
    r(1) = WRAM;
    const MachineSnapshot before = capture_machine();
    const std::vector<std::vector<int32_t>> splits = {
        {9}, {3, 6}, {4, 5}, {1, 1, 1, 1, 1, 1, 1, 1, 1}};
    for (int level : {-1, 0}) {
        for (const std::vector<int32_t>& runs : splits) {
            if (level >= 0) start_log(level);
            restore_machine(before);
            for (int32_t n : runs) v810_run(n);
            const std::string at = std::to_string(level) + " " + std::to_string(runs.size());
            EXPECT_EQ(r(5), 6u) << at;
            EXPECT_EQ(r(6), 1u) << at;
            EXPECT_EQ(r(7), 0x1234u) << at;
            EXPECT_EQ(cpu_state.pc, PROGRAM + 6) << at;
            EXPECT_EQ(last_fetched(), PROGRAM + 4) << at;
            EXPECT_EQ(cpu_state.pc_trace[(trace_pos + PC_TRACE_SIZE - 3) % PC_TRACE_SIZE], end - 2)
                << at;
            if (level == 0) {
                const std::string log = log_text();
                EXPECT_NE(log.find("\nWrite WORD  [05000040]:00000001  //VBRam"), std::string::npos)
                    << at;
                EXPECT_NE(log.find("\nRead  WORD  [05000040]:00000001  //VBRam"), std::string::npos)
                    << at;
            }
            stop_log();
        }
    }
}

// A jump to 392 bytes below the image's end, with 4-byte instructions from
// there on: 100 of them would cross the end by 8 bytes, so the stretch that
// holds the target has to stop short and let the PC mask take the fetch at
// the end back to the image's start. The jump either opens a stretch (ring
// entry 0, its target the second) or closes one (entry 99, its target the
// first of the next).
TEST_F(RunLoopTest, JumpNearTheImageEndWrapsToItsStartWithinAStretch) {
    constexpr uint32_t SIZE = 0x1000;
    constexpr int SLIDE = 98;  // 4-byte instructions from the target to the end
    const uint32_t end = PROGRAM + SIZE;
    const uint32_t target = end - 4 * SLIDE;
    ASSERT_EQ(target, end - 392);
    reassemble();
    a.org(PROGRAM + 0x100);
    const uint32_t start_pc = a.here();
    a.li(target, 9);
    a.jmp(9);
    a.org(target);
    for (int i = 0; i < SLIDE; ++i) a.addi(1, 5, 5);  // the reset vector too: no reset jump
    a.org(PROGRAM);
    a.movea(0x1234, 0, 7);  // only the image's start gives r7 this
    a.add_imm(1, 8);
    const std::vector<uint8_t> image = a.build_rom(SIZE);
    const int32_t total = 3 + SLIDE + 2;  // li (two), jmp, the slide, the start's two
    for (int jump_entry : {0, 99}) {
        SCOPED_TRACE(testing::Message() << "jump at ring entry " << jump_entry);
        install_rom(image);
        for (int n : {5, 7, 8}) r(n) = 0;
        cpu_state.pc = start_pc;
        trace_pos = (jump_entry + PC_TRACE_SIZE - 2) % PC_TRACE_SIZE;
        v810_run(total);
        EXPECT_EQ(r(5), static_cast<uint32_t>(SLIDE));
        EXPECT_EQ(r(7), 0x1234u);
        EXPECT_EQ(r(8), 1u);
        EXPECT_EQ(cpu_state.pc, PROGRAM + 6);
        EXPECT_EQ(last_fetched(), PROGRAM + 4);
        EXPECT_EQ(cpu_state.pc_trace[(trace_pos + PC_TRACE_SIZE - 2) % PC_TRACE_SIZE], PROGRAM);
        EXPECT_EQ(cpu_state.pc_trace[(trace_pos + PC_TRACE_SIZE - 3) % PC_TRACE_SIZE], end - 4);
        EXPECT_EQ(cpu_state.pc_trace[(jump_entry + 1) % PC_TRACE_SIZE], target);
    }
}

// Whether work RAM traces is decided at every run: the console debugger
// lowers the level between runs.
TEST_F(RunLoopTest, TheDebugLevelOfEachRunDecidesWhetherWorkRamTraces) {
    for (int i = 0; i < 4; ++i) a.ld_b(i, 1, 5);
    start();
    r(1) = WRAM;
    start_log(10);
    v810_run(2);
    EXPECT_EQ(log_text(), "");
    debug_level = 0;
    v810_run(1);
    EXPECT_EQ(log_text(), "\nRead  BYTE  [05000002]:00  //VBRam");
    debug_level = 1;
    v810_run(1);
    EXPECT_EQ(log_text(), "\nRead  BYTE  [05000002]:00  //VBRam");
}

// Code runs from ROM only: the fetch after a jump elsewhere ends the program
// with status 1 and, when a log is open, the ring's disassembly in it.
TEST_F(RunLoopTest, JumpOutsideRomStopsWithTheDumpOnTheLog) {
    a.li(WRAM, 6);
    a.jmp(6);
    start();
    v810_run(3);
    ASSERT_EQ(cpu_state.pc, WRAM);
    EXPECT_EXIT(
        {
            cpu_state.log_file = stderr;
            debug_level = 6;  // the stop's trace, but not the bus's level-0 reads
            v810_run(10);
        },
        ::testing::ExitedWithCode(1),
        "^\nPC Invalid 5000000(\n0x[0-9a-f]{8}\t[^\n]*){99}\n0x05000000\t[^\n]*$");
}

TEST_F(RunLoopTest, StopWritesExactly100LinesOldestFirst) {
    for (int i = 0; i < 120; ++i) a.nop();
    a.li(0x00000000, 6);  // VIP memory
    a.jmp(6);
    start(0x1000);
    TempDir dir;
    ASSERT_TRUE(temp_dir_make(&dir, "cpu_stop_"));
    const std::string path = dir.path + "/log.txt";
    EXPECT_EXIT(
        {
            cpu_state.log_file = fopen(path.c_str(), "w");
            v810_run(1000);
        },
        ::testing::ExitedWithCode(1), "");
    const std::string text = read_text(path);
    EXPECT_TRUE(temp_dir_remove(&dir));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
    // Oldest first: 96 nops from offset 0x30, li, jmp, then the bad fetch.
    EXPECT_EQ(text.substr(0, 12), "\n0x07000030\t");
    const size_t last = text.rfind('\n');
    EXPECT_EQ(text.substr(last, 12), "\n0x00000000\t");
    EXPECT_NE(text.find("\n0x070000f8\tjmp  \t\t[$6]"), std::string::npos);
}

TEST_F(RunLoopTest, StopWithoutALogOnlyExits) {
    a.li(0x01000000, 6);  // sound area
    a.jmp(6);
    start();
    EXPECT_EXIT(v810_run(10), ::testing::ExitedWithCode(1), "^$");
}

TEST_F(RunLoopTest, NoRomLoadedStopsAtTheFirstFetch) {
    EXPECT_EXIT(
        {
            free(memory_map.rom_region.buffer);
            memory_map.rom_region = MemRegion{};
            v810_reset();
            v810_run(1);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace

// The opcode table set, and the opcode-table handlers that mirror the
// interpreter's switch.
#include <cstring>
#include <random>
#include <string>

#include "cpu/opcodes.h"
#include "cpu_fixture.h"
#include "machine_snapshot.h"

namespace {

// Spot checks across the formats. Indexes from 0x40 up are the conditional branches, 0x40 plus the
// condition, so br with condition 5 is entry 0x45. Entries 0x32 and 0x36 carry an invalid format
// yet still have handlers and names of their own.
TEST(OpcodeTableTest, EntriesAsStored) {
    const struct {
        int index;
        int32_t format;
        const char* mnemonic;
        OpHandler handler;
    } spots[] = {
        {0x00, FMT_I, "mov  ", op_mov},           {0x06, FMT_I, "jmp  ", op_jmp},
        {0x10, FMT_II, "mov  ", op_mov_imm},      {0x12, FMT_II, "setf ", op_setf},
        {0x16, FMT_II, "EI   ", op_ei},           {0x19, FMT_NONE, "reti ", op_reti},
        {0x1A, FMT_NONE, "halt ", op_halt},       {0x1B, FMT_INVALID, "???  ", op_invalid},
        {0x1E, FMT_II, "DI   ", op_di},           {0x1F, FMT_BSTR, "BSTR ", op_bstr},
        {0x20, FMT_INVALID, "???  ", op_invalid}, {0x27, FMT_INVALID, "???  ", op_invalid},
        {0x28, FMT_V, "movea", op_movea},         {0x2A, FMT_IV, "jr   ", op_jr},
        {0x2B, FMT_IV, "jal  ", op_jal},          {0x2F, FMT_V, "movhi", op_movhi},
        {0x32, FMT_INVALID, "muli ", op_muli},    {0x36, FMT_INVALID, "maci ", op_maci},
        {0x3A, FMT_VI_LD, "caxi ", op_caxi},      {0x3C, FMT_VI_ST, "out.b", op_out_b},
        {0x3E, FMT_FPP, "FPP  ", op_fpp},         {0x3F, FMT_VI_ST, "out.w", op_out_w},
        {0x40, FMT_III, "bv   ", op_bv},          {0x45, FMT_III, "br   ", op_br},
        {0x4D, FMT_III, "nop  ", op_nop},         {0x4F, FMT_III, "bgt  ", op_bgt},
    };
    for (auto s : spots) {
        EXPECT_EQ(opcode_table[s.index].format, s.format) << s.index;
        EXPECT_STREQ(opcode_table[s.index].mnemonic, s.mnemonic) << s.index;
        EXPECT_EQ(opcode_table[s.index].handler, s.handler) << s.index;
    }
    // Holds for the whole table: a fixed mnemonic width keeps the listing's columns aligned, and a
    // non-null handler means each index can be called.
    for (int i = 0; i < OPCODE_COUNT; ++i) {
        EXPECT_EQ(strlen(opcode_table[i].mnemonic), 5u) << i;
        EXPECT_NE(opcode_table[i].handler, nullptr) << i;
    }
}

// Both sub-tables are indexed by the sub-operation, 0 to 15, and their names are padded to seven
// characters.
TEST(OpcodeTableTest, SubTablesAsStored) {
    const char* bstr[16] = {"SCH0BSU", "SCH0BSD", "SCH1BSU", "SCH1BSD", "BError4", "BError5",
                            "BError6", "BError7", "ORBSU  ", "ANDBSU ", "XORBSU ", "MOVBSU ",
                            "ORNBSU ", "ANDNBSU", "XORNBSU", "NOTBSU "};
    const char* fpu[16] = {"cmpf.s ", "FError1", "cvt.ws ", "cvt.sw ", "addf.s ", "subf.s ",
                           "mulf.s ", "divf.s ", "FError8", "FError9", "FErrorA", "trnc.sw",
                           "FErrorC", "FErrorD", "FErrorE", "FErrorF"};
    for (int i = 0; i < 16; ++i) {
        EXPECT_STREQ(bstr_table[i].mnemonic, bstr[i]) << i;
        EXPECT_STREQ(fpu_table[i].mnemonic, fpu[i]) << i;
    }
    // The sub-operations with an error name all share the handler for invalid instructions.
    for (int i : {4, 5, 6, 7}) EXPECT_EQ(bstr_table[i].handler, op_invalid);
    for (int i : {1, 8, 9, 10, 12, 13, 14, 15}) EXPECT_EQ(fpu_table[i].handler, op_invalid);
    EXPECT_EQ(bstr_table[11].handler, op_movbsu);
    EXPECT_EQ(fpu_table[0].handler, op_cmpf_s);
    EXPECT_EQ(fpu_table[11].handler, op_trnc_sw);
}

class OpcodeHandlerTest : public CpuFixture {};

// Every handler, given an instruction's fields in its format's order, does to
// the machine what the interpreter does with that instruction (but for
// moving pc past it, the ring of fetched addresses and the traces).
TEST_F(OpcodeHandlerTest, EveryHandlerDoesWhatTheInterpreterDoes) {
    // A fixed seed, so a failing opcode and trial come up again on the next run.
    std::mt19937 rng(7);
    start();
    // The program is started once. Each trial then patches four bytes at the start of the image,
    // which the run from PROGRAM fetches.
    uint8_t* const code = memory_map.rom_region.buffer;  // the instruction under test
    for (int op = 0; op < OPCODE_COUNT; ++op) {
        // Shifted into place, 0x20 to 0x27 give 0x8000 to 0x9C00, the bit pattern of the branch
        // group, so the decoder yields 0x40 to 0x4F for them.
        if (op >= 0x20 && op < 0x28) continue;  // never decoded
        if (op == 0x32) continue;               // muli: its own handler, below
        const int32_t format = opcode_table[op].format;
        for (int trial = 0; trial < 16; ++trial) {
            const uint32_t reg1 = rng() % 32, reg2 = rng() % 32, imm16 = rng() & 0xFFFF;
            // Branches have a four-bit condition under the leading 100 instead of a six-bit
            // opcode: entry 0x45 becomes 0x8A00.
            const uint32_t main = op < 0x40 ? static_cast<uint32_t>(op) << 10
                                            : 0x8000 | static_cast<uint32_t>(op - 0x40) << 9;
            uint32_t h = main | reg2 << 5 | reg1, h2 = imm16;
            int32_t args[3] = {0, 0, 0};
            // The interpreter decodes h and h2 while the handler gets args, so both must describe
            // the same fields. Displacements and immediates go in raw, not sign-extended, since
            // extending them is the handler's work.
            switch (format) {
                case FMT_I:
                case FMT_II:
                    args[0] = int32_t(reg1);
                    args[1] = int32_t(reg2);
                    break;
                case FMT_III:
                    // Bit 0 is random too, which shows that both sides ignore it.
                    h = main | (rng() & 0x1FF);
                    args[0] = int32_t(h & 0x1FF);
                    break;
                case FMT_IV:
                    h = main | (rng() & 0x3FF);
                    // The ten low bits of the first halfword are bits 25 to 16 of the
                    // displacement.
                    args[0] = int32_t(((h & 0x3FF) << 16) | h2);
                    break;
                case FMT_V:
                case FMT_VI_LD:
                    args[0] = int32_t(imm16);
                    args[1] = int32_t(reg1);
                    args[2] = int32_t(reg2);
                    break;
                case FMT_VI_ST:
                    args[0] = int32_t(reg2);
                    args[1] = int32_t(imm16);
                    args[2] = int32_t(reg1);
                    break;
                case FMT_BSTR:
                    args[0] = int32_t(reg2);
                    // In this format the reg1 field selects the sub-operation.
                    args[1] = int32_t(reg1);
                    break;
                case FMT_FPP:
                    // All 64 sub-operations can come up, including those from 16 on that have no
                    // entry in the sub-table.
                    h2 = (rng() % 64) << 10;
                    args[0] = int32_t(reg2);
                    args[1] = int32_t(reg1);
                    args[2] = int32_t(h2 >> 10);
                    break;
                default:
                    break;
            }
            const uint8_t bytes[4] = {uint8_t(h), uint8_t(h >> 8), uint8_t(h2), uint8_t(h2 >> 8)};
            memcpy(code, bytes, 4);
            cpu_state.pc = PROGRAM;
            for (int n = 1; n < 32; ++n) r(n) = rng();
            if (trial % 2) r(int(reg1)) = WRAM | (rng() & 0xFFFF);  // loads and stores in work RAM
            // Must follow the line above, because reg1 may be 0 and would then hold an address.
            r(0) = 0;                                               // as the fetch leaves it
            for (int n = 0; n < 32; ++n) cpu_state.sysreg[n] = rng();
            // Trials whose number is not a multiple of 3 have bit 15, NP, cleared; the others
            // leave it random. That lets reti take both of its return paths.
            psw() = rng() & (trial % 3 ? 0xFFFF7FFFu : 0xFFFFFFFFu);
            // Taken once everything is set, so the handler starts from exactly the state the
            // interpreter had.
            const MachineSnapshot before = capture_machine();

            v810_run(1);
            MachineSnapshot interpreted = capture_machine();
            restore_machine(before);
            // The restore has put pc back to PROGRAM, so relative jumps count from the same
            // address as in the interpreter.
            opcode_table[op].handler(args[0], args[1], args[2]);
            MachineSnapshot handled = capture_machine();

            // Branches, jr, jal, jmp and reti set pc themselves, so for them it is compared like
            // the rest of the state.
            const bool moves_pc = format == FMT_III || format == FMT_IV || op == 0x06 || op == 0x19;
            if (!moves_pc) {
                const uint32_t length = (format == FMT_V || format == FMT_VI_LD ||
                                         format == FMT_VI_ST || format == FMT_FPP)
                                            ? 4
                                            : 2;
                EXPECT_EQ(interpreted.cpu.pc, PROGRAM + length) << std::hex << op;
                EXPECT_EQ(handled.cpu.pc, PROGRAM) << std::hex << op;
                // Both values have been checked above; making them equal keeps the expected gap of
                // one instruction out of the comparison.
                handled.cpu.pc = interpreted.cpu.pc;
            }
            // A handler called directly fetches nothing, so it adds no entry to the ring.
            memcpy(handled.cpu.pc_trace, interpreted.cpu.pc_trace, sizeof handled.cpu.pc_trace);
            handled.trace_pos = interpreted.trace_pos;
            // An ASSERT, so the test ends at the first mismatch instead of repeating it for later
            // trials.
            ASSERT_EQ(machine_differences(interpreted, handled), "")
                << opcode_table[op].mnemonic << " (0x" << std::hex << op << ") trial " << std::dec
                << trial;
        }
    }
}

TEST_F(OpcodeHandlerTest, ArgumentsInTheTableOrder) {
    r(6) = 0x7FFFFFFF;
    r(7) = 1;
    op_add(7, 6, 0);  // (reg1, reg2): r6 := r6 + r7
    EXPECT_EQ(r(6), 0x80000000u);
    EXPECT_EQ(flags(), PSW_S | PSW_OV);

    // The five bits 10000 sign-extend to -16.
    op_mov_imm(0x10, 8, 0);  // (imm5, reg2)
    EXPECT_EQ(r(8), 0xFFFFFFF0u);

    // -16 plus the sign-extended 0xFFFF, which is -1, gives -17.
    op_movea(0xFFFF, 8, 9);  // (imm16, reg1, reg2)
    EXPECT_EQ(r(9), 0xFFFFFFEFu);

    r(1) = WRAM;
    start();
    r(1) = WRAM;
    r(2) = 0xA1B2C3D4;
    op_st_w(2, 4, 1);           // (reg2, disp16, reg1)
    // 0xFFFF + 6 is 0x10005. The word stored at +4 lies in memory as D4 C3 B2 A1, so offset 5
    // holds 0xC3, which is then sign-extended.
    op_ld_b(0xFFFF + 6, 1, 3);  // (disp16, reg1, reg2): disp masked to 16 bits = 5
    EXPECT_EQ(r(3), 0xFFFFFFC3u);

    op_ldsr(SR_PSW, 2, 0);  // (imm5, reg2)
    EXPECT_EQ(psw(), 0xA1B2C3D4u);
    op_stsr(SR_PSW, 4, 0);
    EXPECT_EQ(r(4), 0xA1B2C3D4u);
}

TEST_F(OpcodeHandlerTest, JumpsAndBranchesMovePc) {
    cpu_state.pc = 0x07000100;
    // Counted from the instruction's own address: 0x100 - 2 = 0xFE. The link in r31 is that
    // address plus 4.
    op_jal(0x3FFFFFE, 0, 0);  // -2
    EXPECT_EQ(cpu_state.pc, 0x070000FEu);
    EXPECT_EQ(r(31), 0x07000104u);

    psw() = PSW_Z;
    // Z is set, so the branch is not taken, and the handler itself moves pc past the two-byte
    // instruction: 0xFE + 2 = 0x100.
    op_bne(0x10, 0, 0);
    EXPECT_EQ(cpu_state.pc, 0x07000100u);
    op_be(0x1F0, 0, 0);  // -16
    EXPECT_EQ(cpu_state.pc, 0x070000F0u);

    cpu_state.sysreg[SR_EIPC] = 0x07000500;
    cpu_state.sysreg[SR_EIPSW] = 0x12;
    // With NP clear, reti takes the EIPC and EIPSW pair.
    psw() = 0;
    op_reti(0, 0, 0);
    EXPECT_EQ(cpu_state.pc, 0x07000500u);
    EXPECT_EQ(psw(), 0x12u);

    // Bit 0 of the target is dropped.
    r(5) = 0x07000777;
    op_jmp(5, 0, 0);
    EXPECT_EQ(cpu_state.pc, 0x07000776u);
}

// Remainder and high word go to r30, and the main result is written afterwards. With r30 as the
// destination the quotient 7 / 2 = 3 therefore replaces the remainder 1.
TEST_F(OpcodeHandlerTest, MulDivOrderMatchesTheInterpreter) {
    r(6) = 2;
    r(30) = 7;
    op_div(6, 30, 0);
    EXPECT_EQ(r(30), 3u);
    r(6) = 0x10000;
    r(30) = 0x10000;
    // The product is 0x100000000. Its low word 0 overwrites the high word 1 in r30, and OV stays
    // clear although the high word is not zero, because the destination is r30.
    op_mul(6, 30, 0);
    EXPECT_EQ(r(30), 0u);
    EXPECT_EQ(flags(), PSW_Z);
    r(6) = 0;
    r(7) = 5;
    // A zero divisor leaves the destination as it was.
    op_divu(6, 7, 0);
    EXPECT_EQ(r(7), 5u);
}

TEST_F(OpcodeHandlerTest, ReducedHandlersDoNothingAndTraceNothing) {
    start_log(0);
    // A different value in each register, so a stray write or a swap shows up.
    for (int n = 1; n < 32; ++n) r(n) = 0x500 + n;
    psw() = 0x1234;
    cpu_state.pc = 0x07000010;
    op_trap(3, 0, 0);
    op_halt(0, 0, 0);
    op_setf(1, 2, 0);
    op_caxi(0, 1, 2);
    op_maci(1, 2, 3);
    op_invalid(1, 2, 3);
    EXPECT_EQ(log_text(), "");
    for (int n = 1; n < 32; ++n) EXPECT_EQ(r(n), 0x500u + n);
    EXPECT_EQ(psw(), 0x1234u);
    EXPECT_EQ(cpu_state.pc, 0x07000010u);
}

TEST_F(OpcodeHandlerTest, SubTableHandlersGetTheSameArguments) {
    // Both values and their sum are exact in binary, so the result can be compared with ==.
    const float a_val = 1.5f, b_val = 2.25f;
    memcpy(&r(6), &a_val, 4);
    memcpy(&r(7), &b_val, 4);
    op_fpp(7, 6, FPU_ADDF_S);  // (reg2, reg1, sub)
    float sum;
    memcpy(&sum, &r(7), 4);
    EXPECT_EQ(sum, 3.75f);

    start_log(0);
    op_bstr(3, 15, 0);  // (reg2, sub): notbsu
    EXPECT_EQ(log_text(), "\nUnhandled opcode! notbsu");
}

TEST_F(OpcodeHandlerTest, MuliMultipliesItsOwnArguments) {
    r(4) = 0x10000;
    psw() = 0;
    // 0x10000 * 3 fits in 32 bits and leaves the PSW at 0.
    op_muli(4, 5, 0x0003);  // (source, destination, imm16)
    EXPECT_EQ(r(5), 0x30000u);
    EXPECT_EQ(psw(), 0u);
    // The immediate is sign-extended first and the product is then taken unsigned: 0x10000 *
    // 0xFFFFFFFF = 0xFFFFFFFF0000. The low word goes to r5, and psw becomes 0x400.
    op_muli(4, 5, 0xFFFF);  // unsigned product with 0xFFFFFFFF
    EXPECT_EQ(r(5), 0xFFFF0000u);
    EXPECT_EQ(psw(), 0x400u);
    // Numbers beyond 31 name no register.
    r(5) = 1;
    psw() = 0;
    // A source too large, a destination too large and a negative source: each call leaves r5 and
    // the PSW unchanged. op_mov and op_ldsr mask their numbers instead, as the last test shows.
    op_muli(40, 5, 2);
    op_muli(4, 0x12345, 2);
    op_muli(-1, 5, 2);
    EXPECT_EQ(r(5), 1u);
    EXPECT_EQ(psw(), 0u);
}

TEST_F(OpcodeHandlerTest, OutOfRangeArgumentsStayInsideTheRegisterFile) {
    r(3) = 0x33;
    // 3 + 160 = 163, whose low five bits are 3; 36 becomes 4 in the same way.
    op_mov(3 + 32 * 5, 4 + 32, 0);  // masked to r3, r4
    EXPECT_EQ(r(4), 0x33u);
    op_ldsr(32 + 7, 4, 0);
    EXPECT_EQ(cpu_state.sysreg[7], 0x33u);
}

}  // namespace

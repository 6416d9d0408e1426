// Arithmetic, logic, shifts, multiply and divide: results and flags at their
// edges, run one instruction at a time through the interpreter.
#include <functional>
#include <utility>
#include <vector>

#include "cpu_fixture.h"

namespace {

using RegValues = std::vector<std::pair<int, uint32_t>>;

// Short names let a table row join flags with |. They must lie in the low four PSW bits, since
// flags() masks with 0xF before the comparison.
constexpr uint32_t Z = PSW_Z, S = PSW_S, OV = PSW_OV, CY = PSW_CY;
// PSW bits no arithmetic instruction may touch (I = 15, ID; NP and EP clear so
// nothing here depends on them).
constexpr uint32_t OTHER_PSW_BITS = 0x000F1000;

// One table row: a single instruction with the state before and after it. run_cases clears no
// registers between rows, so a row lists in before each register its instruction reads, and a
// register missing from after goes unchecked.
struct AluCase {
    const char* name;
    // Receives the fixture's assembler just after reassemble(). It must emit exactly one
    // instruction, because run_cases executes one.
    std::function<void(V810Asm&)> emit;
    // Pairs of register number and value, written after the reset jump has run.
    RegValues before;
    // Often the opposite of the expected result, so that a flag the instruction has to clear, or
    // has to leave alone, shows up.
    uint32_t flags_before;
    // May name a source register as well, to show that the instruction left it unchanged.
    RegValues after;
    // Compared as a whole: a flag not named here must be clear.
    uint32_t flags_after;
};

// Runs tables of AluCase rows. Each row gets its own small ROM, and the tests below differ just in
// their tables.
class AluTest : public CpuFixture {
   protected:
    // Assembles, starts, sets the state, steps once and compares, for each row in turn. The EXPECT
    // checks let later rows run after a mismatch, and the row's name in the message tells which
    // one failed.
    void run_cases(const std::vector<AluCase>& cases) {
        for (const AluCase& c : cases) {
            // Gives the row an empty assembler placed at PROGRAM again. Without it the instruction
            // would land behind the previous row's, and the single step would run the old one.
            reassemble();
            c.emit(a);
            // Must come before the registers and the PSW are set: it resets the CPU and executes
            // the reset jump, which leaves the PSW at its reset value.
            start();
            for (auto [n, v] : c.before) r(n) = v;
            // Replaces the whole PSW, so the NP bit set by reset is gone before the instruction
            // runs.
            psw() = OTHER_PSW_BITS | c.flags_before;
            v810_run(1);
            for (auto [n, v] : c.after)
                EXPECT_EQ(r(n), v) << c.name << ": r" << n << " = 0x" << std::hex << r(n);
            EXPECT_EQ(flags(), c.flags_after) << c.name;
            // Everything above the four flags must come back as it was set, so a stray write to
            // the interrupt level or ID fails here.
            EXPECT_EQ(psw() & ~0xFu, OTHER_PSW_BITS) << c.name;
        }
    }
};

// reg1 is r6 and reg2 r7 throughout.
TEST_F(AluTest, AddSubCmpFlags) {
    // Subtraction and compare work as reg2 - reg1, with CY as the borrow: 0 - 1 gives 0xFFFFFFFF
    // with S and CY. OV is signed overflow: 0x80000000 - 1 gives 0x7FFFFFFF with OV alone.
    // Immediates are sign-extended, so addi 0x8000 adds 0xFFFF8000, and with r6 = 0x8000 the sum
    // wraps to 0 with Z and CY.
    run_cases({
        {"add carry to zero",
         [](V810Asm& a) { a.add(6, 7); },
         {{6, 1}, {7, 0xFFFFFFFF}},
         0,
         {{7, 0}},
         Z | CY},
        {"add signed overflow",
         [](V810Asm& a) { a.add(6, 7); },
         {{6, 1}, {7, 0x7FFFFFFF}},
         0,
         {{7, 0x80000000}},
         S | OV},
        {"add both",
         [](V810Asm& a) { a.add(6, 7); },
         {{6, 0x80000000}, {7, 0x80000000}},
         0,
         {{7, 0}},
         Z | OV | CY},
        {"add plain clears flags",
         [](V810Asm& a) { a.add(6, 7); },
         {{6, 2}, {7, 3}},
         Z | S | OV | CY,
         {{7, 5}, {6, 2}},
         0},
        {"sub borrow",
         [](V810Asm& a) { a.sub(6, 7); },
         {{6, 1}, {7, 0}},
         0,
         {{7, 0xFFFFFFFF}},
         S | CY},
        {"sub overflow",
         [](V810Asm& a) { a.sub(6, 7); },
         {{6, 1}, {7, 0x80000000}},
         0,
         {{7, 0x7FFFFFFF}},
         OV},
        {"sub equal", [](V810Asm& a) { a.sub(6, 7); }, {{6, 5}, {7, 5}}, S | CY, {{7, 0}}, Z},
        {"cmp overflow stores nothing",
         [](V810Asm& a) { a.cmp(6, 7); },
         {{6, 1}, {7, 0x80000000}},
         0,
         {{7, 0x80000000}, {6, 1}},
         OV},
        {"cmp borrow", [](V810Asm& a) { a.cmp(6, 7); }, {{6, 1}, {7, 0}}, 0, {{7, 0}}, S | CY},
        {"add imm -1", [](V810Asm& a) { a.add_imm(-1, 7); }, {{7, 1}}, 0, {{7, 0}}, Z | CY},
        {"add imm 15",
         [](V810Asm& a) { a.add_imm(15, 7); },
         {{7, 0x7FFFFFFF}},
         0,
         {{7, 0x8000000E}},
         S | OV},
        {"cmp imm -16 equal",
         [](V810Asm& a) { a.cmp_imm(-16, 7); },
         {{7, 0xFFFFFFF0}},
         CY,
         {{7, 0xFFFFFFF0}},
         Z},
        {"cmp imm 1 with 0", [](V810Asm& a) { a.cmp_imm(1, 7); }, {{7, 0}}, 0, {{7, 0}}, S | CY},
        {"addi overflow",
         [](V810Asm& a) { a.addi(1, 6, 7); },
         {{6, 0x7FFFFFFF}, {7, 9}},
         0,
         {{7, 0x80000000}, {6, 0x7FFFFFFF}},
         S | OV},
        {"addi negative imm16",
         [](V810Asm& a) { a.addi(0x8000, 6, 7); },
         {{6, 0x8000}},
         0,
         {{7, 0}},
         Z | CY},
    });
}

// Moves must leave the flags alone even when their sum wraps. movea adds 0x7FFF to 0xFFFFFFFF and
// gets 0x7FFE without setting CY, and movhi adds its immediate shifted left by 16, so 0x8000 with
// r6 = 1 gives 0x80000001.
TEST_F(AluTest, MovesSetNoFlags) {
    // Starting with every flag set catches a move that clears one; the rows starting from 0 catch
    // a move that sets one.
    const uint32_t all = Z | S | OV | CY;
    run_cases({
        {"mov", [](V810Asm& a) { a.mov(6, 7); }, {{6, 0x80000000}}, all, {{7, 0x80000000}}, all},
        {"mov imm -16", [](V810Asm& a) { a.mov_imm(-16, 7); }, {}, 0, {{7, 0xFFFFFFF0}}, 0},
        {"mov imm 15", [](V810Asm& a) { a.mov_imm(15, 7); }, {}, all, {{7, 15}}, all},
        {"movea -1", [](V810Asm& a) { a.movea(-1, 6, 7); }, {{6, 0}}, 0, {{7, 0xFFFFFFFF}}, 0},
        {"movea wraps",
         [](V810Asm& a) { a.movea(0x7FFF, 6, 7); },
         {{6, 0xFFFFFFFF}},
         0,
         {{7, 0x7FFE}},
         0},
        {"movhi", [](V810Asm& a) { a.movhi(0x8000, 6, 7); }, {{6, 1}}, Z, {{7, 0x80000001}}, Z},
        {"setf does nothing", [](V810Asm& a) { a.setf(2, 7); }, {{7, 0x1234}}, Z, {{7, 0x1234}}, Z},
    });
}

// The count is taken modulo 32, so 33 shifts by 1 and 32 by 0. CY is the last bit shifted out:
// 0x00018000 shifted right by 16 leaves 1, and bit 15, the last to go, was 1. A count of 0 clears
// CY, yet Z and S still follow the value.
TEST_F(AluTest, ShiftsByRegisterAndImmediate) {
    // Immediate counts are unsigned, unlike the immediates of add and mov: 16 has the top bit of a
    // five-bit field set and must still shift by 16. Rows that start with OV set expect it
    // cleared.
    run_cases({
        {"shl by 0 keeps value, clears CY",
         [](V810Asm& a) { a.shl(6, 7); },
         {{6, 0}, {7, 0x80000000}},
         CY | OV,
         {{7, 0x80000000}},
         S},
        {"shl by 32 is by 0", [](V810Asm& a) { a.shl(6, 7); }, {{6, 32}, {7, 5}}, CY, {{7, 5}}, 0},
        {"shl by 33 is by 1",
         [](V810Asm& a) { a.shl(6, 7); },
         {{6, 33}, {7, 0x80000001}},
         0,
         {{7, 2}},
         CY},
        {"shl into sign",
         [](V810Asm& a) { a.shl(6, 7); },
         {{6, 1}, {7, 0x40000000}},
         0,
         {{7, 0x80000000}},
         S},
        {"shl out to zero",
         [](V810Asm& a) { a.shl(6, 7); },
         {{6, 31}, {7, 2}},
         0,
         {{7, 0}},
         Z | CY},
        {"shr by 1",
         [](V810Asm& a) { a.shr(6, 7); },
         {{6, 1}, {7, 0x80000001}},
         0,
         {{7, 0x40000000}},
         CY},
        {"shr by 31", [](V810Asm& a) { a.shr(6, 7); }, {{6, 31}, {7, 0x80000000}}, 0, {{7, 1}}, 0},
        {"shr by 32 is by 0",
         [](V810Asm& a) { a.shr(6, 7); },
         {{6, 32}, {7, 0x80000000}},
         CY,
         {{7, 0x80000000}},
         S},
        {"sar 4 by 2", [](V810Asm& a) { a.sar(6, 7); }, {{6, 2}, {7, 4}}, CY, {{7, 1}}, 0},
        {"sar keeps sign",
         [](V810Asm& a) { a.sar(6, 7); },
         {{6, 1}, {7, 0x80000001}},
         0,
         {{7, 0xC0000000}},
         S | CY},
        {"sar by 33 is by 1",
         [](V810Asm& a) { a.sar(6, 7); },
         {{6, 33}, {7, 0xFFFFFFFF}},
         0,
         {{7, 0xFFFFFFFF}},
         S | CY},
        {"sar by 0", [](V810Asm& a) { a.sar(6, 7); }, {{6, 0}, {7, 0}}, CY | OV, {{7, 0}}, Z},
        {"shl imm 31",
         [](V810Asm& a) { a.shl_imm(31, 7); },
         {{7, 3}},
         0,
         {{7, 0x80000000}},
         S | CY},
        {"shl imm 0", [](V810Asm& a) { a.shl_imm(0, 7); }, {{7, 0}}, CY, {{7, 0}}, Z},
        {"shr imm 16 (not sign-extended)",
         [](V810Asm& a) { a.shr_imm(16, 7); },
         {{7, 0x00018000}},
         0,
         {{7, 1}},
         CY},
        {"sar imm 31",
         [](V810Asm& a) { a.sar_imm(31, 7); },
         {{7, 0x80000000}},
         0,
         {{7, 0xFFFFFFFF}},
         S},
        {"sar imm 16",
         [](V810Asm& a) { a.sar_imm(16, 7); },
         {{7, 0x80018000}},
         0,
         {{7, 0xFFFF8001}},
         S | CY},
    });
}

// Z and S follow the result, OV is cleared and CY keeps its old value, so the rows start with OV
// or CY set to tell the two apart. The 16-bit immediates are zero-extended: ori 0x8000 gives
// 0x8000, and andi can never leave bit 31 set, so S ends clear.
TEST_F(AluTest, LogicKeepsCarryAndClearsOverflow) {
    run_cases({
        {"or zero", [](V810Asm& a) { a.or_(6, 7); }, {{6, 0}, {7, 0}}, OV | CY, {{7, 0}}, Z | CY},
        {"or sign",
         [](V810Asm& a) { a.or_(6, 7); },
         {{6, 0x80000000}, {7, 1}},
         OV,
         {{7, 0x80000001}},
         S},
        {"and", [](V810Asm& a) { a.and_(6, 7); }, {{6, 0xF0}, {7, 0x0F}}, S, {{7, 0}}, Z},
        {"xor",
         [](V810Asm& a) { a.xor_(6, 7); },
         {{6, 0x80000000}, {7, 0xFF}},
         CY,
         {{7, 0x800000FF}},
         S | CY},
        {"not uses reg1",
         [](V810Asm& a) { a.not_(6, 7); },
         {{6, 0xFFFFFFFF}, {7, 5}},
         OV,
         {{7, 0}, {6, 0xFFFFFFFF}},
         Z},
        {"ori zero-extends",
         [](V810Asm& a) { a.ori(0x8000, 6, 7); },
         {{6, 0}},
         OV | CY,
         {{7, 0x8000}},
         CY},
        {"andi never sets S",
         [](V810Asm& a) { a.andi(0xFFFF, 6, 7); },
         {{6, 0xFFFF8000}},
         S | OV,
         {{7, 0x8000}},
         0},
        {"andi zero keeps CY",
         [](V810Asm& a) { a.andi(0, 6, 7); },
         {{6, 0xFFFFFFFF}},
         CY,
         {{7, 0}},
         Z | CY},
        {"xori leaves reg1",
         [](V810Asm& a) { a.xori(0xFFFF, 6, 7); },
         {{6, 0x80000000}},
         0,
         {{7, 0x8000FFFF}, {6, 0x80000000}},
         S},
    });
}

// The low word goes to reg2 and the high word to r30. With r6 and r7 as operands, 2^16 * 2^16 =
// 2^32 leaves 0 and 1 with Z and OV, so Z looks at the low word alone; -2 * 3 = -6 has a high word
// of pure sign and sets no OV. CY is kept.
TEST_F(AluTest, MultiplyResultsAndOrderOfEffects) {
    // The rows using r30 as an operand fix the order of effects. As reg2 it ends with the low
    // word, so the high word is written first; as reg1 it is read before being overwritten.
    run_cases({
        {"mul -1 * -1",
         [](V810Asm& a) { a.mul(6, 7); },
         {{6, 0xFFFFFFFF}, {7, 0xFFFFFFFF}},
         CY,
         {{7, 1}, {30, 0}},
         CY},
        {"mulu max * max",
         [](V810Asm& a) { a.mulu(6, 7); },
         {{6, 0xFFFFFFFF}, {7, 0xFFFFFFFF}},
         0,
         {{7, 1}, {30, 0xFFFFFFFE}},
         OV},
        {"mul 2^16 * 2^16",
         [](V810Asm& a) { a.mul(6, 7); },
         {{6, 0x10000}, {7, 0x10000}},
         0,
         {{7, 0}, {30, 1}},
         Z | OV},
        {"mul -2 * 3",
         [](V810Asm& a) { a.mul(6, 7); },
         {{6, 3}, {7, 0xFFFFFFFE}},
         OV,
         {{7, 0xFFFFFFFA}, {30, 0xFFFFFFFF}},
         S},
        {"mul reg2 = 30 keeps low word, no OV",
         [](V810Asm& a) { a.mul(6, 30); },
         {{6, 0x10000}, {30, 0x10000}},
         0,
         {{30, 0}},
         Z},
        {"mulu reg2 = 30 keeps low word, no OV",
         [](V810Asm& a) { a.mulu(6, 30); },
         {{6, 0xFFFFFFFF}, {30, 0xFFFFFFFF}},
         0,
         {{30, 1}},
         0},
        {"mul reg1 = 30",
         [](V810Asm& a) { a.mul(30, 7); },
         {{30, 0x80000000}, {7, 2}},
         0,
         {{7, 0}, {30, 0xFFFFFFFF}},
         Z},
    });
}

// The quotient goes to reg2 and the remainder to r30, rounding toward zero, so the remainder takes
// the dividend's sign: -7 / 2 is -3 with -1 left, and 7 / -2 is -3 with 1 left. 0x80000000 / -1
// has no 32-bit result and yields 0x80000000 with OV, a case plain C++ division leaves undefined.
TEST_F(AluTest, DivideResultsOrderAndDivisionByZero) {
    // Z and S follow the quotient, OV is cleared outside the overflow case, and CY is kept. With
    // r30 as reg1, 10 / 3 must give 3 and remainder 1, both from the divisor read before r30
    // changes. With a zero divisor the registers and flags stay as they were.
    run_cases({
        {"div -7 / 2",
         [](V810Asm& a) { a.div(6, 7); },
         {{6, 2}, {7, 0xFFFFFFF9}},
         CY,
         {{7, 0xFFFFFFFD}, {30, 0xFFFFFFFF}},
         S | CY},
        {"divu 0xFFFFFFF9 / 2",
         [](V810Asm& a) { a.divu(6, 7); },
         {{6, 2}, {7, 0xFFFFFFF9}},
         OV,
         {{7, 0x7FFFFFFC}, {30, 1}},
         0},
        {"div min / -1",
         [](V810Asm& a) { a.div(6, 7); },
         {{6, 0xFFFFFFFF}, {7, 0x80000000}},
         0,
         {{7, 0x80000000}, {30, 0}},
         S | OV},
        {"div 0 / 5",
         [](V810Asm& a) { a.div(6, 7); },
         {{6, 5}, {7, 0}},
         S | OV,
         {{7, 0}, {30, 0}},
         Z},
        {"div 7 / -2",
         [](V810Asm& a) { a.div(6, 7); },
         {{6, 0xFFFFFFFE}, {7, 7}},
         0,
         {{7, 0xFFFFFFFD}, {30, 1}},
         S},
        {"div by zero changes nothing",
         [](V810Asm& a) { a.div(6, 7); },
         {{6, 0}, {7, 1234}, {30, 0x55}},
         S | CY,
         {{7, 1234}, {30, 0x55}},
         S | CY},
        {"divu by zero changes nothing",
         [](V810Asm& a) { a.divu(6, 7); },
         {{6, 0}, {7, 1234}, {30, 0x55}},
         Z | OV,
         {{7, 1234}, {30, 0x55}},
         Z | OV},
        {"div reg2 = 30 ends with the quotient",
         [](V810Asm& a) { a.div(6, 30); },
         {{6, 2}, {30, 7}},
         0,
         {{30, 3}},
         0},
        {"divu reg2 = 30 ends with the quotient",
         [](V810Asm& a) { a.divu(6, 30); },
         {{6, 4}, {30, 0x80000001}},
         0,
         {{30, 0x20000000}},
         0},
        {"div reg1 = 30 uses the old divisor for both",
         [](V810Asm& a) { a.div(30, 7); },
         {{30, 3}, {7, 10}},
         0,
         {{7, 3}, {30, 1}},
         0},
        {"divu reg1 = 30 uses the old divisor for both",
         [](V810Asm& a) { a.divu(30, 7); },
         {{30, 4}, {7, 11}},
         0,
         {{7, 2}, {30, 3}},
         0},
    });
}

}  // namespace

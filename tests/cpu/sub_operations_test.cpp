// The floating-point sub-operations on the general registers, and the
// bit-string sub-operations, which only trace.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bus/debug_log.h"
#include "cpu/opcodes.h"
#include "cpu/v810.h"

namespace {

// Copies the bytes with memcpy because reading a float through an integer pointer is undefined in
// C++. The tables compare bit patterns, so +0.0 and -0.0 count as different and a NaN can equal
// itself, neither of which holds for a float comparison.
uint32_t fbits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

constexpr uint32_t F_ONE = 0x3F800000;       // 1.0
constexpr uint32_t F_TWO = 0x40000000;       // 2.0
constexpr uint32_t F_THREE = 0x40400000;     // 3.0
constexpr uint32_t F_ZERO = 0x00000000;      // +0.0
constexpr uint32_t F_NEG_ZERO = 0x80000000;  // -0.0
constexpr uint32_t F_INF = 0x7F800000;
constexpr uint32_t F_NEG_INF = 0xFF800000;
// Sign bit set and quiet, with an empty payload. It is expected only where the operation itself
// makes the NaN, such as inf - inf or 0/0; a NaN operand keeps its own payload, so 0x7FC00001
// comes back as 0x7FC00001.
constexpr uint32_t F_DEFAULT_NAN = 0xFFC00000;  // the host's NaN for invalid operations
// Half the gap between 1.0 and the next float (2^-23), so 1 + 2^-24 is an exact tie and goes to
// the even neighbour, 1.0.
constexpr uint32_t F_2P_M24 = 0x33800000;       // 2^-24
// Squared this is 2^-200, far below the smallest denormal, 2^-149, so the product must underflow
// to zero.
constexpr uint32_t F_2P_M100 = 0x0D800000;      // 2^-100
// Squared this is 2^200, past the largest float (just under 2^128), so the product must become
// infinite.
constexpr uint32_t F_2P_100 = 0x71800000;       // 2^100
constexpr uint32_t F_NEG_2P_100 = 0xF1800000;
// One more than the largest signed word, so it is the first positive value cvt.sw cannot hold,
// while its negative still fits.
constexpr uint32_t F_2P_31 = 0x4F000000;  // 2147483648.0
constexpr uint32_t F_NEG_2P_31 = 0xCF000000;
// The first positive value outside a signed 64-bit integer, the limit of trnc.sw's intermediate
// result.
constexpr uint32_t F_2P_63 = 0x5F000000;
constexpr uint32_t F_NEG_2P_63 = 0xDF000000;

constexpr uint32_t Z = PSW_Z, S = PSW_S, OV = PSW_OV, CY = PSW_CY;

// PSW bits that no sub-operation may touch, set around every case.
constexpr uint32_t PSW_OTHER = PSW_NP | PSW_EP | PSW_ID | 0xA0000 | 0x10;

// Registers, PSW and the trace ring: everything a handler could touch.
bool same_state(const V810State& a, const V810State& b) {
    // Compares the arrays one by one, so struct padding cannot cause a false difference. The log
    // is compared by pointer only: text written to it does not count as a change, and the tests
    // check that separately.
    return std::memcmp(a.gpr, b.gpr, sizeof a.gpr) == 0 &&
           std::memcmp(a.sysreg, b.sysreg, sizeof a.sysreg) == 0 && a.pc == b.pc &&
           std::memcmp(a.pc_trace, b.pc_trace, sizeof a.pc_trace) == 0 && a.log_file == b.log_file;
}

// The handlers work on the global cpu_state and debug_level, so each test starts from zeroed
// registers without a log and puts the globals back afterwards.
class SubOperations : public ::testing::Test {
   protected:
    void SetUp() override {
        saved_ = cpu_state;
        saved_level_ = debug_level;
        std::memset(cpu_state.gpr, 0, sizeof cpu_state.gpr);
        std::memset(cpu_state.sysreg, 0, sizeof cpu_state.sysreg);
        // The saved state may hold a log of its own. With the pointer cleared, no handler writes
        // to that log and TearDown closes only a stream this fixture opened.
        cpu_state.log_file = nullptr;
    }
    void TearDown() override {
        // The order matters: fclose can still write to the memory buffer and update log_buf_, so
        // the buffer is freed only afterwards. Restoring cpu_state must come last, as it
        // overwrites the only pointer to the stream.
        if (cpu_state.log_file) fclose(cpu_state.log_file);
        std::free(log_buf_);
        cpu_state = saved_;
        debug_level = saved_level_;
    }

    // Opens an in-memory debug log with every trace level enabled.
    void open_log() {
        // The stream allocates the buffer and stores its address and length in the two members,
        // but they are valid only after a flush or close. The fixture owns the buffer and frees it
        // in TearDown.
        cpu_state.log_file = open_memstream(&log_buf_, &log_len_);
        ASSERT_NE(cpu_state.log_file, nullptr);
        debug_level = 0;
    }
    std::string log_text() {
        // Without the flush, log_buf_ and log_len_ could be stale, as the buffer may move while it
        // grows. Needs an open log. The text is everything since open_log, not just what the last
        // call added.
        fflush(cpu_state.log_file);
        return std::string(log_buf_, log_len_);
    }

    V810State saved_;
    int saved_level_ = 0;
    char* log_buf_ = nullptr;
    size_t log_len_ = 0;
};

struct FpCase {
    const char* name;
    OpHandler op;
    uint32_t r2;  // also the destination
    uint32_t r1;
    // Often set to flags the result must not have, to show that stale ones are cleared: "cmpf 2 vs
    // 1" goes in with all four set and must come out with none.
    uint32_t flags_in;  // condition flags before the operation
    uint32_t want_r2;
    // In the addf, subf, mulf and divf rows, CY is expected when the stored result lies below the
    // exact one or is NaN: 5/3 rounds down and sets it, 1/3 rounds up and does not. Z and S follow
    // the exact value, so 2^-100 * 2^-100 stores zero without Z. In the cvt.ws rows CY goes with a
    // negative result instead.
    uint32_t want_flags;
};

// Every handler is called as the dispatch does: (reg2 = 2, reg1 = 1, 0).
const std::vector<FpCase> kFpCases = {
    // cmpf.s: R2 - R1, no register written.
    {"cmpf equal", op_cmpf_s, F_ONE, F_ONE, S | CY, F_ONE, Z},
    {"cmpf +0 -0", op_cmpf_s, F_ZERO, F_NEG_ZERO, 0, F_ZERO, Z},
    {"cmpf -0 +0", op_cmpf_s, F_NEG_ZERO, F_ZERO, 0, F_NEG_ZERO, Z},
    {"cmpf 1 vs 2", op_cmpf_s, F_ONE, F_TWO, Z, F_ONE, S},
    {"cmpf 2 vs 1", op_cmpf_s, F_TWO, F_ONE, Z | S | OV | CY, F_TWO, 0},
    {"cmpf inf inf", op_cmpf_s, F_INF, F_INF, Z, F_INF, S | CY},
    {"cmpf -inf vs 1", op_cmpf_s, F_NEG_INF, F_ONE, 0, F_NEG_INF, S},
    {"cmpf NaN", op_cmpf_s, 0x7FC00000, F_ONE, Z, 0x7FC00000, S | CY},

    // addf.s: R1 + R2.
    {"addf 1+2", op_addf_s, F_ONE, F_TWO, CY, F_THREE, 0},
    {"addf 1+2^-24 halfway", op_addf_s, F_ONE, F_2P_M24, 0, F_ONE, CY},
    {"addf -1-2^-24 halfway", op_addf_s, 0xBF800000, 0xB3800000, 0, 0xBF800000, S},
    {"addf 1+3*2^-24 rounds up", op_addf_s, F_ONE, 0x34400000, 0, 0x3F800002, 0},
    {"addf 1+(-1) exact zero", op_addf_s, F_ONE, 0xBF800000, S, F_ZERO, Z},
    {"addf -0+-0", op_addf_s, F_NEG_ZERO, F_NEG_ZERO, 0, F_NEG_ZERO, Z},
    {"addf inf+(-inf)", op_addf_s, F_INF, F_NEG_INF, 0, F_DEFAULT_NAN, S | CY},
    {"addf max+max overflow", op_addf_s, 0x7F7FFFFF, 0x7F7FFFFF, 0, F_INF, 0},
    {"addf denormals", op_addf_s, 0x00000001, 0x00000001, 0, 0x00000002, 0},
    {"addf quiet NaN operand", op_addf_s, F_ONE, 0x7FC00001, 0, 0x7FC00001, S | CY},
    {"addf signalling NaN quieted", op_addf_s, 0x7F800001, F_ONE, 0, 0x7FC00001, S | CY},

    // subf.s: R2 - R1.
    {"subf 5-3", op_subf_s, fbits(5.0f), F_THREE, 0, F_TWO, 0},
    {"subf 3-5", op_subf_s, F_THREE, fbits(5.0f), 0, 0xC0000000, S},
    {"subf x-x", op_subf_s, F_THREE, F_THREE, 0, F_ZERO, Z},
    {"subf inf-inf", op_subf_s, F_INF, F_INF, 0, F_DEFAULT_NAN, S | CY},

    // mulf.s: R1 * R2.
    {"mulf 2*3", op_mulf_s, F_TWO, F_THREE, 0, fbits(6.0f), 0},
    {"mulf underflow", op_mulf_s, F_2P_M100, F_2P_M100, 0, F_ZERO, CY},
    {"mulf negative underflow", op_mulf_s, 0x8D800000, F_2P_M100, 0, F_NEG_ZERO, S},
    {"mulf overflow", op_mulf_s, F_2P_100, F_2P_100, 0, F_INF, 0},
    {"mulf negative overflow", op_mulf_s, F_2P_100, F_NEG_2P_100, 0, F_NEG_INF, S | CY},
    {"mulf 0*inf", op_mulf_s, F_ZERO, F_INF, 0, F_DEFAULT_NAN, S | CY},
    {"mulf 0*-1", op_mulf_s, F_ZERO, 0xBF800000, 0, F_NEG_ZERO, Z},

    // divf.s: R2 / R1.
    {"divf 1/0", op_divf_s, F_ONE, F_ZERO, Z | S | CY, F_INF, 0},
    {"divf -1/0", op_divf_s, 0xBF800000, F_ZERO, 0, F_NEG_INF, S},
    {"divf 1/-0", op_divf_s, F_ONE, F_NEG_ZERO, 0, F_NEG_INF, S},
    {"divf 0/0", op_divf_s, F_ZERO, F_ZERO, Z, F_DEFAULT_NAN, S | CY},
    {"divf inf/inf", op_divf_s, F_INF, F_INF, 0, F_DEFAULT_NAN, S | CY},
    {"divf 1/3 rounds up", op_divf_s, F_ONE, F_THREE, 0, 0x3EAAAAAB, 0},
    {"divf -1/3 rounds away", op_divf_s, 0xBF800000, F_THREE, 0, 0xBEAAAAAB, S | CY},
    {"divf 2/3 rounds up", op_divf_s, F_TWO, F_THREE, 0, 0x3F2AAAAB, 0},
    {"divf 1/10 rounds up", op_divf_s, F_ONE, fbits(10.0f), 0, 0x3DCCCCCD, 0},
    {"divf 5/3 rounds down", op_divf_s, fbits(5.0f), F_THREE, 0, 0x3FD55555, CY},
    {"divf 6/2 exact", op_divf_s, fbits(6.0f), F_TWO, CY, F_THREE, 0},

    // cvt.ws: R1 as a signed word.
    {"cvt.ws min int", op_cvt_ws, 0, 0x80000000, 0, F_NEG_2P_31, S | CY},
    {"cvt.ws 16777217", op_cvt_ws, 0, 16777217, CY, 0x4B800000, 0},
    {"cvt.ws 16777219 ties even", op_cvt_ws, 0, 16777219, 0, 0x4B800002, 0},
    {"cvt.ws 0", op_cvt_ws, 0xFFFFFFFF, 0, S | CY, F_ZERO, Z},
    {"cvt.ws -5", op_cvt_ws, 0, static_cast<uint32_t>(-5), 0, fbits(-5.0f), S | CY},
    {"cvt.ws max int", op_cvt_ws, 0, 0x7FFFFFFF, 0, F_2P_31, 0},

    // cvt.sw: nearest, halfway up, 0x80000000 outside the range.
    {"cvt.sw -1.0", op_cvt_sw, 0, 0xBF800000, 0, 0xFFFFFFFF, S},
    {"cvt.sw 0.3", op_cvt_sw, 0, fbits(0.3f), S | OV | CY, 0, Z},
    {"cvt.sw 2^31", op_cvt_sw, 0, F_2P_31, 0, 0x80000000, S},
    {"cvt.sw NaN", op_cvt_sw, 0, 0x7FC00000, Z, 0x80000000, S},
    {"cvt.sw 2.5", op_cvt_sw, 0, fbits(2.5f), 0, 3, 0},
    {"cvt.sw -2.5", op_cvt_sw, 0, fbits(-2.5f), 0, static_cast<uint32_t>(-2), S},
    {"cvt.sw -1.7", op_cvt_sw, 0, fbits(-1.7f), 0, static_cast<uint32_t>(-2), S},
    {"cvt.sw 1.7", op_cvt_sw, 0, fbits(1.7f), 0, 2, 0},
    {"cvt.sw below half", op_cvt_sw, 0, 0x3EFFFFFF, 0, 0, Z},
    {"cvt.sw -0.5", op_cvt_sw, 0, fbits(-0.5f), 0, 0, Z},
    {"cvt.sw -2^31 in range", op_cvt_sw, 0, F_NEG_2P_31, 0, 0x80000000, S},
    {"cvt.sw largest below 2^31", op_cvt_sw, 0, 0x4EFFFFFF, 0, 0x7FFFFF80, 0},
    {"cvt.sw below -2^31", op_cvt_sw, 0, 0xCF000001, 0, 0x80000000, S},
    {"cvt.sw 3e9", op_cvt_sw, 0, fbits(3.0e9f), 0, 0x80000000, S},
    {"cvt.sw inf", op_cvt_sw, 0, F_INF, 0, 0x80000000, S},
    {"cvt.sw -inf", op_cvt_sw, 0, F_NEG_INF, 0, 0x80000000, S},

    // trnc.sw: toward zero to 64 bits, low word kept, 0 beyond.
    {"trnc.sw 3e9", op_trnc_sw, 0, fbits(3.0e9f), 0, 3000000000u, S},
    {"trnc.sw -3e9", op_trnc_sw, 0, fbits(-3.0e9f), 0, 0x4D2FA200, 0},
    {"trnc.sw 5e9 wraps", op_trnc_sw, 0, fbits(5.0e9f), 0, 0x2A05F200, 0},
    {"trnc.sw 1e19", op_trnc_sw, 0, fbits(1.0e19f), S, 0, Z},
    {"trnc.sw 2^62", op_trnc_sw, 0, 0x5E800000, 0, 0, Z},
    {"trnc.sw 2^63", op_trnc_sw, 0, F_2P_63, 0, 0, Z},
    {"trnc.sw -2^63", op_trnc_sw, 0, F_NEG_2P_63, 0, 0, Z},
    {"trnc.sw largest below 2^63", op_trnc_sw, 0, 0x5EFFFFFF, 0, 0, Z},
    {"trnc.sw 2^31+2^8", op_trnc_sw, 0, fbits(2147483904.0f), 0, 0x80000100, S},
    {"trnc.sw 2^32+2^9 wraps", op_trnc_sw, 0, fbits(4294967808.0f), 0, 0x200, 0},
    {"trnc.sw -1.7", op_trnc_sw, 0, fbits(-1.7f), 0, 0xFFFFFFFF, S},
    {"trnc.sw 1.7", op_trnc_sw, 0, fbits(1.7f), Z | CY, 1, 0},
    {"trnc.sw -0.9", op_trnc_sw, 0, fbits(-0.9f), S, 0, Z},
    {"trnc.sw NaN", op_trnc_sw, 0, 0xFFC00000, S, 0, Z},
    {"trnc.sw inf", op_trnc_sw, 0, F_INF, 0, 0, Z},
};

TEST_F(SubOperations, FloatingPointTable) {
    for (const FpCase& c : kFpCases) {
        SCOPED_TRACE(c.name);
        // Running with the other PSW bits all clear and then set catches a handler that sets one
        // as well as a handler that clears one.
        for (uint32_t other : {0u, PSW_OTHER}) {
            // The previous round left its result in register 2, so the inputs are loaded afresh
            // each time.
            std::memset(cpu_state.gpr, 0, sizeof cpu_state.gpr);
            cpu_state.gpr[1] = c.r1;
            cpu_state.gpr[2] = c.r2;
            // Loaded even for the conversions, which take their input from register 1 alone;
            // cmpf.s must leave it as it was.
            cpu_state.gpr[3] = 0x12345678;
            cpu_state.sysreg[SR_PSW] = other | c.flags_in;
            c.op(2, 1, 0);
            EXPECT_EQ(cpu_state.gpr[2], c.want_r2) << std::hex << cpu_state.gpr[2];
            EXPECT_EQ(cpu_state.gpr[1], c.r1);
            EXPECT_EQ(cpu_state.gpr[3], 0x12345678u);
            EXPECT_EQ(cpu_state.sysreg[SR_PSW] & 0xF, c.want_flags);
            EXPECT_EQ(cpu_state.sysreg[SR_PSW] & ~0xFu, other);
        }
    }
}

TEST_F(SubOperations, OperandOrderAndSameRegister) {
    // The operands come from the registers the arguments name, not fixed ones.
    cpu_state.gpr[7] = fbits(10.0f);
    cpu_state.gpr[20] = fbits(4.0f);
    // 10 - 4 = 6 goes to register 7, the first argument; swapped operands would give -6.
    op_subf_s(7, 20, 0);
    EXPECT_EQ(cpu_state.gpr[7], fbits(6.0f));
    // Uses the 6 just stored in register 7 as the divisor: 4 / 6 into register 20.
    op_divf_s(20, 7, 0);
    EXPECT_EQ(cpu_state.gpr[20], fbits(4.0f / 6.0f));

    cpu_state.gpr[9] = fbits(1.5f);
    // Source and destination are one register, so both operands must be read before the result is
    // written: 1.5 * 1.5 = 2.25.
    op_mulf_s(9, 9, 0);
    EXPECT_EQ(cpu_state.gpr[9], fbits(2.25f));
    op_subf_s(9, 9, 0);
    EXPECT_EQ(cpu_state.gpr[9], F_ZERO);
    EXPECT_EQ(cpu_state.sysreg[SR_PSW] & 0xF, Z);
}

TEST_F(SubOperations, ResultIntoR0) {
    // r0 takes the result; the next fetch clears it.
    cpu_state.gpr[0] = F_ONE;
    cpu_state.gpr[1] = F_TWO;
    op_addf_s(0, 1, 0);
    EXPECT_EQ(cpu_state.gpr[0], F_THREE);
    cpu_state.gpr[1] = fbits(-7.0f);
    op_cvt_sw(0, 1, 0);
    EXPECT_EQ(cpu_state.gpr[0], static_cast<uint32_t>(-7));
    // Reads the -7 left in r0 by the call before. A handler that treated r0 as a constant zero
    // would give 0.0 here.
    op_cvt_ws(0, 0, 0);
    EXPECT_EQ(cpu_state.gpr[0], fbits(-7.0f));
}

TEST_F(SubOperations, ErrorSlotsChangeNothing) {
    open_log();
    // Gives each register a different value, so a stray write or a copy between registers shows
    // up.
    for (int i = 0; i < 32; i++) cpu_state.gpr[i] = 0x01010101u * static_cast<uint32_t>(i);
    cpu_state.gpr[1] = F_ONE;
    cpu_state.gpr[2] = F_TWO;
    cpu_state.sysreg[SR_PSW] = PSW_OTHER | S | CY;
    // Taken after open_log, because same_state also compares the log pointer.
    V810State before = cpu_state;
    // These slots are called straight from the tables, as several of them share no named handler
    // with the cases above. Every trace level is on, so an empty log means they print nothing at
    // all.
    for (int n : {1, 8, 9, 10, 12, 13, 14, 15}) fpu_table[n].handler(2, 1, 0);
    for (int n : {4, 5, 6, 7}) bstr_table[n].handler(2, 0, 0);
    EXPECT_TRUE(same_state(before, cpu_state));
    EXPECT_EQ(log_text(), "");
}

TEST_F(SubOperations, BitStringHandlersOnlyTrace) {
    struct BstrCase {
        OpHandler op;
        const char* trace;
    };
    // op_movbsu is left out because it prints its operands as well; it has its own test below.
    const BstrCase cases[] = {
        {op_sch0bsu, "\nUnhandled opcode! sch0bsu"}, {op_sch0bsd, "\nUnhandled opcode! sch0bsd"},
        {op_sch1bsu, "\nUnhandled opcode! sch1bsu"}, {op_sch1bsd, "\nUnhandled opcode! sch1bsd"},
        {op_orbsu, "\nUnhandled opcode! orbsu"},     {op_andbsu, "\nUnhandled opcode! andbsu"},
        {op_xorbsu, "\nUnhandled opcode! xorbsu"},   {op_ornbsu, "\nUnhandled opcode! ornbsu"},
        {op_andnbsu, "\nUnhandled opcode! andnbsu"}, {op_xornbsu, "\nUnhandled opcode! xornbsu"},
        {op_notbsu, "\nUnhandled opcode! notbsu"},
    };
    open_log();
    for (int i = 0; i < 32; i++) cpu_state.gpr[i] = 0xDEAD0000u + static_cast<uint32_t>(i);
    cpu_state.sysreg[SR_PSW] = PSW_OTHER | Z | OV;
    V810State before = cpu_state;
    std::string want;
    for (const BstrCase& c : cases) {
        c.op(3, 0, 0);
        // The log is never emptied between calls, so the expected text grows with it. Comparing
        // after each call ties an extra or missing line to the handler that caused it.
        want += c.trace;
        EXPECT_EQ(log_text(), want);
    }
    EXPECT_TRUE(same_state(before, cpu_state));
}

TEST_F(SubOperations, MoveBitStringTracesItsOperands) {
    open_log();
    // 0x05000007 is traced as 5000004.
    cpu_state.gpr[30] = 0x05000007;  // source word address: low two bits dropped
    // 0xFF & 0x1C = 0x1C, traced as 001c.
    cpu_state.gpr[26] = 0xFF;        // source offset: bits 2 to 4 only
    // Destination word address, masked like the source: 0x12 becomes 0x10.
    cpu_state.gpr[29] = 0x12;
    // Destination offset. Only bits 0 and 1 are set, and both are dropped, so 0 is traced.
    cpu_state.gpr[27] = 0x03;
    cpu_state.gpr[28] = 0x12345;  // count as is
    V810State before = cpu_state;
    op_movbsu(4, 0, 0);
    EXPECT_EQ(log_text(),
              "\nMove BITSTR, sAddr: 5000004, sOff: 001c, dAddr: 0010, dOff: 0000, Count: 12345"
              "\nUnhandled opcode! movbsu");
    // The masking applies to the traced values only; the registers keep their low bits.
    EXPECT_TRUE(same_state(before, cpu_state));
}

TEST_F(SubOperations, BitStringTracesSilentAtDefaultLevel) {
    open_log();
    // Must follow open_log, which sets the level to 0.
    debug_level = 10;
    op_movbsu(0, 0, 0);
    op_notbsu(0, 0, 0);
    EXPECT_EQ(log_text(), "");
    // And nothing breaks without a log at all.
    fclose(cpu_state.log_file);
    // Keeps TearDown from closing the stream a second time; the buffer is still freed there.
    cpu_state.log_file = nullptr;
    // Back to full tracing, so that the missing log, not the level, is what the handlers have to
    // cope with. There is nothing to compare afterwards: returning without a crash is the test.
    debug_level = 0;
    op_movbsu(0, 0, 0);
    op_sch0bsu(0, 0, 0);
}

}  // namespace

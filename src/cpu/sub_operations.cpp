// The bit-string and floating-point sub-operations of the BSTR and FPP groups.
//
// Bit-string instructions are not emulated: each handler leaves a trace and
// changes nothing. Floating-point instructions work on the general registers,
// computing in the host's x87 extended format and rounding once to single.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "bus/debug_log.h"
#include "cpu/alu.h"
#include "cpu/opcodes.h"
#include "cpu/v810.h"

// The flags depend on comparing the extended result with its single rounding,
// so the intermediate must be the x87 80-bit format (64-bit significand).
static_assert(std::numeric_limits<long double>::digits == 64,
              "floating-point sub-operations need the x87 80-bit long double");
static_assert(std::numeric_limits<float>::is_iec559, "singles must be IEEE 754");

namespace {

constexpr int BSTR_TRACE_LEVEL = 6;

void set_flags(uint32_t flags) {
    cpu_state.sysreg[SR_PSW] = alu::with_flags(cpu_state.sysreg[SR_PSW], flags);
}

long double read_single(int32_t reg) {
    float f;
    uint32_t bits = cpu_state.gpr[reg & 31];
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void write_word(int32_t reg, uint32_t value) {
    cpu_state.gpr[reg & 31] = value;
}

// Rounds x to single (nearest, ties to even: the host default), stores it
// unless store_reg is negative, and sets the flags from x and the rounding.
void finish_float(long double x, int32_t store_reg) {
    float rounded = static_cast<float>(x);
    uint32_t flags = 0;
    if (std::isnan(x)) {
        flags = PSW_S | PSW_CY;
    } else {
        if (x == 0.0L) flags |= PSW_Z;
        if (x < 0.0L) flags |= PSW_S;
        // Lost value downward in the rounding.
        if (static_cast<long double>(rounded) < x) flags |= PSW_CY;
    }
    set_flags(flags);
    if (store_reg >= 0) {
        uint32_t bits;
        std::memcpy(&bits, &rounded, sizeof bits);
        write_word(store_reg, bits);
    }
}

// Conversions to a word take their flags from the stored word.
void finish_word(int32_t reg, uint32_t value) {
    write_word(reg, value);
    uint32_t flags = 0;
    if (value == 0) flags |= PSW_Z;
    if (value & 0x80000000u) flags |= PSW_S;
    set_flags(flags);
}

void bstr_unhandled(const char* name) {
    dbg_printf(BSTR_TRACE_LEVEL, cpu_state.log_file, "\nUnhandled opcode! %s", name);
}

}  // namespace

void op_sch0bsu(int32_t, int32_t, int32_t) {
    bstr_unhandled("sch0bsu");
}
void op_sch0bsd(int32_t, int32_t, int32_t) {
    bstr_unhandled("sch0bsd");
}
void op_sch1bsu(int32_t, int32_t, int32_t) {
    bstr_unhandled("sch1bsu");
}
void op_sch1bsd(int32_t, int32_t, int32_t) {
    bstr_unhandled("sch1bsd");
}
void op_orbsu(int32_t, int32_t, int32_t) {
    bstr_unhandled("orbsu");
}
void op_andbsu(int32_t, int32_t, int32_t) {
    bstr_unhandled("andbsu");
}
void op_xorbsu(int32_t, int32_t, int32_t) {
    bstr_unhandled("xorbsu");
}

void op_movbsu(int32_t, int32_t, int32_t) {
    // The operands a real bit-string move would use: r30/r29 word addresses,
    // r26/r27 bit offsets, r28 the bit count.
    const uint32_t* r = cpu_state.gpr;
    dbg_printf(BSTR_TRACE_LEVEL, cpu_state.log_file,
               "\nMove BITSTR, sAddr: %04x, sOff: %04x, dAddr: %04x, dOff: %04x, Count: %04x",
               static_cast<unsigned>(r[30] & ~3u), static_cast<unsigned>(r[26] & 0x1C),
               static_cast<unsigned>(r[29] & ~3u), static_cast<unsigned>(r[27] & 0x1C),
               static_cast<unsigned>(r[28]));
    bstr_unhandled("movbsu");
}

void op_ornbsu(int32_t, int32_t, int32_t) {
    bstr_unhandled("ornbsu");
}
void op_andnbsu(int32_t, int32_t, int32_t) {
    bstr_unhandled("andnbsu");
}
void op_xornbsu(int32_t, int32_t, int32_t) {
    bstr_unhandled("xornbsu");
}
void op_notbsu(int32_t, int32_t, int32_t) {
    bstr_unhandled("notbsu");
}

// Arguments of the floating-point handlers: (reg2, reg1, unused).

void op_cmpf_s(int32_t reg2, int32_t reg1, int32_t) {
    finish_float(read_single(reg2) - read_single(reg1), -1);
}

void op_addf_s(int32_t reg2, int32_t reg1, int32_t) {
    finish_float(read_single(reg1) + read_single(reg2), reg2);
}

void op_subf_s(int32_t reg2, int32_t reg1, int32_t) {
    finish_float(read_single(reg2) - read_single(reg1), reg2);
}

void op_mulf_s(int32_t reg2, int32_t reg1, int32_t) {
    finish_float(read_single(reg1) * read_single(reg2), reg2);
}

void op_divf_s(int32_t reg2, int32_t reg1, int32_t) {
    finish_float(read_single(reg2) / read_single(reg1), reg2);
}

void op_cvt_ws(int32_t reg2, int32_t reg1, int32_t) {
    int32_t n = static_cast<int32_t>(cpu_state.gpr[reg1 & 31]);
    float rounded = static_cast<float>(static_cast<long double>(n));
    uint32_t bits;
    std::memcpy(&bits, &rounded, sizeof bits);
    write_word(reg2, bits);
    // CY marks a negative source, whatever the rounding did.
    uint32_t flags = 0;
    if (n == 0) flags |= PSW_Z;
    if (n < 0) flags |= PSW_S | PSW_CY;
    set_flags(flags);
}

void op_cvt_sw(int32_t reg2, int32_t reg1, int32_t) {
    long double x = read_single(reg1);
    uint32_t result = 0x80000000u;  // NaN and out of range
    if (!std::isnan(x)) {
        // Nearest integer, halfway cases to the larger one. x is a single, so
        // x + 0.5 is exact in extended precision wherever the result fits.
        long double n = std::floor(x + 0.5L);
        if (n >= -2147483648.0L && n <= 2147483647.0L)
            result = static_cast<uint32_t>(static_cast<int32_t>(n));
    }
    finish_word(reg2, result);
}

void op_trnc_sw(int32_t reg2, int32_t reg1, int32_t) {
    long double x = read_single(reg1);
    uint32_t result = 0;  // NaN and beyond the 64-bit range
    if (!std::isnan(x) && std::fabs(x) < 9223372036854775808.0L) {
        int64_t n = static_cast<int64_t>(x);  // toward zero
        result = static_cast<uint32_t>(static_cast<uint64_t>(n));
    }
    finish_word(reg2, result);
}

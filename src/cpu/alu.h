// What each V810 operation does to the CPU state, written once. The
// interpreter and the opcode-table handlers both call these, so the two can
// never disagree. Register numbers are 0 to 31; pc-moving operations
// take the instruction's address and return the next pc. The condition flags
// are passed in a holder of one of two kinds: the opcode-table handlers pass
// a word holding PSW bits 0 to 3 (Z, S, OV, CY) and nothing else, a copy taken
// from cpu_state's PSW; the interpreter keeps them in a LazyFlags while it
// runs, since they change at almost every instruction and are read far less
// often.
#pragma once

#include <cstdint>

#include "bus/memory_map.h"
#include "cpu/sign_extend.h"
#include "cpu/v810.h"

#define V810_INLINE inline __attribute__((always_inline))

namespace alu {

V810_INLINE uint32_t& reg(uint32_t n) {
    return cpu_state.gpr[n];
}

// The sign extensions of sign_extend.h, written so that the compiler emits
// one sign-extending instruction or a shift pair instead of a test and a
// select. sext8 and sext16 take any value (only the low 8 or 16 bits count,
// as for sign_extend8 and sign_extend16); sext_field takes a field whose
// higher bits are already 0, as every caller here ensures.
V810_INLINE uint32_t sext8(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v & 0xFF)));
}
V810_INLINE uint32_t sext16(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v & 0xFFFF)));
}
template <unsigned BITS>
V810_INLINE constexpr uint32_t sext_field(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v << (32 - BITS)) >> (32 - BITS));
}
static_assert(sext_field<5>(0x10) == sign_extend5(0x10) && sext_field<5>(0xF) == 0xF,
              "same as sign_extend5");
static_assert(sext_field<9>(0x1FE) == sign_extend9(0x1FE) && sext_field<9>(0xFF) == 0xFF,
              "same as sign_extend9");
static_assert(sext_field<26>(0x2000000) == sign_extend26(0x2000000) &&
                  sext_field<26>(0x1FFFFFF) == 0x1FFFFFF,
              "same as sign_extend26");

V810_INLINE uint32_t zs_flags(uint32_t result) {
    return (result == 0 ? PSW_Z : 0) | ((result >> 31) << 1);
}

// The interpreter's flags: Z and S are not worked out at every instruction
// but kept as the result they come from, sign-extended to 64 bits (Z: its
// low word is 0; S: its bit 63), and OV and CY sit in their PSW bit places.
// A 64-bit value also holds the PSW state with both Z and S set, which no
// 32-bit result gives but ldsr and reti can.
struct LazyFlags {
    uint64_t zs;
    uint32_t ov_cy;
};
V810_INLINE uint64_t zs_value(uint32_t result) {
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(result)));
}
V810_INLINE bool flag_z(const LazyFlags& f) {
    return static_cast<uint32_t>(f.zs) == 0;
}
V810_INLINE bool flag_s(const LazyFlags& f) {
    return (f.zs >> 63) != 0;
}
// PSW bits 0 to 3 from the lazy form, and back.
V810_INLINE uint32_t flag_nibble(const LazyFlags& f) {
    return (flag_z(f) ? PSW_Z : 0) | (flag_s(f) ? PSW_S : 0) | f.ov_cy;
}
// A value for each Z, S pair, by bits 0 and 1 of the nibble.
constexpr uint64_t ZS_OF_PAIR[4] = {1, 0, (uint64_t{1} << 63) | 1, uint64_t{1} << 63};
V810_INLINE LazyFlags lazy_flags(uint32_t nibble) {
    return {ZS_OF_PAIR[nibble & (PSW_Z | PSW_S)], nibble & (PSW_OV | PSW_CY)};
}
constexpr bool zs_pair_right(uint32_t pair) {
    return ((static_cast<uint32_t>(ZS_OF_PAIR[pair]) == 0) == ((pair & PSW_Z) != 0)) &&
           (((ZS_OF_PAIR[pair] >> 63) != 0) == ((pair & PSW_S) != 0));
}
static_assert(zs_pair_right(0) && zs_pair_right(1) && zs_pair_right(2) && zs_pair_right(3),
              "each pair reads back as itself");

// Z and S from the result, OV and CY as given (already in their bit places).
V810_INLINE void set_flags(uint32_t& flags, uint32_t result, uint32_t ov, uint32_t cy) {
    flags = zs_flags(result) | ov | cy;
}
V810_INLINE void set_flags(LazyFlags& flags, uint32_t result, uint32_t ov, uint32_t cy) {
    flags.zs = zs_value(result);
    flags.ov_cy = ov | cy;
}
V810_INLINE uint32_t carry(uint32_t flags) {
    return flags & PSW_CY;
}
V810_INLINE uint32_t carry(const LazyFlags& flags) {
    return flags.ov_cy & PSW_CY;
}
// The logic group: OV cleared, CY kept.
template <typename F>
V810_INLINE void set_flags_logic(F& flags, uint32_t result) {
    set_flags(flags, result, 0, carry(flags));
}

// OV: signed overflow (the operands' signs agree and the result's differs);
// CY: carry out.
template <typename F>
V810_INLINE uint32_t add_flags(F& flags, uint32_t a, uint32_t b) {
    uint32_t result;
    int32_t signed_result;
    const bool cy = __builtin_add_overflow(a, b, &result);
    const bool ov = __builtin_add_overflow(static_cast<int32_t>(a), static_cast<int32_t>(b),
                                           &signed_result);
    set_flags(flags, result, ov ? PSW_OV : 0, cy ? PSW_CY : 0);
    return result;
}

// OV: signed overflow (the signs of a and b differ and the result's differs
// from a's); CY: borrow.
template <typename F>
V810_INLINE uint32_t sub_flags(F& flags, uint32_t a, uint32_t b) {
    uint32_t result;
    int32_t signed_result;
    const bool cy = __builtin_sub_overflow(a, b, &result);
    const bool ov = __builtin_sub_overflow(static_cast<int32_t>(a), static_cast<int32_t>(b),
                                           &signed_result);
    set_flags(flags, result, ov ? PSW_OV : 0, cy ? PSW_CY : 0);
    return result;
}

// Shifts by n = 0 to 31; CY is the last bit shifted out, 0 for n = 0.
template <typename F>
V810_INLINE uint32_t shl_flags(F& flags, uint32_t v, uint32_t n) {
    uint32_t result = v << n;
    uint32_t cy = n ? ((v >> (32 - n)) & 1) << 3 : 0;
    set_flags(flags, result, 0, cy);
    return result;
}
template <typename F>
V810_INLINE uint32_t shr_flags(F& flags, uint32_t v, uint32_t n) {
    uint32_t result = v >> n;
    uint32_t cy = n ? ((v >> (n - 1)) & 1) << 3 : 0;
    set_flags(flags, result, 0, cy);
    return result;
}
template <typename F>
V810_INLINE uint32_t sar_flags(F& flags, uint32_t v, uint32_t n) {
    uint32_t result = static_cast<uint32_t>(static_cast<int32_t>(v) >> n);
    uint32_t cy = n ? ((v >> (n - 1)) & 1) << 3 : 0;
    set_flags(flags, result, 0, cy);
    return result;
}

// Branch conditions from the four flags.
constexpr bool condition_holds(uint32_t cond, bool z, bool s, bool ov, bool cy) {
    bool t = false;
    // clang-format off
    switch (cond & 7) {
        case 0: t = ov; break;
        case 1: t = cy; break;
        case 2: t = z; break;
        case 3: t = cy || z; break;
        case 4: t = s; break;
        case 5: t = true; break;
        case 6: t = s != ov; break;
        case 7: t = (s != ov) || z; break;
    }
    // clang-format on
    return (cond & 8) ? !t : t;
}
// The same as one bit per flag nibble (Z bit 0, S 1, OV 2, CY 3).
constexpr bool condition_holds(uint32_t cond, uint32_t f) {
    return condition_holds(cond, f & PSW_Z, f & PSW_S, f & PSW_OV, f & PSW_CY);
}
constexpr uint16_t condition_mask(uint32_t cond) {
    uint16_t m = 0;
    for (uint32_t f = 0; f < 16; ++f)
        if (condition_holds(cond, f)) m = static_cast<uint16_t>(m | (1u << f));
    return m;
}
constexpr uint16_t BRANCH_TAKEN[16] = {
    condition_mask(0),  condition_mask(1),  condition_mask(2),  condition_mask(3),
    condition_mask(4),  condition_mask(5),  condition_mask(6),  condition_mask(7),
    condition_mask(8),  condition_mask(9),  condition_mask(10), condition_mask(11),
    condition_mask(12), condition_mask(13), condition_mask(14), condition_mask(15),
};
static_assert(BRANCH_TAKEN[5] == 0xFFFF && BRANCH_TAKEN[13] == 0, "br always, nop never");

V810_INLINE bool branch_taken(uint32_t cond, uint32_t flags) {
    return (BRANCH_TAKEN[cond] >> (flags & 0xF)) & 1;
}
// With the condition a constant, this folds to a test or two of the flags.
V810_INLINE bool branch_taken(uint32_t cond, const LazyFlags& flags) {
    return condition_holds(cond, flag_z(flags), flag_s(flags), (flags.ov_cy & PSW_OV) != 0,
                           (flags.ov_cy & PSW_CY) != 0);
}

}  // namespace alu

// ---- Register-register and register-immediate operations (no pc change).

V810_INLINE void exec_mov(uint32_t reg1, uint32_t reg2) {
    alu::reg(reg2) = alu::reg(reg1);
}
template <typename F>
V810_INLINE void exec_add(uint32_t reg1, uint32_t reg2, F& flags) {
    alu::reg(reg2) = alu::add_flags(flags, alu::reg(reg2), alu::reg(reg1));
}
template <typename F>
V810_INLINE void exec_sub(uint32_t reg1, uint32_t reg2, F& flags) {
    alu::reg(reg2) = alu::sub_flags(flags, alu::reg(reg2), alu::reg(reg1));
}
template <typename F>
V810_INLINE void exec_cmp(uint32_t reg1, uint32_t reg2, F& flags) {
    alu::sub_flags(flags, alu::reg(reg2), alu::reg(reg1));
}
template <typename F>
V810_INLINE void exec_shl(uint32_t reg1, uint32_t reg2, F& flags) {
    alu::reg(reg2) = alu::shl_flags(flags, alu::reg(reg2), alu::reg(reg1) & 31);
}
template <typename F>
V810_INLINE void exec_shr(uint32_t reg1, uint32_t reg2, F& flags) {
    alu::reg(reg2) = alu::shr_flags(flags, alu::reg(reg2), alu::reg(reg1) & 31);
}
template <typename F>
V810_INLINE void exec_sar(uint32_t reg1, uint32_t reg2, F& flags) {
    alu::reg(reg2) = alu::sar_flags(flags, alu::reg(reg2), alu::reg(reg1) & 31);
}

// The high word goes to r30 first, so with reg2 = 30 the low word stays.
template <typename F>
V810_INLINE void exec_mul(uint32_t reg1, uint32_t reg2, F& flags) {
    int64_t p = static_cast<int64_t>(static_cast<int32_t>(alu::reg(reg2))) *
                static_cast<int32_t>(alu::reg(reg1));
    uint32_t low = static_cast<uint32_t>(p);
    uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32);
    alu::reg(30) = high;
    alu::reg(reg2) = low;
    bool ov = high != 0 && high != 0xFFFFFFFFu && reg2 != 30;
    alu::set_flags(flags, low, ov ? PSW_OV : 0, alu::carry(flags));
}
template <typename F>
V810_INLINE void exec_mulu(uint32_t reg1, uint32_t reg2, F& flags) {
    uint64_t p = static_cast<uint64_t>(alu::reg(reg2)) * alu::reg(reg1);
    uint32_t low = static_cast<uint32_t>(p);
    uint32_t high = static_cast<uint32_t>(p >> 32);
    alu::reg(30) = high;
    alu::reg(reg2) = low;
    bool ov = high != 0 && reg2 != 30;
    alu::set_flags(flags, low, ov ? PSW_OV : 0, alu::carry(flags));
}

// Division by zero changes nothing. The remainder goes to r30 before the
// quotient to reg2, both from the operands as they were.
template <typename F>
V810_INLINE void exec_div(uint32_t reg1, uint32_t reg2, F& flags) {
    uint32_t divisor = alu::reg(reg1);
    if (divisor == 0) return;
    uint32_t dividend = alu::reg(reg2);
    uint32_t q, rem;
    bool ov = dividend == 0x80000000u && divisor == 0xFFFFFFFFu;
    if (ov) {  // the one quotient that does not fit; the host would trap
        q = 0x80000000u;
        rem = 0;
    } else {
        q = static_cast<uint32_t>(static_cast<int32_t>(dividend) / static_cast<int32_t>(divisor));
        rem = static_cast<uint32_t>(static_cast<int32_t>(dividend) % static_cast<int32_t>(divisor));
    }
    alu::reg(30) = rem;
    alu::reg(reg2) = q;
    alu::set_flags(flags, q, ov ? PSW_OV : 0, alu::carry(flags));
}
template <typename F>
V810_INLINE void exec_divu(uint32_t reg1, uint32_t reg2, F& flags) {
    uint32_t divisor = alu::reg(reg1);
    if (divisor == 0) return;
    uint32_t dividend = alu::reg(reg2);
    uint32_t q = dividend / divisor;
    alu::reg(30) = dividend % divisor;
    alu::reg(reg2) = q;
    alu::set_flags_logic(flags, q);
}

template <typename F>
V810_INLINE void exec_or(uint32_t reg1, uint32_t reg2, F& flags) {
    uint32_t v = alu::reg(reg2) | alu::reg(reg1);
    alu::reg(reg2) = v;
    alu::set_flags_logic(flags, v);
}
template <typename F>
V810_INLINE void exec_and(uint32_t reg1, uint32_t reg2, F& flags) {
    uint32_t v = alu::reg(reg2) & alu::reg(reg1);
    alu::reg(reg2) = v;
    alu::set_flags_logic(flags, v);
}
template <typename F>
V810_INLINE void exec_xor(uint32_t reg1, uint32_t reg2, F& flags) {
    uint32_t v = alu::reg(reg2) ^ alu::reg(reg1);
    alu::reg(reg2) = v;
    alu::set_flags_logic(flags, v);
}
template <typename F>
V810_INLINE void exec_not(uint32_t reg1, uint32_t reg2, F& flags) {
    uint32_t v = ~alu::reg(reg1);
    alu::reg(reg2) = v;
    alu::set_flags_logic(flags, v);
}

V810_INLINE void exec_mov_imm(uint32_t imm5, uint32_t reg2) {
    alu::reg(reg2) = alu::sext_field<5>(imm5);
}
template <typename F>
V810_INLINE void exec_add_imm(uint32_t imm5, uint32_t reg2, F& flags) {
    alu::reg(reg2) = alu::add_flags(flags, alu::reg(reg2), alu::sext_field<5>(imm5));
}
template <typename F>
V810_INLINE void exec_cmp_imm(uint32_t imm5, uint32_t reg2, F& flags) {
    alu::sub_flags(flags, alu::reg(reg2), alu::sext_field<5>(imm5));
}
template <typename F>
V810_INLINE void exec_shl_imm(uint32_t imm5, uint32_t reg2, F& flags) {
    alu::reg(reg2) = alu::shl_flags(flags, alu::reg(reg2), imm5);
}
template <typename F>
V810_INLINE void exec_shr_imm(uint32_t imm5, uint32_t reg2, F& flags) {
    alu::reg(reg2) = alu::shr_flags(flags, alu::reg(reg2), imm5);
}
template <typename F>
V810_INLINE void exec_sar_imm(uint32_t imm5, uint32_t reg2, F& flags) {
    alu::reg(reg2) = alu::sar_flags(flags, alu::reg(reg2), imm5);
}
V810_INLINE void exec_ei(uint32_t& psw) {
    psw &= ~PSW_ID;
}
V810_INLINE void exec_di(uint32_t& psw) {
    psw |= PSW_ID;
}
V810_INLINE void exec_ldsr(uint32_t imm5, uint32_t reg2) {
    cpu_state.sysreg[imm5] = alu::reg(reg2);
}
V810_INLINE void exec_stsr(uint32_t imm5, uint32_t reg2) {
    alu::reg(reg2) = cpu_state.sysreg[imm5];
}

V810_INLINE void exec_movea(uint32_t imm16, uint32_t reg1, uint32_t reg2) {
    alu::reg(reg2) = alu::reg(reg1) + alu::sext16(imm16);
}
template <typename F>
V810_INLINE void exec_addi(uint32_t imm16, uint32_t reg1, uint32_t reg2, F& flags) {
    alu::reg(reg2) = alu::add_flags(flags, alu::reg(reg1), alu::sext16(imm16));
}
template <typename F>
V810_INLINE void exec_ori(uint32_t imm16, uint32_t reg1, uint32_t reg2, F& flags) {
    uint32_t v = alu::reg(reg1) | imm16;
    alu::reg(reg2) = v;
    alu::set_flags_logic(flags, v);
}
// andi with a zero-extended immediate can never leave bit 31 set, so S is 0
// and the logic group's flags are andi's.
template <typename F>
V810_INLINE void exec_andi(uint32_t imm16, uint32_t reg1, uint32_t reg2, F& flags) {
    uint32_t v = alu::reg(reg1) & imm16;
    alu::reg(reg2) = v;
    alu::set_flags_logic(flags, v);
}
template <typename F>
V810_INLINE void exec_xori(uint32_t imm16, uint32_t reg1, uint32_t reg2, F& flags) {
    uint32_t v = alu::reg(reg1) ^ imm16;
    alu::reg(reg2) = v;
    alu::set_flags_logic(flags, v);
}
V810_INLINE void exec_movhi(uint32_t imm16, uint32_t reg1, uint32_t reg2) {
    alu::reg(reg2) = alu::reg(reg1) + (imm16 << 16);
}

// ---- Loads, stores and ports: a = reg1 + sext16(disp16); halfwords and
// words are aligned down.

V810_INLINE uint32_t effective_address(uint32_t disp16, uint32_t reg1) {
    return alu::reg(reg1) + alu::sext16(disp16);
}
V810_INLINE void exec_ld_b(uint32_t disp16, uint32_t reg1, uint32_t reg2) {
    alu::reg(reg2) = alu::sext8(mem_read8(effective_address(disp16, reg1)) & 0xFF);
}
V810_INLINE void exec_ld_h(uint32_t disp16, uint32_t reg1, uint32_t reg2) {
    alu::reg(reg2) =
        alu::sext16(mem_read16(effective_address(disp16, reg1) & 0xFFFFFFFEu) & 0xFFFF);
}
V810_INLINE void exec_ld_w(uint32_t disp16, uint32_t reg1, uint32_t reg2) {
    alu::reg(reg2) = mem_read32(effective_address(disp16, reg1) & 0xFFFFFFFCu);
}
V810_INLINE void exec_in_b(uint32_t disp16, uint32_t reg1, uint32_t reg2) {
    alu::reg(reg2) = port_in8(effective_address(disp16, reg1)) & 0xFF;
}
V810_INLINE void exec_in_h(uint32_t disp16, uint32_t reg1, uint32_t reg2) {
    alu::reg(reg2) = port_in16(effective_address(disp16, reg1) & 0xFFFFFFFEu) & 0xFFFF;
}
V810_INLINE void exec_in_w(uint32_t disp16, uint32_t reg1, uint32_t reg2) {
    alu::reg(reg2) = port_in32(effective_address(disp16, reg1) & 0xFFFFFFFCu);
}
V810_INLINE void exec_st_b(uint32_t reg2, uint32_t disp16, uint32_t reg1) {
    mem_write8(effective_address(disp16, reg1), alu::reg(reg2) & 0xFF);
}
V810_INLINE void exec_st_h(uint32_t reg2, uint32_t disp16, uint32_t reg1) {
    mem_write16(effective_address(disp16, reg1) & 0xFFFFFFFEu, alu::reg(reg2) & 0xFFFF);
}
V810_INLINE void exec_st_w(uint32_t reg2, uint32_t disp16, uint32_t reg1) {
    mem_write32(effective_address(disp16, reg1) & 0xFFFFFFFCu, alu::reg(reg2));
}
V810_INLINE void exec_out_b(uint32_t reg2, uint32_t disp16, uint32_t reg1) {
    port_out8(effective_address(disp16, reg1), alu::reg(reg2) & 0xFF);
}
V810_INLINE void exec_out_h(uint32_t reg2, uint32_t disp16, uint32_t reg1) {
    port_out16(effective_address(disp16, reg1) & 0xFFFFFFFEu, alu::reg(reg2) & 0xFFFF);
}
V810_INLINE void exec_out_w(uint32_t reg2, uint32_t disp16, uint32_t reg1) {
    port_out32(effective_address(disp16, reg1) & 0xFFFFFFFCu, alu::reg(reg2));
}

// ---- Operations that move pc: given the instruction's address, the next pc.

V810_INLINE uint32_t exec_jmp(uint32_t reg1) {
    return alu::reg(reg1) & 0xFFFFFFFEu;
}
V810_INLINE uint32_t exec_jr(uint32_t disp26, uint32_t pc) {
    return pc + (alu::sext_field<26>(disp26) & 0xFFFFFFFEu);
}
V810_INLINE uint32_t exec_jal(uint32_t disp26, uint32_t pc) {
    alu::reg(31) = pc + 4;
    return exec_jr(disp26, pc);
}
template <typename F>
V810_INLINE uint32_t exec_bcond(uint32_t cond, uint32_t disp9, uint32_t pc, const F& flags) {
    return alu::branch_taken(cond, flags) ? pc + (alu::sext_field<9>(disp9) & 0xFFFFFFFEu) : pc + 2;
}
// reti: from the fatal-exception pair while NP is set, else the interrupt
// pair. Works on cpu_state's PSW (with ldsr and stsr, the system-register
// operations).
V810_INLINE uint32_t exec_reti() {
    uint32_t* sr = cpu_state.sysreg;
    bool np = sr[SR_PSW] & PSW_NP;
    uint32_t next = np ? sr[SR_FEPC] : sr[SR_EIPC];
    sr[SR_PSW] = np ? sr[SR_FEPSW] : sr[SR_EIPSW];
    return next;
}

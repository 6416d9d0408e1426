// The handlers named in opcode_table. The interpreter does not call them (it
// performs each opcode in place through the same helpers of alu.h);
// they take the decoded fields in the table's argument order and act on
// cpu_state, pc included for the jumps and branches. Register numbers are
// masked to 5 bits and immediates to their field widths so that no argument
// can reach outside the register files or the sub-tables.
#include "cpu/alu.h"
#include "cpu/opcodes.h"
#include "cpu/v810.h"

namespace {

V810_INLINE uint32_t r5(int32_t v) {
    return static_cast<uint32_t>(v) & 31;
}
V810_INLINE uint32_t u16(int32_t v) {
    return static_cast<uint32_t>(v) & 0xFFFF;
}
V810_INLINE uint32_t& psw() {
    return cpu_state.sysreg[SR_PSW];
}

// Runs op on a copy of the PSW's condition flags and puts them back.
template <typename Op>
V810_INLINE void with_flags(Op op) {
    uint32_t flags = psw() & 0xF;
    op(flags);
    psw() = (psw() & ~0xFu) | (flags & 0xF);
}

}  // namespace

// FMT_I: (reg1, reg2)
void op_mov(int32_t reg1, int32_t reg2, int32_t) {
    exec_mov(r5(reg1), r5(reg2));
}
void op_add(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_add(r5(reg1), r5(reg2), f); });
}
void op_sub(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_sub(r5(reg1), r5(reg2), f); });
}
void op_cmp(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_cmp(r5(reg1), r5(reg2), f); });
}
void op_shl(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_shl(r5(reg1), r5(reg2), f); });
}
void op_shr(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_shr(r5(reg1), r5(reg2), f); });
}
void op_jmp(int32_t reg1, int32_t, int32_t) {
    cpu_state.pc = exec_jmp(r5(reg1));
}
void op_sar(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_sar(r5(reg1), r5(reg2), f); });
}
void op_mul(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_mul(r5(reg1), r5(reg2), f); });
}
void op_div(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_div(r5(reg1), r5(reg2), f); });
}
void op_mulu(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_mulu(r5(reg1), r5(reg2), f); });
}
void op_divu(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_divu(r5(reg1), r5(reg2), f); });
}
void op_or(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_or(r5(reg1), r5(reg2), f); });
}
void op_and(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_and(r5(reg1), r5(reg2), f); });
}
void op_xor(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_xor(r5(reg1), r5(reg2), f); });
}
void op_not(int32_t reg1, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_not(r5(reg1), r5(reg2), f); });
}

// FMT_II: (imm5, reg2); FMT_NONE: ()
void op_mov_imm(int32_t imm5, int32_t reg2, int32_t) {
    exec_mov_imm(r5(imm5), r5(reg2));
}
void op_add_imm(int32_t imm5, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_add_imm(r5(imm5), r5(reg2), f); });
}
void op_setf(int32_t, int32_t, int32_t) {}
void op_cmp_imm(int32_t imm5, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_cmp_imm(r5(imm5), r5(reg2), f); });
}
void op_shl_imm(int32_t imm5, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_shl_imm(r5(imm5), r5(reg2), f); });
}
void op_shr_imm(int32_t imm5, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_shr_imm(r5(imm5), r5(reg2), f); });
}
void op_ei(int32_t, int32_t, int32_t) {
    exec_ei(psw());
}
void op_sar_imm(int32_t imm5, int32_t reg2, int32_t) {
    with_flags([&](uint32_t& f) { exec_sar_imm(r5(imm5), r5(reg2), f); });
}
void op_trap(int32_t, int32_t, int32_t) {}
void op_reti(int32_t, int32_t, int32_t) {
    cpu_state.pc = exec_reti();
}
void op_halt(int32_t, int32_t, int32_t) {}
void op_ldsr(int32_t imm5, int32_t reg2, int32_t) {
    exec_ldsr(r5(imm5), r5(reg2));
}
void op_stsr(int32_t imm5, int32_t reg2, int32_t) {
    exec_stsr(r5(imm5), r5(reg2));
}
void op_di(int32_t, int32_t, int32_t) {
    exec_di(psw());
}
void op_invalid(int32_t, int32_t, int32_t) {}

// FMT_BSTR: (reg2, sub-operation); FMT_FPP: (reg2, reg1, sub-operation). No
// error trace here, unlike the interpreter; a number past the sub-table
// names no operation and does nothing.
void op_bstr(int32_t reg2, int32_t sub, int32_t) {
    if (static_cast<uint32_t>(sub) > 15) return;
    bstr_table[sub].handler(static_cast<int32_t>(r5(reg2)), 0, 0);
}
void op_fpp(int32_t reg2, int32_t reg1, int32_t sub) {
    if (static_cast<uint32_t>(sub) > 15) return;
    fpu_table[sub].handler(static_cast<int32_t>(r5(reg2)), static_cast<int32_t>(r5(reg1)), 0);
}

// FMT_V: (imm16, reg1, reg2); FMT_IV: (disp26)
void op_movea(int32_t imm, int32_t reg1, int32_t reg2) {
    exec_movea(u16(imm), r5(reg1), r5(reg2));
}
void op_addi(int32_t imm, int32_t reg1, int32_t reg2) {
    with_flags([&](uint32_t& f) { exec_addi(u16(imm), r5(reg1), r5(reg2), f); });
}
void op_ori(int32_t imm, int32_t reg1, int32_t reg2) {
    with_flags([&](uint32_t& f) { exec_ori(u16(imm), r5(reg1), r5(reg2), f); });
}
void op_andi(int32_t imm, int32_t reg1, int32_t reg2) {
    with_flags([&](uint32_t& f) { exec_andi(u16(imm), r5(reg1), r5(reg2), f); });
}
void op_xori(int32_t imm, int32_t reg1, int32_t reg2) {
    with_flags([&](uint32_t& f) { exec_xori(u16(imm), r5(reg1), r5(reg2), f); });
}
void op_movhi(int32_t imm, int32_t reg1, int32_t reg2) {
    exec_movhi(u16(imm), r5(reg1), r5(reg2));
}
void op_jr(int32_t disp26, int32_t, int32_t) {
    cpu_state.pc = exec_jr(static_cast<uint32_t>(disp26) & 0x3FFFFFF, cpu_state.pc);
}
void op_jal(int32_t disp26, int32_t, int32_t) {
    cpu_state.pc = exec_jal(static_cast<uint32_t>(disp26) & 0x3FFFFFF, cpu_state.pc);
}

// FMT_VI_LD: (disp16, reg1, reg2); FMT_VI_ST: (reg2, disp16, reg1)
void op_ld_b(int32_t d, int32_t reg1, int32_t reg2) {
    exec_ld_b(u16(d), r5(reg1), r5(reg2));
}
void op_ld_h(int32_t d, int32_t reg1, int32_t reg2) {
    exec_ld_h(u16(d), r5(reg1), r5(reg2));
}
void op_ld_w(int32_t d, int32_t reg1, int32_t reg2) {
    exec_ld_w(u16(d), r5(reg1), r5(reg2));
}
void op_in_b(int32_t d, int32_t reg1, int32_t reg2) {
    exec_in_b(u16(d), r5(reg1), r5(reg2));
}
void op_in_h(int32_t d, int32_t reg1, int32_t reg2) {
    exec_in_h(u16(d), r5(reg1), r5(reg2));
}
void op_in_w(int32_t d, int32_t reg1, int32_t reg2) {
    exec_in_w(u16(d), r5(reg1), r5(reg2));
}
void op_caxi(int32_t, int32_t, int32_t) {}
void op_st_b(int32_t reg2, int32_t d, int32_t reg1) {
    exec_st_b(r5(reg2), u16(d), r5(reg1));
}
void op_st_h(int32_t reg2, int32_t d, int32_t reg1) {
    exec_st_h(r5(reg2), u16(d), r5(reg1));
}
void op_st_w(int32_t reg2, int32_t d, int32_t reg1) {
    exec_st_w(r5(reg2), u16(d), r5(reg1));
}
void op_out_b(int32_t reg2, int32_t d, int32_t reg1) {
    exec_out_b(r5(reg2), u16(d), r5(reg1));
}
void op_out_h(int32_t reg2, int32_t d, int32_t reg1) {
    exec_out_h(r5(reg2), u16(d), r5(reg1));
}
void op_out_w(int32_t reg2, int32_t d, int32_t reg1) {
    exec_out_w(r5(reg2), u16(d), r5(reg1));
}
void op_maci(int32_t, int32_t, int32_t) {}

// muli: the low word of the unsigned product of a register and a
// sign-extended immediate, with PSW bit 10 raised when the high word is not
// the low word's sign extension. Numbers that name no register do nothing.
void op_muli(int32_t src, int32_t dst, int32_t imm) {
    if (src < 0 || src > 31 || dst < 0 || dst > 31) return;
    uint64_t p = static_cast<uint64_t>(cpu_state.gpr[src]) *
                 sign_extend16(static_cast<uint32_t>(imm) & 0xFFFF);
    uint32_t low = static_cast<uint32_t>(p);
    uint32_t high = static_cast<uint32_t>(p >> 32);
    cpu_state.gpr[dst] = low;
    if (high != ((low & 0x80000000u) ? 0xFFFFFFFFu : 0)) cpu_state.sysreg[SR_PSW] |= 0x400;
}

// FMT_III: (disp9), 0x40 + condition code; pc is the branch's address.
V810_INLINE void branch(uint32_t cond, int32_t disp9) {
    cpu_state.pc = exec_bcond(cond, u16(disp9) & 0x1FF, cpu_state.pc, psw());
}

// clang-format off
void op_bv(int32_t d, int32_t, int32_t) { branch(0, d); }
void op_bl(int32_t d, int32_t, int32_t) { branch(1, d); }
void op_be(int32_t d, int32_t, int32_t) { branch(2, d); }
void op_bnh(int32_t d, int32_t, int32_t) { branch(3, d); }
void op_bn(int32_t d, int32_t, int32_t) { branch(4, d); }
void op_br(int32_t d, int32_t, int32_t) { branch(5, d); }
void op_blt(int32_t d, int32_t, int32_t) { branch(6, d); }
void op_ble(int32_t d, int32_t, int32_t) { branch(7, d); }
void op_bnv(int32_t d, int32_t, int32_t) { branch(8, d); }
void op_bnl(int32_t d, int32_t, int32_t) { branch(9, d); }
void op_bne(int32_t d, int32_t, int32_t) { branch(10, d); }
void op_bh(int32_t d, int32_t, int32_t) { branch(11, d); }
void op_bp(int32_t d, int32_t, int32_t) { branch(12, d); }
void op_nop(int32_t d, int32_t, int32_t) { branch(13, d); }
void op_bge(int32_t d, int32_t, int32_t) { branch(14, d); }
void op_bgt(int32_t d, int32_t, int32_t) { branch(15, d); }
// clang-format on

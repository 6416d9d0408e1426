// The opcode table set shared by the interpreter and the disassembler.
#pragma once

#include <cstdint>

enum OpFormat : int32_t {
    FMT_I = 1,
    FMT_II = 2,
    FMT_III = 3,
    FMT_IV = 4,
    FMT_V = 5,
    FMT_VI_LD = 6,
    FMT_NONE = 9,
    FMT_VI_ST = 10,
    FMT_BSTR = 11,
    FMT_FPP = 12,
    FMT_INVALID = 13,
};

using OpHandler = void (*)(int32_t, int32_t, int32_t);

struct OpcodeInfo {
    int32_t format;
    const char* mnemonic;  // 5 characters, blank-padded
    OpHandler handler;
};

struct SubOpInfo {
    const char* mnemonic;  // 7 characters, blank-padded
    OpHandler handler;
};

constexpr int OPCODE_COUNT = 80;  // 64 opcodes, then 16 branch conditions
extern const OpcodeInfo opcode_table[OPCODE_COUNT];
extern const SubOpInfo bstr_table[16];
extern const SubOpInfo fpu_table[16];

// Main-table handlers (the interpreter performs the same operations inline).
void op_mov(int32_t, int32_t, int32_t);
void op_add(int32_t, int32_t, int32_t);
void op_sub(int32_t, int32_t, int32_t);
void op_cmp(int32_t, int32_t, int32_t);
void op_shl(int32_t, int32_t, int32_t);
void op_shr(int32_t, int32_t, int32_t);
void op_jmp(int32_t, int32_t, int32_t);
void op_sar(int32_t, int32_t, int32_t);
void op_mul(int32_t, int32_t, int32_t);
void op_div(int32_t, int32_t, int32_t);
void op_mulu(int32_t, int32_t, int32_t);
void op_divu(int32_t, int32_t, int32_t);
void op_or(int32_t, int32_t, int32_t);
void op_and(int32_t, int32_t, int32_t);
void op_xor(int32_t, int32_t, int32_t);
void op_not(int32_t, int32_t, int32_t);
void op_mov_imm(int32_t, int32_t, int32_t);
void op_add_imm(int32_t, int32_t, int32_t);
void op_setf(int32_t, int32_t, int32_t);
void op_cmp_imm(int32_t, int32_t, int32_t);
void op_shl_imm(int32_t, int32_t, int32_t);
void op_shr_imm(int32_t, int32_t, int32_t);
void op_ei(int32_t, int32_t, int32_t);
void op_sar_imm(int32_t, int32_t, int32_t);
void op_trap(int32_t, int32_t, int32_t);
void op_reti(int32_t, int32_t, int32_t);
void op_halt(int32_t, int32_t, int32_t);
void op_ldsr(int32_t, int32_t, int32_t);
void op_stsr(int32_t, int32_t, int32_t);
void op_di(int32_t, int32_t, int32_t);
void op_bstr(int32_t, int32_t, int32_t);
void op_invalid(int32_t, int32_t, int32_t);
void op_movea(int32_t, int32_t, int32_t);
void op_addi(int32_t, int32_t, int32_t);
void op_jr(int32_t, int32_t, int32_t);
void op_jal(int32_t, int32_t, int32_t);
void op_ori(int32_t, int32_t, int32_t);
void op_andi(int32_t, int32_t, int32_t);
void op_xori(int32_t, int32_t, int32_t);
void op_movhi(int32_t, int32_t, int32_t);
void op_ld_b(int32_t, int32_t, int32_t);
void op_ld_h(int32_t, int32_t, int32_t);
void op_muli(int32_t, int32_t, int32_t);
void op_ld_w(int32_t, int32_t, int32_t);
void op_st_b(int32_t, int32_t, int32_t);
void op_st_h(int32_t, int32_t, int32_t);
void op_maci(int32_t, int32_t, int32_t);
void op_st_w(int32_t, int32_t, int32_t);
void op_in_b(int32_t, int32_t, int32_t);
void op_in_h(int32_t, int32_t, int32_t);
void op_caxi(int32_t, int32_t, int32_t);
void op_in_w(int32_t, int32_t, int32_t);
void op_out_b(int32_t, int32_t, int32_t);
void op_out_h(int32_t, int32_t, int32_t);
void op_fpp(int32_t, int32_t, int32_t);
void op_out_w(int32_t, int32_t, int32_t);
void op_bv(int32_t, int32_t, int32_t);
void op_bl(int32_t, int32_t, int32_t);
void op_be(int32_t, int32_t, int32_t);
void op_bnh(int32_t, int32_t, int32_t);
void op_bn(int32_t, int32_t, int32_t);
void op_br(int32_t, int32_t, int32_t);
void op_blt(int32_t, int32_t, int32_t);
void op_ble(int32_t, int32_t, int32_t);
void op_bnv(int32_t, int32_t, int32_t);
void op_bnl(int32_t, int32_t, int32_t);
void op_bne(int32_t, int32_t, int32_t);
void op_bh(int32_t, int32_t, int32_t);
void op_bp(int32_t, int32_t, int32_t);
void op_nop(int32_t, int32_t, int32_t);
void op_bge(int32_t, int32_t, int32_t);
void op_bgt(int32_t, int32_t, int32_t);

// Bit-string sub-operations: traces only.
void op_sch0bsu(int32_t, int32_t, int32_t);
void op_sch0bsd(int32_t, int32_t, int32_t);
void op_sch1bsu(int32_t, int32_t, int32_t);
void op_sch1bsd(int32_t, int32_t, int32_t);
void op_orbsu(int32_t, int32_t, int32_t);
void op_andbsu(int32_t, int32_t, int32_t);
void op_xorbsu(int32_t, int32_t, int32_t);
void op_movbsu(int32_t, int32_t, int32_t);
void op_ornbsu(int32_t, int32_t, int32_t);
void op_andnbsu(int32_t, int32_t, int32_t);
void op_xornbsu(int32_t, int32_t, int32_t);
void op_notbsu(int32_t, int32_t, int32_t);

// Floating-point sub-operations, in extended precision rounded to single.
void op_cmpf_s(int32_t, int32_t, int32_t);
void op_cvt_ws(int32_t, int32_t, int32_t);
void op_cvt_sw(int32_t, int32_t, int32_t);
void op_addf_s(int32_t, int32_t, int32_t);
void op_subf_s(int32_t, int32_t, int32_t);
void op_mulf_s(int32_t, int32_t, int32_t);
void op_divf_s(int32_t, int32_t, int32_t);
void op_trnc_sw(int32_t, int32_t, int32_t);

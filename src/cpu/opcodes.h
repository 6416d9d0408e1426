// The opcode table set shared by the interpreter and the disassembler.
#pragma once

#include <cstdint>

#include "cpu/opcode_list.h"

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

// The opcode-table handlers, one per entry of the list. They take the
// entry's decoded fields in its format's argument order; the interpreter does
// not call them.
#define V810_DECLARE_HANDLER(index, name, mnemonic, format, handler) \
    void op_##name(int32_t, int32_t, int32_t);
V810_OPCODES(V810_DECLARE_HANDLER)
#undef V810_DECLARE_HANDLER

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

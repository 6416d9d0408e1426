// The opcode table set shared by the interpreter, the disassembler and the
// opcode-table handlers. Mnemonics are blank-padded to a fixed width so the
// disassembler's columns line up.
#include "cpu/opcodes.h"

// clang-format off
const OpcodeInfo opcode_table[OPCODE_COUNT] = {
    // 0x00: register-register
    {FMT_I,       "mov  ", op_mov},      {FMT_I,       "add  ", op_add},
    {FMT_I,       "sub  ", op_sub},      {FMT_I,       "cmp  ", op_cmp},
    {FMT_I,       "shl  ", op_shl},      {FMT_I,       "shr  ", op_shr},
    {FMT_I,       "jmp  ", op_jmp},      {FMT_I,       "sar  ", op_sar},
    {FMT_I,       "mul  ", op_mul},      {FMT_I,       "div  ", op_div},
    {FMT_I,       "mulu ", op_mulu},     {FMT_I,       "divu ", op_divu},
    {FMT_I,       "or   ", op_or},       {FMT_I,       "and  ", op_and},
    {FMT_I,       "xor  ", op_xor},      {FMT_I,       "not  ", op_not},
    // 0x10: register-immediate and system
    {FMT_II,      "mov  ", op_mov_imm},  {FMT_II,      "add  ", op_add_imm},
    {FMT_II,      "setf ", op_setf},     {FMT_II,      "cmp  ", op_cmp_imm},
    {FMT_II,      "shl  ", op_shl_imm},  {FMT_II,      "shr  ", op_shr_imm},
    {FMT_II,      "EI   ", op_ei},       {FMT_II,      "sar  ", op_sar_imm},
    {FMT_II,      "trap ", op_trap},     {FMT_NONE,    "reti ", op_reti},
    {FMT_NONE,    "halt ", op_halt},     {FMT_INVALID, "???  ", op_invalid},
    {FMT_II,      "ldsr ", op_ldsr},     {FMT_II,      "stsr ", op_stsr},
    {FMT_II,      "DI   ", op_di},       {FMT_BSTR,    "BSTR ", op_bstr},
    // 0x20: never selected (bits 15-13 = 100 decode as branches), then imm16
    {FMT_INVALID, "???  ", op_invalid},  {FMT_INVALID, "???  ", op_invalid},
    {FMT_INVALID, "???  ", op_invalid},  {FMT_INVALID, "???  ", op_invalid},
    {FMT_INVALID, "???  ", op_invalid},  {FMT_INVALID, "???  ", op_invalid},
    {FMT_INVALID, "???  ", op_invalid},  {FMT_INVALID, "???  ", op_invalid},
    {FMT_V,       "movea", op_movea},    {FMT_V,       "addi ", op_addi},
    {FMT_IV,      "jr   ", op_jr},       {FMT_IV,      "jal  ", op_jal},
    {FMT_V,       "ori  ", op_ori},      {FMT_V,       "andi ", op_andi},
    {FMT_V,       "xori ", op_xori},     {FMT_V,       "movhi", op_movhi},
    // 0x30: loads, stores, ports, FPP
    {FMT_VI_LD,   "ld.b ", op_ld_b},     {FMT_VI_LD,   "ld.h ", op_ld_h},
    {FMT_INVALID, "muli ", op_muli},     {FMT_VI_LD,   "ld.w ", op_ld_w},
    {FMT_VI_ST,   "st.b ", op_st_b},     {FMT_VI_ST,   "st.h ", op_st_h},
    {FMT_INVALID, "maci ", op_maci},     {FMT_VI_ST,   "st.w ", op_st_w},
    {FMT_VI_LD,   "in.b ", op_in_b},     {FMT_VI_LD,   "in.h ", op_in_h},
    {FMT_VI_LD,   "caxi ", op_caxi},     {FMT_VI_LD,   "in.w ", op_in_w},
    {FMT_VI_ST,   "out.b", op_out_b},    {FMT_VI_ST,   "out.h", op_out_h},
    {FMT_FPP,     "FPP  ", op_fpp},      {FMT_VI_ST,   "out.w", op_out_w},
    // 0x40: conditional branches, 0x40 + condition code
    {FMT_III,     "bv   ", op_bv},       {FMT_III,     "bl   ", op_bl},
    {FMT_III,     "be   ", op_be},       {FMT_III,     "bnh  ", op_bnh},
    {FMT_III,     "bn   ", op_bn},       {FMT_III,     "br   ", op_br},
    {FMT_III,     "blt  ", op_blt},      {FMT_III,     "ble  ", op_ble},
    {FMT_III,     "bnv  ", op_bnv},      {FMT_III,     "bnl  ", op_bnl},
    {FMT_III,     "bne  ", op_bne},      {FMT_III,     "bh   ", op_bh},
    {FMT_III,     "bp   ", op_bp},       {FMT_III,     "nop  ", op_nop},
    {FMT_III,     "bge  ", op_bge},      {FMT_III,     "bgt  ", op_bgt},
};

const SubOpInfo bstr_table[16] = {
    {"SCH0BSU", op_sch0bsu}, {"SCH0BSD", op_sch0bsd}, {"SCH1BSU", op_sch1bsu},  // 0-2
    {"SCH1BSD", op_sch1bsd}, {"BError4", op_invalid}, {"BError5", op_invalid},  // 3-5
    {"BError6", op_invalid}, {"BError7", op_invalid}, {"ORBSU  ", op_orbsu},    // 6-8
    {"ANDBSU ", op_andbsu},  {"XORBSU ", op_xorbsu},  {"MOVBSU ", op_movbsu},   // 9-11
    {"ORNBSU ", op_ornbsu},  {"ANDNBSU", op_andnbsu}, {"XORNBSU", op_xornbsu},  // 12-14
    {"NOTBSU ", op_notbsu},                                                     // 15
};

const SubOpInfo fpu_table[16] = {
    {"cmpf.s ", op_cmpf_s},  {"FError1", op_invalid}, {"cvt.ws ", op_cvt_ws},   // 0-2
    {"cvt.sw ", op_cvt_sw},  {"addf.s ", op_addf_s},  {"subf.s ", op_subf_s},   // 3-5
    {"mulf.s ", op_mulf_s},  {"divf.s ", op_divf_s},  {"FError8", op_invalid},  // 6-8
    {"FError9", op_invalid}, {"FErrorA", op_invalid}, {"trnc.sw", op_trnc_sw},  // 9-11
    {"FErrorC", op_invalid}, {"FErrorD", op_invalid}, {"FErrorE", op_invalid},  // 12-14
    {"FErrorF", op_invalid},                                                    // 15
};
// clang-format on

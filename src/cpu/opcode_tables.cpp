// The opcode table set shared by the interpreter, the disassembler and the
// opcode-table handlers. Mnemonics are blank-padded to a fixed width so the
// disassembler's columns line up.
#include "cpu/opcodes.h"

#define V810_TABLE_ENTRY(index, name, mnemonic, format, handler) {format, mnemonic, op_##name},
const OpcodeInfo opcode_table[OPCODE_COUNT] = {V810_OPCODES(V810_TABLE_ENTRY)};
#undef V810_TABLE_ENTRY

// The list is in index order, one entry per index.
#define V810_INDEX(index, name, mnemonic, format, handler) index,
constexpr int listed_index[] = {V810_OPCODES(V810_INDEX)};
#undef V810_INDEX
constexpr bool indexes_in_order() {
    if (sizeof listed_index / sizeof listed_index[0] != OPCODE_COUNT) return false;
    for (int i = 0; i < OPCODE_COUNT; ++i)
        if (listed_index[i] != i) return false;
    return true;
}
static_assert(indexes_in_order(), "opcode list out of order");

// clang-format off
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

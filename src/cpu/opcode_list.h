// The V810 opcodes, listed once. opcode_table, the declarations and
// definitions of the opcode-table handlers, the interpreter's dispatch table
// and the decode step of each interpreter body are all made from this list,
// so an opcode is added or changed on one line.
//
// X(index, name, mnemonic, format, handler): the handler op_<name> and the
// body <name> in opcode_bodies.inc. handler is BODY when op_<name> runs that
// body on its arguments, OWN when op_<name> is written by hand (muli: the
// interpreter skips it as invalid, its handler multiplies).
//
// The groups follow the first halfword: bits 15 to 10 select 0x00 to 0x3F,
// except that bits 15 to 13 = 100 select the conditional branches 0x40 + the
// condition code (bits 12 to 9), which is why 0x20 to 0x27 never decode.
#pragma once

// clang-format off

// 0x00-0x1F: register and 5-bit immediate forms, system instructions.
#define V810_OPCODES_SHORT(X)                      \
    X(0x00, mov,     "mov  ", FMT_I,       BODY)   \
    X(0x01, add,     "add  ", FMT_I,       BODY)   \
    X(0x02, sub,     "sub  ", FMT_I,       BODY)   \
    X(0x03, cmp,     "cmp  ", FMT_I,       BODY)   \
    X(0x04, shl,     "shl  ", FMT_I,       BODY)   \
    X(0x05, shr,     "shr  ", FMT_I,       BODY)   \
    X(0x06, jmp,     "jmp  ", FMT_I,       BODY)   \
    X(0x07, sar,     "sar  ", FMT_I,       BODY)   \
    X(0x08, mul,     "mul  ", FMT_I,       BODY)   \
    X(0x09, div,     "div  ", FMT_I,       BODY)   \
    X(0x0A, mulu,    "mulu ", FMT_I,       BODY)   \
    X(0x0B, divu,    "divu ", FMT_I,       BODY)   \
    X(0x0C, or,      "or   ", FMT_I,       BODY)   \
    X(0x0D, and,     "and  ", FMT_I,       BODY)   \
    X(0x0E, xor,     "xor  ", FMT_I,       BODY)   \
    X(0x0F, not,     "not  ", FMT_I,       BODY)   \
    X(0x10, mov_imm, "mov  ", FMT_II,      BODY)   \
    X(0x11, add_imm, "add  ", FMT_II,      BODY)   \
    X(0x12, setf,    "setf ", FMT_II,      BODY)   \
    X(0x13, cmp_imm, "cmp  ", FMT_II,      BODY)   \
    X(0x14, shl_imm, "shl  ", FMT_II,      BODY)   \
    X(0x15, shr_imm, "shr  ", FMT_II,      BODY)   \
    X(0x16, ei,      "EI   ", FMT_II,      BODY)   \
    X(0x17, sar_imm, "sar  ", FMT_II,      BODY)   \
    X(0x18, trap,    "trap ", FMT_II,      BODY)   \
    X(0x19, reti,    "reti ", FMT_NONE,    BODY)   \
    X(0x1A, halt,    "halt ", FMT_NONE,    BODY)   \
    X(0x1B, invalid, "???  ", FMT_INVALID, BODY)   \
    X(0x1C, ldsr,    "ldsr ", FMT_II,      BODY)   \
    X(0x1D, stsr,    "stsr ", FMT_II,      BODY)   \
    X(0x1E, di,      "DI   ", FMT_II,      BODY)   \
    X(0x1F, bstr,    "BSTR ", FMT_BSTR,    BODY)

// 0x20-0x27: never decoded; only the table holds them.
#define V810_OPCODES_NEVER_DECODED(X)              \
    X(0x20, invalid, "???  ", FMT_INVALID, BODY)   \
    X(0x21, invalid, "???  ", FMT_INVALID, BODY)   \
    X(0x22, invalid, "???  ", FMT_INVALID, BODY)   \
    X(0x23, invalid, "???  ", FMT_INVALID, BODY)   \
    X(0x24, invalid, "???  ", FMT_INVALID, BODY)   \
    X(0x25, invalid, "???  ", FMT_INVALID, BODY)   \
    X(0x26, invalid, "???  ", FMT_INVALID, BODY)   \
    X(0x27, invalid, "???  ", FMT_INVALID, BODY)

// 0x28-0x3F: 16-bit immediates, long jumps, loads, stores, ports, FPP.
#define V810_OPCODES_LONG(X)                       \
    X(0x28, movea,   "movea", FMT_V,       BODY)   \
    X(0x29, addi,    "addi ", FMT_V,       BODY)   \
    X(0x2A, jr,      "jr   ", FMT_IV,      BODY)   \
    X(0x2B, jal,     "jal  ", FMT_IV,      BODY)   \
    X(0x2C, ori,     "ori  ", FMT_V,       BODY)   \
    X(0x2D, andi,    "andi ", FMT_V,       BODY)   \
    X(0x2E, xori,    "xori ", FMT_V,       BODY)   \
    X(0x2F, movhi,   "movhi", FMT_V,       BODY)   \
    X(0x30, ld_b,    "ld.b ", FMT_VI_LD,   BODY)   \
    X(0x31, ld_h,    "ld.h ", FMT_VI_LD,   BODY)   \
    X(0x32, muli,    "muli ", FMT_INVALID, OWN)    \
    X(0x33, ld_w,    "ld.w ", FMT_VI_LD,   BODY)   \
    X(0x34, st_b,    "st.b ", FMT_VI_ST,   BODY)   \
    X(0x35, st_h,    "st.h ", FMT_VI_ST,   BODY)   \
    X(0x36, maci,    "maci ", FMT_INVALID, BODY)   \
    X(0x37, st_w,    "st.w ", FMT_VI_ST,   BODY)   \
    X(0x38, in_b,    "in.b ", FMT_VI_LD,   BODY)   \
    X(0x39, in_h,    "in.h ", FMT_VI_LD,   BODY)   \
    X(0x3A, caxi,    "caxi ", FMT_VI_LD,   BODY)   \
    X(0x3B, in_w,    "in.w ", FMT_VI_LD,   BODY)   \
    X(0x3C, out_b,   "out.b", FMT_VI_ST,   BODY)   \
    X(0x3D, out_h,   "out.h", FMT_VI_ST,   BODY)   \
    X(0x3E, fpp,     "FPP  ", FMT_FPP,     BODY)   \
    X(0x3F, out_w,   "out.w", FMT_VI_ST,   BODY)

// 0x40-0x4F: the conditional branches, 0x40 + the condition code.
#define V810_OPCODES_BRANCH(X)                     \
    X(0x40, bv,      "bv   ", FMT_III,     BODY)   \
    X(0x41, bl,      "bl   ", FMT_III,     BODY)   \
    X(0x42, be,      "be   ", FMT_III,     BODY)   \
    X(0x43, bnh,     "bnh  ", FMT_III,     BODY)   \
    X(0x44, bn,      "bn   ", FMT_III,     BODY)   \
    X(0x45, br,      "br   ", FMT_III,     BODY)   \
    X(0x46, blt,     "blt  ", FMT_III,     BODY)   \
    X(0x47, ble,     "ble  ", FMT_III,     BODY)   \
    X(0x48, bnv,     "bnv  ", FMT_III,     BODY)   \
    X(0x49, bnl,     "bnl  ", FMT_III,     BODY)   \
    X(0x4A, bne,     "bne  ", FMT_III,     BODY)   \
    X(0x4B, bh,      "bh   ", FMT_III,     BODY)   \
    X(0x4C, bp,      "bp   ", FMT_III,     BODY)   \
    X(0x4D, nop,     "nop  ", FMT_III,     BODY)   \
    X(0x4E, bge,     "bge  ", FMT_III,     BODY)   \
    X(0x4F, bgt,     "bgt  ", FMT_III,     BODY)

// clang-format on

// Every entry in index order: the 80 entries of opcode_table.
#define V810_OPCODES(X)           \
    V810_OPCODES_SHORT(X)         \
    V810_OPCODES_NEVER_DECODED(X) \
    V810_OPCODES_LONG(X)          \
    V810_OPCODES_BRANCH(X)

// Every opcode the interpreter can decode, each name once.
#define V810_DECODED_OPCODES(X) \
    V810_OPCODES_SHORT(X)       \
    V810_OPCODES_LONG(X)        \
    V810_OPCODES_BRANCH(X)

// A number for each body: the switch form of the dispatch and the
// opcode-table handlers select bodies by it.
enum Body : int {
#define V810_BODY_ID(index, name, mnemonic, format, handler) BODY_##name,
    V810_DECODED_OPCODES(V810_BODY_ID)
#undef V810_BODY_ID
};

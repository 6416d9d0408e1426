// The fields of a V810 instruction, decoded in one place for the interpreter
// and the disassembler. h is the first halfword (b0 + 256 * b1), h2 the
// second (b2 + 256 * b3), b0 to b3 being the bytes in address order.
#pragma once

#include <cstdint>

#include "cpu/opcodes.h"

// Bits 15 to 10, except that bits 15 to 13 = 100 make a conditional branch,
// 0x40 plus the condition code in bits 12 to 9.
constexpr uint32_t insn_opcode(uint32_t h) {
    return (h >> 13) == 4 ? h >> 9 : h >> 10;
}
constexpr uint32_t insn_reg1(uint32_t h) {
    return h & 0x1F;
}
constexpr uint32_t insn_reg2(uint32_t h) {
    return (h >> 5) & 0x1F;
}
// FMT_III: bits 8 to 0 with bit 0 cleared.
constexpr uint32_t insn_disp9(uint32_t h) {
    return h & 0x1FE;
}
// FMT_IV: bits 9 to 0 of the first halfword above the whole second.
constexpr uint32_t insn_disp26(uint32_t h, uint32_t h2) {
    return ((h & 0x3FF) << 16) | h2;
}
// FMT_FPP: bits 15 to 10 of the second halfword.
constexpr uint32_t insn_fpp_subop(uint32_t h2) {
    return h2 >> 10;
}

// Bytes an instruction of the format occupies.
constexpr uint32_t format_size(int32_t format) {
    switch (format) {
        case FMT_IV:
        case FMT_V:
        case FMT_VI_LD:
        case FMT_VI_ST:
        case FMT_FPP:
            return 4;
        default:
            return 2;
    }
}
// How far decoding moves pc: branches and long jumps leave it at the
// instruction for the execute step.
constexpr uint32_t format_decode_step(int32_t format) {
    return format == FMT_III || format == FMT_IV ? 0 : format_size(format);
}

static_assert(insn_opcode(0x9A00) == 0x4D && insn_opcode(0x8000) == 0x40 &&
                  insn_opcode(0xA000) == 0x28 && insn_opcode(0x7FFF) == 0x1F,
              "branches are 0x40 + condition, the rest bits 15 to 10");

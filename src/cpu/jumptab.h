// How the interpreter reaches its opcode bodies, decided here and nowhere
// else (included by execute.cpp only, inside v810_run's loop).
//
// With GCC or Clang the bodies are labels in a table indexed by the
// instruction's first byte (bits 15 to 8), and every body ends with its own
// copy of the next instruction's fetch and its own indirect jump, so the host
// predicts each jump from the opcode before it; on our benchmarks that beats
// the switch by a wide margin. Elsewhere, or with V810_DISPATCH_SWITCH
// defined, the bodies are the cases of one switch and each returns to a
// single fetch.
//
// Both forms rest on what execute.cpp defines: FETCH_FOLLOWING() and
// FETCH_TARGET(target), which end the stretch or fetch the next instruction
// (the one that follows, or the one at a jump's target, whose address is
// checked), the labels next and next_jump of the switch form, DECODE(format),
// the decode step of a body, and the locals pc and op_byte (the high byte of
// the first halfword).
#pragma once

#include "cpu/decode.h"
#include "cpu/opcode_list.h"

#if !defined(V810_DISPATCH_SWITCH) && defined(__GNUC__)
#define V810_JUMP_TABLE 1
#else
#define V810_JUMP_TABLE 0
#endif

#if V810_JUMP_TABLE

// Main opcodes own four values of the first byte, branches two.
#define V810_LABEL4(index, name, mnemonic, format, handler) \
    &&L_##name, &&L_##name, &&L_##name, &&L_##name,
#define V810_LABEL2(index, name, mnemonic, format, handler) &&L_##name, &&L_##name,
// clang-format off
#define V810_DISPATCH_TABLE                                                \
    static const void* const dispatch_table[256] = {                       \
        V810_OPCODES_SHORT(V810_LABEL4)                                    \
        V810_OPCODES_BRANCH(V810_LABEL2)                                   \
        V810_OPCODES_LONG(V810_LABEL4)};                                   \
    static_assert(sizeof dispatch_table / sizeof dispatch_table[0] == 256, \
                  "one label for every first byte")
// clang-format on

#define vmdispatch goto* dispatch_table[op_byte]
// clang-format off
#define vmcase(name) L_##name: DECODE(format_of_##name);
// clang-format on
#define vmbreak            \
    do {                   \
        FETCH_FOLLOWING(); \
        vmdispatch;        \
    } while (0)
#define vmjump(target)        \
    do {                      \
        FETCH_TARGET(target); \
        vmdispatch;           \
    } while (0)

#else

#define V810_BODY4(index, name, mnemonic, format, handler) \
    BODY_##name, BODY_##name, BODY_##name, BODY_##name,
#define V810_BODY2(index, name, mnemonic, format, handler) BODY_##name, BODY_##name,
// clang-format off
#define V810_DISPATCH_TABLE                              \
    static constexpr uint8_t body_of_byte[256] = {       \
        V810_OPCODES_SHORT(V810_BODY4)                   \
        V810_OPCODES_BRANCH(V810_BODY2)                  \
        V810_OPCODES_LONG(V810_BODY4)}
// clang-format on

#define vmdispatch switch (body_of_byte[op_byte])
#define vmcase(name)  \
    case BODY_##name: \
        DECODE(format_of_##name);
#define vmbreak goto next
#define vmjump(target)                      \
    do {                                    \
        pc = static_cast<uint32_t>(target); \
        goto next_jump;                     \
    } while (0)

#endif

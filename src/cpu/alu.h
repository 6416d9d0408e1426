// The arithmetic the opcode bodies share: sign extensions, the condition
// flags and the branch conditions. The flags are always held as PSW bits 0
// to 3 (Z, S, OV, CY) in a word of their own: the interpreter keeps that word
// in a local while it runs and puts it back into the PSW wherever anything
// else may look, and the opcode-table handlers take it from the PSW and put
// it back.
#pragma once

#include <cstdint>

#include "cpu/sign_extend.h"
#include "cpu/v810.h"

#define V810_INLINE inline __attribute__((always_inline))

namespace alu {

// The sign extensions of sign_extend.h, written so that the compiler emits
// one sign-extending instruction or a shift pair instead of a test and a
// select. sext8 and sext16 take any value (only the low 8 or 16 bits count,
// as for sign_extend8 and sign_extend16); sext_field takes a field whose
// higher bits are already 0, as every caller here ensures.
V810_INLINE constexpr uint32_t sext8(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v & 0xFF)));
}
V810_INLINE constexpr uint32_t sext16(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v & 0xFFFF)));
}
template <unsigned BITS>
V810_INLINE constexpr uint32_t sext_field(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v << (32 - BITS)) >> (32 - BITS));
}
static_assert(sext8(0x80) == sign_extend8(0x80) && sext16(0x18000) == sign_extend16(0x18000),
              "same as sign_extend8 and sign_extend16");
static_assert(sext_field<5>(0x10) == sign_extend5(0x10) && sext_field<5>(0xF) == 0xF,
              "same as sign_extend5");
static_assert(sext_field<9>(0x1FE) == sign_extend9(0x1FE) && sext_field<9>(0xFF) == 0xFF,
              "same as sign_extend9");
static_assert(sext_field<26>(0x2000000) == sign_extend26(0x2000000) &&
                  sext_field<26>(0x1FFFFFF) == 0x1FFFFFF,
              "same as sign_extend26");

constexpr uint32_t FLAG_BITS = PSW_Z | PSW_S | PSW_OV | PSW_CY;

// The PSW with its four condition flags replaced by flags; every other bit stays.
V810_INLINE constexpr uint32_t with_flags(uint32_t psw, uint32_t flags) {
    return (psw & ~FLAG_BITS) | flags;
}

// Z and S of a result.
V810_INLINE uint32_t zs(uint32_t result) {
    return (static_cast<int32_t>(result) < 0 ? PSW_S : 0) + (result == 0 ? PSW_Z : 0);
}

// OV: signed overflow; CY: carry out of bit 31.
V810_INLINE uint32_t add(uint32_t& flags, uint32_t a, uint32_t b) {
    uint32_t result;
    int32_t signed_result;
    const bool cy = __builtin_add_overflow(a, b, &result);
    const bool ov =
        __builtin_add_overflow(static_cast<int32_t>(a), static_cast<int32_t>(b), &signed_result);
    flags = zs(result) + (ov ? PSW_OV : 0) + (cy ? PSW_CY : 0);
    return result;
}

// OV: signed overflow; CY: borrow (a below b, unsigned).
V810_INLINE uint32_t sub(uint32_t& flags, uint32_t a, uint32_t b) {
    uint32_t result;
    int32_t signed_result;
    const bool cy = __builtin_sub_overflow(a, b, &result);
    const bool ov =
        __builtin_sub_overflow(static_cast<int32_t>(a), static_cast<int32_t>(b), &signed_result);
    flags = zs(result) + (ov ? PSW_OV : 0) + (cy ? PSW_CY : 0);
    return result;
}

// The logic group and the results of multiply and divide: Z and S from the
// result, OV as given, CY kept.
V810_INLINE uint32_t logic(uint32_t& flags, uint32_t result, bool ov = false) {
    flags = (flags & PSW_CY) + zs(result) + (ov ? PSW_OV : 0);
    return result;
}

// Shifts by n = 0 to 31: OV cleared, CY the last bit shifted out (0 when n
// is 0). Each shifts a 64-bit value once, which leaves that bit beside the
// result.
V810_INLINE uint32_t shl(uint32_t& flags, uint32_t v, uint32_t n) {
    const uint64_t wide = static_cast<uint64_t>(v) << n;
    const uint32_t result = static_cast<uint32_t>(wide);
    flags = zs(result) + (static_cast<uint32_t>(wide >> 29) & PSW_CY);
    return result;
}
V810_INLINE uint32_t shr(uint32_t& flags, uint32_t v, uint32_t n) {
    const uint64_t wide = (static_cast<uint64_t>(v) << 32) >> n;
    const uint32_t result = static_cast<uint32_t>(wide >> 32);
    flags = zs(result) + (static_cast<uint32_t>(wide >> 28) & PSW_CY);
    return result;
}
V810_INLINE uint32_t sar(uint32_t& flags, uint32_t v, uint32_t n) {
    const int64_t wide = static_cast<int64_t>(static_cast<uint64_t>(v) << 32) >> n;
    const uint32_t result = static_cast<uint32_t>(static_cast<uint64_t>(wide) >> 32);
    flags = zs(result) + (static_cast<uint32_t>(static_cast<uint64_t>(wide) >> 28) & PSW_CY);
    return result;
}

// The sixteen branch conditions. With cond a constant this folds to a test
// or two of the flag bits.
V810_INLINE constexpr bool condition_holds(uint32_t cond, uint32_t flags) {
    const bool z = flags & PSW_Z, s = flags & PSW_S, ov = flags & PSW_OV, cy = flags & PSW_CY;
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
static_assert(condition_holds(5, 0) && !condition_holds(13, FLAG_BITS) &&
                  condition_holds(6, PSW_S) && !condition_holds(6, PSW_S | PSW_OV),
              "br always, nop never, blt on S xor OV");

}  // namespace alu

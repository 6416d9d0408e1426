// Sign extension from a field width to 32 bits, shared by the CPU, the
// disassembler and the renderer.
#pragma once

#include <cstdint>

constexpr uint32_t sign_extend5(uint32_t v) {
    return (v & 0x10) ? (v | 0xFFFFFFE0u) : v;
}
constexpr uint32_t sign_extend8(uint32_t v) {
    return (v & 0x80) ? ((v & 0xFF) | 0xFFFFFF00u) : (v & 0xFF);
}
constexpr uint32_t sign_extend9(uint32_t v) {
    return (v & 0x100) ? (v | 0xFFFFFE00u) : v;
}
constexpr uint32_t sign_extend12(uint32_t v) {
    return (v & 0x800) ? (v | 0xFFFFF000u) : v;
}
constexpr uint32_t sign_extend14(uint32_t v) {
    return (v & 0x2000) ? (v | 0xFFFFC000u) : v;
}
constexpr uint32_t sign_extend16(uint32_t v) {
    return (v & 0x8000) ? ((v & 0xFFFF) | 0xFFFF0000u) : (v & 0xFFFF);
}
constexpr uint32_t sign_extend26(uint32_t v) {
    return (v & 0x2000000) ? (v | 0xFC000000u) : v;
}

// The hardware timer, stepped by the interpreter at the start of every
// instruction: it has no clock of its own, so it counts executed instructions.
#pragma once

#include <cstdint>

#include "bus/memory_map.h"
#include "cpu/alu.h"

constexpr uint8_t TCR_ENABLE = 0x01;
constexpr uint8_t TCR_ZERO = 0x02;
constexpr uint8_t TCR_ZERO_INT = 0x08;
constexpr uint8_t TCR_FAST = 0x10;

// One tick. The count wraps instead of reloading, so an event happens at
// every tick that starts below twice the step. Returns true when the tick
// requests the timer interrupt (level 1), which the interpreter then enters.
V810_INLINE bool timer_tick() {
    HwRegisters& hw = memory_map.hw_regs;
    const uint32_t tcr = hw.TCR;
    if (!(tcr & TCR_ENABLE)) return false;
    const int32_t step = (tcr & TCR_FAST) ? 5 : 1;
    const int32_t c = ((hw.THB << 8) | hw.TLB) - step;
    hw.TLB = static_cast<uint8_t>(c & 0xFF);
    hw.THB = static_cast<uint8_t>((static_cast<uint32_t>(c) >> 8) & 0xFF);
    if (c >= step) return false;
    hw.TCR = static_cast<uint8_t>(tcr | TCR_ZERO);
    return (tcr & TCR_ZERO_INT) != 0;
}

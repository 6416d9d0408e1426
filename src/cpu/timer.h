// The hardware timer, stepped by the interpreter at the start of every
// instruction: it has no clock of its own, so it counts executed instructions.
//
// Most ticks only lower the count, and nothing can see the count but a read
// of the timer registers, a state save (both through hw_reg_read8) and the
// next event. So the interpreter takes the ticks up to the next event in
// bulk: it runs timer_quiet_ticks instructions as one stretch, leaves the
// count they give in TLB and THB at the stretch's end (and before any access
// to the hardware registers within it), and steps the tick of the event
// itself one by one with timer_tick.
#pragma once

#include <cstdint>

#include "bus/memory_map.h"
#include "cpu/alu.h"

constexpr uint8_t TCR_ENABLE = 0x01;
constexpr uint8_t TCR_ZERO = 0x02;
constexpr uint8_t TCR_ZERO_INT = 0x08;
constexpr uint8_t TCR_FAST = 0x10;

V810_INLINE uint32_t timer_step(uint32_t tcr) {
    return (tcr & TCR_FAST) ? 5 : 1;
}
V810_INLINE uint32_t timer_count() {
    return (memory_map.hw_regs.THB << 8) | memory_map.hw_regs.TLB;
}
// The count is stored modulo 65536.
V810_INLINE void set_timer_count(uint32_t c) {
    memory_map.hw_regs.TLB = static_cast<uint8_t>(c & 0xFF);
    memory_map.hw_regs.THB = static_cast<uint8_t>((c >> 8) & 0xFF);
}

// One tick. The count wraps instead of reloading, so an event happens at
// every tick that starts below twice the step. Returns true when the tick
// requests the timer interrupt (level 1), which the interpreter then enters.
V810_INLINE bool timer_tick() {
    HwRegisters& hw = memory_map.hw_regs;
    const uint32_t tcr = hw.TCR;
    if (!(tcr & TCR_ENABLE)) return false;
    const int32_t step = static_cast<int32_t>(timer_step(tcr));
    const int32_t c = static_cast<int32_t>(timer_count()) - step;
    set_timer_count(static_cast<uint32_t>(c));
    if (c >= step) return false;
    hw.TCR = static_cast<uint8_t>(tcr | TCR_ZERO);
    return (tcr & TCR_ZERO_INT) != 0;
}

// How many ticks from the count can pass before the one that raises an event
// (0 when the very next tick does): every tick that starts at 2 * step or
// above only lowers the count.
V810_INLINE uint32_t timer_quiet_ticks(uint32_t count, uint32_t step) {
    const uint32_t whole_steps = count / step;
    return whole_steps > 1 ? whole_steps - 1 : 0;
}

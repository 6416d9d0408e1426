// Everything a run of the CPU can change, copied out so that two runs from
// the same starting point can be compared (and the starting point restored
// between them): the CPU state but its log, the ring position, the register
// files, every RAM, the change flags and sram_used.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bus/memory_map.h"
#include "cpu/v810.h"

// A snapshot owns its copies, so later changes to the machine do not reach it. ROM is not part of
// it: whoever restores one must keep the same ROM contents for the two runs to be comparable.
struct MachineSnapshot {
    V810State cpu;
    int32_t trace_pos;
    HwRegisters hw;
    VipRegisters vip;
    std::vector<uint8_t> vip_mem, sound, wram, sram;
    int bg_segment[BG_SEGMENT_COUNT];
    int framebuffer, objects, bg_palette, obj_palette, brightness, sram_used;
};

// Replaces whatever the vector held. The region's buffer must be at least size bytes long.
inline void copy_region(std::vector<uint8_t>& to, const MemRegion& r, size_t size) {
    to.assign(r.buffer, r.buffer + size);
}

inline MachineSnapshot capture_machine() {
    MachineSnapshot s;
    s.cpu = cpu_state;
    // The stream belongs to whoever opened it and may be closed before the snapshot is used, so no
    // pointer to it is kept.
    s.cpu.log_file = nullptr;
    s.trace_pos = trace_pos;
    s.hw = memory_map.hw_regs;
    s.vip = memory_map.vip_regs;
    copy_region(s.vip_mem, memory_map.vip_mem_region, VIP_MEMORY_SIZE);
    copy_region(s.sound, memory_map.sound_region, SOUND_SIZE);
    copy_region(s.wram, memory_map.wram_region, WRAM_SIZE);
    copy_region(s.sram, memory_map.sram_region, SRAM_SIZE);
    memcpy(s.bg_segment, bg_segment_dirty, sizeof s.bg_segment);
    s.framebuffer = framebuffer_dirty;
    s.objects = objects_dirty;
    s.bg_palette = bg_palette_dirty;
    s.obj_palette = obj_palette_dirty;
    s.brightness = brightness_dirty;
    s.sram_used = sram_used;
    return s;
}

// Puts a snapshot back; the log stream stays whatever is open now.
inline void restore_machine(const MachineSnapshot& s) {
    // Set aside first, because the assignment below replaces the whole state and the snapshot's
    // own log pointer is null.
    FILE* log = cpu_state.log_file;
    cpu_state = s.cpu;
    cpu_state.log_file = log;
    trace_pos = s.trace_pos;
    memory_map.hw_regs = s.hw;
    memory_map.vip_regs = s.vip;
    // The bytes go back into the buffers already in use, so pointers into the regions stay valid.
    // The fixed sizes match those that capture_machine() copied.
    memcpy(memory_map.vip_mem_region.buffer, s.vip_mem.data(), VIP_MEMORY_SIZE);
    memcpy(memory_map.sound_region.buffer, s.sound.data(), SOUND_SIZE);
    memcpy(memory_map.wram_region.buffer, s.wram.data(), WRAM_SIZE);
    memcpy(memory_map.sram_region.buffer, s.sram.data(), SRAM_SIZE);
    memcpy(bg_segment_dirty, s.bg_segment, sizeof s.bg_segment);
    framebuffer_dirty = s.framebuffer;
    objects_dirty = s.objects;
    bg_palette_dirty = s.bg_palette;
    obj_palette_dirty = s.obj_palette;
    brightness_dirty = s.brightness;
    sram_used = s.sram_used;
}

// Compares field by field, so padding between the fields cannot make equal registers look
// different.
inline bool same_hw(const HwRegisters& a, const HwRegisters& b) {
    return a.SCR == b.SCR && a.WCR == b.WCR && a.TCR == b.TCR && a.THB == b.THB && a.TLB == b.TLB &&
           a.timer_reload == b.timer_reload && a.SHB == b.SHB && a.SLB == b.SLB &&
           a.CDRR == b.CDRR && a.CDTR == b.CDTR && a.CCSR == b.CCSR && a.CCR == b.CCR;
}

// Empty when the two agree, else the first few differences.
inline std::string machine_differences(const MachineSnapshot& a, const MachineSnapshot& b) {
    std::string out;
    char line[160];
    auto note = [&](const char* what, long i, unsigned long x, unsigned long y) {
        // The length is checked before a line is added, so the text may pass 1200 characters by
        // one line of at most 159; after that, differences are dropped.
        if (out.size() > 1200) return;
        snprintf(line, sizeof line, "%s[%ld]: %08lx vs %08lx\n", what, i, x, y);
        out += line;
    };
    if (a.cpu.pc != b.cpu.pc) note("pc", 0, a.cpu.pc, b.cpu.pc);
    for (int i = 0; i < 32; ++i)
        if (a.cpu.gpr[i] != b.cpu.gpr[i]) note("r", i, a.cpu.gpr[i], b.cpu.gpr[i]);
    for (int i = 0; i < 32; ++i)
        if (a.cpu.sysreg[i] != b.cpu.sysreg[i]) note("sr", i, a.cpu.sysreg[i], b.cpu.sysreg[i]);
    for (int i = 0; i < PC_TRACE_SIZE; ++i)
        if (a.cpu.pc_trace[i] != b.cpu.pc_trace[i])
            note("pc_trace", i, a.cpu.pc_trace[i], b.cpu.pc_trace[i]);
    if (a.trace_pos != b.trace_pos) note("trace_pos", 0, a.trace_pos, b.trace_pos);
    // These lines appear together when any field differs. If the difference is in a field not
    // printed here, such as WCR or CCR, both sides of each line may agree, but the result is still
    // not empty.
    if (!same_hw(a.hw, b.hw)) {
        note("TCR", 0, a.hw.TCR, b.hw.TCR);
        // The timer's two count bytes joined into one 16-bit value.
        note("count", 0, a.hw.THB << 8 | a.hw.TLB, b.hw.THB << 8 | b.hw.TLB);
        note("SCR/SLB/SHB", 0, a.hw.SCR << 16 | a.hw.SLB << 8 | a.hw.SHB,
             b.hw.SCR << 16 | b.hw.SLB << 8 | b.hw.SHB);
        note("timer_reload", 0, a.hw.timer_reload, b.hw.timer_reload);
    }
    // Compares the raw bytes of all the VIP registers but prints INTPND alone, so the two numbers
    // shown can be equal.
    if (memcmp(&a.vip, &b.vip, sizeof a.vip) != 0) note("vip_regs", 0, a.vip.INTPND, b.vip.INTPND);
    // Holds references, so the large memories are not copied again for the comparison.
    const struct {
        const char* name;
        const std::vector<uint8_t>& x;
        const std::vector<uint8_t>& y;
    } mems[] = {{"vip_mem", a.vip_mem, b.vip_mem},
                {"sound", a.sound, b.sound},
                {"wram", a.wram, b.wram},
                {"sram", a.sram, b.sram}};
    for (const auto& m : mems) {
        if (m.x == m.y) continue;
        // The search needs no bound of its own: capture_machine() gives both vectors the same
        // size, and they are known to differ, so it stops inside them. Only the first differing
        // byte is reported.
        size_t i = 0;
        while (m.x[i] == m.y[i]) ++i;
        note(m.name, static_cast<long>(i), m.x[i], m.y[i]);
    }
    // All the change flags share one line. It prints the framebuffer flag in bit 0 with the
    // objects flag shifted up by one; a difference in another flag brings up the line without
    // showing in its numbers.
    if (memcmp(a.bg_segment, b.bg_segment, sizeof a.bg_segment) != 0 ||
        a.framebuffer != b.framebuffer || a.objects != b.objects || a.bg_palette != b.bg_palette ||
        a.obj_palette != b.obj_palette || a.brightness != b.brightness)
        note("change flags", 0, a.framebuffer | a.objects << 1, b.framebuffer | b.objects << 1);
    if (a.sram_used != b.sram_used) note("sram_used", 0, a.sram_used, b.sram_used);
    return out;
}

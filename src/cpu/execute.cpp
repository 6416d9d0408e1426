// The interpreter: v810_run fetches, decodes and executes instructions one
// after the other, stepping the timer before each.
//
// The frame loop asks for thousands of instructions per emulated frame, so
// the per-instruction path is kept short: the fetch reads the ROM image
// directly, the program counter, the PSW and the trace ring's position live
// in locals (written back whenever something else may look at them), and
// the execute step is one switch that performs every opcode through the
// inline helpers of alu.h. Each case knows its opcode's format from opcode_table, so decoding
// is a shift of the first halfword, the register fields and the case's own
// length step; the second halfword is read only by the formats that have one.
#include <cstdlib>

#include "bus/debug_log.h"
#include "bus/memory_map.h"
#include "cpu/alu.h"
#include "cpu/disassembler.h"
#include "cpu/opcodes.h"
#include "cpu/timer.h"
#include "cpu/v810.h"
#include "frontend/settings.h"

namespace {

constexpr uint32_t ROM_BASE = 0x7000000;

// Code runs from the cartridge ROM only: anything else ends the program,
// leaving the last fetched addresses in the debug log.
[[noreturn]] __attribute__((noinline, cold)) void stop_invalid_pc(uint32_t before_mask) {
    dbg_printf(6, cpu_state.log_file, "\nPC Invalid %4x", static_cast<unsigned>(before_mask));
    if (cpu_state.log_file) {
        trace_dump();
        fclose(cpu_state.log_file);
        cpu_state.log_file = nullptr;
    }
    exit(1);
}

__attribute__((noinline, cold)) void trace_invalid(uint32_t pc, uint32_t b0, uint32_t b1) {
    dbg_printf(6, cpu_state.log_file, "\n%08lx\t\t%2x %2x  ;Invalid Opcode",
               static_cast<unsigned long>(pc), static_cast<unsigned>(b0),
               static_cast<unsigned>(b1));
}

// Bit-string group: the decode trace, then the sub-table handler.
__attribute__((noinline)) void dispatch_bstr(uint32_t sub, uint32_t reg2, uint32_t next_pc) {
    dbg_printf(6, cpu_state.log_file, "\nBitStr");
    if (sub < 16) {
        bstr_table[sub].handler(static_cast<int32_t>(reg2), 0, 0);
    } else {
        dbg_printf(6, cpu_state.log_file, "\n%08lx\tBSR Error: %04x",
                   static_cast<unsigned long>(next_pc), static_cast<unsigned>(sub));
    }
}

__attribute__((noinline, cold)) void trace_unhandled_trap() {
    dbg_printf(6, cpu_state.log_file, "\nUnhandled opcode! trap");
}

__attribute__((noinline, cold)) void trace_unhandled_halt() {
    dbg_printf(6, cpu_state.log_file, "\nUnhandled opcode! halt");
}

V810_INLINE void dispatch_fpp(uint32_t sub, uint32_t reg1, uint32_t reg2, uint32_t next_pc) {
    if (sub < 16) {
        fpu_table[sub].handler(static_cast<int32_t>(reg2), static_cast<int32_t>(reg1), 0);
    } else {
        dbg_printf(6, cpu_state.log_file, "\n%08lx\tFPU Error: %04x",
                   static_cast<unsigned long>(next_pc), static_cast<unsigned>(sub));
    }
}

// The fields of the first halfword h, and the second halfword (which for an
// instruction in the image's last halfword comes from the image's start, as
// the mirror would give it, so no fetch reads past the buffer).
V810_INLINE uint32_t field_reg1(uint32_t h) {
    return h & 0x1F;
}
V810_INLINE uint32_t field_reg2(uint32_t h) {
    return (h >> 5) & 0x1F;
}
V810_INLINE uint32_t field_disp9(uint32_t h) {
    return h & 0x1FE;
}
V810_INLINE uint32_t load16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// The loop, in two builds: with and without handing every address to the
// executed-address record. The setting cannot change during a run, and the
// usual build then spends nothing on it.
template <bool RECORD_PCS>
void run_instructions(int32_t count) {
    V810State& cpu = cpu_state;
    const MemRegion& rom = memory_map.rom_region;
    // rom.hi is 0x6FFFFFF + the image size: the mask keeps bits 24-26 and
    // the offset within the image, and clears bit 0.
    const uint32_t pc_mask = rom.hi & 0x7FFFFFE;
    const uint32_t image_mask = rom.hi - ROM_BASE;  // image size - 1
    const uint8_t* const image = rom.buffer;
    const uint8_t* const fetch_base = rom.bias;  // image - 0x7000000
    // pc, the PSW and the ring position live in locals; cpu_state's copies
    // are brought up to date around whatever else reads or writes them (the
    // system-register operations, reti, the sub-operations, interrupt entry).
    uint32_t pc = cpu.pc;
    uint32_t psw, flags;  // PSW without and with only bits 0 to 3
    auto load_psw = [&] {
        psw = cpu.sysreg[SR_PSW] & ~0xFu;
        flags = cpu.sysreg[SR_PSW] & 0xFu;
    };
    auto save_psw = [&] { cpu.sysreg[SR_PSW] = psw | flags; };
    load_psw();
    // trace_pos stays in 0 to 99; an unsigned copy indexes without widening.
    uintptr_t ring = static_cast<uint32_t>(trace_pos) % PC_TRACE_SIZE;

    do {
        if (timer_tick()) {
            cpu.pc = pc;
            save_psw();
            v810_interrupt(1);
            pc = cpu.pc;
            load_psw();
        }

        const uint32_t before_mask = pc;
        pc &= pc_mask;
        if (RECORD_PCS) pc_list_add(pc);
        cpu.pc_trace[ring] = pc;
        ring = ring + 1 == PC_TRACE_SIZE ? 0 : ring + 1;
        if (pc < ROM_BASE) {
            cpu.pc = pc;
            save_psw();
            trace_pos = static_cast<int32_t>(ring);
            stop_invalid_pc(before_mask);
        }

        const uint32_t offset = pc - ROM_BASE;
        const uint32_t h = load16(fetch_base + pc);
        cpu.gpr[0] = 0;
        const uint32_t reg1 = field_reg1(h);
        const uint32_t reg2 = field_reg2(h);
        // Read only by the 4-byte formats.
        auto half2 = [&] { return load16(image + ((offset + 2) & image_mask)); };
        auto disp26 = [&] { return ((h & 0x3FF) << 16) | half2(); };

        // Bits 15 to 9 select the case: a main opcode (bits 15 to 10) owns
        // the two values 2 * opcode and 2 * opcode + 1, except that 0x40 to
        // 0x4F (bits 15 to 13 = 100) are the conditional branches 0x40 plus
        // the condition code, which is why opcodes 0x20 to 0x27 never occur.
#define MAIN(opcode)   \
    case 2 * (opcode): \
    case 2 * (opcode) + 1
        // clang-format off
        switch (h >> 9) {
            // FMT_I
            MAIN(0x00): pc += 2; exec_mov(reg1, reg2); break;
            MAIN(0x01): pc += 2; exec_add(reg1, reg2, flags); break;
            MAIN(0x02): pc += 2; exec_sub(reg1, reg2, flags); break;
            MAIN(0x03): pc += 2; exec_cmp(reg1, reg2, flags); break;
            MAIN(0x04): pc += 2; exec_shl(reg1, reg2, flags); break;
            MAIN(0x05): pc += 2; exec_shr(reg1, reg2, flags); break;
            MAIN(0x06): pc = exec_jmp(reg1); break;
            MAIN(0x07): pc += 2; exec_sar(reg1, reg2, flags); break;
            MAIN(0x08): pc += 2; exec_mul(reg1, reg2, flags); break;
            MAIN(0x09): pc += 2; exec_div(reg1, reg2, flags); break;
            MAIN(0x0A): pc += 2; exec_mulu(reg1, reg2, flags); break;
            MAIN(0x0B): pc += 2; exec_divu(reg1, reg2, flags); break;
            MAIN(0x0C): pc += 2; exec_or(reg1, reg2, flags); break;
            MAIN(0x0D): pc += 2; exec_and(reg1, reg2, flags); break;
            MAIN(0x0E): pc += 2; exec_xor(reg1, reg2, flags); break;
            MAIN(0x0F): pc += 2; exec_not(reg1, reg2, flags); break;
            // FMT_II, FMT_NONE, FMT_BSTR
            MAIN(0x10): pc += 2; exec_mov_imm(reg1, reg2); break;
            MAIN(0x11): pc += 2; exec_add_imm(reg1, reg2, flags); break;
            MAIN(0x12): pc += 2; break;  // setf: not emulated
            MAIN(0x13): pc += 2; exec_cmp_imm(reg1, reg2, flags); break;
            MAIN(0x14): pc += 2; exec_shl_imm(reg1, reg2, flags); break;
            MAIN(0x15): pc += 2; exec_shr_imm(reg1, reg2, flags); break;
            MAIN(0x16): pc += 2; exec_ei(psw); break;
            MAIN(0x17): pc += 2; exec_sar_imm(reg1, reg2, flags); break;
            MAIN(0x18): pc += 2; trace_unhandled_trap(); break;
            MAIN(0x19): save_psw(); pc = exec_reti(); load_psw(); break;
            MAIN(0x1A): pc += 2; trace_unhandled_halt(); break;
            MAIN(0x1C): pc += 2; save_psw(); exec_ldsr(reg1, reg2); load_psw(); break;
            MAIN(0x1D): pc += 2; save_psw(); exec_stsr(reg1, reg2); break;
            MAIN(0x1E): pc += 2; exec_di(psw); break;
            MAIN(0x1F): pc += 2; save_psw(); dispatch_bstr(reg1, reg2, pc); load_psw(); break;
            // FMT_III: 0x40 + condition code
            case 0x40: pc = exec_bcond(0, field_disp9(h), pc, flags); break;
            case 0x41: pc = exec_bcond(1, field_disp9(h), pc, flags); break;
            case 0x42: pc = exec_bcond(2, field_disp9(h), pc, flags); break;
            case 0x43: pc = exec_bcond(3, field_disp9(h), pc, flags); break;
            case 0x44: pc = exec_bcond(4, field_disp9(h), pc, flags); break;
            case 0x45: pc = exec_bcond(5, field_disp9(h), pc, flags); break;
            case 0x46: pc = exec_bcond(6, field_disp9(h), pc, flags); break;
            case 0x47: pc = exec_bcond(7, field_disp9(h), pc, flags); break;
            case 0x48: pc = exec_bcond(8, field_disp9(h), pc, flags); break;
            case 0x49: pc = exec_bcond(9, field_disp9(h), pc, flags); break;
            case 0x4A: pc = exec_bcond(10, field_disp9(h), pc, flags); break;
            case 0x4B: pc = exec_bcond(11, field_disp9(h), pc, flags); break;
            case 0x4C: pc = exec_bcond(12, field_disp9(h), pc, flags); break;
            case 0x4D: pc += 2; break;  // nop: the never-taken condition
            case 0x4E: pc = exec_bcond(14, field_disp9(h), pc, flags); break;
            case 0x4F: pc = exec_bcond(15, field_disp9(h), pc, flags); break;
            // FMT_V, FMT_IV
            MAIN(0x28): pc += 4; exec_movea(half2(), reg1, reg2); break;
            MAIN(0x29): pc += 4; exec_addi(half2(), reg1, reg2, flags); break;
            MAIN(0x2A): pc = exec_jr(disp26(), pc); break;
            MAIN(0x2B): pc = exec_jal(disp26(), pc); break;
            MAIN(0x2C): pc += 4; exec_ori(half2(), reg1, reg2, flags); break;
            MAIN(0x2D): pc += 4; exec_andi(half2(), reg1, reg2, flags); break;
            MAIN(0x2E): pc += 4; exec_xori(half2(), reg1, reg2, flags); break;
            MAIN(0x2F): pc += 4; exec_movhi(half2(), reg1, reg2); break;
            // FMT_VI_LD, FMT_VI_ST, FMT_FPP
            MAIN(0x30): pc += 4; exec_ld_b(half2(), reg1, reg2); break;
            MAIN(0x31): pc += 4; exec_ld_h(half2(), reg1, reg2); break;
            MAIN(0x33): pc += 4; exec_ld_w(half2(), reg1, reg2); break;
            MAIN(0x34): pc += 4; exec_st_b(reg2, half2(), reg1); break;
            MAIN(0x35): pc += 4; exec_st_h(reg2, half2(), reg1); break;
            MAIN(0x37): pc += 4; exec_st_w(reg2, half2(), reg1); break;
            MAIN(0x38): pc += 4; exec_in_b(half2(), reg1, reg2); break;
            MAIN(0x39): pc += 4; exec_in_h(half2(), reg1, reg2); break;
            MAIN(0x3A): pc += 4; break;  // caxi: not emulated
            MAIN(0x3B): pc += 4; exec_in_w(half2(), reg1, reg2); break;
            MAIN(0x3C): pc += 4; exec_out_b(reg2, half2(), reg1); break;
            MAIN(0x3D): pc += 4; exec_out_h(reg2, half2(), reg1); break;
            MAIN(0x3E):
                pc += 4;
                save_psw();
                dispatch_fpp(half2() >> 10, reg1, reg2, pc);
                load_psw();
                break;
            MAIN(0x3F): pc += 4; exec_out_w(reg2, half2(), reg1); break;
            // FMT_INVALID: 0x1B, 0x32 muli, 0x36 maci
            default:
                trace_invalid(pc, h & 0xFF, h >> 8);
                pc += 2;
                break;
        }
            // clang-format on
#undef MAIN
    } while (--count > 0);

    cpu.pc = pc;
    save_psw();
    trace_pos = static_cast<int32_t>(ring);
}

}  // namespace

void v810_run(int32_t count) {
    if (count <= 0) return;
    if (settings.record_pcs)
        run_instructions<true>(count);
    else
        run_instructions<false>(count);
}

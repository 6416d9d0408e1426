// The interpreter: v810_run fetches, decodes and executes instructions one
// after the other, stepping the timer before each.
//
// The frame loop asks for thousands of instructions per emulated frame, so
// the per-instruction path is kept short: the fetch reads the ROM image
// directly, the program counter, the condition flags and the trace ring's
// position live in locals (written back whenever something else may look at
// them), and every opcode is performed in place by the code at its own label,
// through the inline helpers of alu.h. Each label's code is written for its
// opcode's format (as opcode_table gives it), so decoding is a shift of the
// first halfword, the register fields and the format's own length step; the
// second halfword is read only by the formats that have one.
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

// The 128 values of the first halfword's bits 15 to 9, in order, by the
// label that executes them: a main opcode (bits 15 to 10) owns the two values
// 2 * opcode and 2 * opcode + 1, except that 0x40 to 0x4F (bits 15 to 13 =
// 100) are the conditional branches 0x40 plus the condition code, which is
// why opcodes 0x20 to 0x27 never occur.
// clang-format off
#define V810_SLOTS(MAIN, COND)                                                           \
    /* 0x00 */ MAIN(mov) MAIN(add) MAIN(sub) MAIN(cmp) MAIN(shl) MAIN(shr) MAIN(jmp) MAIN(sar) \
    /* 0x08 */ MAIN(mul) MAIN(div) MAIN(mulu) MAIN(divu) MAIN(or) MAIN(and) MAIN(xor) MAIN(not) \
    /* 0x10 */ MAIN(mov_imm) MAIN(add_imm) MAIN(setf) MAIN(cmp_imm)                       \
    /* 0x14 */ MAIN(shl_imm) MAIN(shr_imm) MAIN(ei) MAIN(sar_imm)                         \
    /* 0x18 */ MAIN(trap) MAIN(reti) MAIN(halt) MAIN(invalid)                             \
    /* 0x1C */ MAIN(ldsr) MAIN(stsr) MAIN(di) MAIN(bstr)                                  \
    /* 0x40 */ COND(bv) COND(bl) COND(be) COND(bnh) COND(bn) COND(br) COND(blt) COND(ble) \
    /* 0x48 */ COND(bnv) COND(bnl) COND(bne) COND(bh) COND(bp) COND(nop) COND(bge) COND(bgt) \
    /* 0x28 */ MAIN(movea) MAIN(addi) MAIN(jr) MAIN(jal) MAIN(ori) MAIN(andi) MAIN(xori) MAIN(movhi) \
    /* 0x30 */ MAIN(ld_b) MAIN(ld_h) MAIN(invalid) MAIN(ld_w)                             \
    /* 0x34 */ MAIN(st_b) MAIN(st_h) MAIN(invalid) MAIN(st_w)                             \
    /* 0x38 */ MAIN(in_b) MAIN(in_h) MAIN(caxi) MAIN(in_w)                                \
    /* 0x3C */ MAIN(out_b) MAIN(out_h) MAIN(fpp) MAIN(out_w)
// clang-format on

// The loop, in two builds: with and without handing every address to the
// executed-address record. The setting cannot change during a run, and the
// usual build then spends nothing on it.
//
// Dispatch is threaded: every opcode's code ends with its own copy of the
// next instruction's prologue (timer tick to fetch) and its own indirect
// jump, so the host predicts each jump from the opcode that precedes it.
// (Labels as values are a GNU extension, which g++ and clang++ both take.)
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
    // pc, the condition flags and the ring position live in locals;
    // cpu_state's copies are brought up to date around whatever else reads
    // or writes them (the system-register operations, reti, the
    // sub-operations, interrupt entry). The rest of the PSW, which changes
    // rarely, stays in cpu_state.
    uint32_t pc = cpu.pc;
    uint32_t& psw = cpu.sysreg[SR_PSW];
    alu::LazyFlags flags = alu::lazy_flags(psw & 0xFu);  // PSW bits 0 to 3
    // The ring is written through a pointer. `left` counts the instructions
    // that may still start before the run ends or the pointer reaches the
    // ring's end, so one decrement per instruction watches both; `count`
    // holds the rest of the run beyond them.
    uint32_t* const ring_begin = cpu.pc_trace;
    uint32_t* const ring_end = ring_begin + PC_TRACE_SIZE;
    uint32_t* ring = ring_begin + static_cast<uint32_t>(trace_pos) % PC_TRACE_SIZE;
    uint32_t left;
    uint32_t h;  // the first halfword of the instruction being executed

    // (Macros rather than lambdas: with computed gotos the compiler keeps a
    // lambda's captured locals in memory.)
#define LOAD_PSW() (flags = alu::lazy_flags(psw & 0xFu))
#define SAVE_PSW() (psw = (psw & ~0xFu) | alu::flag_nibble(flags))
#define SAVE_TRACE_POS() \
    (trace_pos = ring == ring_end ? 0 : static_cast<int32_t>(ring - ring_begin))
    // Steps 1 to 7 of an instruction: timer tick, PC mask, record, ring,
    // invalid-PC stop, fetch of the first halfword, r0.
#define BEGIN_INSTRUCTION()                                \
    do {                                                   \
        if (__builtin_expect(timer_tick(), 0)) {           \
            cpu.pc = pc;                                   \
            SAVE_PSW();                                    \
            v810_interrupt(1);                             \
            pc = cpu.pc;                                   \
            LOAD_PSW();                                    \
        }                                                  \
        const uint32_t before_mask = pc;                   \
        pc &= pc_mask;                                     \
        if (RECORD_PCS) pc_list_add(pc);                   \
        *ring = pc;                                        \
        if (__builtin_expect(pc < ROM_BASE, 0)) {          \
            cpu.pc = pc;                                   \
            SAVE_PSW();                                    \
            ++ring;                                        \
            SAVE_TRACE_POS();                              \
            stop_invalid_pc(before_mask);                  \
        }                                                  \
        ++ring;                                            \
        h = load16(fetch_base + pc);                       \
        cpu.gpr[0] = 0;                                    \
    } while (0)
    // The second halfword, read only by the 4-byte formats, before they
    // advance pc.
#define HALF2() load16(image + ((pc - ROM_BASE + 2) & image_mask))
#define DISP26() (((h & 0x3FF) << 16) | HALF2())

#define SLOT_MAIN(name) &&op_##name, &&op_##name,
#define SLOT_COND(name) &&op_##name,
    static const void* const dispatch[] = {V810_SLOTS(SLOT_MAIN, SLOT_COND)};
#undef SLOT_MAIN
#undef SLOT_COND
    static_assert(sizeof dispatch / sizeof dispatch[0] == 128, "one label per slot");

    // The end of every opcode's code: the next instruction's prologue and
    // its own indirect jump.
#define NEXT()                         \
    do {                               \
        if (--left == 0) goto stretch; \
        BEGIN_INSTRUCTION();           \
        goto* dispatch[h >> 9];        \
    } while (0)
#define REG1 field_reg1(h)
#define REG2 field_reg2(h)
#define BCOND(cond)                                   \
    pc = exec_bcond(cond, field_disp9(h), pc, flags); \
    NEXT()

    // A new stretch of instructions, at the start and whenever `left` runs
    // out.
stretch:
    if (count <= 0) goto done;
    if (ring == ring_end) ring = ring_begin;
    left = static_cast<uint32_t>(ring_end - ring);
    if (static_cast<uint32_t>(count) < left) left = static_cast<uint32_t>(count);
    count -= static_cast<int32_t>(left);
    BEGIN_INSTRUCTION();
    goto* dispatch[h >> 9];

    // clang-format off
    // FMT_I
    op_mov:  pc += 2; exec_mov(REG1, REG2); NEXT();
    op_add:  pc += 2; exec_add(REG1, REG2, flags); NEXT();
    op_sub:  pc += 2; exec_sub(REG1, REG2, flags); NEXT();
    op_cmp:  pc += 2; exec_cmp(REG1, REG2, flags); NEXT();
    op_shl:  pc += 2; exec_shl(REG1, REG2, flags); NEXT();
    op_shr:  pc += 2; exec_shr(REG1, REG2, flags); NEXT();
    op_jmp:  pc = exec_jmp(REG1); NEXT();
    op_sar:  pc += 2; exec_sar(REG1, REG2, flags); NEXT();
    op_mul:  pc += 2; exec_mul(REG1, REG2, flags); NEXT();
    op_div:  pc += 2; exec_div(REG1, REG2, flags); NEXT();
    op_mulu: pc += 2; exec_mulu(REG1, REG2, flags); NEXT();
    op_divu: pc += 2; exec_divu(REG1, REG2, flags); NEXT();
    op_or:   pc += 2; exec_or(REG1, REG2, flags); NEXT();
    op_and:  pc += 2; exec_and(REG1, REG2, flags); NEXT();
    op_xor:  pc += 2; exec_xor(REG1, REG2, flags); NEXT();
    op_not:  pc += 2; exec_not(REG1, REG2, flags); NEXT();
    // FMT_II, FMT_NONE, FMT_BSTR
    op_mov_imm: pc += 2; exec_mov_imm(REG1, REG2); NEXT();
    op_add_imm: pc += 2; exec_add_imm(REG1, REG2, flags); NEXT();
    op_setf:    pc += 2; NEXT();  // not emulated
    op_cmp_imm: pc += 2; exec_cmp_imm(REG1, REG2, flags); NEXT();
    op_shl_imm: pc += 2; exec_shl_imm(REG1, REG2, flags); NEXT();
    op_shr_imm: pc += 2; exec_shr_imm(REG1, REG2, flags); NEXT();
    op_ei:      pc += 2; exec_ei(psw); NEXT();
    op_sar_imm: pc += 2; exec_sar_imm(REG1, REG2, flags); NEXT();
    op_trap:    pc += 2; trace_unhandled_trap(); NEXT();
    op_reti:    SAVE_PSW(); pc = exec_reti(); LOAD_PSW(); NEXT();
    op_halt:    pc += 2; trace_unhandled_halt(); NEXT();
    op_ldsr:    pc += 2; SAVE_PSW(); exec_ldsr(REG1, REG2); LOAD_PSW(); NEXT();
    op_stsr:    pc += 2; SAVE_PSW(); exec_stsr(REG1, REG2); NEXT();
    op_di:      pc += 2; exec_di(psw); NEXT();
    op_bstr:    pc += 2; SAVE_PSW(); dispatch_bstr(REG1, REG2, pc); LOAD_PSW(); NEXT();
    // FMT_III: 0x40 + condition code
    op_bv:  BCOND(0);
    op_bl:  BCOND(1);
    op_be:  BCOND(2);
    op_bnh: BCOND(3);
    op_bn:  BCOND(4);
    op_br:  BCOND(5);
    op_blt: BCOND(6);
    op_ble: BCOND(7);
    op_bnv: BCOND(8);
    op_bnl: BCOND(9);
    op_bne: BCOND(10);
    op_bh:  BCOND(11);
    op_bp:  BCOND(12);
    op_nop: pc += 2; NEXT();  // the never-taken condition
    op_bge: BCOND(14);
    op_bgt: BCOND(15);
    // FMT_V, FMT_IV
    op_movea: exec_movea(HALF2(), REG1, REG2); pc += 4; NEXT();
    op_addi:  exec_addi(HALF2(), REG1, REG2, flags); pc += 4; NEXT();
    op_jr:    pc = exec_jr(DISP26(), pc); NEXT();
    op_jal:   pc = exec_jal(DISP26(), pc); NEXT();
    op_ori:   exec_ori(HALF2(), REG1, REG2, flags); pc += 4; NEXT();
    op_andi:  exec_andi(HALF2(), REG1, REG2, flags); pc += 4; NEXT();
    op_xori:  exec_xori(HALF2(), REG1, REG2, flags); pc += 4; NEXT();
    op_movhi: exec_movhi(HALF2(), REG1, REG2); pc += 4; NEXT();
    // FMT_VI_LD, FMT_VI_ST, FMT_FPP
    op_ld_b:  exec_ld_b(HALF2(), REG1, REG2); pc += 4; NEXT();
    op_ld_h:  exec_ld_h(HALF2(), REG1, REG2); pc += 4; NEXT();
    op_ld_w:  exec_ld_w(HALF2(), REG1, REG2); pc += 4; NEXT();
    op_st_b:  exec_st_b(REG2, HALF2(), REG1); pc += 4; NEXT();
    op_st_h:  exec_st_h(REG2, HALF2(), REG1); pc += 4; NEXT();
    op_st_w:  exec_st_w(REG2, HALF2(), REG1); pc += 4; NEXT();
    op_in_b:  exec_in_b(HALF2(), REG1, REG2); pc += 4; NEXT();
    op_in_h:  exec_in_h(HALF2(), REG1, REG2); pc += 4; NEXT();
    op_caxi:  pc += 4; NEXT();  // not emulated
    op_in_w:  exec_in_w(HALF2(), REG1, REG2); pc += 4; NEXT();
    op_out_b: exec_out_b(REG2, HALF2(), REG1); pc += 4; NEXT();
    op_out_h: exec_out_h(REG2, HALF2(), REG1); pc += 4; NEXT();
    op_fpp: {
        const uint32_t sub = HALF2() >> 10;
        pc += 4;
        SAVE_PSW();
        dispatch_fpp(sub, REG1, REG2, pc);
        LOAD_PSW();
        NEXT();
    }
    op_out_w: exec_out_w(REG2, HALF2(), REG1); pc += 4; NEXT();
    // FMT_INVALID: 0x1B, 0x32 muli, 0x36 maci
    op_invalid: trace_invalid(pc, h & 0xFF, h >> 8); pc += 2; NEXT();
    // clang-format on
#undef NEXT
#undef BEGIN_INSTRUCTION
#undef HALF2
#undef DISP26
#undef REG1
#undef REG2
#undef BCOND

done:
    cpu.pc = pc;
    SAVE_PSW();
    SAVE_TRACE_POS();
#undef SAVE_TRACE_POS
#undef SAVE_PSW
#undef LOAD_PSW
}

#undef V810_SLOTS

}  // namespace

void v810_run(int32_t count) {
    if (count <= 0) return;
    if (settings.record_pcs)
        run_instructions<true>(count);
    else
        run_instructions<false>(count);
}

// The interpreter: v810_run fetches, decodes and executes instructions one
// after the other, stepping the timer before each.
//
// The frame loop asks for thousands of instructions per emulated frame, so
// the path of one instruction is kept short. The bodies (opcode_bodies.inc)
// are reached through jumptab.h; what comes before a body is here, and much
// of it is done once per stretch of instructions rather than once per
// instruction:
//
// - A stretch ends where the run ends, where the PC ring reaches its end,
//   before the timer tick that raises the timer's next event and, in the
//   usual build, before sequential code could run past the image's end. One
//   counter, idx, counts the stretch's instructions up to 0 and also indexes
//   the ring.
// - Within a stretch the timer is not stepped: the count it would have is
//   set at the stretch's end and before any access to the hardware registers
//   (the only place it can be seen from), and an access that writes them ends
//   the stretch there, so that the next starts from what was written. The
//   tick that raises an event makes a stretch of its own and is stepped
//   exactly, interrupt entry included (timer.h).
// - pc and the flags (PSW bits 0 to 3) live in locals, put back into
//   cpu_state wherever something else may look at them.
// - The usual build of the loop (FAST) serves runs without the
//   executed-address record, with an image smaller than the ROM region and
//   with no log that would show a work-RAM trace. There, as no stretch runs
//   past the image's end, sequential code needs neither the PC mask nor the
//   ROM check: only the first fetch of a stretch and the target of a jump
//   take them. Loads and stores in work RAM go straight to its buffer.
#include <cstdlib>

#include "bus/debug_log.h"
#include "bus/little_endian.h"
#include "bus/memory_map.h"
#include "cpu/alu.h"
#include "cpu/decode.h"
#include "cpu/disassembler.h"
#include "cpu/jumptab.h"
#include "cpu/opcodes.h"
#include "cpu/timer.h"
#include "cpu/v810.h"
#include "frontend/settings.h"

namespace {

constexpr uint32_t ROM_BASE = 0x7000000;
constexpr uint32_t REGION_BITS = 0x7000000;  // bus address bits 24 to 26
constexpr uint32_t HW_REGION = 0x2000000;
constexpr uint32_t WRAM_REGION = 0x5000000;
constexpr uint32_t WRAM_MASK = WRAM_SIZE - 1;

// Where a fetch follows from: the instruction before, a jump, or nothing (the
// first of a stretch).
enum FetchKind { SEQUENTIAL, JUMP, FIRST };

// The region of a bus address, whose bits 27 to 31 are not decoded.
V810_INLINE bool in_region(uint32_t a, uint32_t region) {
    return ((a - region) & REGION_BITS) == 0;
}

// The format of each body, for its decode step.
#define V810_FORMAT_OF(index, name, mnemonic, format, handler) \
    constexpr int32_t format_of_##name = format;
V810_DECODED_OPCODES(V810_FORMAT_OF)
#undef V810_FORMAT_OF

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

__attribute__((noinline, cold)) void trace_invalid(uint32_t pc, uint32_t h) {
    dbg_printf(6, cpu_state.log_file, "\n%08lx\t\t%2x %2x  ;Invalid Opcode",
               static_cast<unsigned long>(pc), static_cast<unsigned>(h & 0xFF),
               static_cast<unsigned>(h >> 8));
}

// trace_pos for the ring entry after the last one written.
V810_INLINE int32_t ring_position(const uint32_t* next) {
    const int32_t pos = static_cast<int32_t>(next - cpu_state.pc_trace);
    return pos == PC_TRACE_SIZE ? 0 : pos;
}

// Whether a work-RAM access may skip the bus: only when its trace (level 0)
// cannot print.
bool wram_trace_silent() {
    return debug_level > 0 || cpu_state.log_file == nullptr;
}

// Whether sequential code stays in the ROM: true for every image smaller than
// the 16 MB region, which the PC mask repeats across it. (A 16 MB image runs
// off its top into address 0.)
bool image_repeats() {
    const uint32_t hi = memory_map.rom_region.hi;
    return hi >= ROM_BASE && hi - ROM_BASE < 0xFFFFFF;
}

// GCC would otherwise merge the bodies' identical endings into one shared
// fetch and dispatch, undoing the threading (jumptab.h).
#if defined(__GNUC__) && !defined(__clang__)
#define V810_KEEP_THREADED __attribute__((optimize("no-crossjumping")))
#else
#define V810_KEEP_THREADED
#endif

// A barrier on pc before it steps on to the next instruction: without it GCC
// keeps the old and the new pc in two registers and moves one into the other
// after every instruction (bench/cpu_callgrind.sh shows the difference).
#if defined(__GNUC__)
#define V810_OPAQUE(x) __asm__("" : "+r"(x))
#else
#define V810_OPAQUE(x) ((void)0)
#endif

template <bool FAST>
V810_KEEP_THREADED void run(int32_t count) {
    const MemRegion& rom = memory_map.rom_region;
    // rom.hi is 0x6FFFFFF + the image size: the mask keeps bits 24-26 and
    // the offset within the image, and clears bit 0.
    const uint32_t pc_mask = rom.hi & 0x7FFFFFE;
    const uint32_t image_mask = rom.hi - ROM_BASE;  // image size - 1
    const uint32_t image_end = rom.hi + 1;
    // From an image offset below roomy_end a whole stretch (at most 100
    // instructions of at most 4 bytes) can run on without passing the end.
    constexpr uint32_t STRETCH_SPAN = 4 * (PC_TRACE_SIZE - 1) + 2;
    const uint32_t roomy_end = image_mask >= STRETCH_SPAN ? image_mask - STRETCH_SPAN + 2 : 0;
    const uint8_t* const fetch_base = rom.bias;  // image - 0x7000000
    // Work RAM is its region's first 64 KB, repeated (the loader's records).
    uint8_t* const wram = memory_map.wram_region.buffer;
    const bool record = !FAST && settings.record_pcs;

    // pc is held in a host word so it can index the image without being
    // widened; every value it takes fits in 32 bits.
    uintptr_t pc = cpu_state.pc;
    uint32_t flags = cpu_state.sysreg[SR_PSW] & alu::FLAG_BITS;
    uint32_t h = 0;        // first halfword of the instruction being executed
    uint32_t op_byte = 0;  // its high byte, which selects the body
    uint32_t h2 = 0;       // its second halfword, for the 4-byte formats
    uint32_t step = 0;     // its length, but 0 for branches and long jumps
    // The stretch: idx runs from -n up to 0; the instruction at idx takes the
    // ring entry ring_stop[idx]. The timer's count drops by fold_step per
    // instruction (0: the stretch leaves it alone) to timer_end.
    intptr_t idx = 0;
    uint32_t* ring_stop = cpu_state.pc_trace + trace_pos;
    uint32_t fold_step = 0;
    uint32_t timer_end = 0;
    uint32_t stop_pc = 0;

#define SAVE_FLAGS() (cpu_state.sysreg[SR_PSW] = alu::with_flags(cpu_state.sysreg[SR_PSW], flags))
#define LOAD_FLAGS() (flags = cpu_state.sysreg[SR_PSW] & alu::FLAG_BITS)
    // The count as the instructions started so far in the stretch left it.
#define SYNC_TIMER() \
    (fold_step ? set_timer_count(timer_end + static_cast<uint32_t>(-idx - 1) * fold_step) : (void)0)
    // A stretch that ends early, after the instruction at idx: its rest goes
    // back to the run, and the timer's count at its end follows.
#define SHORTEN_STRETCH()                                         \
    do {                                                          \
        timer_end += static_cast<uint32_t>(-idx - 1) * fold_step; \
        count += static_cast<int32_t>(-idx - 1);                  \
        ring_stop += idx + 1;                                     \
        idx = -1;                                                 \
    } while (0)
    // After a write to the hardware registers the count they hold is the
    // one to go on from: the next stretch starts from what was written.
#define END_STRETCH_HERE() \
    do {                   \
        SHORTEN_STRETCH(); \
        fold_step = 0;     \
    } while (0)

    // Steps 2 to 7 of an instruction: PC mask, record, ring, ROM check,
    // fetch of the first halfword, r0 (the tick, step 1, is the stretch's).
    // In the usual build the mask would change nothing after a sequential
    // instruction, which cannot have left the ROM either; a jump's target is
    // masked and checked, and one too near the image's end for the rest of
    // the stretch makes it end after this instruction.
#define FETCH(kind)                                                                     \
    do {                                                                                \
        const uint32_t before_mask = static_cast<uint32_t>(pc);                         \
        if (!FAST || (kind) != SEQUENTIAL) pc &= pc_mask;                               \
        if (record) pc_list_add(static_cast<uint32_t>(pc));                             \
        ring_stop[idx] = static_cast<uint32_t>(pc);                                     \
        if (!FAST || (kind) == FIRST) {                                                 \
            if (__builtin_expect(pc < ROM_BASE, 0)) {                                   \
                stop_pc = before_mask;                                                  \
                goto invalid_pc;                                                        \
            }                                                                           \
        } else if ((kind) == JUMP && __builtin_expect(pc - ROM_BASE >= roomy_end, 0)) { \
            if (pc < ROM_BASE) {                                                        \
                stop_pc = before_mask;                                                  \
                goto invalid_pc;                                                        \
            }                                                                           \
            SHORTEN_STRETCH();                                                          \
        }                                                                               \
        h = load_le16(fetch_base + pc);                                                 \
        op_byte = fetch_base[pc + 1];                                                   \
        cpu_state.gpr[0] = 0;                                                           \
    } while (0)
#define FETCH_NEXT(kind)              \
    do {                              \
        if (++idx == 0) goto stretch; \
        FETCH(kind);                  \
    } while (0)
    // Where the second halfword is, wrapping to the image's start. In the
    // usual build pc + 2 keeps pc's bits 24 to 26, so one mask does.
#define HALF2_ADDRESS() \
    (FAST ? (pc + 2) & (image_mask | ROM_BASE) : (((pc + 2) & image_mask) | ROM_BASE))
    // The next instruction after a body: the one that follows, or the one
    // at a jump's target.
#define FETCH_FOLLOWING()       \
    do {                        \
        V810_OPAQUE(pc);        \
        pc += step;             \
        FETCH_NEXT(SEQUENTIAL); \
    } while (0)
#define FETCH_TARGET(target)                \
    do {                                    \
        pc = static_cast<uint32_t>(target); \
        FETCH_NEXT(JUMP);                   \
    } while (0)
    // Step 9 for the body's format. step is how far decoding moves pc, done
    // when the body is over (bodies see PC past the instruction). The
    // second halfword of an instruction in the image's last halfword comes
    // from the image's start, as the mirror would give it, so no fetch reads
    // past the buffer.
#define DECODE(format)                                                              \
    do {                                                                            \
        if ((format) == FMT_BSTR) dbg_printf(6, cpu_state.log_file, "\nBitStr");    \
        if ((format) == FMT_INVALID) trace_invalid(static_cast<uint32_t>(pc), h);   \
        if (format_size(format) == 4) h2 = load_le16(fetch_base + HALF2_ADDRESS()); \
        step = format_decode_step(format);                                          \
    } while (0)

#define PC (pc + step)
#define PC_ADVANCE(n) (pc += (n))
#define REG1 insn_reg1(h)
#define REG2 insn_reg2(h)
#define IMM5 insn_reg1(h)
#define IMM16 h2
#define DISP9 insn_disp9(h)
#define DISP26 insn_disp26(h, h2)
#define BSTR_SUB insn_reg1(h)
#define FPP_SUB insn_fpp_subop(h2)
#define R(n) cpu_state.gpr[n]
#define SR(n) cpu_state.sysreg[n]
#define FLAGS flags
#define EXEC_TRACE(...) dbg_printf(6, cpu_state.log_file, __VA_ARGS__)

    // Work RAM straight from its buffer when that is allowed; everything else
    // through the bus, with the timer's count up to date for the hardware
    // registers.
#define BUS_READ(bus, direct, a)          \
    ((FAST && in_region(a, WRAM_REGION))  \
         ? direct(wram + ((a)&WRAM_MASK)) \
         : (in_region(a, HW_REGION) ? (SYNC_TIMER(), bus(a)) : bus(a)))
#define BUS_WRITE(bus, direct, a, v)                       \
    do {                                                   \
        const uint32_t address_ = (a), value_ = (v);       \
        if (FAST && in_region(address_, WRAM_REGION)) {    \
            direct(wram + (address_ & WRAM_MASK), value_); \
        } else if (in_region(address_, HW_REGION)) {       \
            SYNC_TIMER();                                  \
            bus(address_, value_);                         \
            END_STRETCH_HERE();                            \
        } else {                                           \
            bus(address_, value_);                         \
        }                                                  \
    } while (0)
#define LOAD8(p) (*(p))
#define STORE8(p, v) (*(p) = static_cast<uint8_t>(v))
#define READ8(a) BUS_READ(mem_read8, LOAD8, a)
#define READ16(a) BUS_READ(mem_read16, load_le16, a)
#define READ32(a) BUS_READ(mem_read32, load_le32, a)
#define IN8(a) BUS_READ(port_in8, LOAD8, a)
#define IN16(a) BUS_READ(port_in16, load_le16, a)
#define IN32(a) BUS_READ(port_in32, load_le32, a)
#define WRITE8(a, v) BUS_WRITE(mem_write8, STORE8, a, v)
#define WRITE16(a, v) BUS_WRITE(mem_write16, store_le16, a, v)
#define WRITE32(a, v) BUS_WRITE(mem_write32, store_le32, a, v)
#define OUT8(a, v) BUS_WRITE(port_out8, STORE8, a, v)
#define OUT16(a, v) BUS_WRITE(port_out16, store_le16, a, v)
#define OUT32(a, v) BUS_WRITE(port_out32, store_le32, a, v)

    V810_DISPATCH_TABLE;
    goto begin;

    // The stretch is over: the ring position and the timer's count.
stretch:
    trace_pos = ring_position(ring_stop);
    if (fold_step) set_timer_count(timer_end);
begin:
    if (count <= 0) goto done;
    {
        uint32_t n = static_cast<uint32_t>(PC_TRACE_SIZE - trace_pos);
        if (static_cast<uint32_t>(count) < n) n = static_cast<uint32_t>(count);
        // No further than sequential code can run before the image's end.
        const uint32_t at = static_cast<uint32_t>(pc) & pc_mask;
        if (FAST && at >= ROM_BASE) {
            const uint32_t room = (image_end - 2 - at) / 4 + 1;
            if (room < n) n = room;
        }
        fold_step = 0;
        const uint32_t tcr = memory_map.hw_regs.TCR;
        if (tcr & TCR_ENABLE) {
            const uint32_t tick_step = timer_step(tcr), c = timer_count();
            const uint32_t quiet = timer_quiet_ticks(c, tick_step);
            if (quiet == 0) {
                // This instruction's tick raises the event: one instruction,
                // its tick stepped here, interrupt entry with the PSW as it
                // stands.
                n = 1;
                if (timer_tick()) {
                    cpu_state.pc = static_cast<uint32_t>(pc);
                    SAVE_FLAGS();
                    v810_interrupt(1);
                    pc = cpu_state.pc;
                    LOAD_FLAGS();
                }
            } else {
                if (quiet < n) n = quiet;
                fold_step = tick_step;
                timer_end = c - n * tick_step;
            }
        }
        count -= static_cast<int32_t>(n);
        ring_stop = cpu_state.pc_trace + trace_pos + n;
        idx = -static_cast<intptr_t>(n);
    }
    // The first fetch of a stretch is checked: pc may have been set from
    // outside (reset, interrupt entry, the console debugger).
#if V810_JUMP_TABLE
    FETCH(FIRST);
    vmdispatch;
#else
    FETCH(FIRST);
    goto dispatch;
next:
    FETCH_FOLLOWING();
    goto dispatch;
next_jump:
    FETCH_NEXT(JUMP);
dispatch:
    vmdispatch
#endif
    {
#include "cpu/opcode_bodies.inc"
    }
    goto done;

invalid_pc:
    cpu_state.pc = static_cast<uint32_t>(pc);
    SAVE_FLAGS();
    trace_pos = ring_position(ring_stop + idx + 1);
    SYNC_TIMER();
    stop_invalid_pc(stop_pc);

done:
    cpu_state.pc = static_cast<uint32_t>(pc);
    SAVE_FLAGS();
}

#undef SAVE_FLAGS
#undef LOAD_FLAGS
#undef SYNC_TIMER
#undef SHORTEN_STRETCH
#undef END_STRETCH_HERE
#undef FETCH
#undef FETCH_NEXT
#undef HALF2_ADDRESS
#undef FETCH_FOLLOWING
#undef FETCH_TARGET
#undef DECODE
#undef PC
#undef PC_ADVANCE
#undef REG1
#undef REG2
#undef IMM5
#undef IMM16
#undef DISP9
#undef DISP26
#undef BSTR_SUB
#undef FPP_SUB
#undef R
#undef SR
#undef FLAGS
#undef EXEC_TRACE
#undef BUS_READ
#undef BUS_WRITE
#undef LOAD8
#undef STORE8
#undef READ8
#undef READ16
#undef READ32
#undef IN8
#undef IN16
#undef IN32
#undef WRITE8
#undef WRITE16
#undef WRITE32
#undef OUT8
#undef OUT16
#undef OUT32

}  // namespace

void v810_run(int32_t count) {
    if (count <= 0) return;
    // Tested afresh at every run: the console debugger changes debug_level
    // between runs, and the settings may change between them too.
    if (!settings.record_pcs && image_repeats() && wram_trace_silent())
        run<true>(count);
    else
        run<false>(count);
}

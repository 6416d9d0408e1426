/*
 * Steps the CPU held in the global cpu_state through instructions in the ROM image, working out
 * most results directly in one switch. Each step ticks the timer, fixes and records the PC,
 * decodes four bytes and then executes, and a run ends early at a PC below ROM. The arithmetic
 * helpers write the PSW flags as a side effect, so some are called for the flags alone. Bit-string
 * and floating-point sub-operations go to the handlers in bstr_table and fpu_table, so their
 * results are not worked out separately here.
 */
#include "reference_v810.h"

#include "bus/debug_log.h"
#include "bus/memory_map.h"
#include "cpu/disassembler.h"
#include "cpu/opcodes.h"
#include "cpu/v810.h"
#include "frontend/settings.h"

namespace {

// Unchecked: the register numbers come from five-bit fields, so they stay below 32. A write to
// register 0 goes through and lasts until the next step clears it.
uint32_t& R(uint32_t n) {
    return cpu_state.gpr[n];
}
uint32_t& psw() {
    return cpu_state.sysreg[SR_PSW];
}

// Sign-extends the low bits of v and ignores whatever lies above them: sx(0x1F, 5) is 0xFFFFFFFF
// and sx(0x0F, 5) is 15.
uint32_t sx(uint32_t v, int bits) {
    const uint32_t top = 1u << (bits - 1);
    v &= (top << 1) - 1;
    return (v & top) ? (v | ~((top << 1) - 1)) : v;
}

// Replaces the low four PSW bits, Z, S, OV and CY from bit 0 up, and keeps the rest.
void set_flags(bool z, bool s, bool ov, bool cy) {
    psw() = (psw() & ~0xFu) | (z ? 1u : 0u) | (s ? 2u : 0u) | (ov ? 4u : 0u) | (cy ? 8u : 0u);
}
bool flag(uint32_t bit) {
    return (psw() & bit) != 0;
}

uint32_t add(uint32_t a, uint32_t b) {
    const uint32_t r = a + b;
    // Signed overflow: both operands differ in sign from the result, as in 0x7FFFFFFF + 1 =
    // 0x80000000.
    const bool ov = ((a ^ r) & (b ^ r)) >> 31;
    const bool cy = static_cast<uint64_t>(a) + b >= (uint64_t{1} << 32);
    set_flags(r == 0, r >> 31, ov, cy);
    return r;
}
// CY means a borrow here: 0 - 1 gives 0xFFFFFFFF with S and CY set and OV clear.
uint32_t sub(uint32_t a, uint32_t b) {
    const uint32_t r = a - b;
    const bool ov = ((a ^ b) & (a ^ r)) >> 31;
    set_flags(r == 0, r >> 31, ov, a < b);
    return r;
}
// Clears OV and carries CY over from the instruction before.
uint32_t logic(uint32_t r) {
    set_flags(r == 0, r >> 31, false, flag(PSW_CY));
    return r;
}

enum ShiftKind { SHL, SHR, SAR };
// n must be 0 to 31, which the callers ensure. CY is the last bit shifted out: SHL of 0x80000001
// by 1 gives 2 with CY set. A shift by 0 clears CY and is kept apart, because v >> (32 - n) would
// then shift by the full width, which C++ leaves undefined.
uint32_t shift(ShiftKind kind, uint32_t v, uint32_t n) {
    uint32_t r = v;
    bool cy = false;
    if (n != 0) {
        if (kind == SHL) {
            r = v << n;
            cy = (v >> (32 - n)) & 1;
        } else if (kind == SHR) {
            r = v >> n;
            cy = (v >> (n - 1)) & 1;
        } else {
            r = v >> n;
            // Fills the vacated bits with the sign: 0x80000000 shifted by 4 becomes 0x08000000 and
            // then 0xF8000000.
            if (v & 0x80000000u) r |= ~(0xFFFFFFFFu >> n);
            cy = (v >> (n - 1)) & 1;
        }
    }
    set_flags(r == 0, r >> 31, false, cy);
    return r;
}

bool condition(uint32_t cond) {
    const bool z = flag(PSW_Z), s = flag(PSW_S), ov = flag(PSW_OV), cy = flag(PSW_CY);
    bool t = false;
    switch (cond & 7) {
        case 0:
            t = ov;
            break;
        case 1:
            t = cy;
            break;
        case 2:
            t = z;
            break;
        case 3:
            t = cy || z;
            break;
        case 4:
            t = s;
            break;
        case 5:
            t = true;
            break;
        case 6:
            t = s != ov;
            break;
        case 7:
            t = (s != ov) || z;
            break;
    }
    // Bit 3 inverts the test, so condition 5 is always taken and condition 13, the nop, never.
    return (cond & 8) ? !t : t;
}

// Called once per instruction, so the timer counts instructions here and not clock cycles.
void tick() {
    HwRegisters& hw = memory_map.hw_regs;
    if (!(hw.TCR & 0x01)) return;
    const int32_t step = (hw.TCR & 0x10) ? 5 : 1;
    // The result can fall below zero; storing its low 16 bits then wraps the count, so 0 - 1
    // becomes 0xFFFF.
    const int32_t c = hw.THB * 256 + hw.TLB - step;
    hw.TLB = static_cast<uint8_t>(c & 0xFF);
    hw.THB = static_cast<uint8_t>((c >> 8) & 0xFF);
    // Expiry is reached when less than a full step is left: with step 1 a count of 1 falls to 0,
    // with step 5 a count of 9 falls to 4. Bit 0x02 is set either way, while the interrupt also
    // needs bit 0x08.
    if (c < step) {
        hw.TCR |= 0x02;
        if (hw.TCR & 0x08) v810_interrupt(1);
    }
}

// One instruction; false at a PC outside ROM.
bool step() {
    V810State& cpu = cpu_state;
    FILE* log = cpu.log_file;
    // Comes before pc is read, so an interrupt's change to it takes effect for this very
    // instruction.
    tick();

    const MemRegion& rom = memory_map.rom_region;
    const uint32_t before = cpu.pc;
    // Clears bit 0 and folds ROM mirrors onto the image: with hi at 0x07000FFF, 0x07FFF7F1 becomes
    // 0x070007F0.
    cpu.pc &= rom.hi & 0x7FFFFFE;
    const uint32_t pc = cpu.pc;
    if (settings.record_pcs) pc_list_add(pc);
    // Stored before the range check, so an invalid address is in the ring as well when the trace
    // is dumped.
    cpu.pc_trace[trace_pos] = pc;
    trace_pos = trace_pos == PC_TRACE_SIZE - 1 ? 0 : trace_pos + 1;
    if (pc <= 0x6FFFFFF) {
        dbg_printf(6, log, "\nPC Invalid %4x", before);
        if (log) trace_dump();
        return false;
    }

    // The second halfword of an instruction in the image's last halfword
    // comes from the image's start.
    const uint32_t size_mask = rom.hi - 0x7000000;
    const uint32_t off = pc - 0x7000000;
    // bias is offset so that adding a bus address gives the byte; image therefore points at the
    // first byte of ROM.
    const uint8_t* image = rom.bias + 0x7000000;
    // off is even, so off + 1 is still inside the image and needs no mask, unlike the two bytes
    // after it.
    const uint32_t b0 = image[off], b1 = image[off + 1];
    const uint32_t b2 = image[(off + 2) & size_mask], b3 = image[(off + 3) & size_mask];
    // Cleared before any operand is read, so an instruction that wrote to register 0 has no effect
    // on this one.
    R(0) = 0;

    // A first byte starting with bits 100 is a branch and keeps seven bits, 0x8A giving 0x45; the
    // others keep six.
    const uint32_t op = ((b1 & 0xE0) == 0x80) ? (b1 >> 1) : (b1 >> 2);
    const uint32_t reg1 = b0 & 0x1F;
    // The field straddles the two bytes: three bits from the low one and two from the high one.
    const uint32_t reg2 = (b0 >> 5) | ((b1 & 3) << 3);
    const uint32_t imm5 = reg1;
    const uint32_t half2 = b2 | (b3 << 8);
    const uint32_t a = R(reg1) + sx(half2, 16);  // loads, stores, ports

    if (op >= 0x40) {  // FMT_III
        // Bit 0 of the displacement is masked off, so a branch target stays even.
        const uint32_t disp9 = ((b1 & 1) << 8) | (b0 & 0xFE);
        cpu.pc = condition(op - 0x40) ? pc + (sx(disp9, 9) & ~1u) : pc + 2;
        return true;
    }
    switch (op) {
        case 0x2A:
        case 0x2B: {  // FMT_IV
            const uint32_t disp26 = ((b1 & 3) << 24) | (b0 << 16) | half2;
            if (op == 0x2B) R(31) = pc + 4;
            cpu.pc = pc + (sx(disp26, 26) & ~1u);
            return true;
        }
        case 0x1B:
        case 0x32:
        case 0x36:
            // Logs the bytes and moves on by two, touching no other register.
            dbg_printf(6, log, "\n%08lx\t\t%2x %2x  ;Invalid Opcode", (unsigned long)pc, b0, b1);
            cpu.pc = pc + 2;
            return true;
        case 0x1F:
            dbg_printf(6, log, "\nBitStr");
            break;
        default:
            break;
    }
    // Set before execution so that jmp and reti can overwrite it below.
    cpu.pc = pc + ((op >= 0x28 && op != 0x32 && op != 0x36) ? 4 : 2);

    // Copied before anything is written, so the results stay right when both fields name the same
    // register or one of them is r30.
    const uint32_t r1 = R(reg1), r2 = R(reg2);
    switch (op) {
        case 0x00:
            R(reg2) = r1;
            break;
        case 0x01:
            R(reg2) = add(r2, r1);
            break;
        case 0x02:
            R(reg2) = sub(r2, r1);
            break;
        case 0x03:
            // A compare: the difference is dropped and the flags remain.
            sub(r2, r1);
            break;
        case 0x04:
            R(reg2) = shift(SHL, r2, r1 & 31);
            break;
        case 0x05:
            R(reg2) = shift(SHR, r2, r1 & 31);
            break;
        case 0x06:
            cpu.pc = r1 & ~1u;
            break;
        case 0x07:
            R(reg2) = shift(SAR, r2, r1 & 31);
            break;
        case 0x08: {
            const int64_t p = int64_t(int32_t(r2)) * int32_t(r1);
            const uint32_t lo = uint32_t(p), hi = uint32_t(uint64_t(p) >> 32);
            // r30 is written first, so the low word wins when reg2 is 30 as well; OV is then left
            // clear.
            R(30) = hi;
            R(reg2) = lo;
            set_flags(lo == 0, lo >> 31, hi != 0 && hi != 0xFFFFFFFFu && reg2 != 30, flag(PSW_CY));
            break;
        }
        case 0x09: {
            // A zero divisor changes neither registers nor flags.
            if (r1 == 0) break;
            uint32_t q, rem;
            // The one quotient that does not fit in 32 bits. It is handled apart because the C++
            // division would be undefined.
            const bool ov = r2 == 0x80000000u && r1 == 0xFFFFFFFFu;
            if (ov) {
                q = 0x80000000u;
                rem = 0;
            } else {
                q = uint32_t(int32_t(r2) / int32_t(r1));
                rem = uint32_t(int32_t(r2) % int32_t(r1));
            }
            R(30) = rem;
            R(reg2) = q;
            set_flags(q == 0, q >> 31, ov, flag(PSW_CY));
            break;
        }
        case 0x0A: {
            const uint64_t p = uint64_t(r2) * r1;
            const uint32_t lo = uint32_t(p), hi = uint32_t(p >> 32);
            R(30) = hi;
            R(reg2) = lo;
            set_flags(lo == 0, lo >> 31, hi != 0 && reg2 != 30, flag(PSW_CY));
            break;
        }
        case 0x0B: {
            if (r1 == 0) break;
            const uint32_t q = r2 / r1;
            R(30) = r2 % r1;
            R(reg2) = q;
            set_flags(q == 0, q >> 31, false, flag(PSW_CY));
            break;
        }
        case 0x0C:
            R(reg2) = logic(r2 | r1);
            break;
        case 0x0D:
            R(reg2) = logic(r2 & r1);
            break;
        case 0x0E:
            R(reg2) = logic(r2 ^ r1);
            break;
        case 0x0F:
            R(reg2) = logic(~r1);
            break;
        case 0x10:
            R(reg2) = sx(imm5, 5);
            break;
        case 0x11:
            R(reg2) = add(r2, sx(imm5, 5));
            break;
        case 0x12:
            break;
        case 0x13:
            sub(r2, sx(imm5, 5));
            break;
        case 0x14:
            R(reg2) = shift(SHL, r2, imm5);
            break;
        case 0x15:
            R(reg2) = shift(SHR, r2, imm5);
            break;
        case 0x16:
            psw() &= ~PSW_ID;
            break;
        case 0x17:
            R(reg2) = shift(SAR, r2, imm5);
            break;
        case 0x18:
            dbg_printf(6, log, "\nUnhandled opcode! trap");
            break;
        case 0x19:
            // NP is tested before the PSW is replaced, and it chooses which saved pair is
            // restored.
            if (psw() & PSW_NP) {
                cpu.pc = cpu.sysreg[SR_FEPC];
                psw() = cpu.sysreg[SR_FEPSW];
            } else {
                cpu.pc = cpu.sysreg[SR_EIPC];
                psw() = cpu.sysreg[SR_EIPSW];
            }
            break;
        case 0x1A:
            dbg_printf(6, log, "\nUnhandled opcode! halt");
            break;
        case 0x1C:
            // Stores the whole word unmasked; when the number is that of the PSW, the flags change
            // with it.
            cpu.sysreg[imm5] = r2;
            break;
        case 0x1D:
            R(reg2) = cpu.sysreg[imm5];
            break;
        case 0x1E:
            psw() |= PSW_ID;
            break;
        case 0x1F:
            if (imm5 < 16)
                bstr_table[imm5].handler(int32_t(reg2), 0, 0);
            else
                dbg_printf(6, log, "\n%08lx\tBSR Error: %04x", (unsigned long)cpu.pc, imm5);
            break;
        case 0x28:
            // Unlike addi below, this leaves the flags alone.
            R(reg2) = r1 + sx(half2, 16);
            break;
        case 0x29:
            R(reg2) = add(r1, sx(half2, 16));
            break;
        case 0x2C:
            R(reg2) = logic(r1 | half2);
            break;
        case 0x2D:
            R(reg2) = logic(r1 & half2);
            break;
        case 0x2E:
            R(reg2) = logic(r1 ^ half2);
            break;
        case 0x2F:
            // 0x0700 on top of register 0 gives 0x07000000; the flags stay as they are.
            R(reg2) = r1 + (half2 << 16);
            break;
        case 0x30:
            R(reg2) = sx(mem_read8(a) & 0xFF, 8);
            break;
        case 0x31:
            // Halfword addresses lose bit 0 and word addresses the low two bits, so an odd address
            // reads the unit that contains it.
            R(reg2) = sx(mem_read16(a & ~1u) & 0xFFFF, 16);
            break;
        case 0x33:
            R(reg2) = mem_read32(a & ~3u);
            break;
        case 0x34:
            mem_write8(a, r2 & 0xFF);
            break;
        case 0x35:
            mem_write16(a & ~1u, r2 & 0xFFFF);
            break;
        case 0x37:
            mem_write32(a & ~3u, r2);
            break;
        case 0x38:
            // Port reads are zero-extended, where the ld forms above extend the sign.
            R(reg2) = port_in8(a) & 0xFF;
            break;
        case 0x39:
            R(reg2) = port_in16(a & ~1u) & 0xFFFF;
            break;
        case 0x3A:
            break;
        case 0x3B:
            R(reg2) = port_in32(a & ~3u);
            break;
        case 0x3C:
            port_out8(a, r2 & 0xFF);
            break;
        case 0x3D:
            port_out16(a & ~1u, r2 & 0xFFFF);
            break;
        case 0x3E: {
            // The top six bits of the second halfword: 0x1000 has the high byte 0x10 and gives
            // sub-operation 4.
            const uint32_t sub_op = b3 >> 2;
            if (sub_op < 16)
                fpu_table[sub_op].handler(int32_t(reg2), int32_t(reg1), 0);
            else
                dbg_printf(6, log, "\n%08lx\tFPU Error: %04x", (unsigned long)cpu.pc, sub_op);
            break;
        }
        case 0x3F:
            port_out32(a & ~3u, r2);
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

// Returns true when all count instructions ran, and also for a count of zero or less, which runs
// none. The step that returns false has already ticked the timer and added its PC to the ring.
bool reference_run(int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (!step()) return false;
    return true;
}

// The handlers named in opcode_table. Nothing in the emulator calls them (the
// interpreter runs the same bodies in place); each takes the decoded fields
// in its format's argument order and runs its opcode's body of
// opcode_bodies.inc on cpu_state, pc included for the jumps and branches,
// without the interpreter's decoding and execute-step traces.
#include "bus/memory_map.h"
#include "cpu/alu.h"
#include "cpu/opcodes.h"
#include "cpu/v810.h"

namespace {

struct Fields {
    uint32_t reg1 = 0, reg2 = 0, imm16 = 0, disp9 = 0, disp26 = 0, sub = 0;
};

// The fields from the arguments. Register numbers are masked to 5 bits and
// immediates to their field widths, so that no argument can reach outside
// the register files; sub-operation numbers are checked by the bodies.
Fields fields_of(int32_t format, int32_t a0, int32_t a1, int32_t a2) {
    const uint32_t u0 = static_cast<uint32_t>(a0), u1 = static_cast<uint32_t>(a1),
                   u2 = static_cast<uint32_t>(a2);
    Fields f;
    switch (format) {
        case FMT_I:   // (reg1, reg2)
        case FMT_II:  // (imm5, reg2)
            f.reg1 = u0 & 31;
            f.reg2 = u1 & 31;
            break;
        case FMT_III:  // (disp9)
            f.disp9 = u0 & 0x1FF;
            break;
        case FMT_IV:  // (disp26)
            f.disp26 = u0 & 0x3FFFFFF;
            break;
        case FMT_V:      // (imm16, reg1, reg2)
        case FMT_VI_LD:  // (disp16, reg1, reg2)
            f.imm16 = u0 & 0xFFFF;
            f.reg1 = u1 & 31;
            f.reg2 = u2 & 31;
            break;
        case FMT_VI_ST:  // (reg2, disp16, reg1)
            f.reg2 = u0 & 31;
            f.imm16 = u1 & 0xFFFF;
            f.reg1 = u2 & 31;
            break;
        case FMT_BSTR:  // (reg2, sub-operation)
            f.reg2 = u0 & 31;
            f.sub = u1;
            break;
        case FMT_FPP:  // (reg2, reg1, sub-operation)
            f.reg2 = u0 & 31;
            f.reg1 = u1 & 31;
            f.sub = u2;
            break;
        default:  // FMT_NONE, FMT_INVALID: ()
            break;
    }
    return f;
}

void run_body(int body, const Fields& f) {
    V810State& cpu = cpu_state;
    uint32_t flags = cpu.sysreg[SR_PSW] & alu::FLAG_BITS;

#define vmcase(name) case BODY_##name:
#define vmbreak break
#define vmjump(target)     \
    {                      \
        cpu.pc = (target); \
        break;             \
    }
#define PC cpu.pc
#define PC_ADVANCE(n) (cpu.pc += (n))
#define REG1 f.reg1
#define REG2 f.reg2
#define IMM5 f.reg1
#define IMM16 f.imm16
#define DISP9 f.disp9
#define DISP26 f.disp26
#define BSTR_SUB f.sub
#define FPP_SUB f.sub
#define R(n) cpu.gpr[n]
#define SR(n) cpu.sysreg[n]
#define FLAGS flags
#define SAVE_FLAGS() (cpu.sysreg[SR_PSW] = alu::with_flags(cpu.sysreg[SR_PSW], flags))
#define LOAD_FLAGS() (flags = cpu.sysreg[SR_PSW] & alu::FLAG_BITS)
#define READ8(a) mem_read8(a)
#define READ16(a) mem_read16(a)
#define READ32(a) mem_read32(a)
#define WRITE8(a, v) mem_write8(a, v)
#define WRITE16(a, v) mem_write16(a, v)
#define WRITE32(a, v) mem_write32(a, v)
#define IN8(a) port_in8(a)
#define IN16(a) port_in16(a)
#define IN32(a) port_in32(a)
#define OUT8(a, v) port_out8(a, v)
#define OUT16(a, v) port_out16(a, v)
#define OUT32(a, v) port_out32(a, v)
#define EXEC_TRACE(...) ((void)0)

    switch (body) {
#include "cpu/opcode_bodies.inc"
    }
    SAVE_FLAGS();
}

}  // namespace

#define V810_HANDLER_BODY(name, format)                       \
    void op_##name(int32_t a0, int32_t a1, int32_t a2) {      \
        run_body(BODY_##name, fields_of(format, a0, a1, a2)); \
    }
#define V810_HANDLER_OWN(name, format)
#define V810_DEFINE_HANDLER(index, name, mnemonic, format, handler) \
    V810_HANDLER_##handler(name, format)
V810_DECODED_OPCODES(V810_DEFINE_HANDLER)
#undef V810_DEFINE_HANDLER
#undef V810_HANDLER_OWN
#undef V810_HANDLER_BODY

// muli (0x32), which the interpreter skips as invalid: the low word of the
// unsigned product of a register and a sign-extended immediate, with PSW bit
// 10 raised when the high word is not the low word's sign extension. Numbers
// that name no register do nothing.
void op_muli(int32_t src, int32_t dst, int32_t imm) {
    if (src < 0 || src > 31 || dst < 0 || dst > 31) return;
    uint64_t p = static_cast<uint64_t>(cpu_state.gpr[src]) *
                 sign_extend16(static_cast<uint32_t>(imm) & 0xFFFF);
    uint32_t low = static_cast<uint32_t>(p);
    uint32_t high = static_cast<uint32_t>(p >> 32);
    cpu_state.gpr[dst] = low;
    if (high != ((low & 0x80000000u) ? 0xFFFFFFFFu : 0)) cpu_state.sysreg[SR_PSW] |= 0x400;
}

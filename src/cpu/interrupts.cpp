// Interrupt entry. Nothing is latched: a request the CPU cannot take now is
// lost, as the frame loop and the timer simply raise it again later.
#include "bus/debug_log.h"
#include "bus/memory_map.h"
#include "cpu/v810.h"

void v810_interrupt(uint32_t level) {
    V810State& cpu = cpu_state;
    uint32_t& psw = cpu.sysreg[SR_PSW];
    dbg_printf(4, cpu.log_file, "\nInt atempt %x", static_cast<unsigned>(level));
    if (level > 15) return;
    if (psw & (PSW_NP | PSW_EP | PSW_ID)) return;
    if (level < ((psw & PSW_I_MASK) >> PSW_I_SHIFT)) return;

    dbg_printf(6, cpu.log_file, "\nInt %x", static_cast<unsigned>(level));
    cpu.sysreg[SR_EIPC] = cpu.pc;
    cpu.sysreg[SR_EIPSW] = psw;
    cpu.pc = 0xFFFFFE00u | (level << 4);
    cpu.sysreg[SR_ECR] = 0xFE00u | (level << 4);
    psw |= PSW_EP | PSW_ID;
    const uint32_t next_level = level == 15 ? 15 : level + 1;
    psw = (psw & ~PSW_I_MASK) | (next_level << PSW_I_SHIFT);
    memory_map.vip_regs.INTPND = memory_map.vip_regs.INTENB;
}

// The CPU state record, reset, and the ring of recently fetched addresses
// that is dumped when the program counter leaves the ROM.
#include "cpu/disassembler.h"
#include "cpu/v810.h"

V810State cpu_state;
int32_t trace_pos = 0;

// Only the registers the console's reset defines; the rest keep their values.
void v810_reset() {
    cpu_state.gpr[0] = 0;
    cpu_state.pc = 0xFFFFFFF0u;
    cpu_state.sysreg[SR_ECR] = 0xFFF0;
    cpu_state.sysreg[SR_PSW] = PSW_NP;
    cpu_state.sysreg[SR_PIR] = 0x8300;
    cpu_state.sysreg[SR_TKCW] = 0xE0;
}

void trace_push_pc(uint32_t address) {
    cpu_state.pc_trace[trace_pos] = address;
    trace_pos = trace_pos + 1 >= PC_TRACE_SIZE ? 0 : trace_pos + 1;
}

// Oldest first; a full turn of the ring leaves trace_pos where it was.
void trace_dump() {
    if (!cpu_state.log_file) return;
    for (int i = 0; i < PC_TRACE_SIZE; ++i) {
        v810_disassemble(cpu_state.pc_trace[trace_pos], 1, cpu_state.log_file);
        trace_pos = trace_pos + 1 >= PC_TRACE_SIZE ? 0 : trace_pos + 1;
    }
}

// The V810 CPU state, the run loop, reset and interrupt entry.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int PC_TRACE_SIZE = 100;

struct V810State {
    uint32_t pc_trace[PC_TRACE_SIZE];  // last fetched addresses, a ring
    FILE* log_file;                    // the debug log, or none
    uint32_t gpr[32];
    uint32_t pc;
    uint32_t sysreg[32];
};

extern V810State cpu_state;
extern int32_t trace_pos;  // next ring entry to write, also the oldest

// System register numbers (ldsr/stsr).
enum SysReg {
    SR_EIPC = 0,
    SR_EIPSW = 1,
    SR_FEPC = 2,
    SR_FEPSW = 3,
    SR_ECR = 4,
    SR_PSW = 5,
    SR_PIR = 6,
    SR_TKCW = 7,
    SR_CHCW = 24,
    SR_ADTRE = 25,
};

// PSW bits.
constexpr uint32_t PSW_Z = 0x1;
constexpr uint32_t PSW_S = 0x2;
constexpr uint32_t PSW_OV = 0x4;
constexpr uint32_t PSW_CY = 0x8;
constexpr uint32_t PSW_ID = 0x1000;
constexpr uint32_t PSW_EP = 0x4000;
constexpr uint32_t PSW_NP = 0x8000;
constexpr uint32_t PSW_I_SHIFT = 16;
constexpr uint32_t PSW_I_MASK = 0xF0000;

void v810_reset();
void v810_run(int32_t count);
void v810_interrupt(uint32_t level);
void trace_push_pc(uint32_t address);
void trace_dump();

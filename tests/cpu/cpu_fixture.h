// Shared fixture of the CPU tests: a program assembled in code, installed as
// the cartridge, with the reset jump already taken so pc is at the program's
// first instruction; clean registers; an in-memory debug log on demand.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bus/debug_log.h"
#include "bus/memory_map.h"
#include "cpu/v810.h"
#include "frontend/settings.h"
#include "memory_log.h"
#include "test_machine.h"
#include "v810_asm.h"

constexpr uint32_t PROGRAM = 0x07000000;  // where the fixture's program starts
constexpr uint32_t WRAM = 0x05000000;

class CpuFixture : public ::testing::Test {
   protected:
    static constexpr uint32_t ROM_SIZE = 0x10000;

    V810Asm a;
    Label entry{};

    void SetUp() override {
        stop_log();
        settings.record_pcs = 0;
        memset(cpu_state.gpr, 0, sizeof cpu_state.gpr);
        memset(cpu_state.sysreg, 0, sizeof cpu_state.sysreg);
        memory_map.vip_regs = VipRegisters{};
        reassemble();
    }

    // Starts a new program at PROGRAM (for tables of cases in one test).
    void reassemble() {
        a = V810Asm();
        a.org(PROGRAM);
        entry = a.label();
        a.bind(entry);
    }

    void TearDown() override { stop_log(); }

    // Installs what has been assembled, resets, takes the reset jump. The
    // PSW is then the reset value 0x8000 (NP set: no interrupts).
    void start(uint32_t rom_size = ROM_SIZE) {
        a.reset_jump(entry);
        install_rom(a.build_rom(rom_size));
        v810_run(1);
        ASSERT_EQ(cpu_state.pc, PROGRAM);
    }

    uint32_t& r(int n) { return cpu_state.gpr[n]; }
    uint32_t& psw() { return cpu_state.sysreg[SR_PSW]; }
    uint32_t flags() { return cpu_state.sysreg[SR_PSW] & 0xF; }

    // An in-memory log at the given debug level.
    void start_log(int level = 0) { ASSERT_TRUE(memory_log_start(&log_, level)); }
    std::string log_text() { return memory_log_text(&log_); }
    void stop_log() { memory_log_stop(&log_); }

   private:
    MemoryLog log_;
};

// Interpreter throughput: emulated instructions per second (items/s) on small
// programs built with the test assembler. The frame loop runs 7000
// instructions per emulated frame, so this is the emulator's hot path.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bus/memory_map.h"
#include "cpu/v810.h"
#include "frontend/settings.h"
#include "test_machine.h"
#include "v810_asm.h"

namespace {

constexpr int32_t CHUNK = 100000;  // instructions per v810_run call
constexpr uint32_t WRAM = 0x05000000;

uint32_t float_bits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// Installs the program (entered at 0x07000000 through the reset vector) and
// takes the reset jump.
void install(V810Asm& a, Label entry) {
    a.reset_jump(entry);
    install_rom(a.build_rom(0x10000));
    v810_run(1);
}

// Every program is a counted inner loop (r10 down to zero) inside an
// endless outer loop; this closes both and installs the program.
void close_loops_and_install(V810Asm& a, Label entry, Label outer, Label inner) {
    a.add_imm(-1, 10);
    a.bcond(COND_NE, inner);
    a.br(outer);
    install(a, entry);
}

// TOLVEX_BENCH_ITERATIONS fixes the iteration count, so that a run under
// callgrind (bench/cpu_callgrind.sh) executes a known number of instructions.
void fixed_iterations(benchmark::internal::Benchmark* b) {
    const char* n = getenv("TOLVEX_BENCH_ITERATIONS");
    if (n && atoi(n) > 0) b->Iterations(atoi(n));
}

void run_chunks(benchmark::State& state) {
    for (auto _ : state) v810_run(CHUNK);
    state.SetItemsProcessed(state.iterations() * CHUNK);
}

// (a) Register arithmetic, shifts, logic and a counted loop.
void build_alu_loop() {
    V810Asm a;
    a.org(0x07000000);
    Label entry = a.label(), outer = a.label(), inner = a.label();
    a.bind(entry);
    a.li(0x12345678, 6);
    a.bind(outer);
    a.movea(1000, 0, 10);
    a.bind(inner);
    a.add(6, 7);
    a.xor_(7, 8);
    a.shl_imm(3, 8);
    a.or_(8, 9);
    a.sub(9, 11);
    a.cmp(11, 7);
    a.mov(7, 12);
    close_loops_and_install(a, entry, outer, inner);
}

void BM_AluBranchLoop(benchmark::State& state) {
    build_alu_loop();
    run_chunks(state);
}
BENCHMARK(BM_AluBranchLoop)->Apply(fixed_iterations);

// (a) again with the hardware timer counting, as games run it.
void BM_AluBranchLoopTimerOn(benchmark::State& state) {
    build_alu_loop();
    memory_map.hw_regs.TCR = 0x01;  // enabled, no interrupt
    run_chunks(state);
}
BENCHMARK(BM_AluBranchLoopTimerOn)->Apply(fixed_iterations);

// (b) Word, halfword and byte traffic over 4 KB of work RAM.
void BM_LoadStoreLoop(benchmark::State& state) {
    V810Asm a;
    a.org(0x07000000);
    Label entry = a.label(), outer = a.label(), inner = a.label();
    a.bind(entry);
    a.bind(outer);
    a.li(WRAM, 1);
    a.movea(256, 0, 10);
    a.bind(inner);
    a.ld_w(0, 1, 2);
    a.add(2, 3);
    a.st_w(3, 4, 1);
    a.ld_h(8, 1, 4);
    a.st_b(4, 12, 1);
    a.ld_b(13, 1, 5);
    a.st_h(5, 14, 1);
    a.addi(16, 1, 1);
    close_loops_and_install(a, entry, outer, inner);
    run_chunks(state);
}
BENCHMARK(BM_LoadStoreLoop)->Apply(fixed_iterations);

// (c) Integer work mixed with single-precision adds and multiplies.
void BM_FloatMixLoop(benchmark::State& state) {
    V810Asm a;
    a.org(0x07000000);
    Label entry = a.label(), outer = a.label(), inner = a.label();
    a.bind(entry);
    a.li(float_bits(0.5f), 6);
    a.li(float_bits(1.0001f), 7);
    a.bind(outer);
    a.li(float_bits(1.0f), 8);
    a.movea(1000, 0, 10);
    a.bind(inner);
    a.addf_s(6, 8);
    a.mulf_s(7, 8);
    a.add(8, 9);
    a.shr_imm(1, 9);
    a.subf_s(6, 8);
    close_loops_and_install(a, entry, outer, inner);
    run_chunks(state);
}
BENCHMARK(BM_FloatMixLoop)->Apply(fixed_iterations);

// (d) A game polling the pad: latch the pad word through SCR and read it
// back, as a game's input routine does every frame (here in a loop).
void BM_PadLatchLoop(benchmark::State& state) {
    set_default_options();  // the fourteen key bindings
    V810Asm a;
    a.org(0x07000000);
    Label entry = a.label(), outer = a.label(), inner = a.label();
    a.bind(entry);
    a.li(0x02000000, 2);
    a.movea(0x04, 0, 7);  // SCR: latch
    a.bind(outer);
    a.movea(1000, 0, 10);
    a.bind(inner);
    a.st_b(7, 0x28, 2);
    a.ld_b(0x10, 2, 8);  // SLB
    a.ld_b(0x14, 2, 9);  // SHB
    a.or_(9, 8);
    close_loops_and_install(a, entry, outer, inner);
    run_chunks(state);
}
BENCHMARK(BM_PadLatchLoop)->Apply(fixed_iterations);

}  // namespace

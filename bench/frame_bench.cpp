// Whole frames per second, headless: one emulated frame (7000 instructions of
// a load, add and store loop through emulate_frame) plus one drawn frame of
// four full-screen normal worlds over cached segments, copied to a 640 x 480
// memory bitmap standing in for the screen. The emulated and the drawn half
// are also measured alone.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_scenes.h"
#include "bus/memory_map.h"
#include "cpu/v810.h"
#include "frontend/settings.h"
#include "test_machine.h"
#include "v810_asm.h"
#include "video/emulation.h"
#include "video/render.h"

namespace {

constexpr int WORLD_COUNT = 4;

// Sums a 16 KB window of work RAM into another: loads, stores, ALU and a
// taken branch in every 8-instruction turn. Interrupts stay off (PSW NP is
// set after reset), so only the CPU and the bus are measured.
std::vector<uint8_t> busy_rom() {
    V810Asm a;
    Label entry = a.label(), loop = a.label();
    a.org(0x07000000);
    a.bind(entry);
    a.li(0x05000000, 10);
    a.mov(0, 13);
    a.mov(0, 14);
    a.bind(loop);
    a.mov(10, 15);
    a.add(14, 15);
    a.ld_w(0, 15, 11);
    a.add(11, 13);
    a.st_w(13, 0x4000, 15);
    a.addi(4, 14, 14);
    a.andi(0x3FFC, 14, 14);
    a.br(loop);
    a.reset_jump(entry);
    return a.build_rom(0x1000);
}

BITMAP* bench_screen;

// The run's work bitmaps and the scene: characters with a quarter of their
// pixels transparent, segments 0 to 3 full of them, worlds 31 to 28 normal
// 384 x 224 worlds over one segment each, world 27 END. One drawn frame
// fills the segment caches; after that only the world copies remain.
void setup_scene() {
    create_work_bitmaps();
    if (!bench_screen) bench_screen = create_bitmap(640, 480);

    set_default_options();
    install_rom(busy_rom());
    memory_map.vip_regs = VipRegisters{};
    VipRegisters& v = memory_map.vip_regs;
    v.BRTA = v.BRTB = v.BRTC = 32;
    for (int p = 0; p < 4; p++) v.GPLT[p] = 0xE4;
    v.XPCTRL = 2;

    uint32_t seed = 777;
    for (int chr = 0; chr < 512; chr++) {
        for (int r = 0; r < 8; r++) {
            seed = seed * 1664525u + 1013904223u;
            poke16(0x6000 + 16 * chr + 2 * r, static_cast<uint16_t>(seed >> 12));
        }
    }
    for (int s = 0; s < WORLD_COUNT; s++)
        for (int i = 0; i < 4096; i++)
            poke16(0x20000 + 0x2000 * s + 2 * i, static_cast<uint16_t>((i * 7 + s) & 0x1FF));
    for (int n = 31; n > 31 - WORLD_COUNT; n--) {
        const int segment = 31 - n;
        set_world(n, static_cast<uint16_t>(LON_RON | segment), 0, 0, 0, 8 * segment, 0, 0, 384, 224,
                  0);
    }
    poke16(0x3D800 + 32 * (31 - WORLD_COUNT), END);

    invalidate_render_caches();
    screen = bench_screen;
    render_frame(1);
}

void finish(benchmark::State& state) {
    screen = nullptr;
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WholeFrame(benchmark::State& state) {
    setup_scene();
    int shown_fb = 1, frame_counter = 0;
    for (auto _ : state) {
        emulate_frame(&shown_fb, &frame_counter);
        render_frame(shown_fb);
    }
    finish(state);
}
BENCHMARK(BM_WholeFrame);

void BM_EmulatedFrameOnly(benchmark::State& state) {
    setup_scene();
    int shown_fb = 1, frame_counter = 0;
    for (auto _ : state) emulate_frame(&shown_fb, &frame_counter);
    finish(state);
}
BENCHMARK(BM_EmulatedFrameOnly);

void BM_DrawnFrameOnly(benchmark::State& state) {
    setup_scene();
    for (auto _ : state) render_frame(1);
    finish(state);
}
BENCHMARK(BM_DrawnFrameOnly);

}  // namespace

// The frame loop driven headless: emulated frames, the VIP frame switch, the
// pad and VIP interrupts, drawn frames and the caches marked around a loop.
#include "video/emulation.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bus/memory_map.h"
#include "cpu/v810.h"
#include "frontend/settings.h"
#include "headless_allegro.h"
#include "platform/keys.h"
#include "test_machine.h"
#include "v810_asm.h"
#include "video/render.h"

namespace {

constexpr uint32_t WRAM = 0x5000000;
constexpr uint32_t PAD_COUNT = WRAM;       // pad interrupts taken
constexpr uint32_t VIP_COUNT = WRAM + 4;   // VIP interrupts taken
constexpr uint32_t IDLE_COUNT = WRAM + 8;  // turns of the idle loop
constexpr uint16_t XPSTTS_UNTOUCHED = 0xABCD;
constexpr uint8_t SCR_RESET = 0x4C;

// Adds one to the word at counter and returns from the interrupt.
void emit_count_handler(V810Asm& a, uint32_t counter) {
    a.li(counter, 10);
    a.ld_w(0, 10, 11);
    a.add_imm(1, 11);
    a.st_w(11, 0, 10);
    a.reti();
}

// Lets every interrupt level in and idles; the pad (level 0) and VIP
// (level 4) handlers count in work RAM, and so does the idle loop, so a
// watcher can see the CPU run and stand still. The timer stays off (TCR
// bit 0 clear after the load).
std::vector<uint8_t> counting_rom() {
    V810Asm a;
    Label entry = a.label(), idle = a.label(), pad = a.label(), vip = a.label();
    a.org(0x07000000);
    a.bind(entry);
    a.ldsr(0, SR_PSW);
    a.li(IDLE_COUNT, 20);  // the handlers use r10 and r11 only
    a.bind(idle);
    a.add_imm(1, 21);
    a.st_w(21, 0, 20);
    a.br(idle);
    a.bind(pad);
    emit_count_handler(a, PAD_COUNT);
    a.bind(vip);
    emit_count_handler(a, VIP_COUNT);
    a.org(0xFFFFFE00);
    a.jr(pad);
    a.org(0xFFFFFE40);
    a.jr(vip);
    a.reset_jump(entry);
    return a.build_rom(0x1000);
}

void release_all_keys() {
    for (int i = 0; i < KEY_MAX; i++) key[i] = 0;
}

void hold_legacy_key(int code) {
    int index = legacy_key_to_allegro(code);
    ASSERT_GE(index, 0);
    key[index] = 1;
}

class EmulationTest : public ::testing::Test {
   protected:
    void SetUp() override {
        start_headless_allegro();
        set_default_options();
        release_all_keys();
        install_rom(counting_rom());
        v810_run(10);  // past the PSW write and the counter's address into the idle loop
        memory_map.vip_regs = VipRegisters{};
        memory_map.vip_regs.XPSTTS = XPSTTS_UNTOUCHED;
        ASSERT_EQ(memory_map.hw_regs.SCR, SCR_RESET);
        ASSERT_EQ(cpu_state.sysreg[SR_PSW], 0u);
    }

    void TearDown() override { release_all_keys(); }

    static uint32_t pad_count() { return mem_read32(PAD_COUNT); }
    static uint32_t vip_count() { return mem_read32(VIP_COUNT); }

    int shown_fb_ = 1;
    int frame_counter_ = 0;
    void frames(int n) {
        for (int i = 0; i < n; i++) emulate_frame(&shown_fb_, &frame_counter_);
    }
};

struct SwitchCase {
    const char* what;
    uint16_t frmcyc;
    // After emulated frames 1 to 8.
    int shown_fb[8];
    uint16_t xpstts[8];
};

TEST_F(EmulationTest, VipFrameSwitchFollowsFrmcyc) {
    const uint16_t U = XPSTTS_UNTOUCHED, A = 0x1F0C, B = 0x1F12;
    // clang-format off
    const std::vector<SwitchCase> cases = {
        {"FRMCYC 0: every frame from the second", 0, {1, 0, 1, 0, 1, 0, 1, 0}, {U, A, B, A, B, A, B, A}},
        {"FRMCYC 1: frames 3, 5, 7", 1, {1, 1, 0, 0, 1, 1, 0, 0}, {U, U, A, A, B, B, A, A}},
        {"FRMCYC 2: frames 4, 7", 2, {1, 1, 1, 0, 0, 0, 1, 1}, {U, U, U, A, A, A, B, B}},
        {"only the low byte of FRMCYC counts", 0x0100, {1, 0, 1, 0, 1, 0, 1, 0}, {U, A, B, A, B, A, B, A}},
    };
    // clang-format on
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.what);
        memory_map.vip_regs.FRMCYC = c.frmcyc;
        memory_map.vip_regs.XPSTTS = XPSTTS_UNTOUCHED;
        shown_fb_ = 1;
        frame_counter_ = 0;
        for (int f = 0; f < 8; f++) {
            frames(1);
            EXPECT_EQ(shown_fb_, c.shown_fb[f]) << "after frame " << f + 1;
            EXPECT_EQ(memory_map.vip_regs.XPSTTS, c.xpstts[f]) << "after frame " << f + 1;
        }
    }
}

TEST_F(EmulationTest, FrmcycIsReadAfreshAtEveryFrame) {
    memory_map.vip_regs.FRMCYC = 5;
    frames(3);
    EXPECT_EQ(memory_map.vip_regs.XPSTTS, XPSTTS_UNTOUCHED);
    memory_map.vip_regs.FRMCYC = 0;  // the counter (3) is already past it
    frames(1);
    EXPECT_EQ(memory_map.vip_regs.XPSTTS, 0x1F0C);
    EXPECT_EQ(shown_fb_, 0);
}

struct InterruptCase {
    const char* what;
    uint16_t intenb;
    uint8_t scr;
    bool key_held;
    uint32_t pad_interrupts;  // over five emulated frames with FRMCYC 0
    uint32_t vip_interrupts;
};

TEST_F(EmulationTest, PadAndVipInterruptConditions) {
    const std::vector<InterruptCase> cases = {
        {"bound key held: a pad interrupt in every frame", 0x0010, SCR_RESET, true, 5, 0},
        {"no key held: no pad interrupt", 0x0010, SCR_RESET, false, 0, 0},
        {"SCR bit 0 set blocks the pad interrupt", 0x0010, SCR_RESET | 0x01, true, 0, 0},
        {"SCR bit 7 set blocks the pad interrupt", 0x0010, SCR_RESET | 0x80, true, 0, 0},
        {"INTENB 0: nothing", 0x0000, SCR_RESET, true, 0, 0},
        {"INTENB bit 3 alone: VIP interrupts, no pad interrupt", 0x0008, SCR_RESET, true, 0, 4},
        {"INTENB bit 14 alone: VIP interrupts, no pad interrupt", 0x4000, SCR_RESET, true, 0, 4},
        {"INTENB bits 3 and 14 without a key", 0x4008, SCR_RESET, false, 0, 4},
        {"INTENB bit 15 counts for the pad", 0x8000, SCR_RESET, true, 5, 0},
        // Both come between the same two slices: the pad handler has not yet
        // returned when the VIP request arrives, so that one is dropped.
        {"pad and VIP in the same frame", 0x4010, SCR_RESET, true, 5, 0},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.what);
        install_rom(counting_rom());
        v810_run(10);
        memory_map.vip_regs = VipRegisters{};
        memory_map.vip_regs.INTENB = c.intenb;
        memory_map.hw_regs.SCR = c.scr;
        release_all_keys();
        if (c.key_held) key[KEY_M] = 1;  // button A by default
        shown_fb_ = 1;
        frame_counter_ = 0;
        frames(5);
        EXPECT_EQ(pad_count(), c.pad_interrupts);
        EXPECT_EQ(vip_count(), c.vip_interrupts);
    }
}

TEST_F(EmulationTest, PadInterruptWhileKeyHeldAndNotAfterRelease) {
    memory_map.vip_regs.INTENB = 0x0010;
    key[KEY_M] = 1;
    frames(3);
    EXPECT_EQ(pad_count(), 3u);
    key[KEY_M] = 0;
    frames(3);
    EXPECT_EQ(pad_count(), 3u);
}

TEST_F(EmulationTest, EveryBindingCountsAsPadKey) {
    EXPECT_FALSE(pad_key_held());
    for (int i = 0; i < PAD_INPUT_COUNT; i++) {
        SCOPED_TRACE(i);
        release_all_keys();
        hold_legacy_key(settings.key_map[i]);
        EXPECT_TRUE(pad_key_held());
    }
    release_all_keys();
    key[KEY_ESC] = key[KEY_P] = key[KEY_SPACE] = 1;  // held, but bound to nothing
    EXPECT_FALSE(pad_key_held());
}

TEST_F(EmulationTest, StoredKeyNumbersAreTheOldNumbering) {
    // 103 is left shift in the numbering the bindings store, a different
    // scancode in today's key array.
    settings.key_map[PAD_ST] = 103;
    key[KEY_LSHIFT] = 1;
    EXPECT_TRUE(pad_key_held());
    release_all_keys();
    key[103] = 1;
    EXPECT_FALSE(pad_key_held());
}

TEST_F(EmulationTest, BindingsOutsideTheKeyRangeAreNeverHeld) {
    for (int& k : settings.key_map) k = 0;
    settings.key_map[PAD_BA] = -5;
    settings.key_map[PAD_BB] = 100000;
    for (int i = 0; i < KEY_MAX; i++) key[i] = 1;
    EXPECT_FALSE(pad_key_held());
}

TEST(InvalidateRenderCachesTest, MarksEveryCacheButTheFrameBuffers) {
    for (int fb : {0, 1}) {
        for (int& f : bg_segment_dirty) f = 0;
        objects_dirty = bg_palette_dirty = obj_palette_dirty = brightness_dirty = 0;
        framebuffer_dirty = fb;
        invalidate_render_caches();
        for (int s = 0; s < BG_SEGMENT_COUNT; s++) EXPECT_EQ(bg_segment_dirty[s], 1) << s;
        EXPECT_EQ(objects_dirty, 1);
        EXPECT_EQ(bg_palette_dirty, 1);
        EXPECT_EQ(obj_palette_dirty, 1);
        EXPECT_EQ(brightness_dirty, 1);
        EXPECT_EQ(framebuffer_dirty, fb);
    }
}

// The whole frame loop with the work bitmaps of a run and no screen. Esc is
// held when the loop starts and released by a second thread once the loop's
// first pass is over, as the keyboard handler would.
class FrameLoopTest : public EmulationTest {
   protected:
    void SetUp() override {
        EmulationTest::SetUp();
        for (BITMAP*& b : bg_segment_bitmaps) b = create_bitmap(512, 512);
        left_image = create_bitmap(EYE_IMAGE_SIZE, EYE_IMAGE_SIZE);
        right_image = create_bitmap(EYE_IMAGE_SIZE, EYE_IMAGE_SIZE);
        compose_image = create_bitmap(768, 448);
        clear_to_color(left_image, 0);
    }

    void TearDown() override {
        for (BITMAP*& b : bg_segment_bitmaps) release(&b);
        release(&left_image);
        release(&right_image);
        release(&compose_image);
        EmulationTest::TearDown();
    }

    static void release(BITMAP** b) {
        if (*b) destroy_bitmap(*b);
        *b = nullptr;
    }

    // Runs frame_loop with Esc held from the start; true when the loop waited
    // for the release before it returned, and returned after it.
    //
    // The release must come after the loop has looked at Esc once: released
    // earlier, the loop would run on. With Esc held the loop stops the CPU
    // after its first pass, so the helper waits for the idle loop's counter
    // to move (the first emulated frame) and then to stand still far longer
    // than a drawn frame takes. Should the loop still run after the release
    // (the helper misjudged, or the loop missed the first look), Esc is held
    // and released again, so the test fails instead of hanging.
    static constexpr std::chrono::milliseconds POLL{1};
    static constexpr std::chrono::milliseconds SETTLE{200};
    static constexpr std::chrono::seconds DEADLINE{10};

    static bool run_loop_with_esc_tap() {
        std::atomic<bool> released{false}, ended{false}, tapped_again{false};
        const uint32_t turns_before = idle_count();
        key[KEY_ESC] = 1;
        std::thread releaser([&] {
            using Clock = std::chrono::steady_clock;
            const auto release_once_still = [&released] {
                const auto give_up = Clock::now() + DEADLINE;
                uint32_t seen = idle_count();
                auto still_since = Clock::now();
                while (Clock::now() < give_up && Clock::now() - still_since < SETTLE) {
                    std::this_thread::sleep_for(POLL);
                    const uint32_t now = idle_count();
                    if (now != seen) {
                        seen = now;
                        still_since = Clock::now();
                    }
                }
                released = true;
                key[KEY_ESC] = 0;
            };
            const auto ran_by = Clock::now() + DEADLINE;
            while (idle_count() == turns_before && Clock::now() < ran_by)
                std::this_thread::sleep_for(POLL);
            release_once_still();
            const auto end_by = Clock::now() + DEADLINE;
            while (!ended && Clock::now() < end_by) std::this_thread::sleep_for(POLL);
            if (ended) return;
            tapped_again = true;
            key[KEY_ESC] = 1;
            release_once_still();
        });
        frame_loop();
        const bool waited = released;
        ended = true;
        releaser.join();
        EXPECT_FALSE(tapped_again) << "frame_loop ran on after Esc was released";
        return waited && !tapped_again;
    }

    static uint32_t idle_count() { return mem_read32(IDLE_COUNT); }

    // A pixel in frame buffer 1 of the left pair, as a game store leaves it.
    static void draw_into_left_buffer1() { mem_write16(0x8000, 0x0003); }
};

TEST_F(FrameLoopTest, DrawsOnlyWhileXpctrlBit1IsSet) {
    struct Case {
        uint16_t xpctrl;
        bool drawn;
    };
    for (const Case c : {Case{0x0000, false}, Case{0x0002, true}, Case{0xFFFD, false}}) {
        SCOPED_TRACE(c.xpctrl);
        memory_map.vip_regs.XPCTRL = c.xpctrl;
        draw_into_left_buffer1();
        clear_to_color(left_image, 0);
        EXPECT_TRUE(run_loop_with_esc_tap());
        // A drawn frame lays buffer 1 (the loop starts showing it) over the
        // left image and clears it.
        EXPECT_EQ(mem_read16(0x8000), c.drawn ? 0u : 3u);
        EXPECT_EQ(framebuffer_dirty, c.drawn ? 0 : 1);
        EXPECT_EQ(getpixel(left_image, IMAGE_MARGIN, IMAGE_MARGIN), c.drawn ? 4 : 0);
    }
}

TEST_F(FrameLoopTest, EscHeldAtTheStartGivesOneDrawnFrame) {
    memory_map.vip_regs.FRMCYC = 0;  // a second emulated frame would switch
    memory_map.vip_regs.XPCTRL = 2;
    EXPECT_TRUE(run_loop_with_esc_tap());
    EXPECT_EQ(memory_map.vip_regs.XPSTTS, XPSTTS_UNTOUCHED);
}

TEST_F(FrameLoopTest, FrameSkipRunsSeveralEmulatedFramesPerDrawnFrame) {
    settings.frame_skip = 2;
    memory_map.vip_regs.INTENB = 0x0008;
    memory_map.vip_regs.XPCTRL = 2;
    EXPECT_TRUE(run_loop_with_esc_tap());
    // Three emulated frames: VIP frames in the second and the third.
    EXPECT_EQ(vip_count(), 2u);
    EXPECT_EQ(memory_map.vip_regs.XPSTTS, 0x1F12);
}

TEST_F(FrameLoopTest, LeavesEveryCacheMarkedButTheFrameBuffers) {
    memory_map.vip_regs.XPCTRL = 2;
    draw_into_left_buffer1();
    EXPECT_TRUE(run_loop_with_esc_tap());
    for (int s = 0; s < BG_SEGMENT_COUNT; s++) EXPECT_EQ(bg_segment_dirty[s], 1) << s;
    EXPECT_EQ(objects_dirty, 1);
    EXPECT_EQ(bg_palette_dirty, 1);
    EXPECT_EQ(obj_palette_dirty, 1);
    EXPECT_EQ(brightness_dirty, 1);
    EXPECT_EQ(framebuffer_dirty, 0);  // the drawn frame consumed the buffer
    // and the fixed shades 21, 42, 63 are in place
    EXPECT_EQ(render_palette[2].r, 21);
    EXPECT_EQ(render_palette[3].r, 42);
    EXPECT_EQ(render_palette[4].r, 63);
}

}  // namespace

// Shades and brightness, the palettes of the display modes, composition,
// the copy to the screen and the screenshots.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "render_fixture.h"
#include "temp_dir.h"

namespace {

// Checks the way from finished eye images to what the user sees: brightness registers become
// shades, shades become palette entries, the two eye images are composed into one picture by
// display mode, and that picture goes to the screen or into a numbered bitmap file. The shades,
// palette, settings and screenshot counter are globals that the tests set and read directly. Tests
// that need a screen make a memory bitmap for it, which TearDown releases. TearDown also lets go
// of P, since a key left down would make a later render_frame save a file and wait.
class ScreenOutput : public RenderFixture {
   protected:
    void TearDown() override {
        release(&screen);
        key[KEY_P] = 0;
        RenderFixture::TearDown();
    }
};

// The rows fit running sums of the registers, a, a + b and a + b + c, scaled by the brightness
// over a divisor that is the full sum but at least 64. For 50, 25, 25 at brightness 64 the divisor
// is 100, giving 50 * 64 / 100 = 32 and 75 * 64 / 100 = 48, while the last comes to 64 and is
// capped at 63. Brightness above 64 adds its excess instead: at 96 the first shade is 21 + 32 =
// 53.
TEST_F(ScreenOutput, ShadesFromBrightnessRegisters) {
    struct Case {
        uint16_t a, b, c;
        int brightness, hack;
        int divisor, l1, l2, l3;
    };
    const std::vector<Case> cases = {
        {32, 32, 32, 64, 0, 96, 21, 42, 63},  // 64 lowered to 63
        {32, 32, 32, 32, 0, 96, 10, 21, 32},
        {32, 32, 32, 96, 0, 96, 53, 63, 63},
        {10, 10, 10, 64, 0, 64, 10, 20, 30},
        {32, 32, 32, 0, 0, 96, 0, 0, 0},
        {1, 1, 1, 127, 0, 64, 63, 63, 63},
        {21, 21, 21, 64, 0, 64, 21, 42, 63},  // S3 63 divides by 64
        {0, 0, 64, 64, 0, 64, 0, 0, 63},      // S3 64 as well
        {50, 25, 25, 64, 0, 100, 32, 48, 63},
        {10, 10, 10, 64, 1, 64, 21, 42, 63},  // the hack's fixed shades
        {0xFFFF, 0xFFFF, 0xFFFF, 100000, 0, 196605, 63, 63, 63},
        {32, 32, 32, -5, 0, 96, 0, 0, 0},  // out-of-range scale: never a negative colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.a << " " << c.b << " " << c.c << " b " << c.brightness);
        memory_map.vip_regs.BRTA = c.a;
        memory_map.vip_regs.BRTB = c.b;
        memory_map.vip_regs.BRTC = c.c;
        settings.brightness = c.brightness;
        settings.brightness_hack = c.hack;
        brightness_dirty = 1;
        rebuild_shades();
        EXPECT_EQ(brightness_dirty, 0);
        EXPECT_EQ(brightness_divisor, c.divisor);
        // Indices 0 and 1 are both black: 1 is the console's colour 0, and 0 is the index of an
        // unpainted pixel.
        const int want[5] = {0, 0, c.l1, c.l2, c.l3};
        PALETTE shown;
        get_palette(shown);
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(shades[i], want[i]) << i;
            EXPECT_EQ(shown[i].r, want[i]) << i;
            EXPECT_EQ(shown[i].g, want[i]) << i;
            EXPECT_EQ(shown[i].b, want[i]) << i;
        }
    }
}

// The registers change before the first frame, but without the flag it keeps the base shades. The
// second frame takes them up, and the brightest shade becomes the sum 10 + 10 + 10 = 30.
TEST_F(ScreenOutput, RenderFrameRebuildsShadesOnlyWhenFlagged) {
    set_end_world(31);
    memory_map.vip_regs.BRTA = memory_map.vip_regs.BRTB = memory_map.vip_regs.BRTC = 10;
    set_base_palette(21, 42, 63);
    render_frame(0);
    EXPECT_EQ(shades[4], 63);
    brightness_dirty = 1;
    render_frame(0);
    EXPECT_EQ(shades[4], 30);
    EXPECT_EQ(brightness_dirty, 0);
    EXPECT_EQ(use_vip_palettes, 0);
}

TEST_F(ScreenOutput, BasePaletteLeavesTheFlag) {
    brightness_dirty = 1;
    // 100 is above the palette's range and is capped at 63.
    set_base_palette(30, 40, 100);
    EXPECT_EQ(brightness_dirty, 1);
    EXPECT_EQ(shades[2], 30);
    EXPECT_EQ(shades[3], 40);
    EXPECT_EQ(shades[4], 63);
    settings.brightness_hack = 1;
    // With the hack on, the arguments give way to the fixed shades.
    set_base_palette(1, 2, 3);
    EXPECT_EQ(shades[2], 21);
    EXPECT_EQ(shades[4], 63);
}

// An entry of the red/blue range is 8 + left + 4 * right, so 14 is left colour 2 over right colour
// 1. The left eye gives red, 42, and the palette mode decides whether the right eye's 21 goes to
// blue, green or both.
TEST_F(ScreenOutput, RedBlueEntriesByPaletteMode) {
    settings.display_mode = 1;
    struct Case {
        int palette_mode;
        int g, b;  // of entry 14: left colour 2 over right colour 1
    };
    const std::vector<Case> cases = {{0, 0, 21}, {1, 21, 0}, {2, 21, 21}, {7, 50, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.palette_mode);
        // Distinct starting values expose what is not written: palette mode 7 still sets red but
        // leaves green and blue at 50 and 51.
        for (int i = 0; i < 24; i++) render_palette[i] = RGB{60, 50, 51, 0};
        settings.palette_mode = c.palette_mode;
        set_base_palette(21, 42, 63);
        EXPECT_EQ(render_palette[14].r, 42);
        EXPECT_EQ(render_palette[14].g, c.g);
        EXPECT_EQ(render_palette[14].b, c.b);
        for (int i = 0; i < 5; i++) EXPECT_EQ(render_palette[i].r, 60) << i;  // untouched
    }
    // VIP colours 0 to 3 are the shades 0, 21, 42, 63: red for the left
    // eye's colour, blue for the right eye's.
    const int level[4] = {0, 21, 42, 63};
    settings.palette_mode = 0;
    set_base_palette(21, 42, 63);
    for (int l = 0; l < 4; l++) {
        for (int r = 0; r < 4; r++) {
            SCOPED_TRACE(testing::Message() << "left " << l << " right " << r);
            EXPECT_EQ(render_palette[8 + l + 4 * r].r, level[l]);
            EXPECT_EQ(render_palette[8 + l + 4 * r].g, 0);
            EXPECT_EQ(render_palette[8 + l + 4 * r].b, level[r]);
        }
    }
}

// In this display mode just entries 0 to 4 are set. Palette mode 1 keeps the red part alone, and
// the other two modes tried give equal red, green and blue.
TEST_F(ScreenOutput, GreyOrRedInTheOtherModes) {
    struct Case {
        int palette_mode;
        bool red;
    };
    for (const Case& c : std::vector<Case>{{0, false}, {1, true}, {2, false}}) {
        render_palette[8] = RGB{1, 2, 3, 0};
        settings.palette_mode = c.palette_mode;
        set_base_palette(21, 42, 63);
        const int want[5] = {0, 0, 21, 42, 63};
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(render_palette[i].r, want[i]);
            EXPECT_EQ(render_palette[i].g, c.red ? 0 : want[i]);
            EXPECT_EQ(render_palette[i].b, c.red ? 0 : want[i]);
        }
        EXPECT_EQ(render_palette[8].r, 1);  // the red/blue pairs are left alone
    }
}

// Eye patterns that include index 0, for the red/blue mode's "less one".
int left_at(int x, int y) {
    return (x + 2 * y) % 5;
}
// The two patterns step differently across and down, so a wrong eye or a shift by one pixel shows
// up: at (1,0) the left is 1 and the right is 3.
int right_at(int x, int y) {
    return (3 * x + y) % 5;
}
// Index 0 has no colour below it, so it counts as colour 0 just like index 1; a plain subtraction
// would give -1.
int less_one(int v) {
    return v ? v - 1 : 0;
}

int expected_pixel(int mode, int x, int y) {
    const int M = IMAGE_MARGIN;
    switch (mode) {
        case 0:
            return left_at(x + M, y + M);
        case 1:
            return 8 + less_one(left_at(x + M, y + M)) + 4 * less_one(right_at(x + M, y + M));
        case 2:
            return (y & 1) ? right_at(x + M, y / 2 + M) : left_at(x + M, y / 2 + M);
        case 3:
        case 5:
            return y < 224 ? left_at(x + M, y + M) : right_at(x + M, y - 224 + M);
        default:
            return x < 384 ? left_at(x + M, y + M) : right_at(x - 384 + M, y + M);
    }
}

TEST_F(ScreenOutput, ComposedPictureOfEachDisplayMode) {
    for (int y = 0; y < EYE_IMAGE_SIZE; y++) {
        for (int x = 0; x < EYE_IMAGE_SIZE; x++) {
            putpixel(left_image, x, y, left_at(x, y));
            putpixel(right_image, x, y, right_at(x, y));
        }
    }
    struct Case {
        int mode, pic_w, pic_h, out_w, out_h;  // out: for a 320 x 200 screen
    };
    // The output size is first limited to the screen and then doubled along the axis that holds
    // two eyes: 384 becomes 320, and mode 4 makes it 640.
    const std::vector<Case> cases = {
        {0, 384, 224, 320, 200}, {1, 384, 224, 320, 200}, {2, 384, 448, 320, 400},
        {3, 384, 448, 320, 400}, {4, 768, 224, 640, 200}, {5, 384, 448, 320, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        clear_to_color(compose_image, 255);  // each mode overwrites all it shows
        const DisplayOutput out = compose_display(c.mode, 320, 200);
        ASSERT_NE(out.picture, nullptr);
        EXPECT_EQ(out.picture->w, c.pic_w);
        EXPECT_EQ(out.picture->h, c.pic_h);
        EXPECT_EQ(out.width, c.out_w);
        EXPECT_EQ(out.height, c.out_h);
        // Mismatches are counted rather than checked singly, since one picture has at least 86016
        // pixels and a fault could flood the report.
        int wrong = 0;
        for (int y = 0; y < c.pic_h; y++)
            for (int x = 0; x < c.pic_w; x++)
                wrong += getpixel(out.picture, x, y) != expected_pixel(c.mode, x, y);
        EXPECT_EQ(wrong, 0);
        // The picture handed back belongs to the caller, who destroys it after use.
        destroy_bitmap(out.picture);
    }
    clear_to_color(compose_image, 255);
    // An unknown mode gives no picture and leaves compose_image as it was.
    const DisplayOutput none = compose_display(6, 320, 200);
    EXPECT_EQ(none.picture, nullptr);
    EXPECT_EQ(px(compose_image, 0, 0), 255);
}

TEST_F(ScreenOutput, CopyToTheScreenByModeAndScreenSize) {
    // This index appears in no composed picture, so finding it means the copy did not reach that
    // point.
    constexpr int UNTOUCHED = 200;
    struct Point {
        int x, y, index;
    };
    struct Case {
        int mode, screen_w, screen_h;
        std::vector<Point> points;  // index UNTOUCHED: not drawn
    };
    // Left buffer: picture (0,0) colour 1 (index 2); right buffer: (1,0)
    // colour 2 (index 3); the background index 4 elsewhere.
    const std::vector<Case> cases = {
        {0, 640, 480, {{0, 0, 2}, {383, 223, 4}, {384, 0, UNTOUCHED}, {0, 224, UNTOUCHED}}},
        {0, 320, 200, {{319, 199, 4}, {320, 0, UNTOUCHED}, {0, 200, UNTOUCHED}}},
        {1, 640, 480, {{0, 0, 8 + 1 + 4 * 3}, {1, 0, 8 + 3 + 4 * 2}, {384, 0, UNTOUCHED}}},
        {2,
         640,
         480,
         {{0, 0, 2}, {1, 1, 3}, {383, 447, 4}, {384, 0, UNTOUCHED}, {0, 448, UNTOUCHED}}},
        {3, 640, 480, {{0, 0, 2}, {1, 224, 3}, {383, 447, 4}, {0, 448, UNTOUCHED}}},
        {4, 640, 480, {{0, 0, 2}, {385, 0, 3}, {639, 223, 4}, {0, 224, UNTOUCHED}}},
        {5, 640, 480, {{0, 0, 2}, {1, 224, 3}, {384, 0, UNTOUCHED}}},
        {6, 640, 480, {{0, 0, UNTOUCHED}}},
    };
    // The bitmap stays 640 x 480 in all cases, so the smaller copy in the 320 x 200 case comes
    // from the settings and not from clipping at its edge.
    screen = make(640, 480);
    memory_map.vip_regs.BKCOL = 3;
    set_end_world(31);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.screen_w);
        clear_to_color(screen, UNTOUCHED);
        settings.display_mode = c.mode;
        settings.screen_w = c.screen_w;
        settings.screen_h = c.screen_h;
        // Showing a frame buffer clears it, so both are written again for each case. The 64 bytes
        // added for the right eye skip one column, which puts its pixel at x 1.
        poke16(0x00000, 0x0001);
        poke16(0x10000 + 64, 0x0002);
        framebuffer_dirty = 1;
        mark_all_dirty();
        render_frame(0);
        for (const Point& p : c.points)
            EXPECT_EQ(px(screen, p.x, p.y), p.index) << p.x << "," << p.y;
    }
}

// Whatever the game leaves in VIP memory and the registers, and whatever the
// settings file says, a frame reads and writes inside its tables (run under
// the sanitizers to see it).
TEST_F(ScreenOutput, AnyVipMemoryDrawsSafely) {
    // A fixed seed gives the same sequence in each run, so a failing frame can be reproduced.
    uint32_t seed = 31337;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a short period, so they are dropped.
        return seed >> 8;
    };
    screen = make(640, 480);
    for (int frame = 0; frame < 8; frame++) {
        for (int i = 0; i < VIP_MEMORY_SIZE; i++) vip_memory[i] = static_cast<uint8_t>(next());
        for (int n = 0; n < 32; n++) vip_memory[0x3D800 + 32 * n] &= ~END_BIT;  // all 32 worlds
        VipRegisters& r = memory_map.vip_regs;
        for (uint16_t* reg : {&r.BRTA, &r.BRTB, &r.BRTC, &r.BKCOL, &r.SPT[0], &r.SPT[1], &r.SPT[2],
                              &r.SPT[3], &r.GPLT[0], &r.JPLT[3]})
            *reg = static_cast<uint16_t>(next());
        // The ranges reach past the valid values at both ends: display modes run from -2 to 6,
        // palette modes from -1 to 3 and brightness from -50 to 249.
        settings.display_mode = static_cast<int>(next() % 9) - 2;
        settings.display_swap = static_cast<int>(next() % 4) - 1;
        settings.palette_mode = static_cast<int>(next() % 5) - 1;
        settings.brightness = static_cast<int>(next() % 300) - 50;
        object_group = static_cast<int>(next());
        mark_all_dirty();
        framebuffer_dirty = 1;
        render_frame(static_cast<int>(next()));
        EXPECT_EQ(use_vip_palettes, 0);
        for (int i = 0; i < 5; i++) EXPECT_LE(render_palette[i].r, 63);
    }
}

// Screenshots get relative names, so each test works in its own temporary directory. The counter
// is a global that outlives a test and is set back to 0, or the expected file numbers would depend
// on the order of the tests.
class Screenshots : public ScreenOutput {
   protected:
    void SetUp() override {
        ScreenOutput::SetUp();
        ASSERT_TRUE(temp_dir_enter(&dir_, "render_shots_"));
        screenshot_count = 0;
    }
    void TearDown() override {
        EXPECT_TRUE(temp_dir_remove(&dir_));
        ScreenOutput::TearDown();
    }
    static std::string name(int n) { return "dsp" + std::to_string(n) + ".bmp"; }
    static bool exists(const std::string& file) { return access(file.c_str(), F_OK) == 0; }

    TempDir dir_;
};

TEST_F(Screenshots, NumberedFilesOfThePictureAndPalette) {
    set_base_palette(21, 42, 63);
    clear_to_color(left_image, 3);
    putpixel(left_image, 7, 7, 4);
    // The sub-bitmap shares its pixels with left_image and starts at the margin, so the pixel put
    // at (7,7) is the picture's (0,0).
    BITMAP* picture = create_sub_bitmap(left_image, 7, 7, 384, 224);
    save_screenshot(picture);
    save_screenshot(picture);
    destroy_bitmap(picture);
    EXPECT_EQ(screenshot_count, 2);
    ASSERT_TRUE(exists(name(0)));
    ASSERT_TRUE(exists(name(1)));
    PALETTE pal;
    BITMAP* saved = load_bmp(name(1).c_str(), pal);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 384);
    EXPECT_EQ(saved->h, 224);
    EXPECT_EQ(getpixel(saved, 0, 0), 4);
    EXPECT_EQ(getpixel(saved, 1, 0), 3);
    EXPECT_EQ(pal[3].r, 42);
    destroy_bitmap(saved);
}

// A failed write (here a directory in the file's place) still uses up its
// number, so the next screenshot never overwrites an older one.
TEST_F(Screenshots, FailedWriteStillAdvancesTheNumber) {
    // A directory cannot be replaced by a picture file, so the first save fails even when the
    // tests run with full rights.
    ASSERT_EQ(mkdir(name(0).c_str(), 0700), 0);
    BITMAP* picture = create_sub_bitmap(left_image, 7, 7, 384, 224);
    save_screenshot(picture);
    EXPECT_EQ(screenshot_count, 1);
    struct stat st;
    ASSERT_EQ(stat(name(0).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));  // left as it was
    save_screenshot(picture);
    destroy_bitmap(picture);
    EXPECT_EQ(screenshot_count, 2);
    PALETTE pal;
    BITMAP* saved = load_bmp(name(1).c_str(), pal);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 384);
    EXPECT_EQ(saved->h, 224);
    destroy_bitmap(saved);
    EXPECT_FALSE(exists(name(2)));
}

// A link standing at the next name is replaced by the picture, never
// written through to what it points at.
TEST_F(Screenshots, LinkAtTheNameIsReplacedNotWrittenThrough) {
    FILE* f = fopen("elsewhere.txt", "w");
    ASSERT_NE(f, nullptr);
    fputs("old", f);
    fclose(f);
    ASSERT_EQ(symlink("elsewhere.txt", name(0).c_str()), 0);
    ASSERT_EQ(symlink("victim.txt", name(1).c_str()), 0);  // dangling
    BITMAP* picture = create_sub_bitmap(left_image, 7, 7, 384, 224);
    save_screenshot(picture);
    save_screenshot(picture);
    destroy_bitmap(picture);
    EXPECT_EQ(screenshot_count, 2);
    for (int n = 0; n < 2; n++) {
        struct stat st;
        // lstat looks at the name itself; stat would follow a link that is still there and report
        // its target as a regular file.
        ASSERT_EQ(lstat(name(n).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name(n);
        PALETTE pal;
        BITMAP* saved = load_bmp(name(n).c_str(), pal);
        ASSERT_NE(saved, nullptr) << name(n);
        EXPECT_EQ(saved->w, 384);
        destroy_bitmap(saved);
    }
    f = fopen("elsewhere.txt", "r");
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    EXPECT_EQ(fread(text, 1, sizeof text - 1, f), 3u);
    fclose(f);
    EXPECT_STREQ(text, "old");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(exists("victim.txt"));
}

// While P is held render_frame saves one file and then stands still; a
// second thread plays the keyboard handler and lets go of P only once that
// file has been written.
TEST_F(Screenshots, HeldPSavesOnceAndWaitsForRelease) {
    constexpr auto HOLD = std::chrono::milliseconds(100);  // after the file is there
    set_end_world(31);
    settings.display_mode = 4;
    screenshot_count = 2;  // numbering goes on from earlier runs
    // The helper thread records what it sees in these flags, and the checks run after the join.
    std::atomic<bool> returned{false}, saved_while_held{false}, still_while_held{false};
    key[KEY_P] = 1;
    std::thread release([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The wait also ends when render_frame returns early or after ten seconds, so a missing
        // file fails the test instead of hanging it.
        while (screenshot_count < 3 && !returned && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        saved_while_held = screenshot_count == 3 && exists(name(2));
        std::this_thread::sleep_for(HOLD);
        // Taken before P is let go; afterwards render_frame may return at any moment and the
        // answer would mean nothing.
        still_while_held = !returned;
        key[KEY_P] = 0;
    });
    // The clock starts before the call and the hold starts after the file is seen, so the measured
    // time covers the whole hold.
    const auto start = std::chrono::steady_clock::now();
    render_frame(0);
    const auto waited = std::chrono::steady_clock::now() - start;
    returned = true;
    release.join();
    EXPECT_TRUE(saved_while_held);
    EXPECT_TRUE(still_while_held) << "render_frame returned while P was held";
    EXPECT_GE(waited, HOLD);  // it stood still while P was held
    EXPECT_EQ(screenshot_count, 3);
    ASSERT_TRUE(exists(name(2)));
    PALETTE pal;
    BITMAP* saved = load_bmp(name(2).c_str(), pal);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 768);  // the whole output picture
    EXPECT_EQ(saved->h, 224);
    destroy_bitmap(saved);

    render_frame(0);  // P released: no file
    EXPECT_EQ(screenshot_count, 3);
}

TEST_F(Screenshots, UnknownDisplayModeTakesNone) {
    set_end_world(31);
    settings.display_mode = 6;
    // Should the frame wrongly save and wait for P, a second thread lets go
    // of it after a while, so the test fails instead of hanging.
    std::atomic<bool> returned{false}, returned_while_held{false};
    key[KEY_P] = 1;
    std::thread release([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (!returned && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Read before P is released, so true means that render_frame came back by itself while the
        // key was still down.
        returned_while_held = returned.load();
        key[KEY_P] = 0;
    });
    render_frame(0);  // returns at once: nothing shown, nothing to save
    returned = true;
    release.join();
    EXPECT_TRUE(returned_while_held) << "render_frame waited for P";
    EXPECT_EQ(screenshot_count, 0);
    EXPECT_FALSE(exists(name(0)));
}

}  // namespace

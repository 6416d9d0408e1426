// The object-group, background-segment and world viewers, driven through
// readkey with queued keys and drawing on a memory bitmap that stands in for
// the screen; decode_world and draw_object_group on their own.
#include "video/vip_viewers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "render_fixture.h"
#include "temp_dir.h"
#include "test_files.h"
#include "video/emulation.h"
#include "video/viewer_io.h"

namespace {

constexpr uint16_t JLON = 0x8000;
constexpr uint16_t JRON = 0x4000;
constexpr int SCREEN_MARK = 200;  // what the stand-in screen holds before a viewer draws

class VipViewers : public RenderFixture {
   protected:
    void SetUp() override {
        RenderFixture::SetUp();
        ASSERT_TRUE(temp_dir_enter(&dir_, "vip_viewers_"));
        ASSERT_TRUE(stand_in_screen_start(&screen_, 640, 480, SCREEN_MARK));
        settings.screen_w = 640;
        settings.screen_h = 480;
        set_solid_char(1, 1);
        set_solid_char(2, 2);
        set_solid_char(3, 3);
        fake_keyboard_dry_reads = 0;
    }
    void TearDown() override {
        remove_fake_keyboard();
        viewer_create_bitmap = saved_create_;
        viewer_create_sub_bitmap = saved_create_sub_;
        stand_in_screen_stop(&screen_);
        EXPECT_TRUE(temp_dir_remove(&dir_));
        RenderFixture::TearDown();
    }

    // A saved viewer picture, or null; the caller destroys it.
    static BITMAP* load_picture(const char* name) {
        PALETTE pal;
        return load_bmp(name, pal);
    }
    // True when some pixel of the w x h block at (x, y) is the text colour.
    static bool has_text(BITMAP* b, int x, int y, int w, int h) {
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++)
                if (getpixel(b, i, j) == 255) return true;
        return false;
    }
    // Pixels of the picture other than 0 and the text colour.
    static int drawn_pixels(BITMAP* b) {
        int n = 0;
        for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++) n += getpixel(b, x, y) != 0 && getpixel(b, x, y) != 255;
        return n;
    }
    static void set_overplane(int world, uint16_t v) { poke16(0x3D800 + 32 * world + 20, v); }

    TempDir dir_;
    StandInScreen screen_;
    ViewerBitmapFunction saved_create_ = viewer_create_bitmap;
    ViewerSubBitmapFunction saved_create_sub_ = viewer_create_sub_bitmap;
};

TEST_F(VipViewers, DecodeWorldFillsTheNumberedEntryOnly) {
    set_world(7, WorldRecord{static_cast<uint16_t>(LON_BIT | RON_BIT | bgm_bits(2) | scx_bits(1) |
                                                   scy_bits(3) | 0x80 | END_BIT | 0x30 | 13),
                             -5, 2, 0x7FFF, -32768, -1, 300, 0xFFFF, 383, 0x1234});
    set_overplane(7, 0xBEEF);
    WorldEntry worlds[32] = {};
    worlds[6].GX = worlds[8].GX = 99;
    decode_world(7 + 64, worlds);  // the number is taken modulo 32
    const WorldEntry& e = worlds[7];
    EXPECT_EQ(e.LON, 1);
    EXPECT_EQ(e.RON, 1);
    EXPECT_EQ(e.BGM, 2);
    EXPECT_EQ(e.SCX, 1);
    EXPECT_EQ(e.SCY, 3);
    EXPECT_EQ(e.OVER, 1);
    EXPECT_EQ(e.END, 1);
    EXPECT_EQ(e.BGMAP_BASE, 13);  // bits 4-5 ignored
    EXPECT_EQ(e.GX, -5);
    EXPECT_EQ(e.GP, 2);
    EXPECT_EQ(e.GY, 32767);
    EXPECT_EQ(e.MX, -32768);
    EXPECT_EQ(e.MP, -1);
    EXPECT_EQ(e.MY, 300);
    EXPECT_EQ(e.W, 0);  // 0xFFFF + 1 in 16 bits
    EXPECT_EQ(e.H, 384);
    EXPECT_EQ(e.PARAM_BASE, 0x1234);
    EXPECT_EQ(e.OVERPLANE_CHARACTER, 0xBEEF);
    EXPECT_EQ(worlds[6].GX, 99);
    EXPECT_EQ(worlds[8].GX, 99);
}

// Objects 16 pixels apart on the top row: which of them a group draws.
TEST_F(VipViewers, DrawObjectGroupDrawsItsRangeOfJlonObjects) {
    struct Case {
        uint16_t spt[4];
        int g;
        std::vector<int> drawn;
    };
    const std::vector<Case> cases = {
        {{2, 5, 8, 11}, 0, {0, 1, 2}},     // group 0 always starts at entry 0
        {{2, 5, 8, 11}, 1, {2, 3, 4, 5}},  // SPT0 is group 1's first
        {{2, 5, 8, 11}, 3, {8, 9, 10, 11}},
        {{2, 9, 6, 11}, 2, {0, 1, 2, 3, 4, 5, 6}},    // SPT1 above SPT2: from entry 0
        {{2, 5, 5, 11}, 2, {5}},                      // SPT1 equal to SPT2: that one entry
        {{0xFC02, 5, 8, 0xFC0B}, 3, {8, 9, 10, 11}},  // bits above 9 do not count
    };
    for (int i = 0; i < 16; i++) set_object(i, 16 * i, JLON, 0, 1);
    set_object(10, 16 * 10, JRON, 0, 1);  // JRON alone is not enough
    std::vector<ObjectEntry> objects(1024);
    for (int i = 0; i < 1024; i++) decode_object(i, objects.data());
    objects_dirty = 1;
    BITMAP* target = make(512, 512);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.g << " SPT1 " << c.spt[1]);
        for (int g = 0; g < 4; g++) memory_map.vip_regs.SPT[g] = c.spt[g];
        clear_to_color(target, 0);
        object_group = 1;
        ASSERT_EQ(draw_object_group(objects.data(), target, c.g), 1);
        std::vector<int> drawn;
        for (int i = 0; i < 16; i++)
            if (eye_px(target, 16 * i, 0) != 0) drawn.push_back(i);
        std::vector<int> want = c.drawn;
        want.erase(std::remove(want.begin(), want.end(), 10), want.end());
        EXPECT_EQ(drawn, want);
        EXPECT_EQ(object_group, 1);   // neither read nor stepped
        EXPECT_EQ(objects_dirty, 1);  // and OAM is not decoded
    }
    release(&target);
}

TEST_F(VipViewers, DrawObjectGroupIsOpaqueAndClipped) {
    memory_map.vip_regs.SPT[0] = 3;
    set_char_row(4, 0, 2);  // character 4: one pixel of value 2, the rest 0
    set_object(0, 4, JLON, 0, 4);
    set_object(1, 0, JLON, 0, 3);
    set_object(2, 500, JLON, 500, 1);  // reaches past the bitmap's corner
    set_object(3, -100, JLON, -100, 1);
    std::vector<ObjectEntry> objects(1024);
    for (int i = 0; i < 4; i++) decode_object(i, objects.data());
    BITMAP* target = make(512, 512);
    ASSERT_EQ(draw_object_group(objects.data(), target, 0), 1);
    // Object 0 covers object 1 where they overlap, value 0 included.
    EXPECT_EQ(px(target, 11, 7), 3);
    EXPECT_EQ(px(target, 12, 7), 1);
    EXPECT_EQ(px(target, 10, 8), 4);  // object 1 left of object 0
    EXPECT_EQ(px(target, 511, 511), 2);
    EXPECT_EQ(px(target, 0, 0), 0);
    release(&target);
}

TEST_F(VipViewers, ObjectViewerShowsGroupsThreeDownToZero) {
    for (int i = 0; i < 8; i++) set_object(i, 16 * i, JLON, 16, 1 + (i & 1));
    const uint16_t spt[4] = {1, 3, 5, 7};
    for (int g = 0; g < 4; g++) memory_map.vip_regs.SPT[g] = spt[g];
    objects_dirty = 0;
    // Group 3, group 2 saved, groups 1 and 0; after group 0 the viewer returns.
    feed_keys(" p   ");
    EXPECT_EQ(capture_stdout(view_object_groups), "");
    EXPECT_EQ(fake_keyboard_dry_reads, 0);
    EXPECT_EQ(objects_dirty, 0);  // its own array; the renderer's table is left alone

    BITMAP* saved = load_picture("obj1.bmp");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 512);
    EXPECT_EQ(saved->h, 512);
    for (int i = 0; i < 8; i++) {
        const bool in_group_2 = i >= 3 && i <= 5;
        EXPECT_EQ(px(saved, 16 * i + 7, 16 + 7 + 4), in_group_2 ? 2 + (i & 1) : 0) << i;
    }
    EXPECT_EQ(px(saved, 3, 3), 0);             // the margin is in the picture
    EXPECT_TRUE(has_text(saved, 9, 9, 8, 8));  // "2" at (2, 2) past the margin
    destroy_bitmap(saved);

    // The screen holds group 0 from the margin on: object 0 at (0, 0).
    EXPECT_EQ(px(screen, 4, 20), 2);
    EXPECT_EQ(px(screen, 20, 20), 3);
    EXPECT_EQ(px(screen, 36, 20), 0);
    EXPECT_TRUE(has_text(screen, 2, 2, 8, 8));
    EXPECT_EQ(px(screen, 505, 0), SCREEN_MARK);  // at most 505 columns
}

TEST_F(VipViewers, EscOrQLeaveAViewerAtOnce) {
    using Viewer = void (*)();
    const Viewer viewers[] = {view_object_groups, view_bg_segments, view_worlds};
    for (const char* key : {"\x1b", "q", "Q"}) {
        for (Viewer viewer : viewers) {
            feed_keys(std::string(key) + "  ");
            viewer();
            EXPECT_EQ(keypressed(), TRUE) << key;  // the two spaces are still queued
            clear_keybuf();
        }
    }
}

TEST_F(VipViewers, SegmentViewerShowsTheWholeSegmentWithFixedMaps) {
    set_cell(2, 1, 0, 3);                      // colour 3
    set_cell(2, 63, 63, 0xC000 | 0x2000 | 5);  // palette 3, hflip
    set_char_row(5, 0, 1);                     // pixel (0, 0) value 1
    set_cell(2, 0, 10, 0x1000 | 5);            // vflip
    set_cell(3, 5, 5, 2);
    for (int& d : bg_segment_dirty) d = 0;
    for (auto& map : bg_palette_map) map[0] = 0, map[1] = 9, map[2] = 9, map[3] = 9;
    memory_map.vip_regs.GPLT[3] = 0x1B;  // the viewer does not use the VIP palettes
    feed_keys("  pp\x1b");
    view_bg_segments();
    EXPECT_EQ(fake_keyboard_dry_reads, 0);

    BITMAP* saved = load_picture("bg_map2.bmp");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 512);
    EXPECT_EQ(px(saved, 12, 4), 4);
    EXPECT_EQ(px(saved, 511, 504), 2);  // flipped through the map {1, 2, 3, 4}
    EXPECT_EQ(px(saved, 504, 504), 1);
    EXPECT_EQ(px(saved, 0, 87), 2);
    EXPECT_EQ(px(saved, 300, 300), 1);      // character 0, value 0: opaque
    EXPECT_EQ(px(saved, 5 * 8, 5 * 8), 1);  // not segment 3's cell
    EXPECT_TRUE(has_text(saved, 2, 2, 8, 8));
    destroy_bitmap(saved);
    EXPECT_EQ(load_picture("bg_map0.bmp"), nullptr);

    EXPECT_EQ(px(screen, 12, 4), 4);
    EXPECT_EQ(px(screen, 0, 87), 2);
    EXPECT_EQ(px(screen, 512, 0), SCREEN_MARK);  // no more than 512 columns

    // Every cached segment is redrawn at the renderer's next use, and the
    // maps it leaves are the viewers'.
    for (int s = 0; s < BG_SEGMENT_COUNT; s++) EXPECT_EQ(bg_segment_dirty[s], 1) << s;
    for (auto& map : bg_palette_map)
        for (int v = 0; v < 4; v++) EXPECT_EQ(map[v], v + 1);
}

TEST_F(VipViewers, SegmentViewerStepsThroughFourteenSegmentsThenReturns) {
    for (int s = 0; s < BG_SEGMENT_COUNT; s++) set_cell(s, s, 0, 3);
    settings.screen_w = 300;
    settings.screen_h = 200;
    feed_keys(std::string(13, ' ') + "p" + " " + "x");
    view_bg_segments();
    EXPECT_EQ(fake_keyboard_dry_reads, 0);
    EXPECT_EQ(keypressed(), TRUE);  // the key after segment 13 is not read
    EXPECT_EQ(readkey() & 0xFF, 'x');

    BITMAP* saved = load_picture("bg_map13.bmp");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(px(saved, 13 * 8 + 4, 4), 4);
    EXPECT_TRUE(has_text(saved, 2, 2, 16, 8));
    destroy_bitmap(saved);
    // The screen shows at most screen_w x screen_h.
    EXPECT_EQ(px(screen, 299, 199), 1);
    EXPECT_EQ(px(screen, 300, 0), SCREEN_MARK);
    EXPECT_EQ(px(screen, 0, 200), SCREEN_MARK);
}

TEST_F(VipViewers, WorldViewerOffersWorldsBelowEnd) {
    set_cell(0, 0, 0, 3);
    // 31: the segment at (10, 20); 30: END, but shown all the same, at
    // (100, 50); 29: LON clear, an empty picture with its number.
    set_world(31, WorldRecord{LON_BIT, 10, 0, 20, 0, 0, 0, 15, 15, 0});
    set_world(30,
              WorldRecord{static_cast<uint16_t>(LON_BIT | END_BIT), 100, 0, 50, 0, 0, 0, 7, 7, 0});
    set_world(29, WorldRecord{RON_BIT, 0, 0, 0, 0, 0, 0, 383, 223, 0});
    mark_all_dirty();
    feed_keys("p p p\x1b");
    view_worlds();
    EXPECT_EQ(fake_keyboard_dry_reads, 0);

    BITMAP* w31 = load_picture("world31.bmp");
    BITMAP* w30 = load_picture("world30.bmp");
    BITMAP* w29 = load_picture("world29.bmp");
    ASSERT_TRUE(w31 && w30 && w29);
    EXPECT_EQ(px(w31, 17, 27), 4);  // the margin: GX + 7, GY + 7
    EXPECT_EQ(px(w31, 26, 27), 1);  // value 0 opaque, within W
    EXPECT_EQ(px(w31, 33, 27), 0);  // past W: the cleared bitmap
    EXPECT_TRUE(has_text(w31, 2, 2, 16, 8));
    EXPECT_EQ(px(w30, 107, 57), 4);
    EXPECT_EQ(px(w30, 17, 27), 0);  // each picture is cleared first
    EXPECT_EQ(drawn_pixels(w29), 0);
    EXPECT_TRUE(has_text(w29, 2, 2, 16, 8));
    for (BITMAP* b : {w31, w30, w29}) destroy_bitmap(b);
    EXPECT_EQ(load_picture("world28.bmp"), nullptr);
    // The screen shows the bitmap from (0, 0), margin included.
    EXPECT_EQ(drawn_pixels(screen), 640 * 480 - 512 * 480);  // only the mark beyond 512
}

TEST_F(VipViewers, WorldViewerStepsObjectGroupsOnFromTheCurrentOne) {
    const uint16_t object_world = LON_BIT | bgm_bits(3);
    for (int n = 31; n >= 27; n--)
        set_world(n, WorldRecord{object_world, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    set_world(28, WorldRecord{RON_BIT | bgm_bits(3), 0, 0, 0, 0, 0, 0, 0, 0, 0});  // not drawn
    for (int g = 0; g < 4; g++) memory_map.vip_regs.SPT[g] = static_cast<uint16_t>(2 * g);
    for (int i = 0; i < 7; i++) set_object(i, 16 * i, JLON, 16, 1);
    const std::vector<std::vector<int>> groups = {{0}, {0, 1, 2}, {2, 3, 4}, {4, 5, 6}};
    objects_dirty = 1;
    object_group = 1;
    feed_keys("p p p p p\x1b");
    view_worlds();
    // 31 draws group 1, 30 group 0, 29 group 3, 28 nothing, 27 group 2.
    const struct { int world, group; } shown[] = {{31, 1}, {30, 0}, {29, 3}, {28, -1}, {27, 2}};
    for (const auto& s : shown) {
        SCOPED_TRACE(testing::Message() << "world " << s.world);
        char name[32];
        snprintf(name, sizeof name, "world%d.bmp", s.world);
        BITMAP* b = load_picture(name);
        ASSERT_NE(b, nullptr);
        std::vector<int> drawn;
        for (int i = 0; i < 7; i++)
            if (px(b, 16 * i + 7, 16 + 7 + 4) != 0) drawn.push_back(i);
        EXPECT_EQ(drawn, s.group < 0 ? std::vector<int>{} : groups[s.group]);
        destroy_bitmap(b);
    }
    EXPECT_EQ(object_group, 1);
    EXPECT_EQ(objects_dirty, 0);  // draw_world decoded the renderer's table
}

TEST_F(VipViewers, FrameAfterTheWorldViewerUsesTheVipPalettes) {
    // A segment of character 0 (all value 0) over background colour 3.
    memory_map.vip_regs.BKCOL = 2;
    set_world(31, WorldRecord{LON_BIT, 0, 0, 0, 0, 0, 0, 383, 223, 0});
    set_end_world(30);
    invalidate_render_caches();
    feed_keys("\x1b");
    view_worlds();
    EXPECT_EQ(bg_segment_dirty[0], 0);  // drawn with the viewers' maps
    EXPECT_EQ(px(bg_segment_bitmaps[0], 0, 0), 1);

    // What the frame loop does at its start, then one frame.
    invalidate_render_caches();
    render_frame(0);
    EXPECT_EQ(eye_px(left_image, 10, 10), 3);  // value 0 transparent again
    EXPECT_EQ(px(bg_segment_bitmaps[0], 0, 0), 0);
}

// Creation hooks that fail for one kind of bitmap.
BITMAP* fail_viewer_size(int w, int h) {
    return w == 512 ? nullptr : create_bitmap_ex(8, w, h);
}
BITMAP* fail_work_size(int w, int h) {
    return w == 8 ? nullptr : create_bitmap_ex(8, w, h);
}
BITMAP* fail_sub(BITMAP*, int, int, int, int) {
    return nullptr;
}

TEST_F(VipViewers, ViewerWithoutItsBitmapSaysSoAndReturns) {
    using Viewer = void (*)();
    struct Case {
        const char* name;
        Viewer viewer;
        ViewerBitmapFunction create;
        ViewerSubBitmapFunction create_sub;
        const char* message;
    };
    const char* no_viewer = "Out of memory creating the viewer bitmap\n";
    const std::vector<Case> cases = {
        {"objects", view_object_groups, fail_viewer_size, create_sub_bitmap, no_viewer},
        {"objects sub", view_object_groups, saved_create_, fail_sub,
         "Out of memory creating the viewer sub-bitmap\n"},
        {"objects work", view_object_groups, fail_work_size, create_sub_bitmap,
         "Out of memory creating the object work bitmap\n"},
        {"segments", view_bg_segments, fail_viewer_size, create_sub_bitmap, no_viewer},
        {"worlds", view_worlds, fail_viewer_size, create_sub_bitmap, no_viewer},
    };
    set_world(31, WorldRecord{LON_BIT, 0, 0, 0, 0, 0, 0, 383, 223, 0});
    set_object(0, 0, JLON, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer_create_bitmap = c.create;
        viewer_create_sub_bitmap = c.create_sub;
        for (int& d : bg_segment_dirty) d = 0;
        clear_to_color(screen, SCREEN_MARK);
        // A P the viewer read would save a picture.
        feed_keys("p");
        EXPECT_EQ(capture_stdout(c.viewer), c.message);
        EXPECT_EQ(drawn_pixels(screen), 640 * 480);  // nothing shown
        EXPECT_EQ(readkey() & 0xFF, 'p');            // no key read
        EXPECT_EQ(fake_keyboard_dry_reads, 0);
        EXPECT_EQ(load_picture("obj1.bmp"), nullptr);
    }
    // The segment viewer marks the cache even when it cannot draw.
    viewer_create_bitmap = fail_viewer_size;
    capture_stdout(view_bg_segments);
    for (int s = 0; s < BG_SEGMENT_COUNT; s++) EXPECT_EQ(bg_segment_dirty[s], 1);
}

TEST_F(VipViewers, DrawObjectGroupWithoutWorkBitmapDrawsNothing) {
    viewer_create_bitmap = fail_work_size;
    set_object(0, 0, JLON, 0, 1);
    std::vector<ObjectEntry> objects(1024);
    decode_object(0, objects.data());
    BITMAP* target = make(64, 64);
    int result = -1;
    EXPECT_EQ(capture_stdout([&] { result = draw_object_group(objects.data(), target, 0); }),
              "Out of memory creating the object work bitmap\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(drawn_pixels(target), 0);
    release(&target);
}

}  // namespace

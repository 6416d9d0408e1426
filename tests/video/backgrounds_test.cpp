// Characters, palette maps, the segment cache and the background worlds.
#include <vector>

#include "render_fixture.h"

namespace {

constexpr int BG = 1;  // BKCOL 0: the background colour's palette index

class Backgrounds : public RenderFixture {
   protected:
    // Columns that tell the wrap pieces apart: cell column 62 (x 496-503)
    // holds VIP colour 1, column 63 (x 504-511) colour 2, column 0 (x 0-7)
    // colour 3; every other cell is character 0, all transparent.
    void set_marker_columns(int segment, int rows = 64) {
        set_solid_char(1, 1);
        set_solid_char(2, 2);
        set_solid_char(3, 3);
        for (int cy = 0; cy < rows; cy++) {
            set_cell(segment, 62, cy, 1);
            set_cell(segment, 63, cy, 2);
            set_cell(segment, 0, cy, 3);
        }
    }

    // One world at 31 over an END world at 30, then one drawn frame.
    void render_one_world(const WorldRecord& w, int shown_fb = 0) {
        set_world(31, w);
        set_end_world(30);
        mark_all_dirty();
        render_frame(shown_fb);
    }
};

TEST_F(Backgrounds, DrawCharPlacesPixelsByFlips) {
    // Pixel (0,0) value 1, (7,0) value 2, (0,7) value 3; the map shows them as 5, 6, 7.
    set_char_row(5, 0, static_cast<uint16_t>(1 | 2 << 14));
    set_char_row(5, 7, 3);
    const uint8_t map[4] = {9, 5, 6, 7};
    struct Case {
        int hflip, vflip;
        int x1, y1, x2, y2, x3, y3;  // where values 1, 2, 3 land
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 7, 0, 0, 7},
        {1, 0, 7, 0, 0, 0, 7, 7},
        {0, 1, 0, 7, 7, 7, 0, 0},
        {1, 1, 7, 7, 0, 7, 7, 0},
    };
    BITMAP* cell = make(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hflip " << c.hflip << " vflip " << c.vflip);
        clear_to_color(cell, 100);
        vip_draw_char(5, cell, c.hflip, c.vflip, map);
        EXPECT_EQ(px(cell, c.x1, c.y1), 5);
        EXPECT_EQ(px(cell, c.x2, c.y2), 6);
        EXPECT_EQ(px(cell, c.x3, c.y3), 7);
        int zeros = 0;  // all 64 pixels are written, value 0 through map[0]
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) zeros += px(cell, x, y) == 9;
        EXPECT_EQ(zeros, 61);
    }
    destroy_bitmap(cell);
}

TEST_F(Backgrounds, CharacterNumbersUseElevenBitsAndFourTables) {
    const uint8_t map[4] = {1, 2, 3, 4};
    poke16(0x1FFF0, 3);  // character 0x7FF: table 3, entry 511, row 0
    BITMAP* cell = make(8, 8);
    for (uint16_t chr : {uint16_t(0x7FF), uint16_t(0xFFFF)}) {
        clear_to_color(cell, 0);
        vip_draw_char(chr, cell, 0, 0, map);
        EXPECT_EQ(px(cell, 0, 0), 4) << chr;
        EXPECT_EQ(px(cell, 1, 0), 1) << chr;
    }
    EXPECT_EQ(char_offset(0x200), 0xE000u);
    destroy_bitmap(cell);
}

TEST_F(Backgrounds, BgCellDecode) {
    const BgCell c = decode_bg_cell(0xFFFF);
    EXPECT_EQ(c.hflip, 1);
    EXPECT_EQ(c.vflip, 1);
    EXPECT_EQ(c.chr, 0x7FF);
    EXPECT_EQ(c.palette, 3);
    const BgCell d = decode_bg_cell(0x6801);  // palette 1, hflip, bit 11 ignored
    EXPECT_EQ(d.hflip, 1);
    EXPECT_EQ(d.vflip, 0);
    EXPECT_EQ(d.chr, 1);
    EXPECT_EQ(d.palette, 1);
}

TEST_F(Backgrounds, PaletteMapsFollowRegistersAndFlag) {
    uint8_t maps[4][4] = {};
    uint16_t regs[4] = {0xE4, 0x1B, 0xFF, 0x03};
    int dirty = 1;
    use_vip_palettes = 1;
    refresh_palette_maps(maps, regs, &dirty);
    EXPECT_EQ(dirty, 0);
    const uint8_t want[4][4] = {{0, 2, 3, 4}, {0, 3, 2, 1}, {0, 4, 4, 4}, {0, 1, 1, 1}};
    for (int p = 0; p < 4; p++)
        for (int v = 0; v < 4; v++) EXPECT_EQ(maps[p][v], want[p][v]) << p << "," << v;

    regs[0] = 0x00;  // a clear flag keeps the maps
    refresh_palette_maps(maps, regs, &dirty);
    EXPECT_EQ(maps[0][1], 2);

    use_vip_palettes = 0;  // the viewers' fixed maps, flag untouched
    dirty = 1;
    refresh_palette_maps(maps, regs, &dirty);
    EXPECT_EQ(dirty, 1);
    for (int p = 0; p < 4; p++)
        for (int v = 0; v < 4; v++) EXPECT_EQ(maps[p][v], v + 1);
}

TEST_F(Backgrounds, SegmentPictureHoldsFlippedCellsThroughTheirPalette) {
    set_char_row(7, 0, 1);                     // pixel (0,0) value 1
    memory_map.vip_regs.GPLT[2] = 0x1B;        // value 1 -> index 3
    set_cell(4, 10, 20, 0x8000 | 0x3000 | 7);  // palette 2, both flips
    use_vip_palettes = 1;
    bg_palette_dirty = 1;
    draw_bg_segment(4, bg_segment_bitmaps[4]);
    EXPECT_EQ(px(bg_segment_bitmaps[4], 80 + 7, 160 + 7), 3);
    EXPECT_EQ(px(bg_segment_bitmaps[4], 80, 160), 0);
}

TEST_F(Backgrounds, SegmentCacheRedrawnOnlyWhenFlagged) {
    set_solid_char(1, 2);
    set_cell(0, 0, 0, 1);
    const WorldRecord w{LON_BIT, 0, 0, 0, 0, 0, 0, 15, 7, 0};
    render_one_world(w);
    EXPECT_EQ(bg_segment_dirty[0], 0);
    EXPECT_EQ(bg_segment_dirty[1], 1);  // no drawn world uses segment 1
    EXPECT_EQ(eye_px(left_image, 0, 0), 3);

    set_cell(0, 0, 0, 0);  // changed behind the flag's back: the old picture stays
    render_frame(0);
    EXPECT_EQ(eye_px(left_image, 0, 0), 3);

    bg_segment_dirty[0] = 1;
    render_frame(0);
    EXPECT_EQ(bg_segment_dirty[0], 0);
    EXPECT_EQ(eye_px(left_image, 0, 0), BG);
}

TEST_F(Backgrounds, WorldWithWidthZeroStillRefreshesItsSet) {
    set_solid_char(1, 2);
    set_cell(3, 0, 0, 1);
    render_one_world(WorldRecord{LON_BIT | 3, 0, 0, 0, 0, 0, 0, 0xFFFF, 7, 0});
    EXPECT_EQ(bg_segment_dirty[3], 0);
    EXPECT_EQ(px(bg_segment_bitmaps[3], 0, 0), 3);
    EXPECT_EQ(eye_px(left_image, 0, 0), BG);
}

TEST_F(Backgrounds, NormalWorldWrapsAtTheSegmentEdge) {
    set_marker_columns(0);
    // MX 500, width 384: 12 columns from x 500, then 372 from x 0.
    render_one_world(WorldRecord{LON_BIT, 0, 0, 0, 500, 0, 0, 383, 7, 0});
    struct Probe {
        int x, index;
    };
    const std::vector<Probe> probes = {
        {0, 2},   {3, 2},   // source 500-503: colour 1
        {4, 3},   {11, 3},  // source 504-511: colour 2
        {12, 4},  {19, 4},  // source 0-7 (the wrap piece): colour 3
        {20, BG}, {383, BG},
    };
    for (const Probe& p : probes) EXPECT_EQ(eye_px(left_image, p.x, 0), p.index) << p.x;
    EXPECT_EQ(eye_px(left_image, 0, 8), BG);  // height 8
    EXPECT_EQ(px(left_image, 391, 7), BG);    // nothing past the width
}

TEST_F(Backgrounds, NormalWorldWrapsAtTheBottomAndCorner) {
    set_marker_columns(0);
    set_solid_char(4, 1);
    set_cell(0, 0, 63, 4);  // bottom-left cell: colour 1 (x 0-7, y 504-511)
    // MX 508 MY 508, 16 x 16: all four pieces.
    render_one_world(WorldRecord{LON_BIT, 0, 0, 0, 508, 0, 508, 15, 15, 0});
    EXPECT_EQ(eye_px(left_image, 0, 0), 3);  // source (508, 508): column 63
    EXPECT_EQ(eye_px(left_image, 4, 0), 2);  // wrap right: source (0, 508) bottom-left cell
    EXPECT_EQ(eye_px(left_image, 0, 4), 3);  // wrap down: source (508, 0)
    EXPECT_EQ(eye_px(left_image, 4, 4), 4);  // corner: source (0, 0), column 0
    EXPECT_EQ(eye_px(left_image, 16, 0), BG);
}

TEST_F(Backgrounds, NegativeSourceXWrapsIntoTheBlock) {
    set_marker_columns(0);
    render_one_world(WorldRecord{LON_BIT, 0, 0, 0, -1, 0, 0, 15, 7, 0});
    EXPECT_EQ(eye_px(left_image, 0, 0), 3);  // source 511
    EXPECT_EQ(eye_px(left_image, 1, 0), 4);  // source 0
}

TEST_F(Backgrounds, DestinationCutToNineBitsBelowRow512) {
    set_marker_columns(0);
    struct Case {
        int gx, gy;
        int x, y;  // image pixel that gets source (0, 0)
    };
    const std::vector<Case> cases = {
        {0, 506, 7, 1},     // dy 513 -> 1
        {600, 506, 95, 1},  // dx 607 -> 95
        {0, 505, 7, 512},   // dy 512 stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gy);
        render_one_world(WorldRecord{LON_BIT, c.gx, 0, c.gy, 0, 0, 0, 7, 7, 0});
        EXPECT_EQ(px(left_image, c.x, c.y), 4);
        EXPECT_EQ(px(left_image, c.x + 8, c.y), BG);
    }
}

TEST_F(Backgrounds, SegmentSetOfTwoRefreshesBothAndTakesTheStartSegment) {
    set_solid_char(1, 1);
    set_solid_char(2, 2);
    set_cell(12, 0, 0, 1);
    set_cell(13, 0, 0, 2);
    const uint16_t h0 = LON_BIT | scx_bits(1) | 12;
    render_one_world(WorldRecord{h0, 0, 0, 0, 0, 0, 0, 7, 7, 0});
    EXPECT_EQ(bg_segment_dirty[12], 0);
    EXPECT_EQ(bg_segment_dirty[13], 0);
    EXPECT_EQ(eye_px(left_image, 0, 0), 2);
    render_one_world(WorldRecord{h0, 0, 0, 0, 512, 0, 0, 7, 7, 0});
    EXPECT_EQ(eye_px(left_image, 0, 0), 3);
}

TEST_F(Backgrounds, SegmentsPastThirteenShowNothingAndAreNeverIndexed) {
    set_solid_char(1, 2);
    for (int s = 0; s < 14; s++) set_cell(s, 0, 0, 1);
    struct Case {
        uint16_t h0;
        int mx, my;
    };
    const std::vector<Case> cases = {
        {LON_BIT | scx_bits(1) | 13, 512, 0},              // start in "segment 14"
        {LON_BIT | scx_bits(3) | scy_bits(3) | 15, 0, 0},  // 64 segments from 15
        {LON_BIT | bgm_bits(1) | 14, 0, 0},                // H-bias from segment 14
        {LON_BIT | bgm_bits(2) | scy_bits(1) | 13, 0, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h0);
        render_one_world(WorldRecord{c.h0, 0, 0, 0, c.mx, 0, c.my, 7, 7, 0});
        EXPECT_EQ(eye_px(left_image, 0, 0), BG);
    }
    // The part of a set below 14 is still refreshed.
    EXPECT_EQ(bg_segment_dirty[13], 0);
}

TEST_F(Backgrounds, AffineShiftTruncatesTowardZero) {
    set_marker_columns(0, 1);
    const uint32_t table = 0x38000;  // PARAM_BASE 0xC000
    const int16_t values[3] = {-1, -9, 15};
    for (int y = 0; y < 3; y++) poke16(table + 16 * y, static_cast<uint16_t>(values[y]));
    render_one_world(WorldRecord{LON_BIT | bgm_bits(2), 0, 0, 0, 0, 0, 0, 15, 2, 0xC000});
    // Line 0, shift 0: source 0-7 at x 0-7.
    EXPECT_EQ(eye_px(left_image, 7, 0), 4);
    EXPECT_EQ(eye_px(left_image, 8, 0), BG);
    // Line 1, shift -1: source 511, then the wrap piece from 0.
    EXPECT_EQ(eye_px(left_image, 0, 1), 3);
    EXPECT_EQ(eye_px(left_image, 1, 1), 4);
    EXPECT_EQ(eye_px(left_image, 8, 1), 4);
    EXPECT_EQ(eye_px(left_image, 9, 1), BG);
    // Line 2, shift 1.
    EXPECT_EQ(eye_px(left_image, 6, 2), 4);
    EXPECT_EQ(eye_px(left_image, 7, 2), BG);
    EXPECT_EQ(eye_px(left_image, 0, 3), BG);  // three lines only
}

TEST_F(Backgrounds, AffineLineCutToNineBitsOnItsOwn) {
    set_marker_columns(0);
    // GY 504: line 0 at row 511, line 1 at 512, line 2 (dy 513) at row 1.
    render_one_world(WorldRecord{LON_BIT | bgm_bits(2), 0, 0, 504, 0, 0, 0, 7, 2, 0xC000});
    EXPECT_EQ(px(left_image, 7, 511), 4);
    EXPECT_EQ(px(left_image, 7, 512), 4);
    EXPECT_EQ(px(left_image, 7, 1), 4);
    EXPECT_EQ(px(left_image, 7, 2), BG);
}

TEST_F(Backgrounds, HBiasEyesReadTheirOwnOffset) {
    set_marker_columns(0, 1);
    const uint32_t table = 0x38000;
    poke16(table, 0);      // line 0 left: no shift
    poke16(table + 2, 8);  // line 0 right: 8 pixels on
    const WorldRecord w{LON_BIT | RON_BIT | bgm_bits(1), 0, 0, 0, 0, 0, 0, 15, 0, 0xC000};
    struct Case {
        int mode;
        BITMAP** image;
        int expect;  // colour index at picture x 0
    };
    const std::vector<Case> cases = {
        {0, &left_image, 4},    // eye 0: left offset, source 0
        {3, &left_image, 4},    // eye 1: left offset
        {3, &right_image, BG},  // eye 2: right offset, source 8 is transparent
    };
    for (const Case& c : cases) {
        settings.display_mode = c.mode;
        render_one_world(w);
        EXPECT_EQ(eye_px(*c.image, 0, 0), c.expect) << c.mode;
    }
    EXPECT_EQ(eye_px(right_image, 0, 0), BG);
    EXPECT_EQ(eye_px(left_image, 1, 1), BG);  // one line only
}

TEST_F(Backgrounds, HBiasIsNeitherWrappedNorCut) {
    set_marker_columns(0, 2);
    poke16(0x38000, static_cast<uint16_t>(-2));
    poke16(0x38004, 504);
    render_one_world(WorldRecord{LON_BIT | bgm_bits(1), 0, 0, 0, 0, 0, 0, 15, 1, 0xC000});
    // Line 0 copies from x -2: the blit clips the source and moves the picture right.
    EXPECT_EQ(eye_px(left_image, 1, 0), BG);
    EXPECT_EQ(eye_px(left_image, 2, 0), 4);
    // Line 1 from x 504: 8 columns, then nothing past the picture's edge.
    EXPECT_EQ(eye_px(left_image, 0, 1), 3);
    EXPECT_EQ(eye_px(left_image, 8, 1), BG);
}

TEST_F(Backgrounds, LineParametersPastVipMemoryReadAsZero) {
    set_marker_columns(0, 2);
    // PARAM_BASE 0xFFFF: the table starts at the last halfword of VIP memory.
    poke16(0x3FFFE, 8);
    settings.display_mode = 3;
    render_one_world(WorldRecord{LON_BIT | RON_BIT | bgm_bits(1), 0, 0, 0, 0, 0, 0, 15, 1, 0xFFFF});
    EXPECT_EQ(eye_px(left_image, 0, 0), BG);  // left offset 8 read
    EXPECT_EQ(eye_px(left_image, 0, 1), 4);   // line 1 past the end: 0
    EXPECT_EQ(eye_px(right_image, 0, 0), 4);  // right offset of line 0 past the end
    settings.display_mode = 0;
    poke16(0x3FFFE, static_cast<uint16_t>(-8));
    render_one_world(WorldRecord{LON_BIT | bgm_bits(2), 0, 0, 0, 0, 0, 0, 15, 1, 0xFFFF});
    EXPECT_EQ(eye_px(left_image, 0, 0), 3);  // shift -1
    EXPECT_EQ(eye_px(left_image, 0, 1), 4);  // shift 0
}

TEST_F(Backgrounds, StereoShiftsFollowDisplaySwap) {
    set_marker_columns(0, 1);
    // GX 20, GP 4, MX 0, MP 2.
    const WorldRecord w{LON_BIT | RON_BIT, 20, 4, 0, 0, 2, 0, 15, 0, 0};
    // Eye 1 draws at x 16 from source -2 (510); eye 2 at x 24 from source 2.
    auto check_eye = [](BITMAP* image, int eye) {
        if (eye == EYE_LEFT) {
            EXPECT_EQ(eye_px(image, 15, 0), BG);
            EXPECT_EQ(eye_px(image, 16, 0), 3);
            EXPECT_EQ(eye_px(image, 17, 0), 3);
            EXPECT_EQ(eye_px(image, 18, 0), 4);
        } else {
            EXPECT_EQ(eye_px(image, 23, 0), BG);
            EXPECT_EQ(eye_px(image, 24, 0), 4);
            EXPECT_EQ(eye_px(image, 29, 0), 4);
            EXPECT_EQ(eye_px(image, 30, 0), BG);
        }
    };
    settings.display_mode = 4;
    for (int swap : {0, 1}) {
        SCOPED_TRACE(swap);
        settings.display_swap = swap;
        render_one_world(w);
        check_eye(left_image, swap ? EYE_RIGHT : EYE_LEFT);
        check_eye(right_image, swap ? EYE_LEFT : EYE_RIGHT);
    }
    settings.display_mode = 0;  // no shifts at all
    render_one_world(w);
    EXPECT_EQ(eye_px(left_image, 20, 0), 4);
    EXPECT_EQ(eye_px(left_image, 19, 0), BG);
}

TEST_F(Backgrounds, EyeTestsOfLonAndRon) {
    set_solid_char(1, 3);
    set_cell(0, 0, 0, 1);
    struct Case {
        uint16_t on;
        int mode, swap;
        int left, right;  // index at (0,0) of each image after the frame
    };
    const std::vector<Case> cases = {
        {RON_BIT, 0, 0, BG, -1},  // mode 0 tests LON only
        {LON_BIT, 0, 0, 4, -1},  {RON_BIT, 3, 0, BG, 4},
        {LON_BIT, 3, 0, 4, BG},  {RON_BIT, 3, 1, 4, BG},  // swapped: the left image gets eye 2
        {LON_BIT, 3, 1, BG, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << " mode " << c.mode << " swap " << c.swap);
        settings.display_mode = c.mode;
        settings.display_swap = c.swap;
        clear_to_color(right_image, 0);
        render_one_world(WorldRecord{c.on, 0, 0, 0, 0, 0, 0, 7, 7, 0});
        EXPECT_EQ(eye_px(left_image, 0, 0), c.left);
        // Mode 0 leaves the right image alone, not even cleared.
        EXPECT_EQ(eye_px(right_image, 0, 0), c.right < 0 ? 0 : c.right);
    }
}

TEST_F(Backgrounds, EndStopsTheWorldList) {
    set_solid_char(1, 3);
    set_cell(0, 0, 0, 1);
    memory_map.vip_regs.BKCOL = 2;
    for (int n = 0; n < 32; n++) set_world(n, WorldRecord{LON_BIT, 8 * n, 0, 0, 0, 0, 0, 7, 7, 0});
    set_world(20, WorldRecord{LON_BIT | END_BIT, 8 * 20, 0, 0, 0, 0, 0, 7, 7, 0});
    mark_all_dirty();
    render_frame(0);
    for (int n = 0; n < 32; n++) EXPECT_EQ(eye_px(left_image, 8 * n, 0), n > 20 ? 4 : 3) << n;

    set_world(31, WorldRecord{LON_BIT | END_BIT, 0, 0, 0, 0, 0, 0, 7, 7, 0});
    render_frame(0);
    for (int y = 0; y < EYE_IMAGE_SIZE; y++)
        for (int x = 0; x < EYE_IMAGE_SIZE; x++) ASSERT_EQ(px(left_image, x, y), 3);
}

TEST_F(Backgrounds, LowerNumberedWorldsCoverHigherOnes) {
    set_solid_char(1, 1);
    set_solid_char(2, 2);
    set_cell(0, 0, 0, 1);
    set_cell(1, 0, 0, 2);
    set_world(31, WorldRecord{LON_BIT | 0, 0, 0, 0, 0, 0, 0, 7, 7, 0});
    set_world(30, WorldRecord{LON_BIT | 1, 0, 0, 0, 0, 0, 0, 7, 7, 0});
    set_end_world(29);
    mark_all_dirty();
    render_frame(0);
    EXPECT_EQ(eye_px(left_image, 0, 0), 3);
}

}  // namespace

// Object decoding, object groups and eyes, and the frame-buffer overlay.
#include <vector>

#include "render_fixture.h"

namespace {

// Checks how object attributes are decoded, how object worlds step through the four groups, how an
// eye selects and shifts objects, and how the frame buffers are laid over the picture. Most object
// tests write the table and the group pointers, call draw_object_world and read pixels back;
// others go through render_frame, with the dirty flags raised first. The group counter is shared
// and steps with each direct draw, so repeated draws must reset it or allow for the step. A colour
// v appears as index v + 1, which makes the backdrop's colour 0 index 1.
constexpr int BG = 1;
constexpr uint16_t JLON = 0x8000;
constexpr uint16_t JRON = 0x4000;

// Characters 1 to 3 are solid in their own value, so with the identity palettes they show as index
// 2, 3 and 4 and a pixel tells which character was drawn.
class Objects : public RenderFixture {
   protected:
    void SetUp() override {
        RenderFixture::SetUp();
        set_solid_char(1, 1);
        set_solid_char(2, 2);
        set_solid_char(3, 3);
        // Tests that call draw_object_world directly bypass render_frame, so the palette switch
        // and rebuild flags are set here. Without objects_dirty the first draw would use a table
        // decoded earlier.
        use_vip_palettes = 1;
        obj_palette_dirty = 1;
        objects_dirty = 1;
    }

    // Which of the objects placed 16 pixels apart (object i at x 16i) a
    // pass drew into a cleared image.
    static std::vector<int> drawn_objects(BITMAP* image, int count) {
        // Objects are 8 pixels wide, so a sample at x 16i can meet object i alone.
        std::vector<int> drawn;
        for (int i = 0; i < count; i++)
            if (eye_px(image, 16 * i, 0) != 0) drawn.push_back(i);
        return drawn;
    }
};

// JP is a signed 14-bit number beside the two eye bits: 0x2000 gives -8192 and 0x1FFF gives 8191.
// In the last halfword the top two bits are the palette and the low eleven the character, so
// 0xC923 gives palette 3 and character 0x123, and its set bit 11 is ignored.
TEST_F(Objects, DecodeObjectFields) {
    struct Case {
        uint16_t h0, h1, h2, h3;
        ObjectEntry want;
    };
    const std::vector<Case> cases = {
        {0xFFF8, 0x8000 | 0x2000, 0x0010, 0x7FFF, {-8, 1, 0, -8192, 16, 1, 1, 0x7FF, 1}},
        {0x0007, 0x4003, 0xFFFF, 0xC800 | 0x0123, {7, 0, 1, 3, -1, 0, 0, 0x123, 3}},
        {0x8000, 0x1FFF, 0x7FFF, 0x1000, {-32768, 0, 0, 8191, 32767, 0, 1, 0, 0}},
    };
    // No case yields JX 12345, so a neighbour that still holds it was not written.
    const ObjectEntry untouched{12345, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<ObjectEntry> objects(1024, untouched);
    for (const Case& c : cases) {
        set_object(9, c.h0, c.h1, c.h2, c.h3);
        decode_object(9 + 1024, objects.data());  // the number is taken modulo 1024
        const ObjectEntry& o = objects[9];
        EXPECT_EQ(objects[8].JX, untouched.JX);  // only element 9 is filled
        EXPECT_EQ(objects[10].JX, untouched.JX);
        EXPECT_EQ(o.JX, c.want.JX);
        EXPECT_EQ(o.JLON, c.want.JLON);
        EXPECT_EQ(o.JRON, c.want.JRON);
        EXPECT_EQ(o.JP, c.want.JP);
        EXPECT_EQ(o.JY, c.want.JY);
        EXPECT_EQ(o.hflip, c.want.hflip);
        EXPECT_EQ(o.vflip, c.want.vflip);
        EXPECT_EQ(o.chr, c.want.chr);
        EXPECT_EQ(o.palette, c.want.palette);
    }
}

// A group runs from the previous group's pointer to its own, both ends included: with pointers 1,
// 3, 5 and 7, group 3 is objects 5 to 7 and group 2 is 3 to 5, so object 5 is in both. Group 0 has
// no previous pointer and starts at object 0. After it the counter wraps to 3, so the fifth world
// repeats the first.
TEST_F(Objects, FiveObjectWorldsDrawGroupsThreeTwoOneZeroThree) {
    for (int i = 0; i < 8; i++) set_object(i, 16 * i, JLON, 0, 1);
    memory_map.vip_regs.SPT[0] = 1;
    memory_map.vip_regs.SPT[1] = 3;
    memory_map.vip_regs.SPT[2] = 0xFC00 | 5;  // bits above 9 do not count
    memory_map.vip_regs.SPT[3] = 7;
    const std::vector<std::vector<int>> groups = {
        {5, 6, 7}, {3, 4, 5}, {1, 2, 3}, {0, 1}, {5, 6, 7}};
    const int next_group[5] = {2, 1, 0, 3, 2};
    object_group = 3;
    for (int k = 0; k < 5; k++) {
        // Without an empty image the objects of the group before would be counted again.
        clear_to_color(left_image, 0);
        draw_object_world(left_image, EYE_NONE);
        EXPECT_EQ(drawn_objects(left_image, 8), groups[k]) << k;
        EXPECT_EQ(object_group, next_group[k]);
    }
}

// A range from 9 up to 7 would be empty; the draw starts at object 0 instead. Objects 8 and 9 are
// placed as well, to show that it still ends at 7.
TEST_F(Objects, GroupStartsAtZeroWhenThePreviousPointerIsAbove) {
    for (int i = 0; i < 10; i++) set_object(i, 16 * i, JLON, 0, 1);
    memory_map.vip_regs.SPT[2] = 9;
    memory_map.vip_regs.SPT[3] = 7;
    draw_object_world(left_image, EYE_NONE);
    EXPECT_EQ(drawn_objects(left_image, 10), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Objects, RenderFrameStartsWithGroupThree) {
    for (int i = 0; i < 4; i++) set_object(i, 16 * i, JLON, 0, 1);
    memory_map.vip_regs.SPT[0] = 0;
    memory_map.vip_regs.SPT[1] = 1;
    memory_map.vip_regs.SPT[2] = 2;
    memory_map.vip_regs.SPT[3] = 3;
    // Worlds are drawn from 31 downwards until the END world, here 26, which gives five object
    // worlds.
    for (int n = 31; n >= 27; n--)
        set_world(n, WorldRecord{LON_BIT | bgm_bits(3), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    set_end_world(26);
    // A leftover group must not matter: five steps starting from 1 would end at 0, not at 2.
    object_group = 1;
    mark_all_dirty();
    render_frame(0);
    // Groups 3, 2, 1, 0, 3: objects 0 to 3 all drawn, the group left at 2.
    for (int i = 0; i < 4; i++) EXPECT_EQ(eye_px(left_image, 16 * i, 0), 2) << i;
    EXPECT_EQ(object_group, 2);
    EXPECT_EQ(objects_dirty, 0);
}

// The three draws use groups 3, 2 and 1, but with the pointers at 0 each of these is just object
// 0, so the stepping does not disturb the check.
TEST_F(Objects, ObjectTableDecodedOnlyWhenFlagged) {
    set_object(0, 0, JLON, 0, 1);
    memory_map.vip_regs.SPT[3] = 0;
    draw_object_world(left_image, EYE_NONE);
    EXPECT_EQ(eye_px(left_image, 0, 0), 2);
    set_object(0, 0, JLON, 0, 3);  // stored without a flag: the old table is drawn
    draw_object_world(left_image, EYE_NONE);
    EXPECT_EQ(eye_px(left_image, 0, 0), 2);
    objects_dirty = 1;
    draw_object_world(left_image, EYE_NONE);
    EXPECT_EQ(eye_px(left_image, 0, 0), 4);
}

// The left eye draws at JX - JP, 40 - 3 = 37, the right eye at JX + JP = 43, and EYE_NONE at JX
// itself. EYE_NONE goes by JLON, so object 1 is left out there.
TEST_F(Objects, EyesChooseBitsAndParallax) {
    // Object 0: JX 40, JP 3. Object 1: JRON only, at JX 100.
    set_object(0, 40, JLON | JRON | 3, 0, 1);
    set_object(1, 100, JRON, 0, 2);
    memory_map.vip_regs.SPT[3] = 1;
    struct Case {
        int eye;
        int obj0_x;  // -1: not drawn
        bool obj1;
    };
    const std::vector<Case> cases = {
        {EYE_NONE, 40, false},
        {EYE_LEFT, 37, false},
        {EYE_RIGHT, 43, true},
        {3, -1, false},  // an unknown eye draws no objects
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eye);
        clear_to_color(left_image, 0);
        // The draw steps the group, so it is reset for each case to meet the same two objects.
        object_group = 3;
        draw_object_world(left_image, c.eye);
        EXPECT_EQ(object_group, 2);  // stepped in every case
        if (c.obj0_x >= 0) {
            EXPECT_EQ(eye_px(left_image, c.obj0_x - 1, 0), 0);
            EXPECT_EQ(eye_px(left_image, c.obj0_x, 0), 2);
            EXPECT_EQ(eye_px(left_image, c.obj0_x + 7, 7), 2);
            EXPECT_EQ(eye_px(left_image, c.obj0_x + 8, 0), 0);
        } else {
            EXPECT_EQ(eye_px(left_image, 40, 0), 0);
        }
        EXPECT_EQ(eye_px(left_image, 100, 0), c.obj1 ? 3 : 0);
    }
}

TEST_F(Objects, ObjectsAtTheLeftEdge) {
    memory_map.vip_regs.SPT[3] = 0;
    struct Case {
        int jx;
        int first_visible;  // index at picture column 0
    };
    // At JX -8 the object spans columns -8 to -1 and misses the picture; at -7 its last column
    // lands on column 0.
    for (const Case& c : std::vector<Case>{{-8, 0}, {-7, 2}}) {
        clear_to_color(left_image, 0);
        set_object(0, c.jx, JLON, 0, 1);
        objects_dirty = 1;
        draw_object_world(left_image, EYE_NONE);
        EXPECT_EQ(eye_px(left_image, 0, 0), c.first_visible) << c.jx;
        EXPECT_EQ(eye_px(left_image, 1, 0), 0) << c.jx;
    }
    EXPECT_EQ(px(left_image, 0, 7), 2);  // JX -7 covers the margin too
}

TEST_F(Objects, LowerNumberedObjectCoversHigherAndZeroIsTransparent) {
    set_char_row(4, 0, 1);  // only pixel (0,0) set, value 1
    set_object(0, 0, JLON, 0, 4);
    set_object(1, 0, JLON, 0, 0x4000 | 3);  // palette 1: value 3 -> index 4
    memory_map.vip_regs.SPT[3] = 1;
    // 0x1B holds 3, 2, 1, 0 from the low bits up, so value 1 picks colour 2. SetUp raised
    // obj_palette_dirty, so this later write still reaches the draw.
    memory_map.vip_regs.JPLT[0] = 0x1B;  // object 0's palette: value 1 -> index 3
    draw_object_world(left_image, EYE_NONE);
    EXPECT_EQ(eye_px(left_image, 0, 0), 3);
    EXPECT_EQ(eye_px(left_image, 1, 0), 4);  // object 1 shows through
}

TEST_F(Objects, StereoWorldDrawsOneGroupIntoBothImages) {
    for (int i = 0; i < 4; i++) set_object(i, 16 * i, JLON | JRON, 0, 1);
    memory_map.vip_regs.SPT[0] = 0;
    memory_map.vip_regs.SPT[1] = 1;
    memory_map.vip_regs.SPT[2] = 2;
    memory_map.vip_regs.SPT[3] = 3;
    // World 31: LON only, so with display_swap 0 the right pass does not step.
    set_world(31, WorldRecord{LON_BIT | bgm_bits(3), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    set_world(30, WorldRecord{LON_BIT | RON_BIT | bgm_bits(3), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    set_end_world(29);
    settings.display_mode = 3;
    mark_all_dirty();
    render_frame(0);
    EXPECT_EQ(object_group, 2);
    // Both worlds drew group 3 (objects 2 and 3) into the left image; the
    // right image got it once, from world 30.
    for (BITMAP* image : {left_image, right_image}) {
        // Had world 31 used up group 3, world 30 would have drawn group 2, objects 1 and 2, and x
        // 16 would hold index 2.
        EXPECT_EQ(eye_px(image, 0, 0), BG);
        EXPECT_EQ(eye_px(image, 16, 0), BG);
        EXPECT_EQ(eye_px(image, 32, 0), 2);
        EXPECT_EQ(eye_px(image, 48, 0), 2);
    }
}

class Overlay : public RenderFixture {};

TEST_F(Overlay, LaysNonZeroPixelsAndClearsTheBuffer) {
    struct Case {
        int shown_fb;
        uint32_t buffer;
    };
    for (const Case& c : std::vector<Case>{{0, 0x00000}, {1, 0x08000}}) {
        SCOPED_TRACE(c.shown_fb);
        clear_to_color(left_image, BG);
        poke16(c.buffer, 0x0003);                           // column 0, rows 0-7: row 0 colour 3
        // A column takes 64 bytes, two bits a pixel from the low bits up, so this is the last
        // halfword of column 383, rows 248 to 255. Its value sets row 249 to colour 1 and row 255
        // to colour 2.
        poke16(c.buffer + 64 * 383 + 62, 0x8000 | 0x0004);  // column 383: rows 249 and 255
        framebuffer_dirty = 1;
        overlay_frame_buffers(c.shown_fb);
        EXPECT_EQ(px(left_image, 7, 7), 4);
        for (int y = 8; y < 15; y++) EXPECT_EQ(px(left_image, 7, y), BG) << y;
        EXPECT_EQ(px(left_image, 390, 7 + 249), 2);
        EXPECT_EQ(px(left_image, 390, 7 + 255), 3);
        EXPECT_EQ(peek16(c.buffer), 0);
        EXPECT_EQ(peek16(c.buffer + 64 * 383 + 62), 0);
        EXPECT_EQ(framebuffer_dirty, 0);
    }
}

// An unflagged buffer is neither shown nor cleared.
TEST_F(Overlay, NothingWithoutTheFlag) {
    clear_to_color(left_image, BG);
    poke16(0, 0x0003);
    overlay_frame_buffers(0);
    EXPECT_EQ(px(left_image, 7, 7), BG);
    EXPECT_EQ(peek16(0), 0x0003);
}

TEST_F(Overlay, ShownInOneFrameOnly) {
    set_end_world(31);
    poke16(0, 0x0003);
    framebuffer_dirty = 1;
    mark_all_dirty();
    render_frame(0);
    EXPECT_EQ(eye_px(left_image, 0, 0), 4);
    render_frame(0);
    EXPECT_EQ(eye_px(left_image, 0, 0), BG);
}

TEST_F(Overlay, RightBuffersOnlyInStereoModesAndNeverSwapped) {
    set_end_world(31);
    struct Case {
        int mode, swap;
        bool right_used;
    };
    const std::vector<Case> cases = {{0, 0, false}, {1, 0, true}, {5, 1, true}, {9, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        settings.display_mode = c.mode;
        settings.display_swap = c.swap;
        // Index 0 differs from the backdrop's, so finding it afterwards shows that the frame left
        // right_image alone.
        clear_to_color(right_image, 0);
        poke16(0x00000, 0x0001);  // left buffer 0: colour 1
        poke16(0x10000, 0x0002);  // right buffer 0: colour 2
        framebuffer_dirty = 1;
        mark_all_dirty();
        render_frame(0);
        EXPECT_EQ(px(left_image, 7, 7), 2);
        EXPECT_EQ(peek16(0x00000), 0);
        EXPECT_EQ(px(right_image, 7, 7), c.right_used ? 3 : 0);
        EXPECT_EQ(peek16(0x10000), c.right_used ? 0 : 2);
    }
}

}  // namespace

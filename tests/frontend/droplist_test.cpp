#include "frontend/droplist.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_allegro.h"

namespace {

// The box used throughout: (20, 30), 60 x 10. With the 8-pixel font a row is
// 12 pixels high, so the open list of three rows reaches y = 76:
// row 0 is y 40 to 51, row 1 y 52 to 63, row 2 y 64 to 75.
constexpr int X = 20, Y = 30, W = 60, H = 10;
constexpr int ROW_H = 12;
constexpr int LIST_BOTTOM = Y + H + 3 * ROW_H;
constexpr int FG = 255, BG = 0, PAPER = 7;  // PAPER: the screen under the object

const char* items[] = {"Alpha", "Beta", "Gamma", nullptr};

// One scripted sample of the GUI mouse: the button word and the position.
struct MouseSample {
    int b, x, y;
};

// The scripted mouse: every gui_mouse_b call steps to the next sample (a
// released button after the last); the position hooks read the current one.
// Each step also records whether the list was open at that poll.
std::vector<MouseSample> script;
int cursor = -1;
DIALOG* watched = nullptr;
std::vector<int> open_at_poll;
std::vector<int> highlight_at_poll;

int scripted_b() {
    cursor++;
    if (watched) {
        open_at_poll.push_back((watched->flags & D_SELECTED) != 0);
        highlight_at_poll.push_back(watched->d2);
    }
    return cursor < static_cast<int>(script.size()) ? script[cursor].b : 0;
}
int scripted_x() {
    return cursor < static_cast<int>(script.size()) ? script[cursor].x : 0;
}
int scripted_y() {
    return cursor < static_cast<int>(script.size()) ? script[cursor].y : 0;
}

class DroplistTest : public ::testing::Test {
   protected:
    void SetUp() override {
        start_headless_allegro();
        saved_b_ = gui_mouse_b;
        saved_x_ = gui_mouse_x;
        saved_y_ = gui_mouse_y;
        gui_mouse_b = scripted_b;
        gui_mouse_x = scripted_x;
        gui_mouse_y = scripted_y;
        ASSERT_TRUE(stand_in_screen_start(&screen_, 160, 120, PAPER));
        canvas_ = screen_.bitmap;
        script.clear();
        cursor = -1;
        open_at_poll.clear();
        highlight_at_poll.clear();
        list_ = DIALOG{d_droplist_proc, X, Y, W, H, FG, BG, 0, 0, 1, 0, items, nullptr, nullptr};
        watched = &list_;
    }

    void TearDown() override {
        watched = nullptr;
        gui_mouse_b = saved_b_;
        gui_mouse_x = saved_x_;
        gui_mouse_y = saved_y_;
        stand_in_screen_stop(&screen_);
    }

    int send(int msg, int c = 0) { return d_droplist_proc(msg, &list_, c); }

    // The held positions; the button is released after the last.
    int click(const std::vector<MouseSample>& held) {
        script = held;
        cursor = -1;
        return send(MSG_CLICK);
    }

    int pixel(int x, int y) const { return getpixel(canvas_, x, y); }

    // True when s, drawn by the GUI text routine in color on a background of
    // paper, matches the canvas at (x, y) pixel for pixel, in the glyph rows
    // from first_row up to (not including) end_row.
    bool text_at(int x, int y, const char* s, int color, int paper, int first_row = 0,
                 int end_row = 8) const {
        int w = text_length(font, s), h = text_height(font);
        BITMAP* want = create_bitmap(w, h);
        clear_to_color(want, paper);
        gui_textout_ex(want, s, 0, 0, color, -1, 0);
        bool same = true;
        for (int j = first_row; j < end_row && j < h && same; j++)
            for (int i = 0; i < w && same; i++)
                same = getpixel(want, i, j) == getpixel(canvas_, x + i, y + j);
        destroy_bitmap(want);
        return same;
    }

    // Pixels of a colour inside a rectangle (inclusive bounds).
    int count(int x1, int y1, int x2, int y2, int color) const {
        int n = 0;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) n += pixel(x, y) == color;
        return n;
    }

    DIALOG list_{};
    StandInScreen screen_;
    BITMAP* canvas_ = nullptr;  // the screen the list draws on
    int (*saved_b_)() = nullptr;
    int (*saved_x_)() = nullptr;
    int (*saved_y_)() = nullptr;
};

TEST_F(DroplistTest, ClosedBoxShowsTheSelectedStringOnly) {
    EXPECT_EQ(send(MSG_DRAW), D_O_K);
    // Frame in fg, inside in bg, the string at x + 6 and 2 below the top.
    EXPECT_EQ(pixel(X, Y), FG);
    EXPECT_EQ(pixel(X + W, Y + H), FG);
    EXPECT_EQ(pixel(X + W, Y), FG);
    EXPECT_EQ(count(X + 1, Y + 1, X + 5, Y + H - 1, BG), 5 * (H - 1));
    EXPECT_TRUE(text_at(X + 6, Y + 2, "Beta", FG, BG));
    // Nothing of the list below the box, nothing outside it.
    EXPECT_EQ(count(X, Y + H + 1, X + W, LIST_BOTTOM + 2, PAPER), (W + 1) * (3 * ROW_H + 2));
    EXPECT_EQ(pixel(X - 1, Y), PAPER);
    EXPECT_EQ(pixel(X + W + 1, Y), PAPER);
}

TEST_F(DroplistTest, FocusedBoxIsInvertedWithADottedFrame) {
    list_.flags = D_GOTFOCUS;
    send(MSG_DRAW);
    EXPECT_EQ(pixel(X, Y), FG);  // the outer frame keeps its colour
    // Glyph rows 0 and 6 lie under the dotted lines.
    EXPECT_TRUE(text_at(X + 6, Y + 2, "Beta", BG, FG, 1, 6));
    // The dots: every second pixel of the lines 2 inside the box, in bg.
    for (int px = X + 2; px < X + W; px += 2) {
        EXPECT_EQ(pixel(px, Y + 2), BG) << px;
        EXPECT_EQ(pixel(px, Y + H - 2), BG) << px;
    }
    for (int py = Y + 2; py < Y + H; py += 2) {
        EXPECT_EQ(pixel(X + 2, py), BG) << py;
        EXPECT_EQ(pixel(X + W - 2, py), BG) << py;
    }
    EXPECT_EQ(pixel(X + 3, Y + 2), FG);
    EXPECT_EQ(pixel(X + 1, Y + 1), FG);
    EXPECT_EQ(pixel(X + W - 3, Y + H - 2), FG);
}

TEST_F(DroplistTest, OpenListHighlightsTheRowInD2) {
    list_.flags = D_SELECTED;
    list_.d2 = 2;
    send(MSG_DRAW);
    EXPECT_TRUE(text_at(X + 6, Y + 2, "Beta", FG, BG));
    EXPECT_EQ(pixel(X, Y + H), FG);
    EXPECT_EQ(pixel(X, LIST_BOTTOM), FG);
    EXPECT_EQ(pixel(X + W, LIST_BOTTOM), FG);
    EXPECT_EQ(pixel(X, LIST_BOTTOM + 1), PAPER);
    EXPECT_TRUE(text_at(X + 4, Y + H + 3, "Alpha", FG, BG));
    EXPECT_TRUE(text_at(X + 4, Y + H + ROW_H + 3, "Beta", FG, BG));
    // Row 2: filled in fg from its top to the list's lower edge, text in bg.
    const int top2 = Y + H + 2 * ROW_H;
    EXPECT_TRUE(text_at(X + 4, top2 + 3, "Gamma", BG, FG));
    EXPECT_EQ(pixel(X + 1, top2), FG);
    EXPECT_EQ(pixel(X + W - 1, top2 + ROW_H - 1), FG);
    EXPECT_EQ(pixel(X + 1, top2 - 1), BG);
}

TEST_F(DroplistTest, HiddenDrawsNothingAndDisabledUsesTheGreyedColour) {
    list_.flags = D_HIDDEN | D_SELECTED;
    EXPECT_EQ(send(MSG_DRAW), D_O_K);
    EXPECT_EQ(count(0, 0, 159, 119, PAPER), 160 * 120);

    list_.flags = D_DISABLED;
    send(MSG_DRAW);
    EXPECT_EQ(pixel(X, Y), gui_mg_color);
    EXPECT_TRUE(text_at(X + 6, Y + 2, "Beta", gui_mg_color, BG));
}

TEST_F(DroplistTest, SelectionOutOfRangeNeverReadsPastTheStrings) {
    struct Case {
        int d1, after, shown;
    } cases[] = {{3, 2, 2}, {99, 2, 2}, {-1, -1, 0}, {-10000, -10000, 0}};
    for (const Case& c : cases) {
        clear_to_color(canvas_, PAPER);
        list_.d1 = c.d1;
        send(MSG_DRAW);
        EXPECT_EQ(list_.d1, c.after) << c.d1;
        EXPECT_TRUE(text_at(X + 6, Y + 2, items[c.shown], FG, BG)) << c.d1;
    }
    // Any message pulls a selection past the end back, even one it ignores.
    list_.d1 = 5;
    EXPECT_EQ(send(MSG_IDLE), D_O_K);
    EXPECT_EQ(list_.d1, 2);
    EXPECT_EQ(send(MSG_WANTFOCUS), D_WANTFOCUS);
}

TEST_F(DroplistTest, KeysStepWithinTheListAndPassOthersOn) {
    struct Case {
        int d1, scancode, want_d1, want_result;
    } cases[] = {
        {1, KEY_UP, 0, D_USED_CHAR},
        {0, KEY_UP, 0, D_USED_CHAR},
        {1, KEY_DOWN, 2, D_USED_CHAR},
        {2, KEY_DOWN, 2, D_USED_CHAR},
        {2, KEY_HOME, 0, D_USED_CHAR},
        {0, KEY_END, 2, D_USED_CHAR},
        {1, KEY_A, 1, D_O_K},
        {1, KEY_TAB, 1, D_O_K},
        // Below the list: the keys step from the first entry.
        {-3, KEY_UP, 0, D_USED_CHAR},
        {-3, KEY_DOWN, 1, D_USED_CHAR},
        {-3, KEY_END, 2, D_USED_CHAR},
        {-3, KEY_A, -3, D_O_K},
        // Past the end: pulled back first.
        {8, KEY_DOWN, 2, D_USED_CHAR},
        {8, KEY_UP, 1, D_USED_CHAR},
    };
    for (const Case& c : cases) {
        list_.d1 = c.d1;
        list_.d2 = -10000;
        int character = (c.scancode << 8) | 'x';
        EXPECT_EQ(send(MSG_CHAR, character), c.want_result) << c.d1 << " key " << c.scancode;
        EXPECT_EQ(list_.d1, c.want_d1) << c.d1 << " key " << c.scancode;
        EXPECT_EQ(list_.d2, c.want_d1) << c.d1 << " key " << c.scancode;
    }
}

TEST_F(DroplistTest, KeysRedrawTheBoxAndAreIgnoredWhenHiddenOrDisabled) {
    list_.d1 = 0;
    send(MSG_CHAR, KEY_END << 8);
    EXPECT_TRUE(text_at(X + 6, Y + 2, "Gamma", FG, BG));

    for (int flags : {D_HIDDEN, D_DISABLED}) {
        list_.flags = flags;
        list_.d1 = 1;
        EXPECT_EQ(send(MSG_CHAR, KEY_DOWN << 8), D_O_K);
        EXPECT_EQ(list_.d1, 1);
    }
}

TEST_F(DroplistTest, ReleaseOutsideKeepsTheSelection) {
    EXPECT_EQ(click({{1, 50, 35}, {1, 50, 70}, {1, 150, 100}}), D_REDRAW);
    EXPECT_EQ(list_.d1, 1);
    EXPECT_EQ(list_.flags & D_SELECTED, 0);
    // Below the list, on its lower edge line, is outside too.
    click({{1, 50, 35}, {1, 50, 70}, {1, 50, LIST_BOTTOM}});
    EXPECT_EQ(list_.d1, 1);
}

TEST_F(DroplistTest, DragOntoARowBackIntoTheBoxSelectsThatRow) {
    EXPECT_EQ(click({{1, 50, 35}, {1, 50, 70}, {1, 52, 70}, {1, 50, 35}}), D_REDRAW);
    EXPECT_EQ(list_.d1, 2);
    EXPECT_EQ(list_.flags & D_SELECTED, 0);
    // The list opened on the first position, showing the selection, then
    // followed the mouse to row 2 and kept it over the box.
    ASSERT_GE(highlight_at_poll.size(), 5u);
    EXPECT_EQ(open_at_poll[0], 0);
    EXPECT_EQ(open_at_poll[1], 1);
    EXPECT_EQ(highlight_at_poll[1], 1);
    EXPECT_EQ(highlight_at_poll[2], 2);
    EXPECT_EQ(highlight_at_poll[4], 2);
}

TEST_F(DroplistTest, ReleaseOnARowSelectsItAndTheOpenListIsDrawn) {
    click({{1, 50, 35}, {1, 50, 45}});
    EXPECT_EQ(list_.d1, 0);
    // While it was open, row 0 was drawn highlighted over the paper.
    const int top0 = Y + H;
    EXPECT_EQ(pixel(X + 1, top0 + 1), FG);
    EXPECT_TRUE(text_at(X + 4, top0 + 3, "Alpha", BG, FG));
    EXPECT_EQ(pixel(X, LIST_BOTTOM), FG);
}

TEST_F(DroplistTest, ClickOnTheEdgeLineDoesNothingUntilTheMouseIsInside) {
    struct Case {
        const char* name;
        std::vector<MouseSample> held;
        bool opens;
    } cases[] = {
        {"left edge", {{1, X, 35}, {1, X, 35}, {1, X, 36}}, false},
        {"top edge", {{1, 50, Y}, {1, 51, Y}}, false},
        {"right edge", {{1, X + W, 35}}, false},
        {"left edge, then inside", {{1, X, 35}, {1, X + 1, 35}}, true},
    };
    for (const Case& c : cases) {
        list_.d1 = 1;
        open_at_poll.clear();
        click(c.held);
        EXPECT_EQ(list_.d1, 1) << c.name;
        EXPECT_EQ(open_at_poll.back(), c.opens ? 1 : 0) << c.name;
        // The canvas shows no list unless it opened.
        EXPECT_EQ(pixel(X, LIST_BOTTOM) == FG, c.opens) << c.name;
        clear_to_color(canvas_, PAPER);
    }
}

TEST_F(DroplistTest, ClickWithTheButtonAlreadyUpOrOnAnInactiveListChangesNothing) {
    list_.d1 = 2;
    EXPECT_EQ(click({}), D_REDRAW);
    EXPECT_EQ(list_.d1, 2);

    for (int flags : {D_HIDDEN, D_DISABLED}) {
        list_.flags = flags;
        cursor = -1;
        EXPECT_EQ(click({{1, 50, 45}}), D_O_K);
        EXPECT_EQ(cursor, -1) << "the mouse was read";
        EXPECT_EQ(list_.d1, 2);
    }
}

TEST_F(DroplistTest, ClickWithASelectionPastTheEndOpensOnTheLastEntry) {
    list_.d1 = 9;
    click({{1, 50, 35}});
    EXPECT_EQ(list_.d1, 2);
    list_.d1 = 9;
    click({{1, 50, 35}, {1, 50, 58}});
    EXPECT_EQ(list_.d1, 1);
}

}  // namespace

// The viewer menu and the memory viewers driven headless: Allegro's screen is
// a memory bitmap, and the keys come from a script through Allegro's keyboard
// hooks, which also record what the screen shows each time a key is read.
#include "video/memory_viewers.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bus/debug_log.h"
#include "bus/memory_map.h"
#include "cpu/v810.h"
#include "frontend/settings.h"
#include "headless_allegro.h"
#include "memory_log.h"
#include "temp_dir.h"
#include "test_files.h"
#include "test_machine.h"
#include "video/render.h"
#include "video/viewer_io.h"
#include "video/viewer_menu.h"

namespace {

constexpr int SCREEN_BITMAP_W = 640;
constexpr int SCREEN_BITMAP_H = 520;
constexpr int UNTOUCHED = 77;  // screen pixels no viewer has drawn
constexpr int MARK = 78;       // left at (0, 0) after each read: still there means no redraw
constexpr int ESC = 27;
constexpr uint32_t ROM_BYTES = 0x40000;
constexpr int ROM_BLOCKS = ROM_BYTES / 16;

// What the screen showed when a key was read.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    int at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Picture take_picture(BITMAP* b) {
    Picture p;
    p.w = b->w;
    p.h = b->h;
    p.px.resize(static_cast<size_t>(b->w) * b->h);
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++) p.px[static_cast<size_t>(y) * b->w + x] = b->line[y][x];
    return p;
}

bool caches_all_marked() {
    for (int f : bg_segment_dirty)
        if (f != 1) return false;
    return objects_dirty == 1 && bg_palette_dirty == 1 && obj_palette_dirty == 1 &&
           brightness_dirty == 1;
}

void clear_caches() {
    for (int& f : bg_segment_dirty) f = 0;
    objects_dirty = bg_palette_dirty = obj_palette_dirty = brightness_dirty = 0;
}

// The keys a test presses, and what was seen at each read. Once the script
// is used up every read answers Esc, so a viewer that reads more keys than
// expected leaves instead of hanging, and the test sees the overrun.
struct KeyScript {
    std::vector<int> keys;
    bool running = false;
    size_t next = 0;
    int overrun = 0;
    std::vector<Picture> seen;  // the screen as the user sees it at each read
    std::vector<bool> redrawn;  // something was blitted since the previous read
    std::vector<bool> caches_marked;
    int last_corner = UNTOUCHED;
};

KeyScript script;

// Only while a test runs a viewer: installing the hooks empties the key
// buffer by reading while a key is waiting.
int script_keypressed() {
    return script.running ? TRUE : FALSE;
}

int script_readkey() {
    Picture p = take_picture(screen);
    const bool redrawn = p.at(0, 0) != MARK;
    if (redrawn)
        script.last_corner = p.at(0, 0);
    else
        p.px[0] = static_cast<uint8_t>(script.last_corner);
    script.seen.push_back(p);
    script.redrawn.push_back(redrawn);
    script.caches_marked.push_back(caches_all_marked());
    putpixel(screen, 0, 0, MARK);
    clear_caches();
    if (script.next < script.keys.size()) {
        // The viewers look at the character code only; the scancode byte
        // above it must not matter.
        return script.keys[script.next++] | (KEY_F12 << 8);
    }
    script.overrun++;
    return ESC;
}

std::vector<int> keys_of(const std::string& s) {
    return std::vector<int>(s.begin(), s.end());
}

// ROM block b (16 bytes): halfword 0 all ones, a row of colour 3 that an
// unmapped read would not give, then b in two-bit digits, one solid row
// each, lowest digit first.
uint16_t rom_halfword(int b, int i) {
    if (i == 0) return 0xFFFF;
    return static_cast<uint16_t>(((b >> (2 * (i - 1))) & 3) * 0x5555);
}

std::vector<uint8_t> block_rom() {
    std::vector<uint8_t> rom(ROM_BYTES);
    for (int b = 0; b < ROM_BLOCKS; b++) {
        for (int i = 0; i < 8; i++) {
            const uint16_t h = rom_halfword(b, i);
            rom[16 * b + 2 * i] = static_cast<uint8_t>(h);
            rom[16 * b + 2 * i + 1] = static_cast<uint8_t>(h >> 8);
        }
    }
    return rom;
}

// The ROM block a ROM-viewer cell shows, or -1 when the cell is no block.
int block_in_cell(const Picture& p, int r, int c) {
    const int x0 = 8 * c, y0 = 8 * r;
    int b = 0;
    for (int y = 0; y < 8; y++) {
        const int v = p.at(x0, y0 + y);
        if (v < 1 || v > 4) return -1;
        for (int x = 1; x < 8; x++)
            if (p.at(x0 + x, y0 + y) != v) return -1;
        if (y == 0) {
            if (v != 4) return -1;
        } else {
            b |= (v - 1) << (2 * (y - 1));
        }
    }
    return b;
}

void poke16(uint32_t offset, uint16_t v) {
    vip_memory[offset] = static_cast<uint8_t>(v);
    vip_memory[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// The eight pixel values ((h >> 2i) & 3) + 1 of one character row or one
// memory-view halfword, written out by hand in the cases below.
struct Pixels8 {
    uint16_t h;
    int v[8];
};
// clang-format off
const Pixels8 PATTERNS[] = {
    {0x00E4, {1, 2, 3, 4, 1, 1, 1, 1}},
    {0xC000, {1, 1, 1, 1, 1, 1, 1, 4}},
    {0x1B00, {1, 1, 1, 1, 4, 3, 2, 1}},
    {0xFFFF, {4, 4, 4, 4, 4, 4, 4, 4}},
    {0x0000, {1, 1, 1, 1, 1, 1, 1, 1}},
};
// clang-format on

BITMAP* failing_bitmap(int, int) {
    return nullptr;
}

int bitmaps_before_failure;
BITMAP* bitmap_then_fail(int w, int h) {
    if (bitmaps_before_failure-- <= 0) return nullptr;
    return create_bitmap_ex(8, w, h);
}

int cells_before_failure;
BITMAP* cell_then_fail(BITMAP* parent, int x, int y, int w, int h) {
    if (cells_before_failure-- <= 0) return nullptr;
    return create_sub_bitmap(parent, x, y, w, h);
}

class ViewerTest : public ::testing::Test {
   protected:
    void SetUp() override {
        start_headless_allegro();
        set_default_options();
        install_rom(block_rom());
        ASSERT_TRUE(stand_in_screen_start(&screen_, SCREEN_BITMAP_W, SCREEN_BITMAP_H, UNTOUCHED));
        putpixel(screen, 0, 0, MARK);
        script = KeyScript{};
        install_keyboard_hooks(script_keypressed, script_readkey);
        for (int i = 0; i < 256; i++) {
            palette_[i].r = static_cast<unsigned char>(i % 64);
            palette_[i].g = static_cast<unsigned char>((i * 3) % 64);
            palette_[i].b = static_cast<unsigned char>((i * 7) % 64);
        }
        set_palette(palette_);
        ASSERT_TRUE(temp_dir_enter(&dir_, "memory_viewers_"));
    }

    void TearDown() override {
        install_keyboard_hooks(nullptr, nullptr);
        viewer_create_bitmap = default_bitmap_;
        viewer_create_sub_bitmap = default_sub_bitmap_;
        stand_in_screen_stop(&screen_);
        EXPECT_TRUE(temp_dir_remove(&dir_));
    }

    // Runs fn with the keys; every key is used and no more are asked for.
    static void run(void (*fn)(), const std::vector<int>& keys) {
        script.keys = keys;
        script.running = true;
        fn();
        script.running = false;
        EXPECT_EQ(script.next, keys.size()) << "keys left unread";
        EXPECT_EQ(script.overrun, 0) << "more keys read than pressed";
    }
    static void run(void (*fn)(), const std::string& keys) { run(fn, keys_of(keys)); }

    // A saved picture: its size, pixels and palette.
    static Picture load_picture(const char* name, PALETTE pal) {
        BITMAP* b = load_bmp(name, pal);
        if (!b) return Picture{};
        Picture p = take_picture(b);
        destroy_bitmap(b);
        return p;
    }

    static void expect_palette(const PALETTE pal) {
        for (int i : {0, 1, 4, 255})
            EXPECT_EQ(pal[i].g, palette_[i].g & 0x3F) << "palette entry " << i;
    }

    StandInScreen screen_;
    TempDir dir_;
    static PALETTE palette_;
    const ViewerBitmapFunction default_bitmap_ = viewer_create_bitmap;
    const ViewerSubBitmapFunction default_sub_bitmap_ = viewer_create_sub_bitmap;
};
PALETTE ViewerTest::palette_;

TEST_F(ViewerTest, CharToBitmapPutsTheLowestBitsLeftAndRowZeroOnTop) {
    BITMAP* cell = create_bitmap(8, 8);
    clear_to_color(cell, 99);
    uint16_t rows[8];
    for (int r = 0; r < 8; r++) rows[r] = PATTERNS[r % 5].h;
    char_to_bitmap(rows, cell);
    for (int r = 0; r < 8; r++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(getpixel(cell, x, r), PATTERNS[r % 5].v[x]) << "x " << x << " row " << r;
    destroy_bitmap(cell);
}

// 128 x 64 pixels: 16 columns by 8 rows of cells.
class RomViewerTest : public ViewerTest {
   protected:
    void SetUp() override {
        ViewerTest::SetUp();
        settings.screen_w = 128;
        settings.screen_h = 64;
    }

    // Cells (r, c) with c below columns show the blocks from first on, row
    // by row; the rest of the screen picture is 0.
    static void expect_grid(const Picture& p, int first, int columns) {
        for (int r = 0; r < 8; r++) {
            for (int c = 0; c < 16; c++) {
                if (c < columns) {
                    EXPECT_EQ(block_in_cell(p, r, c), (first + r * columns + c) % ROM_BLOCKS)
                        << "cell " << r << "," << c;
                } else {
                    for (int y = 0; y < 8; y++)
                        for (int x = 0; x < 8; x++)
                            ASSERT_EQ(p.at(8 * c + x, 8 * r + y), 0) << "cell " << r << "," << c;
                }
            }
        }
    }
};

TEST_F(RomViewerTest, GridShowsSixteenBytesPerCellFromTheRomStart) {
    run(view_rom, std::vector<int>{ESC});
    const Picture& p = script.seen[0];
    expect_grid(p, 0, 16);
    // The whole bitmap is shown, nothing beyond it.
    EXPECT_EQ(p.at(128, 0), UNTOUCHED);
    EXPECT_EQ(p.at(0, 64), UNTOUCHED);
}

TEST_F(RomViewerTest, StepsMoveTheStartAndTheRomStartIsTheLowerBound) {
    struct Case {
        const char* keys;
        int first_block;
        int columns;
    };
    const std::string none_left(17, '1');
    const std::vector<Case> cases = {
        {"d", 16, 16},      // one row of cells
        {"D", 128, 16},     // one page of 16 x 8 cells
        {"DDDd", 400, 16},  // no upper bound
        {"<", 1, 16},
        {",,", 2, 16},
        {"ddu", 16, 16},
        {"DDU", 128, 16},
        {"<<<>", 2, 16},
        {"<<.", 1, 16},
        {"u", 0, 16},  // below the ROM start: the start again
        {"U", 0, 16},
        {">", 0, 16},
        {".", 0, 16},
        {"-", 0, 16},
        {"_", 0, 16},
        {"dU", 0, 16},
        {"+", 0, 16},    // an odd start reads the halfwords of the
                         // even address below
        {"+<", 1, 16},   // start + 17: block 1's halfwords
        {"=<>", 0, 16},  // start + 1
        {"+-", 0, 16},
        {"+--", 0, 16},  // one below the ROM start: bound
        {"1", 0, 15},
        {"!!", 0, 14},
        {"1D", 120, 15},
        {"1d", 15, 15},
        {"2", 0, 16},  // already all the columns that fit
        {"@@1", 0, 15},
        {"12", 0, 16},
        {"x ?Z", 0, 16},  // selects nothing: no change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        script = KeyScript{};
        std::vector<int> keys = keys_of(c.keys);
        keys.push_back(ESC);
        run(view_rom, keys);
        expect_grid(script.seen.back(), c.first_block, c.columns);
    }
}

TEST_F(RomViewerTest, ColumnsGoDownToNoneAndBackOneAtATime) {
    std::string keys(20, '1');  // more presses than there are columns
    keys += "22d@" + std::string(30, '2') + "U" + std::string(1, ESC);
    run(view_rom, keys);
    // After the twentieth press of 1: no columns, an empty picture.
    const Picture& empty = script.seen[20];
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++) ASSERT_EQ(empty.at(x, y), 0) << x << "," << y;
    expect_grid(script.seen[21], 0, 1);
    expect_grid(script.seen[22], 0, 2);
    expect_grid(script.seen[23], 2, 2);  // d: one row of two cells
    expect_grid(script.seen[24], 2, 3);
    expect_grid(script.seen[54], 2, 16);  // no more than fit
    expect_grid(script.seen[55], 0, 16);  // U: bound
}

TEST_F(RomViewerTest, OnlyStepsRedraw) {
    run(view_rom, "xpPdh?" + std::string(1, ESC));
    // Reads: the view, after x, after p, after P, after d, the help page,
    // after the key that closes the help page.
    const std::vector<bool> redrawn = {true, false, false, false, true, true, true};
    EXPECT_EQ(script.redrawn, redrawn);
}

TEST_F(RomViewerTest, QuitKeys) {
    for (int k : {ESC, int{'q'}, int{'Q'}}) {
        SCOPED_TRACE(k);
        script = KeyScript{};
        run(view_rom, std::vector<int>{'d', k});
    }
}

TEST_F(RomViewerTest, PSavesTheWholeBitmapAsRom1) {
    settings.screen_w = 100;  // not a multiple of 8: the picture is still 100 wide
    settings.screen_h = 60;
    run(view_rom, "dp" + std::string(1, ESC));
    PALETTE pal;
    const Picture saved = load_picture("rom1.bmp", pal);
    ASSERT_EQ(saved.w, 100);
    ASSERT_EQ(saved.h, 60);
    const Picture& seen = script.seen[1];
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 100; x++) ASSERT_EQ(saved.at(x, y), seen.at(x, y)) << x << "," << y;
    EXPECT_EQ(block_in_cell(saved, 0, 0), 12);  // 12 columns, one row down
    EXPECT_EQ(saved.at(99, 0), 0);              // beyond the last whole cell
    expect_palette(pal);
}

// Help page texts at x = 5, then the next key only returns to the view.
void expect_help_page(const Picture& p, int w, int h) {
    static const char* const lines[] = {
        "Please chose:",
        "save a (P)ic, (H)elp, (Q)uit or <ESC>",
        "(u)p/(d)own 1 line, (U)p/(D)own 1 page",
        "(<)/(>)L/R 1 Block, (+)/(-)move 1 byte",
        "(1)/(2)shrink/expand the colums",
    };
    BITMAP* expected = create_bitmap(w, h);
    clear_bitmap(expected);
    for (int i = 0; i < 5; i++) textout_ex(expected, font, lines[i], 5, 10 + 10 * i, 255, -1);
    int differing = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (p.at(x, y) != getpixel(expected, x, y)) differing++;
    EXPECT_EQ(differing, 0);
    destroy_bitmap(expected);
}

TEST_F(ViewerTest, HelpPageOfBothViewers) {
    struct Case {
        const char* what;
        void (*viewer)();
        int w, h;  // the viewer's bitmap
    };
    settings.screen_w = 320;
    settings.screen_h = 200;
    for (const Case& c : {Case{"ROM", view_rom, 320, 200}, Case{"memory", view_memory, 512, 256}}) {
        SCOPED_TRACE(c.what);
        script = KeyScript{};
        clear_to_color(screen, UNTOUCHED);
        // h, the help page eats the d; H, the page eats Esc; then Esc leaves.
        run(c.viewer, std::vector<int>{'h', 'd', 'H', ESC, ESC});
        ASSERT_EQ(script.seen.size(), 5u);
        // At most screen_w x screen_h of the page is shown.
        expect_help_page(script.seen[1], std::min(c.w, 320), std::min(c.h, 200));
        EXPECT_EQ(script.seen[1].at(320, 0), c.w > 320 ? script.seen[0].at(320, 0) : UNTOUCHED);
        expect_help_page(script.seen[3], std::min(c.w, 320), std::min(c.h, 200));
        EXPECT_EQ(script.seen[2].px, script.seen[0].px) << "the view after the help page moved";
        EXPECT_EQ(script.seen[4].px, script.seen[0].px);
    }
}

// VIP memory filled with a pattern that differs from halfword to halfword.
class MemoryViewerTest : public ViewerTest {
   protected:
    void SetUp() override {
        ViewerTest::SetUp();
        uint32_t seed = 12345;
        for (uint32_t i = 0; i < 0x10000; i++) {
            seed = seed * 1664525u + 1013904223u;
            vip_memory[i] = static_cast<uint8_t>(seed >> 24);
        }
    }
};

TEST_F(MemoryViewerTest, ColumnXShowsTheSixtyFourBytesFromStartPlus64X) {
    struct Spot {
        int column, k;  // halfword k of the column
        const Pixels8& pattern;
    };
    const std::vector<Spot> spots = {
        {0, 0, PATTERNS[0]},    {0, 31, PATTERNS[1]},   {1, 0, PATTERNS[2]},
        {383, 5, PATTERNS[3]},  {384, 0, PATTERNS[0]},  // the first character table
        {511, 31, PATTERNS[2]}, {200, 17, PATTERNS[4]},
    };
    for (const Spot& s : spots) poke16(64 * s.column + 2 * s.k, s.pattern.h);
    run(view_memory, std::vector<int>{ESC});
    const Picture& p = script.seen[0];
    for (const Spot& s : spots)
        for (int j = 0; j < 8; j++)
            EXPECT_EQ(p.at(s.column, 8 * s.k + j), s.pattern.v[j])
                << "column " << s.column << " row " << 8 * s.k + j;
    EXPECT_EQ(p.at(512, 0), UNTOUCHED);
    EXPECT_EQ(p.at(0, 256), UNTOUCHED);
}

// The halfword the bus gives at an even address of the test machine: VIP
// memory as filled, or the ROM where the bus mirrors it at the top of the
// address space.
uint16_t bus_halfword(uint32_t address) {
    if (address < 0x10000)
        return static_cast<uint16_t>(vip_memory[address] | vip_memory[address + 1] << 8);
    EXPECT_GE(address, 0xFFF00000u) << "the cases stay in VIP memory or the ROM mirror";
    const uint32_t offset = address & (ROM_BYTES - 1);
    return rom_halfword(static_cast<int>(offset / 16), static_cast<int>(offset % 16 / 2));
}

TEST_F(MemoryViewerTest, StepsMoveTheStartWithoutBoundsAndPSavesTheView) {
    struct Case {
        std::string keys;
        uint32_t start;
        int columns;
    };
    const std::vector<Case> cases = {
        {"", 0, 512},
        {"d", 64, 512},
        {"ddu", 64, 512},
        {"u", 0xFFFFFFC0, 512},  // no lower bound
        {"<", 2, 512},
        {",,", 4, 512},
        {">", 0xFFFFFFFE, 512},
        {"<.", 0, 512},
        {"+", 1, 512},  // an odd start reads the halfwords of the even address below
        {"=", 1, 512},
        {"-", 0xFFFFFFFF, 512},
        {"_+", 0, 512},
        {"D", 0x8000, 512},  // a page: 512 columns of 64 bytes
        {"U", 0xFFFF8000, 512},
        {"DDU", 0x8000, 512},
        {"1", 0, 511},
        {"!", 0, 511},
        {"2", 0, 384},  // the first press of 2 from 512 columns
        {"@@", 0, 384},
        {"21", 0, 383},
        {"1D", 511 * 64, 511},
        {std::string(600, '1'), 0, 0},
        {std::string(600, '1') + "@", 0, 1},
        {std::string(510, '1') + "Dd", 3 * 64, 2},
        {"x?", 0, 512},  // select nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size() > 20 ? c.keys.substr(c.keys.size() - 3) : c.keys);
        script = KeyScript{};
        run(view_memory, c.keys + "p" + std::string(1, ESC));
        PALETTE pal;
        const Picture saved = load_picture("rom1.bmp", pal);
        ASSERT_EQ(saved.w, 512);
        ASSERT_EQ(saved.h, 256);
        int differing = 0;
        for (int x = 0; x < 512; x++) {
            for (int k = 0; k < 32; k++) {
                const uint32_t address = (c.start + 64u * x + 2u * k) & ~1u;
                const unsigned h = x < c.columns ? bus_halfword(address) : 0;
                for (int j = 0; j < 8; j++) {
                    const int expected =
                        x < c.columns ? static_cast<int>((h >> (2 * j)) & 3) + 1 : 0;
                    if (saved.at(x, 8 * k + j) != expected) differing++;
                }
            }
        }
        EXPECT_EQ(differing, 0);
        expect_palette(pal);
    }
}

TEST_F(MemoryViewerTest, OnlyTheColumnsInUseAreCopiedToTheScreen) {
    run(view_memory, "2" + std::string(400, '1') + std::string(1, ESC));
    const Picture& first = script.seen[0];
    const Picture& narrower = script.seen[1];  // 384 columns
    for (int y = 0; y < 256; y += 7) {
        EXPECT_EQ(narrower.at(383, y), first.at(383, y));
        // The columns from the count on still show the first view.
        EXPECT_EQ(narrower.at(384, y), first.at(384, y));
        EXPECT_EQ(narrower.at(511, y), first.at(511, y));
        EXPECT_EQ(narrower.at(512, y), UNTOUCHED);
    }
    // No columns: nothing is copied, the screen keeps what it showed.
    EXPECT_EQ(script.seen.back().px, script.seen[384].px);
    EXPECT_FALSE(script.redrawn.back());
}

// Characters with rows of their own in each of the four tables.
class CharSheetTest : public ViewerTest {
   protected:
    // The four tables' places in VIP memory, written out here rather than
    // taken from the renderer, so a wrong table there shows.
    static void set_char_row(int n, int row, uint16_t bits) {
        static const uint32_t tables[4] = {0x6000, 0xE000, 0x16000, 0x1E000};
        poke16(tables[n >> 9] + 16 * (n & 511) + 2 * row, bits);
    }
};

TEST_F(CharSheetTest, AllCharactersSixtyFourToARowAndTheLowerHalfEmpty) {
    const int chars[] = {0, 1, 63, 64, 511, 512, 1000, 1535, 1536, 2047};
    for (int i = 0; i < 10; i++)
        for (int r = 0; r < 8; r++) set_char_row(chars[i], r, PATTERNS[(i + r) % 5].h);
    settings.screen_w = 640;
    settings.screen_h = 480;
    run(view_chars, "p" + std::string(1, ESC));
    PALETTE pal;
    const Picture saved = load_picture("chr1.bmp", pal);
    ASSERT_EQ(saved.w, 512);
    ASSERT_EQ(saved.h, 512);
    expect_palette(pal);
    for (int i = 0; i < 10; i++) {
        const int n = chars[i];
        SCOPED_TRACE(n);
        for (int r = 0; r < 8; r++)
            for (int x = 0; x < 8; x++)
                EXPECT_EQ(saved.at(8 * (n % 64) + x, 8 * (n / 64) + r), PATTERNS[(i + r) % 5].v[x])
                    << "x " << x << " row " << r;
    }
    // A character with zero rows shows palette entry 1; below the four
    // tables the sheet is empty.
    EXPECT_EQ(saved.at(8 * 2, 0), 1);
    EXPECT_EQ(saved.at(511, 255), PATTERNS[(9 + 7) % 5].v[7]);
    for (int y = 256; y < 512; y++)
        for (int x = 0; x < 512; x++) ASSERT_EQ(saved.at(x, y), 0) << x << "," << y;
    // The screen shows the top-left 512 x 480 of it.
    const Picture& shown = script.seen[0];
    for (int y = 0; y < 480; y += 3)
        for (int x = 1; x < 512; x += 5) ASSERT_EQ(shown.at(x, y), saved.at(x, y)) << x << "," << y;
    EXPECT_EQ(shown.at(512, 0), UNTOUCHED);
    EXPECT_EQ(shown.at(0, 480), UNTOUCHED);
}

TEST_F(CharSheetTest, KeysOtherThanPQAndEscAreIgnoredAndNothingIsRedrawn) {
    for (int quit : {ESC, int{'q'}, int{'Q'}}) {
        SCOPED_TRACE(quit);
        script = KeyScript{};
        run(view_chars, std::vector<int>{'x', 'd', 0, 'h', quit});
        const std::vector<bool> redrawn = {true, false, false, false, false};
        EXPECT_EQ(script.redrawn, redrawn);
    }
}

TEST_F(CharSheetTest, PicturesReplaceWhatStandsAtTheName) {
    // A link at the name is replaced, never written through.
    ASSERT_TRUE(write_file("target.txt", {'k', 'e', 'e', 'p'}));
    ASSERT_EQ(symlink("target.txt", "chr1.bmp"), 0);
    run(view_chars, "pP" + std::string(1, ESC));
    EXPECT_EQ(read_text("target.txt"), "keep");
    struct stat st;
    ASSERT_EQ(lstat("chr1.bmp", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    PALETTE pal;
    EXPECT_EQ(load_picture("chr1.bmp", pal).w, 512);

    // A picture that cannot be written is not reported, and the viewer goes on.
    ASSERT_EQ(unlink("chr1.bmp"), 0);
    ASSERT_EQ(mkdir("chr1.bmp", 0700), 0);
    script = KeyScript{};
    const std::string out = capture_stdout([] { run(view_chars, "px" + std::string(1, ESC)); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(script.seen.size(), 3u);
}

// The menu's picture: four lines at x = 10 on a cleared screen_w x screen_h.
void expect_menu(const Picture& p) {
    static const char* const lines[] = {
        "Please chose:",
        " (C)har, (O)bj, (B)G Obj, (R)om (W)orld",
        " R(a)m, (P)rint Buff, (D)isplay",
        " <ESC> exits, 'P' saves a Picture, 'S' Scale Info",
    };
    BITMAP* expected = create_bitmap(settings.screen_w, settings.screen_h);
    clear_bitmap(expected);
    for (int i = 0; i < 4; i++) textout_ex(expected, font, lines[i], 10, 10 + 10 * i, 255, -1);
    int differing = 0;
    for (int y = 0; y < settings.screen_h; y++)
        for (int x = 0; x < settings.screen_w; x++)
            if (p.at(x, y) != getpixel(expected, x, y)) differing++;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(p.at(settings.screen_w, 0), UNTOUCHED);
    destroy_bitmap(expected);
}

// Which viewer a picture is: ROM block 0 has a top row of colour 3, VIP
// frame buffer 0 starts with colour 2, character 0 is all colour 1.
class ViewerMenuTest : public ViewerTest {
   protected:
    void SetUp() override {
        ViewerTest::SetUp();
        settings.screen_w = 600;
        settings.screen_h = 400;
        poke16(0x0000, 0xAAAA);
        for (int r = 0; r < 8; r++) poke16(0x6000 + 2 * r, 0x5555);
    }
    static const char* which(const Picture& p) {
        switch (p.at(0, 0)) {
            case 4:
                return "ROM";
            case 3:
                return "memory";
            case 2:
                return "chars";
            case 0:
                return "menu";
            default:
                return "?";
        }
    }
};

TEST_F(ViewerMenuTest, ShowsItsLinesAndRedrawsAfterAKeyThatSelectsNothing) {
    run(viewer_menu, std::vector<int>{'x', 0, 'M', ESC});
    ASSERT_EQ(script.seen.size(), 4u);
    for (const Picture& p : script.seen) expect_menu(p);
    EXPECT_EQ(script.redrawn, std::vector<bool>(4, true));
}

TEST_F(ViewerMenuTest, KeysOpenTheViewersInEitherCase) {
    struct Case {
        int key;
        const char* viewer;
    };
    for (const Case& c : {Case{'r', "ROM"}, Case{'R', "ROM"}, Case{'a', "memory"},
                          Case{'A', "memory"}, Case{'c', "chars"}, Case{'C', "chars"}}) {
        SCOPED_TRACE(c.viewer);
        script = KeyScript{};
        // Into the viewer, out with Esc, back in the menu; out with Q.
        run(viewer_menu, std::vector<int>{c.key, ESC, 'q'});
        ASSERT_EQ(script.seen.size(), 3u);
        EXPECT_STREQ(which(script.seen[1]), c.viewer);
        expect_menu(script.seen[2]);
    }
}

TEST_F(ViewerMenuTest, TheOtherViewersAndThePrintOuts) {
    // The object, background and world viewers each read a key of their own.
    for (int k : {'o', 'B', 'w'}) {
        SCOPED_TRACE(static_cast<char>(k));
        script = KeyScript{};
        run(viewer_menu, std::vector<int>{k, ESC, ESC});
        ASSERT_EQ(script.seen.size(), 3u);
        EXPECT_NE(script.seen[1].px, script.seen[0].px) << "no viewer shown";
        expect_menu(script.seen[2]);
    }
    // The print-outs write the debug log and show nothing.
    poke16(0x3D800, 0x2000);  // world 0 affine, for the scale print-out
    FILE* saved_log = cpu_state.log_file;
    const int saved_level = debug_level;
    struct Case {
        int key;
        const char* text;
    };
    for (const Case& c : {Case{'p', "\nWorld Buff 31"}, Case{'S', "PARAM_Offset"}}) {
        SCOPED_TRACE(c.text);
        MemoryLog log;
        ASSERT_TRUE(memory_log_start(&log, saved_level));
        script = KeyScript{};
        run(viewer_menu, std::vector<int>{c.key, ESC});
        const std::string text = memory_log_text(&log);
        memory_log_stop(&log);
        EXPECT_NE(text.find(c.text), std::string::npos);
        EXPECT_EQ(script.seen.size(), 2u);
        if (script.seen.size() == 2u) expect_menu(script.seen[1]);
    }
    cpu_state.log_file = saved_log;
    debug_level = saved_level;
}

TEST_F(ViewerMenuTest, EveryCacheIsMarkedBeforeEachCommand) {
    framebuffer_dirty = 0;
    // The menu, the menu after x, the ROM viewer (the reads clear every
    // flag), the menu again.
    run(viewer_menu, std::vector<int>{'x', 'r', ESC, 'Q'});
    const std::vector<bool> marked = {true, true, false, true};
    EXPECT_EQ(script.caches_marked, marked);
    EXPECT_EQ(framebuffer_dirty, 0);
}

TEST_F(ViewerMenuTest, MenuBitmapFailureEndsTheMenuWithAMessage) {
    viewer_create_bitmap = failing_bitmap;
    const std::string out = capture_stdout([] { run(viewer_menu, std::vector<int>{}); });
    EXPECT_EQ(out, "Out of memory creating the viewer menu bitmap\n");
    EXPECT_TRUE(script.seen.empty());
    for (uint8_t v : take_picture(screen).px) ASSERT_TRUE(v == UNTOUCHED || v == MARK);
}

TEST_F(ViewerMenuTest, ViewerBitmapFailureReturnsToTheMenu) {
    for (int k : {'r', 'a', 'c'}) {
        SCOPED_TRACE(static_cast<char>(k));
        script = KeyScript{};
        bitmaps_before_failure = 1;  // the menu's
        viewer_create_bitmap = bitmap_then_fail;
        const std::string out = capture_stdout([k] { run(viewer_menu, std::vector<int>{k, ESC}); });
        EXPECT_EQ(out, "Out of memory creating the viewer bitmap\n");
        ASSERT_EQ(script.seen.size(), 2u);
        expect_menu(script.seen[1]);
    }
}

// Sub-bitmap failures in the middle of a picture: the viewer leaves at once
// and nothing of the half-drawn picture reaches the screen.
TEST_F(RomViewerTest, CellFailureLeavesTheViewerWithAMessage) {
    struct Case {
        const char* what;
        void (*viewer)();
        int cells;
        std::vector<int> keys;
        size_t reads;
    };
    const std::vector<Case> cases = {
        {"ROM view, first picture", view_rom, 40, {}, 0},
        {"ROM view, after a step", view_rom, 128 + 40, {'d'}, 1},
        {"character sheet", view_chars, 1000, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script = KeyScript{};
        clear_to_color(screen, UNTOUCHED);
        cells_before_failure = c.cells;
        viewer_create_sub_bitmap = cell_then_fail;
        const std::string out = capture_stdout([&c] { run(c.viewer, c.keys); });
        EXPECT_EQ(out, "Out of memory creating a character cell bitmap\n");
        EXPECT_EQ(script.seen.size(), c.reads);
        Picture now = take_picture(screen);
        if (c.reads == 0) {
            for (uint8_t v : now.px) ASSERT_EQ(v, UNTOUCHED);
        } else {
            now.px[0] = script.seen[0].px[0];  // the read's mark
            EXPECT_EQ(now.px, script.seen[0].px);
        }
    }
}

TEST(DisplayModeChooser, KeyRule) {
    struct Case {
        int key;
        int mode_before;
        int mode_after;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {'0', 3, 0}, {'1', 0, 1}, {'3', 0, 3}, {'5', 0, 5},
        {'6', 2, 0}, {'7', 2, 0}, {'9', 2, 0},   // above 5: Normal
        {'p', 2, 0}, {'u', 2, 5}, {'s', 2, 3},   // 0x70 to 0x7F count like digits
        {'?', 2, 0}, {0xB4, 2, 4}, {0xF5, 1, 5}, // 0x3F, 0xB4, 0xF5
        {27, 2, 2}, {'a', 4, 4}, {'P', 4, 4}, {0, 1, 1},  // bit 4 or 5 clear: unchanged
        {'x', 9, 0},  // a mode above 5 becomes Normal whatever the key
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(display_mode_for_key(c.key, c.mode_before), c.mode_after)
            << "key " << c.key << " from mode " << c.mode_before;
}

TEST(DebugDisplay, AnswersOne) {
    EXPECT_EQ(debug_display_ok(), 1);
}

}  // namespace

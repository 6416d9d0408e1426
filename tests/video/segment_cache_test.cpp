// The segment cache redraws only what stores have touched: checked pixel by
// pixel against whole redraws over random sequences of stores, palette
// changes, invalidations, viewer draws and state-load bursts, and against
// pictures worked out here for characters of all four tables.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "render_fixture.h"
#include "video/emulation.h"

namespace {

constexpr uint32_t GPLT0_ADDRESS = 0x5F860;
constexpr uint32_t BKCOL_ADDRESS = 0x5F870;
constexpr uint32_t CHAR_MIRROR = 0x78000;
constexpr int BG_INDEX = 1;  // BKCOL 0: the background colour's palette index

// Where a character lies, worked out here rather than by the renderer.
constexpr uint32_t TABLE_BASE[4] = {0x6000, 0xE000, 0x16000, 0x1E000};
uint32_t char_address(int chr) {
    return TABLE_BASE[chr >> 9] + 16 * (chr & 0x1FF);
}
uint32_t char_mirror_address(int chr) {
    return CHAR_MIRROR + 0x2000 * (chr >> 9) + 16 * (chr & 0x1FF);
}

void store(int width, uint32_t address, uint32_t value) {
    if (width == 8)
        mem_write8(address, value);
    else if (width == 16)
        mem_write16(address, value);
    else
        mem_write32(address, value);
}

// A world record over segments s and, when wide, s + 1: what the renderer
// hands refresh_segment_set.
WorldEntry segment_set(int s, int wide) {
    WorldEntry e{};
    e.LON = 1;
    e.BGMAP_BASE = static_cast<uint8_t>(s);
    e.SCX = static_cast<uint8_t>(wide);
    return e;
}

class SegmentCache : public RenderFixture {
   protected:
    void SetUp() override {
        RenderFixture::SetUp();
        reference = make(512, 512);
        viewer_bitmap = make(512, 512);
    }
    void TearDown() override {
        release(&reference);
        release(&viewer_bitmap);
        use_vip_palettes = 0;
        RenderFixture::TearDown();
    }

    // Brings segment s of the cache up to date, as a drawn world does.
    static void refresh(int s) {
        const WorldEntry e = segment_set(s, 0);
        refresh_segment_set(&e);
    }
    static void refresh_all() {
        for (int s = 0; s < BG_SEGMENT_COUNT; s++) refresh(s);
    }

    // A whole redraw of segment s with the maps in force, leaving the palette
    // maps and their flag as they were so the cache under test sees no
    // difference. Returns a description of the first pixel that differs from
    // the cached picture, or "".
    std::string difference_from_whole_redraw(int s) {
        uint8_t maps[4][4];
        std::memcpy(maps, bg_palette_map, sizeof maps);
        const int palette_dirty = bg_palette_dirty;
        clear_to_color(reference, 0);
        draw_bg_segment(s, reference);
        std::memcpy(bg_palette_map, maps, sizeof maps);
        bg_palette_dirty = palette_dirty;
        BITMAP* cached = bg_segment_bitmaps[s];
        for (int y = 0; y < 512; y++) {
            if (std::memcmp(cached->line[y], reference->line[y], 512) == 0) continue;
            for (int x = 0; x < 512; x++) {
                if (cached->line[y][x] != reference->line[y][x]) {
                    return "segment " + std::to_string(s) + " pixel (" + std::to_string(x) + ", " +
                           std::to_string(y) + "): cached " + std::to_string(cached->line[y][x]) +
                           ", whole redraw " + std::to_string(reference->line[y][x]);
                }
            }
        }
        return "";
    }

    BITMAP* reference = nullptr;
    BITMAP* viewer_bitmap = nullptr;
};

// ---------------------------------------------------------------------------
// Random sequences against whole redraws.

// Characters the cells mostly show, so that character stores hit cells:
// the edges of every table and a spread of others.
std::vector<int> character_pool(std::mt19937* rng) {
    std::vector<int> pool = {0x000, 0x001, 0x0FF, 0x100, 0x1FF, 0x200, 0x201, 0x2FF,
                             0x300, 0x3FF, 0x400, 0x4FF, 0x5FF, 0x600, 0x6FF, 0x7FF};
    while (pool.size() < 64) pool.push_back(static_cast<int>((*rng)() & 0x7FF));
    return pool;
}

class RandomSequence {
   public:
    explicit RandomSequence(uint32_t seed) : rng(seed), pool(character_pool(&rng)) {}

    uint32_t below(uint32_t n) { return rng() % n; }
    int width() { return 8 << below(3); }
    int pool_char() { return pool[below(static_cast<uint32_t>(pool.size()))]; }
    int any_char() { return below(4) == 0 ? static_cast<int>(below(CHAR_COUNT)) : pool_char(); }

    // A cell of a pool character with any flips and palette (bit 11 too).
    uint16_t cell_value() {
        if (below(8) == 0) return static_cast<uint16_t>(rng());
        return static_cast<uint16_t>((rng() & 0xF800) | pool_char());
    }
    // A value whose halfwords are cells.
    uint32_t cells_value() {
        const uint32_t low = cell_value();
        return low | static_cast<uint32_t>(cell_value()) << 16;
    }

    uint32_t cell_address() { return 0x20000 + below(BG_SEGMENT_COUNT * 0x2000); }
    uint32_t char_store_address(int chr) {
        const uint32_t within = below(16);
        return (below(2) ? char_mirror_address(chr) : char_address(chr)) + within;
    }

    // A fresh VIP memory image as a state file would bring it: random
    // characters, cells of pool characters, anything elsewhere.
    std::vector<uint8_t> vip_image() {
        std::vector<uint8_t> image(VIP_MEMORY_SIZE);
        for (uint8_t& b : image) b = static_cast<uint8_t>(rng());
        for (uint32_t a = 0x20000; a < 0x3C000; a += 2) {
            const uint16_t cell = cell_value();
            image[a] = static_cast<uint8_t>(cell);
            image[a + 1] = static_cast<uint8_t>(cell >> 8);
        }
        return image;
    }

    std::mt19937 rng;
    std::vector<int> pool;
};

TEST_F(SegmentCache, StoresAndPaletteChangesMatchAWholeRedraw) {
    const uint32_t seeds[] = {1, 2024, 77777, 0xC0FFEE};
    constexpr int STEPS = 600;
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        RandomSequence r(seed);
        const std::vector<uint8_t> start = r.vip_image();
        std::memcpy(vip_memory, start.data(), start.size());
        for (int p = 0; p < 4; p++) mem_write16(GPLT0_ADDRESS + 2 * p, r.below(256));
        invalidate_render_caches();
        use_vip_palettes = 1;
        refresh_all();

        // Each step changes something, then a segment set of one or two is
        // refreshed and compared; the others gather their marks until a later
        // step. The changes that mark whole segments come one step in 25, so
        // that most refreshes redraw cells.
        using Step = std::pair<const char*, std::function<void()>>;
        const std::vector<Step> fine_steps = {
            {"cell store", [&] { store(r.width(), r.cell_address(), r.cells_value()); }},
            {"cells of one segment",
             [&] {
                 const uint32_t base = 0x20000 + 0x2000 * r.below(BG_SEGMENT_COUNT);
                 for (int i = 0, n = 1 + r.below(64); i < n; i++)
                     store(r.width(), base + r.below(0x2000), r.cells_value());
             }},
            {"character store",
             [&] { store(r.width(), r.char_store_address(r.pool_char()), r.rng()); }},
            {"character store",
             [&] { store(r.width(), r.char_store_address(r.any_char()), r.rng()); }},
            {"character rows",
             [&] {
                 for (int i = 0, n = 1 + r.below(8); i < n; i++) {
                     const int chr = r.pool_char();
                     const uint32_t base =
                         r.below(2) ? char_mirror_address(chr) : char_address(chr);
                     for (int row = 0; row < 8; row++) store(16, base + 2 * row, r.rng());
                 }
             }},
            {"cells and characters",
             [&] {
                 for (int i = 0, n = 1 + r.below(8); i < n; i++) {
                     store(r.width(), r.cell_address(), r.cells_value());
                     store(r.width(), r.char_store_address(r.pool_char()), r.rng());
                 }
             }},
            {"background colour", [&] { mem_write16(BKCOL_ADDRESS, r.below(4)); }},
        };
        const std::vector<Step> whole_steps = {
            {"palette register",
             [&] { mem_write16(GPLT0_ADDRESS + 2 * r.below(4), r.below(0x10000)); }},
            {"invalidate_render_caches", [&] { invalidate_render_caches(); }},
            {"many characters",
             [&] {
                 for (int i = 0, n = 200 + r.below(1800); i < n; i++)
                     store(16, r.char_store_address(static_cast<int>(r.below(CHAR_COUNT))),
                           r.rng());
             }},
            {"world viewer",
             [&] {
                 // draw_world with the fixed maps, compared as it is drawn;
                 // the viewer menu's invalidation after it only sometimes.
                 use_vip_palettes = 0;
                 const int s = static_cast<int>(r.below(BG_SEGMENT_COUNT));
                 refresh(s);
                 const std::string diff = difference_from_whole_redraw(s);
                 use_vip_palettes = 1;
                 EXPECT_EQ(diff, "") << "fixed maps";
                 if (r.below(2)) invalidate_render_caches();
             }},
            {"background viewer",
             [&] {
                 use_vip_palettes = 0;
                 for (int& d : bg_segment_dirty) d = 1;
                 draw_bg_segment(static_cast<int>(r.below(BG_SEGMENT_COUNT)), viewer_bitmap);
                 use_vip_palettes = 1;
             }},
            {"state load",
             [&] {
                 const std::vector<uint8_t> image = r.vip_image();
                 for (uint32_t a = 0; a < image.size(); a++) mem_write8(a, image[a]);
             }},
        };

        for (int step = 0; step < STEPS; step++) {
            const std::vector<Step>& from = r.below(25) == 0 ? whole_steps : fine_steps;
            const Step& s = from[r.below(static_cast<uint32_t>(from.size()))];
            s.second();
            std::vector<int> compared;
            if (step % 150 == 149) {
                refresh_all();
                for (int seg = 0; seg < BG_SEGMENT_COUNT; seg++) compared.push_back(seg);
            } else {
                const int seg = static_cast<int>(r.below(BG_SEGMENT_COUNT));
                const int wide = seg < BG_SEGMENT_COUNT - 1 ? static_cast<int>(r.below(2)) : 0;
                const WorldEntry e = segment_set(seg, wide);
                refresh_segment_set(&e);
                compared.push_back(seg);
                if (wide) compared.push_back(seg + 1);
            }
            for (int seg : compared) {
                EXPECT_EQ(bg_segment_dirty[seg], 0);
                const std::string diff = difference_from_whole_redraw(seg);
                ASSERT_EQ(diff, "") << "step " << step << " after " << s.first;
            }
        }
    }
}

// Through whole frames, as the program draws: a cell store and a character
// store between two frames show in the second, and nothing else changes.
TEST_F(SegmentCache, StoresBetweenFramesShowInTheNextFrame) {
    set_solid_char(1, 1);      // index 2 through GPLT 0xE4
    set_solid_char(2, 3);      // index 4
    set_solid_char(0x301, 2);  // index 3
    set_cell(0, 0, 0, 1);
    set_cell(0, 5, 3, 0x301);
    set_cell(0, 10, 10, 1);
    set_world(31, WorldRecord{LON_BIT, 0, 0, 0, 0, 0, 0, 383, 223, 0});
    set_end_world(30);
    invalidate_render_caches();
    render_frame(0);
    EXPECT_EQ(eye_px(left_image, 0, 0), 2);
    EXPECT_EQ(eye_px(left_image, 40, 24), 3);

    mem_write16(0x20000, 2);                  // cell (0, 0)
    mem_write16(0x7A000 + 16 * 0x101, 0xFF);  // character 0x301 row 0, through the mirror
    render_frame(0);
    EXPECT_EQ(eye_px(left_image, 0, 0), 4);
    EXPECT_EQ(eye_px(left_image, 40, 24), 4);         // row 0: pixels 0-3 value 3
    EXPECT_EQ(eye_px(left_image, 44, 24), BG_INDEX);  // value 0 is transparent
    EXPECT_EQ(eye_px(left_image, 40, 25), 3);         // row 1 as it was
    EXPECT_EQ(eye_px(left_image, 80, 80), 2);         // an untouched cell
}

// ---------------------------------------------------------------------------
// Characters of every table, checked against pictures worked out here.

uint16_t char_row_pattern(int chr, int row) {
    // Different in every row of every character.
    uint32_t h = static_cast<uint32_t>(chr * 8 + row + 1) * 2654435761u;
    return static_cast<uint16_t>((h >> 16) ^ (h & 0xFFFF) ^ (chr * 8 + row));
}

// Characters whose table a wrong index (bits 8-9, or bit 10 alone, or eight
// bits of entry) would mistake, and some of every table.
const int CHECKED_CHARS[] = {0x100, 0x1FF, 0x200, 0x2FF, 0x3FF, 0x400, 0x5FF,
                             0x6FF, 0x000, 0x0FF, 0x300, 0x600, 0x7FF, 0x500};

TEST_F(SegmentCache, EveryTableDrawsItsOwnCharacters) {
    for (int chr = 0; chr < CHAR_COUNT; chr++)
        for (int row = 0; row < 8; row++)
            poke16(char_address(chr) + 2 * row, char_row_pattern(chr, row));
    const uint16_t gplt[4] = {0xE4, 0x1B, 0x6C, 0xB4};
    for (int p = 0; p < 4; p++) mem_write16(GPLT0_ADDRESS + 2 * p, gplt[p]);

    // Cell k of segment 5 shows checked character k with palette k & 3 and
    // flips from k; the other cells show character 0.
    constexpr int SEGMENT = 5;
    const int count = static_cast<int>(sizeof CHECKED_CHARS / sizeof CHECKED_CHARS[0]);
    auto cell_of = [](int k) {
        return static_cast<uint16_t>(CHECKED_CHARS[k] | (k & 3) << 14 | (k & 4) << 11 |
                                     (k & 8) << 9);
    };
    for (int k = 0; k < count; k++) set_cell(SEGMENT, k % 8, k / 8 * 3, cell_of(k));

    // Pixel (x, y) of cell k when its character's rows come from rows().
    auto expect_cells = [&](const std::function<uint16_t(int, int)>& rows, const char* when) {
        for (int k = 0; k < count; k++) {
            const uint16_t cell = cell_of(k);
            const int chr = cell & 0x7FF, palette = cell >> 14;
            const int hflip = (cell >> 13) & 1, vflip = (cell >> 12) & 1;
            const int x0 = 8 * (k % 8), y0 = 8 * (k / 8 * 3);
            int wrong = 0;
            for (int row = 0; row < 8; row++) {
                for (int x = 0; x < 8; x++) {
                    const int v = (rows(chr, row) >> (2 * x)) & 3;
                    const int want = v ? ((gplt[palette] >> (2 * v)) & 3) + 1 : 0;
                    const int tx = hflip ? 7 - x : x, ty = vflip ? 7 - row : row;
                    wrong += px(bg_segment_bitmaps[SEGMENT], x0 + tx, y0 + ty) != want;
                }
            }
            EXPECT_EQ(wrong, 0) << when << ": character " << std::hex << chr;
        }
    };

    use_vip_palettes = 1;
    invalidate_render_caches();
    refresh(SEGMENT);
    expect_cells(char_row_pattern, "whole redraw");

    // Every checked character rewritten through the bus, half of them
    // through the mirror: only the marked characters' cells are redrawn.
    auto inverted = [](int chr, int row) {
        return static_cast<uint16_t>(char_row_pattern(chr, row) ^ 0xFFFF);
    };
    for (int k = 0; k < count; k++) {
        const int chr = CHECKED_CHARS[k];
        const uint32_t base = k & 1 ? char_mirror_address(chr) : char_address(chr);
        for (int row = 0; row < 8; row += 2)
            mem_write32(base + 2 * row,
                        inverted(chr, row) | static_cast<uint32_t>(inverted(chr, row + 1)) << 16);
    }
    EXPECT_EQ(bg_segment_dirty[SEGMENT], 0);
    refresh(SEGMENT);
    expect_cells(inverted, "after the character stores");

    // vip_draw_char, which the objects use, picks the same tables.
    BITMAP* square = make(8, 8);
    const uint8_t map[4] = {1, 2, 3, 4};
    for (int chr : CHECKED_CHARS) {
        vip_draw_char(static_cast<uint16_t>(chr), square, 0, 0, map);
        int wrong = 0;
        for (int row = 0; row < 8; row++)
            for (int x = 0; x < 8; x++)
                wrong += px(square, x, row) != ((inverted(chr, row) >> (2 * x)) & 3) + 1;
        EXPECT_EQ(wrong, 0) << "vip_draw_char " << std::hex << chr;
    }
    destroy_bitmap(square);
}

}  // namespace

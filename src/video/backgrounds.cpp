// Characters, background-map segments and the background worlds: the cached
// 512 x 512 picture of each segment and the copies out of it into an eye image.
#include "video/backgrounds.h"

#include <algorithm>
#include <cstring>

#include "bus/memory_map.h"
#include "cpu/sign_extend.h"
#include "frontend/settings.h"
#include "video/masked_copy.h"
#include "video/objects.h"

namespace {

constexpr uint32_t BG_SEGMENT_BASE = 0x20000;
constexpr uint32_t BG_SEGMENT_BYTES = 0x2000;
constexpr uint32_t WORLD_RECORDS = 0x3D800;

// Where a character's 8 rows lie in VIP memory.
inline const uint8_t* char_data(uint16_t chr) {
    chr &= 0x7FF;
    return vip_memory + chr_table_offset[(chr >> 9) & 3] + 16 * (chr & 0x1FF);
}

// One 8 x 8 character written straight into eight bitmap rows at column x0.
inline void put_char(const uint8_t* data, unsigned char* const* rows, int x0, int hflip, int vflip,
                     const uint8_t* map) {
    for (int r = 0; r < 8; r++) {
        unsigned bits = read_le16(data + 2 * r);
        unsigned char* out = rows[vflip ? 7 - r : r] + x0;
        if (hflip) {
            for (int x = 0; x < 8; x++, bits >>= 2) out[7 - x] = map[bits & 3];
        } else {
            for (int x = 0; x < 8; x++, bits >>= 2) out[x] = map[bits & 3];
        }
    }
}

// What the cached pictures are up to date with, beside the bus's marks: the
// palette maps each picture was drawn with (a picture is redrawn whole when
// the maps in force differ, as after a palette change or a switch between
// the viewers' fixed maps and the VIP's), and the characters changed since
// each picture was last brought up to date, handed on from char_marks.
uint8_t segment_maps[BG_SEGMENT_COUNT][4][4];
uint32_t segment_char_marks[BG_SEGMENT_COUNT][CHAR_COUNT / 32];
int segment_char_count[BG_SEGMENT_COUNT];

// With this many changed characters most cells show one of them, and a whole
// redraw costs less than the search.
constexpr int CHAR_SEARCH_LIMIT = CHAR_COUNT / 2;

inline const uint8_t* segment_cells(int s) {
    return vip_memory + BG_SEGMENT_BASE + BG_SEGMENT_BYTES * (s & 15);
}

// Cell i of a segment, as the whole-segment drawing places it.
inline void put_cell(uint16_t cell, int i, BITMAP* target) {
    const BgCell c = decode_bg_cell(cell);
    put_char(char_data(c.chr), target->line + 8 * (i / 64), 8 * (i % 64), c.hflip, c.vflip,
             bg_palette_map[c.palette & 3]);
}

// Hands the characters the bus has marked on to every segment.
void take_char_marks() {
    if (!chars_dirty) return;
    for (int s = 0; s < BG_SEGMENT_COUNT; s++) {
        int count = 0;
        for (int w = 0; w < CHAR_COUNT / 32; w++) {
            segment_char_marks[s][w] |= char_marks[w];
            count += __builtin_popcount(segment_char_marks[s][w]);
        }
        segment_char_count[s] = count;
    }
    std::memset(char_marks, 0, sizeof char_marks);
    chars_dirty = 0;
}

void clear_segment_marks(int s) {
    bg_segment_dirty[s] = 0;
    std::memset(bg_cell_marks[s], 0, sizeof bg_cell_marks[s]);
    bg_cells_dirty[s] = 0;
    std::memset(segment_char_marks[s], 0, sizeof segment_char_marks[s]);
    segment_char_count[s] = 0;
}

// Redraws the cells of segment s that a store marked or that show a changed
// character; the palette maps are those the picture was drawn with.
void redraw_marked_cells(int s, BITMAP* target) {
    const uint8_t* cells = segment_cells(s);
    const uint32_t* marks = bg_cell_marks[s];
    // Whole cells only, as in draw_bg_segment.
    const int cols = std::min(64, target->w / 8), rows = std::min(64, target->h / 8);
    auto inside = [cols, rows](int i) { return i % 64 < cols && i / 64 < rows; };
    if (segment_char_count[s] > 0) {
        const uint32_t* chars = segment_char_marks[s];
        for (int i = 0; i < BG_SEGMENT_CELLS; i++) {
            const uint16_t cell = read_le16(cells + 2 * i);
            const unsigned c = cell & 0x7FF;
            const bool marked = (marks[i >> 5] >> (i & 31)) & 1;
            if ((marked || ((chars[c >> 5] >> (c & 31)) & 1)) && inside(i))
                put_cell(cell, i, target);
        }
        return;
    }
    for (int w = 0; w < BG_SEGMENT_CELLS / 32; w++) {
        for (uint32_t bits = marks[w]; bits; bits &= bits - 1) {
            const int i = 32 * w + __builtin_ctz(bits);
            if (inside(i)) put_cell(read_le16(cells + 2 * i), i, target);
        }
    }
}

// Brings cached segment s up to date with VIP memory and the maps in force.
void refresh_segment(int s, const uint8_t in_force[4][4]) {
    BITMAP* target = bg_segment_bitmaps[s];
    if (bg_segment_dirty[s] == 1 || segment_char_count[s] > CHAR_SEARCH_LIMIT ||
        std::memcmp(segment_maps[s], in_force, sizeof segment_maps[s]) != 0) {
        draw_bg_segment(s, target);
        std::memcpy(segment_maps[s], bg_palette_map, sizeof segment_maps[s]);
        clear_segment_marks(s);
        return;
    }
    if (!bg_cells_dirty[s] && segment_char_count[s] == 0) return;
    // The maps come out as they were; this only clears the palette flag, as
    // every redraw does.
    refresh_palette_maps(bg_palette_map, memory_map.vip_regs.GPLT, &bg_palette_dirty);
    redraw_marked_cells(s, target);
    clear_segment_marks(s);
}

// A line-parameter halfword; the game may point a table past the end of VIP
// memory, and what lies beyond reads as 0.
inline int param_halfword(uint32_t offset) {
    if (offset > static_cast<uint32_t>(VIP_MEMORY_SIZE) - 2) return 0;
    return static_cast<int16_t>(read_le16(vip_memory + offset));
}

// Only segments 0 to 13 have a cached picture; a world reaching further
// shows nothing from the missing ones.
inline BITMAP* segment_picture(int s) {
    return (s >= 0 && s < BG_SEGMENT_COUNT) ? bg_segment_bitmaps[s] : nullptr;
}

inline int segment_at(const WorldEntry& e, int sx, int sy) {
    return e.BGMAP_BASE + (1 << e.SCX) * (sy >> 9) + (sx >> 9);
}

void draw_normal_world(const WorldEntry& e, BITMAP* target, int gp, int mp) {
    const int sw = SEGMENT_BITMAP_SIZE << e.SCX, sh = SEGMENT_BITMAP_SIZE << e.SCY;
    const int sx = (e.MX + mp) & (sw - 1), sy = e.MY & (sh - 1);
    int dx = e.GX + gp + IMAGE_MARGIN, dy = e.GY + IMAGE_MARGIN;
    if (dy > 512) {
        dx &= 0x1FF;
        dy &= 0x1FF;
    }
    const int w = e.W, h = e.H;
    const int w1 = std::min(w, sw - sx), h1 = std::min(h, sh - sy);
    // All four pieces come from the start point's segment; blit clipping cuts
    // whatever reaches past its 512-pixel edge.
    BITMAP* src = segment_picture(segment_at(e, sx, sy));
    if (!src) return;
    const int ux = sx & 0x1FF, uy = sy & 0x1FF;
    const bool wrap_x = sx + w > sw, wrap_y = sy + h > sh;
    masked_copy(src, target, ux, uy, dx, dy, w1, h1);
    if (wrap_x) masked_copy(src, target, 0, uy, dx + w1, dy, w - w1, h1);
    if (wrap_y) masked_copy(src, target, ux, 0, dx, dy + h1, w1, h - h1);
    if (wrap_x && wrap_y) masked_copy(src, target, 0, 0, dx + w1, dy + h1, w - w1, h - h1);
}

void draw_hbias_world(const WorldEntry& e, BITMAP* target, int eye, int gp, int mp) {
    BITMAP* src = segment_picture(e.BGMAP_BASE);
    if (!src) return;
    const uint32_t table = BG_SEGMENT_BASE + 2u * e.PARAM_BASE + (eye == EYE_RIGHT ? 2u : 0u);
    const int dx = e.GX + gp + IMAGE_MARGIN;
    for (int y = 0; y < e.H; y++) {
        const int dy = e.GY + y + IMAGE_MARGIN;
        if (dy >= target->cb) break;  // no cut here, so every later line is lower still
        const int o = param_halfword(table + 4u * y);
        masked_copy(src, target, e.MX + mp + o, e.MY + y, dx, dy, e.W, 1);
    }
}

void draw_affine_world(const WorldEntry& e, BITMAP* target, int gp) {
    const int sw = SEGMENT_BITMAP_SIZE << e.SCX, sh = SEGMENT_BITMAP_SIZE << e.SCY;
    const uint32_t table = BG_SEGMENT_BASE + 2u * e.PARAM_BASE;
    const int w = e.W;
    for (int y = 0; y < e.H; y++) {
        const int v = param_halfword(table + 16u * y);
        const int sx = (v / 8 + e.MX) & (sw - 1);
        const int sy = (e.MY + y) & (sh - 1);
        int dx = e.GX + gp + IMAGE_MARGIN, dy = e.GY + y + IMAGE_MARGIN;
        if (dy > 512) {
            dx &= 0x1FF;
            dy &= 0x1FF;
        }
        BITMAP* src = segment_picture(segment_at(e, sx, sy));
        if (!src) continue;
        const int w1 = std::min(w, sw - sx);
        masked_copy(src, target, sx & 0x1FF, sy & 0x1FF, dx, dy, w1, 1);
        if (sx + w > sw) masked_copy(src, target, 0, sy & 0x1FF, dx + w1, dy, w - w1, 1);
    }
}

}  // namespace

BgCell decode_bg_cell(uint16_t cell) {
    BgCell c;
    c.hflip = (cell >> 13) & 1;
    c.vflip = (cell >> 12) & 1;
    c.chr = cell & 0x7FF;
    c.palette = static_cast<uint8_t>(cell >> 14);
    return c;
}

void refresh_palette_maps(uint8_t maps[4][4], const uint16_t registers[4], int* dirty) {
    if (!use_vip_palettes) {
        for (int p = 0; p < 4; p++)
            for (int v = 0; v < 4; v++) maps[p][v] = static_cast<uint8_t>(v + 1);
        return;
    }
    if (*dirty <= 0) return;
    for (int p = 0; p < 4; p++) {
        maps[p][0] = 0;  // pixel value 0 is always transparent
        for (int v = 1; v < 4; v++)
            maps[p][v] = static_cast<uint8_t>(((registers[p] >> (2 * v)) & 3) + 1);
    }
    *dirty = 0;
}

void vip_draw_char(uint16_t chr, BITMAP* target, int hflip, int vflip, const uint8_t* map) {
    const uint8_t* data = char_data(chr);
    if (target->w >= 8 && target->h >= 8) {
        put_char(data, target->line, 0, hflip, vflip, map);
        return;
    }
    // A target smaller than a character gets the part that fits.
    for (int r = 0; r < 8; r++) {
        const int ty = vflip ? 7 - r : r;
        if (ty >= target->h) continue;
        unsigned bits = read_le16(data + 2 * r);
        for (int x = 0; x < 8; x++, bits >>= 2) {
            const int tx = hflip ? 7 - x : x;
            if (tx < target->w) target->line[ty][tx] = map[bits & 3];
        }
    }
}

void draw_bg_segment(int s, BITMAP* target) {
    const uint8_t* cells = segment_cells(s);
    refresh_palette_maps(bg_palette_map, memory_map.vip_regs.GPLT, &bg_palette_dirty);
    // Whole cells only: a target below 512 x 512 gets the cells that fit.
    const int cols = std::min(64, target->w / 8), rows = std::min(64, target->h / 8);
    for (int cy = 0; cy < rows; cy++)
        for (int cx = 0; cx < cols; cx++)
            put_cell(read_le16(cells + 2 * (64 * cy + cx)), 64 * cy + cx, target);
}

void refresh_segment_set(const WorldEntry* e) {
    take_char_marks();
    // The maps a redraw would use now, worked out on a copy so that the
    // palette flag is cleared only by a redraw.
    uint8_t in_force[4][4];
    std::memcpy(in_force, bg_palette_map, sizeof in_force);
    int palette_dirty = bg_palette_dirty;
    refresh_palette_maps(in_force, memory_map.vip_regs.GPLT, &palette_dirty);
    const int cols = 1 << e->SCX, rows = 1 << e->SCY;
    for (int sy = 0; sy < rows; sy++) {
        for (int sx = 0; sx < cols; sx++) {
            const int s = e->BGMAP_BASE + cols * sy + sx;
            if (s >= BG_SEGMENT_COUNT || !bg_segment_bitmaps[s]) continue;
            refresh_segment(s, in_force);
        }
    }
}

void decode_world(int n, WorldEntry* worlds) {
    n &= 31;  // the number never reaches past the 32 records or the array
    const uint8_t* r = vip_memory + WORLD_RECORDS + 32 * n;
    WorldEntry* entry = &worlds[n];
    auto half = [r](int i) { return read_le16(r + 2 * i); };
    const uint16_t h0 = half(0);
    entry->LON = (h0 >> 15) & 1;
    entry->RON = (h0 >> 14) & 1;
    entry->BGM = (h0 >> 12) & 3;
    entry->SCX = (h0 >> 10) & 3;
    entry->SCY = (h0 >> 8) & 3;
    entry->OVER = (h0 >> 7) & 1;
    entry->END = (h0 >> 6) & 1;
    entry->BGMAP_BASE = h0 & 15;
    entry->GX = static_cast<int32_t>(sign_extend16(half(1)));
    entry->GP = static_cast<int32_t>(sign_extend16(half(2)));
    entry->GY = static_cast<int32_t>(sign_extend16(half(3)));
    entry->MX = static_cast<int32_t>(sign_extend16(half(4)));
    entry->MP = static_cast<int32_t>(sign_extend16(half(5)));
    entry->MY = static_cast<int32_t>(sign_extend16(half(6)));
    entry->W = static_cast<uint16_t>(half(7) + 1);
    entry->H = static_cast<uint16_t>(half(8) + 1);
    entry->PARAM_BASE = half(9);
    entry->OVERPLANE_CHARACTER = half(10);
}

void draw_world(int n, WorldEntry* worlds, BITMAP* target, int eye) {
    const WorldEntry& e = worlds[n & 31];
    if ((eye == EYE_NONE || eye == EYE_LEFT) && !e.LON) return;
    if (eye == EYE_RIGHT && !e.RON) return;
    int gp = 0, mp = 0;
    if (eye == EYE_LEFT) {
        gp = -e.GP;
        mp = -e.MP;
    } else if (eye == EYE_RIGHT) {
        gp = e.GP;
        mp = e.MP;
    }
    if (e.BGM == 3) {
        draw_object_world(target, eye);
        return;
    }
    refresh_segment_set(&e);
    if (e.BGM == 0)
        draw_normal_world(e, target, gp, mp);
    else if (e.BGM == 1)
        draw_hbias_world(e, target, eye, gp, mp);
    else
        draw_affine_world(e, target, gp);
}

void world_pass() {
    const int background = (memory_map.vip_regs.BKCOL & 3) + 1;
    const bool stereo = stereo_display_mode(settings.display_mode);
    clear_to_color(left_image, background);
    if (stereo) clear_to_color(right_image, background);
    // Unsigned arithmetic: a stray display_swap gives an unknown eye, not overflow.
    const unsigned swap = static_cast<unsigned>(settings.display_swap);
    const int first_eye = static_cast<int>(swap + 1u), second_eye = static_cast<int>(2u - swap);
    WorldEntry worlds[32];
    for (int n = 31; n >= 0; n--) {
        decode_world(n, worlds);
        if (worlds[n].END) break;
        if (!stereo) {
            draw_world(n, worlds, left_image, EYE_NONE);
            continue;
        }
        // Both images draw the same object group; only the second pass steps it.
        const int group = object_group;
        draw_world(n, worlds, left_image, first_eye);
        object_group = group;
        draw_world(n, worlds, right_image, second_eye);
    }
}

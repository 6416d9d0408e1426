// The memory viewers of the viewer menu: bus memory from the ROM start as a
// grid of characters, bus memory from address 0 in the frame buffers' column
// layout, and the sheet of all 2048 characters. Each draws into a bitmap of
// its own, shows it on screen and saves it on P.
#include "video/memory_viewers.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "bus/memory_map.h"
#include "frontend/settings.h"
#include "video/backgrounds.h"
#include "video/render.h"
#include "video/viewer_io.h"

namespace {

constexpr uint32_t ROM_START = 0x07000000;  // the first ROM address of the bus
constexpr int MEMORY_VIEW_W = 512;
constexpr int MEMORY_VIEW_H = 256;
constexpr int MEMORY_MAX_COLUMNS = 384;
constexpr int SHEET_SIZE = 512;
constexpr int CHARACTER_COUNT = 2048;
constexpr int SHEET_COLUMNS = 64;

const uint8_t FIXED_MAP[4] = {1, 2, 3, 4};

const char* const HELP_LINES[] = {
    "Please chose:",
    "save a (P)ic, (H)elp, (Q)uit or <ESC>",
    "(u)p/(d)own 1 line, (U)p/(D)own 1 page",
    "(<)/(>)L/R 1 Block, (+)/(-)move 1 byte",
    "(1)/(2)shrink/expand the colums",
};

// The ROM viewer and the memory viewer share their key loop and differ in
// their step sizes, bound and picture.
struct ByteView {
    bool rom;  // the ROM viewer; otherwise the memory viewer
    uint32_t start;
    int columns;
    int rows;  // ROM viewer only
};

int max_columns(const ByteView& v) {
    return v.rom ? settings.screen_w / 8 : MEMORY_MAX_COLUMNS;
}

// One row of cells for the ROM viewer, one column for the memory viewer.
uint32_t line_bytes(const ByteView& v) {
    return v.rom ? 16u * static_cast<uint32_t>(v.columns) : 64u;
}

uint32_t page_bytes(const ByteView& v) {
    const uint32_t columns = static_cast<uint32_t>(v.columns);
    return v.rom ? 16u * columns * static_cast<uint32_t>(v.rows) : 64u * columns;
}

uint32_t block_bytes(const ByteView& v) {
    return v.rom ? 16u : 2u;
}

// The step that raw key code k selects; false when it selects none.
bool apply_step(ByteView* v, int k) {
    uint32_t raise = 0, lower = 0;
    bool lowering = false;
    switch (k) {
        case 'D':
            raise = page_bytes(*v);
            break;
        case 'd':
            raise = line_bytes(*v);
            break;
        case '<':
        case ',':
            raise = block_bytes(*v);
            break;
        case '+':
        case '=':
            raise = 1;
            break;
        case 'U':
            lower = page_bytes(*v);
            lowering = true;
            break;
        case 'u':
            lower = line_bytes(*v);
            lowering = true;
            break;
        case '>':
        case '.':
            lower = block_bytes(*v);
            lowering = true;
            break;
        case '-':
        case '_':
            lower = 1;
            lowering = true;
            break;
        case '1':
        case '!':
            v->columns = std::max(v->columns - 1, 0);
            return true;
        case '2':
        case '@':
            v->columns = std::min(v->columns + 1, max_columns(*v));
            return true;
        default:
            return false;
    }
    // Wraps as 32-bit arithmetic; below the ROM there is nothing the ROM
    // viewer means to show.
    uint32_t start = v->start + raise - lower;
    if (v->rom && lowering && start < ROM_START) start = ROM_START;
    v->start = start;
    return true;
}

// Cell (r, c) holds the 16 bytes from start + 16 (r columns + c). False when
// a cell's sub-bitmap could not be made (the message is out).
bool draw_rom_view(BITMAP* bmp, const ByteView& v) {
    for (int r = 0; r < v.rows; r++) {
        for (int c = 0; c < v.columns; c++) {
            const uint32_t address = v.start + 16u * static_cast<uint32_t>(r * v.columns + c);
            uint16_t rows[8];
            for (int i = 0; i < 8; i++)
                rows[i] =
                    static_cast<uint16_t>(mem_read16(address + 2u * static_cast<uint32_t>(i)));
            BITMAP* cell = create_viewer_cell(bmp, 8 * c, 8 * r);
            if (!cell) return false;
            char_to_bitmap(rows, cell);
            destroy_bitmap(cell);
        }
    }
    return true;
}

// Column x holds the 64 bytes from start + 64x, halfword k in rows 8k to
// 8k + 7 with its lowest two bits on top, as the frame buffers lay them out.
void draw_memory_view(BITMAP* bmp, const ByteView& v) {
    const int columns = std::min(v.columns, bmp->w);
    for (int x = 0; x < columns; x++) {
        const uint32_t column = v.start + 64u * static_cast<uint32_t>(x);
        for (int k = 0; k < MEMORY_VIEW_H / 8; k++) {
            unsigned h = mem_read16(column + 2u * static_cast<uint32_t>(k));
            for (int j = 0; j < 8; j++, h >>= 2) bmp->line[8 * k + j][x] = FIXED_MAP[h & 3];
        }
    }
}

void show_help(BITMAP* bmp) {
    clear_bitmap(bmp);
    draw_viewer_lines(bmp, HELP_LINES, 5, 5);
    blit(bmp, screen, 0, 0, 0, 0, settings.screen_w, settings.screen_h);
    read_viewer_key();
}

// The key loop of the ROM and memory viewers, on the viewer's bitmap.
void run_byte_view(ByteView v, BITMAP* bmp, const char* picture_name) {
    bool draw = true;
    for (;;) {
        if (draw) {
            clear_bitmap(bmp);
            if (v.rom) {
                if (!draw_rom_view(bmp, v)) return;
                blit(bmp, screen, 0, 0, 0, 0, bmp->w, bmp->h);
            } else {
                draw_memory_view(bmp, v);
                blit(bmp, screen, 0, 0, 0, 0, v.columns, MEMORY_VIEW_H);
            }
        }
        const int k = read_viewer_key();
        const int upper = upper_case_key(k);
        if (upper == 'P') {
            save_viewer_picture(picture_name, bmp);
            draw = false;
        } else if (upper == 'H') {
            show_help(bmp);
            draw = true;
        } else if (k == VIEWER_KEY_ESC || upper == 'Q') {
            return;
        } else {
            draw = apply_step(&v, k);
        }
    }
}

}  // namespace

void char_to_bitmap(const uint16_t rows[8], BITMAP* target) {
    for (int y = 0; y < 8; y++) {
        unsigned h = rows[y];
        for (int x = 0; x < 8; x++, h >>= 2) putpixel(target, x, y, FIXED_MAP[h & 3]);
    }
}

void view_rom() {
    BITMAP* bmp = create_viewer_bitmap(settings.screen_w, settings.screen_h, "the viewer bitmap");
    if (!bmp) return;
    run_byte_view(ByteView{true, ROM_START, settings.screen_w / 8, settings.screen_h / 8}, bmp,
                  "rom1.bmp");
    destroy_bitmap(bmp);
}

void view_memory() {
    BITMAP* bmp = create_viewer_bitmap(MEMORY_VIEW_W, MEMORY_VIEW_H, "the viewer bitmap");
    if (!bmp) return;
    run_byte_view(ByteView{false, 0, MEMORY_VIEW_W, 0}, bmp, "rom1.bmp");
    destroy_bitmap(bmp);
}

void view_chars() {
    BITMAP* bmp = create_viewer_bitmap(SHEET_SIZE, SHEET_SIZE, "the viewer bitmap");
    if (!bmp) return;
    clear_bitmap(bmp);
    for (int n = 0; n < CHARACTER_COUNT; n++) {
        BITMAP* cell = create_viewer_cell(bmp, 8 * (n % SHEET_COLUMNS), 8 * (n / SHEET_COLUMNS));
        if (!cell) {
            destroy_bitmap(bmp);
            return;
        }
        vip_draw_char(static_cast<uint16_t>(n), cell, 0, 0, FIXED_MAP);
        destroy_bitmap(cell);
    }
    blit(bmp, screen, 0, 0, 0, 0, std::min(settings.screen_w, SHEET_SIZE),
         std::min(settings.screen_h, SHEET_SIZE));

    for (;;) {
        const int k = upper_case_key(read_viewer_key());
        if (k == 'P') save_viewer_picture("chr1.bmp", bmp);
        if (k == 'Q' || k == VIEWER_KEY_ESC) break;
    }
    destroy_bitmap(bmp);
}

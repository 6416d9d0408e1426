// The project's ROM builder: small cartridges written with the test
// assembler, for trying the emulator out and for the whole-program tests.
//
//   make_demo_rom [--kind demo|pad|blank] [--title TITLE] OUT.vb
//   make_demo_rom --text LINE OUT.bmp
//
// demo   a checker background with the title "TOLVEX" and a ball object; the
//        pad interrupt latches the pad word: the left pad moves the ball,
//        A swaps the checker's two colours and B puts them back.
// pad    a black picture; while button A is held the pad interrupt draws a
//        white 32 x 32 block at (32, 32) into the background, and it stays.
// blank  a cartridge that only idles: drawing stays disabled.
//
// Every cartridge's header holds its title (at most 16 characters, padded
// with blanks; --title replaces the kind's own), the maker code "00", the
// game identifier "TOLV" and version 1.
//
// --text writes LINE as the menu's GUI draws it (Allegro's font, a "&" marks
// the underlined letter) in white on black: an 8-bit BMP just the size of
// the text, one row taller when it has an underline, for the whole-program tests
// to look for on screen.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/v810.h"
#include "platform/safe_file.h"
#include "test_files.h"
#include "v810_asm.h"

namespace {

constexpr uint32_t ROM_SIZE = 0x4000;
constexpr uint32_t CODE_LIMIT = 0x07000000 + ROM_SIZE - 0x220;  // header and vectors above

constexpr uint32_t VIP_REGS = 0x5F800;
constexpr int BRTA = 0x24, BRTB = 0x26, BRTC = 0x28, FRMCYC = 0x2E, XPCTRL = 0x42;
constexpr int INTENB = 0x02, SPT0 = 0x48, GPLT0 = 0x60, JPLT0 = 0x68, BKCOL = 0x70;
constexpr uint32_t CHR_TABLE0 = 0x6000;
constexpr uint32_t SEGMENT0 = 0x20000;
constexpr uint32_t WORLD29 = 0x3D800 + 32 * 29;
constexpr uint32_t OBJECT0 = 0x3E000;
constexpr uint32_t HW_REGS = 0x2000000;
constexpr int SLB = 0x10, SHB = 0x14, SCR = 0x28;
constexpr uint32_t WRAM = 0x5000000;

constexpr uint16_t IDENTITY_PALETTE = 0xE4;  // pixel value v shows VIP colour v
constexpr uint16_t SWAPPED_PALETTE = 0xD8;   // colours 1 and 2 exchanged
constexpr uint16_t FRAMESTART = 0x0010;      // an INTENB bit that lets the pad interrupt in

// Pad-word bits.
constexpr int PAD_A = 0x0004, PAD_B = 0x0008;
constexpr int PAD_LEFT_RIGHT = 0x0100, PAD_LEFT_LEFT = 0x0200;
constexpr int PAD_LEFT_DOWN = 0x0400, PAD_LEFT_UP = 0x0800;

// The ball moves one pixel every 128 pad interrupts (one per emulated frame),
// so its position is kept in 128ths of a pixel.
constexpr int POSITION_SHIFT = 7;
constexpr int BALL_X = 188, BALL_Y = 108;
// The ball floats in front of the checker in the stereo display modes: the
// left eye sees it shifted right (JX - JP), the right eye shifted left.
constexpr int BALL_PARALLAX = -3;

// 8 x 8 glyphs, '#' a set pixel.
// clang-format off
const char* const TITLE_GLYPHS[6][8] = {
    {"#######.", "#######.", "..###...", "..###...", "..###...", "..###...", "..###...", "........"},
    {".#####..", "##...##.", "##...##.", "##...##.", "##...##.", "##...##.", ".#####..", "........"},
    {"##......", "##......", "##......", "##......", "##......", "##......", "#######.", "........"},
    {"##...##.", "##...##.", "##...##.", ".##.##..", ".##.##..", "..###...", "...#....", "........"},
    {"#######.", "##......", "##......", "######..", "##......", "##......", "#######.", "........"},
    {"##...##.", ".##.##..", "..###...", "...#....", "..###...", ".##.##..", "##...##.", "........"},
};
const char* const BALL_GLYPH[8] = {"..####..", ".######.", "########", "########",
                                   "########", "########", ".######.", "..####.."};
// clang-format on

// Characters from 1 up, in the order of the ROM's character table; the pad
// test's only character is its mark.
constexpr int CHR_COLOUR1 = 1, CHR_COLOUR2 = 2, CHR_BALL = 3, CHR_TITLE = 4;
// The character table below is copied in this order from CHR_COLOUR1 on.
static_assert(CHR_COLOUR2 == CHR_COLOUR1 + 1 && CHR_BALL == CHR_COLOUR2 + 1 &&
                  CHR_TITLE == CHR_BALL + 1,
              "characters laid out in table order");
constexpr int TITLE_CHARS = 6 * 4;
constexpr int DEMO_CHARS = CHR_TITLE - 1 + TITLE_CHARS;
constexpr int CHR_MARK = 1;
constexpr int TITLE_CELL_X = 18, TITLE_CELL_Y = 2;  // 12 x 2 cells, centred

// One character row: pixel x is bits 2x and 2x + 1.
uint16_t glyph_row(const char* row, int colour) {
    uint16_t h = 0;
    for (int x = 0; x < 8; x++)
        if (row[x] == '#') h = static_cast<uint16_t>(h | (colour << (2 * x)));
    return h;
}

void emit_solid_char(V810Asm& a, int colour) {
    uint16_t row = 0;
    for (int x = 0; x < 8; x++) row = static_cast<uint16_t>(row | (colour << (2 * x)));
    for (int r = 0; r < 8; r++) a.raw16(row);
}

// A title letter drawn twice the size: quadrant (qx, qy) of glyph g.
void emit_title_quadrant(V810Asm& a, int g, int qx, int qy) {
    for (int r = 0; r < 8; r++) {
        const char* src = TITLE_GLYPHS[g][qy * 4 + r / 2];
        char row[9] = {};
        for (int x = 0; x < 8; x++) row[x] = src[qx * 4 + x / 2];
        a.raw16(glyph_row(row, 3));
    }
}

// VIP register halfword writes; r10 holds the register base.
void set_vip_reg(V810Asm& a, int offset, uint16_t value) {
    a.movea(value, 0, 11);
    a.st_h(11, offset, 10);
}

// Copies count halfwords from a ROM table to dest. Uses r12 to r15.
void emit_copy(V810Asm& a, Label table, uint32_t dest, int count) {
    Label loop = a.label();
    a.la(table, 12);
    a.li(dest, 13);
    a.movea(count, 0, 14);
    a.bind(loop);
    a.ld_h(0, 12, 15);
    a.st_h(15, 0, 13);
    a.addi(2, 12, 12);
    a.addi(2, 13, 13);
    a.add_imm(-1, 14);
    a.bcond(COND_NE, loop);
}

// Worlds 31 (a normal world over segment 0, the whole picture), 30 (objects
// when with_objects, else END) and 29 (END), as 16 halfwords each from 29 up.
void emit_world_table(V810Asm& a, bool with_objects) {
    const uint16_t end_world[16] = {0x0040};
    const uint16_t object_world[16] = {0xF000};
    const uint16_t background_world[16] = {0xC000, 0, 0, 0, 0, 0, 0, 383, 223};
    for (uint16_t h : end_world) a.raw16(h);
    for (uint16_t h : with_objects ? object_world : end_world) a.raw16(h);
    for (uint16_t h : background_world) a.raw16(h);
}

// Brightness 32/32/32 gives the shades 21, 42, 63; identity palettes; the
// background colour black; one frame per VIP frame; drawing on; the pad
// interrupt enabled; then PSW 0 lets every interrupt level in.
void emit_display_setup(V810Asm& a) {
    a.li(VIP_REGS, 10);
    set_vip_reg(a, BRTA, 32);
    set_vip_reg(a, BRTB, 32);
    set_vip_reg(a, BRTC, 32);
    set_vip_reg(a, GPLT0, IDENTITY_PALETTE);
    set_vip_reg(a, JPLT0, IDENTITY_PALETTE);
    set_vip_reg(a, BKCOL, 0);
    set_vip_reg(a, FRMCYC, 0);
    for (int g = 0; g < 4; g++) set_vip_reg(a, SPT0 + 2 * g, 0);  // group 3 is object 0
}

void emit_enable_and_idle(V810Asm& a) {
    set_vip_reg(a, XPCTRL, 2);
    set_vip_reg(a, INTENB, FRAMESTART);
    a.ldsr(0, SR_PSW);
    Label idle = a.label();
    a.bind(idle);
    a.br(idle);  // the idle loop keeps nothing in registers, so handlers need not save any
}

// Latches the pad word through SCR and leaves it in r23. Uses r20 to r22.
void emit_read_pad(V810Asm& a) {
    a.li(HW_REGS, 20);
    a.movea(0x04, 0, 21);
    a.st_b(21, SCR, 20);
    a.ld_b(SLB, 20, 22);
    a.andi(0xFF, 22, 22);
    a.ld_b(SHB, 20, 23);
    a.andi(0xFF, 23, 23);
    a.shl_imm(8, 23);
    a.or_(22, 23);
}

// When the pad-word bit is set, adds delta (-1 or 1) to reg.
void emit_if_pad_add(V810Asm& a, int bit, int delta, int reg) {
    Label skip = a.label();
    a.andi(bit, 23, 27);
    a.bcond(COND_E, skip);
    a.add_imm(delta, reg);
    a.bind(skip);
}

void emit_if_pad_palette(V810Asm& a, int bit, uint16_t palette) {
    Label skip = a.label();
    a.andi(bit, 23, 27);
    a.bcond(COND_E, skip);
    a.movea(palette, 0, 29);
    a.st_h(29, GPLT0, 28);
    a.bind(skip);
}

void emit_header(V810Asm& a, const char* title) {
    a.org(0xFFFFFDE0);
    char field[16];
    memset(field, ' ', sizeof field);
    memcpy(field, title, strlen(title) < 16 ? strlen(title) : 16);
    for (char c : field) a.raw8(static_cast<uint8_t>(c));
    a.org(0xFFFFFDF9);
    for (char c : {'0', '0', 'T', 'O', 'L', 'V'}) a.raw8(static_cast<uint8_t>(c));
    a.raw8(1);  // version
}

// Code and tables must end below the header and the interrupt vectors.
void check_fits(const V810Asm& a) {
    if (a.here() > CODE_LIMIT) {
        fprintf(stderr, "make_demo_rom: program too large (%08x)\n",
                static_cast<unsigned>(a.here()));
        exit(1);
    }
}

// A checker of 32-pixel squares in VIP colours 1 and 2 (cell char
// ((cx ^ cy) >> 2 & 1) + 1), the title in colour 3, and the ball that the left
// pad moves.
void build_demo(V810Asm& a, const char* title) {
    Label entry = a.label(), chars = a.label(), title_row0 = a.label(), title_row1 = a.label();
    Label worlds = a.label(), ball = a.label(), pad_handler = a.label(), fill = a.label();

    a.org(0x07000000);
    a.bind(entry);
    emit_display_setup(a);
    emit_copy(a, chars, CHR_TABLE0 + 16 * CHR_COLOUR1, 8 * DEMO_CHARS);

    a.li(SEGMENT0, 13);
    a.mov(0, 16);
    a.movea(64 * 64, 0, 17);
    a.bind(fill);
    a.andi(63, 16, 18);
    a.mov(16, 19);
    a.shr_imm(6, 19);
    a.xor_(18, 19);
    a.shr_imm(2, 19);
    a.andi(1, 19, 19);
    a.add_imm(1, 19);
    a.st_h(19, 0, 13);
    a.addi(2, 13, 13);
    a.add_imm(1, 16);
    a.cmp(17, 16);
    a.bcond(COND_NE, fill);

    uint32_t title_cell = SEGMENT0 + 2 * (64 * TITLE_CELL_Y + TITLE_CELL_X);
    emit_copy(a, title_row0, title_cell, 12);
    emit_copy(a, title_row1, title_cell + 2 * 64, 12);
    emit_copy(a, worlds, WORLD29, 3 * 16);
    emit_copy(a, ball, OBJECT0, 4);

    a.li(WRAM, 24);
    a.li(BALL_X << POSITION_SHIFT, 25);
    a.st_w(25, 0, 24);
    a.li(BALL_Y << POSITION_SHIFT, 25);
    a.st_w(25, 4, 24);
    emit_enable_and_idle(a);

    a.bind(pad_handler);
    emit_read_pad(a);
    a.li(WRAM, 24);
    a.ld_w(0, 24, 25);
    a.ld_w(4, 24, 26);
    emit_if_pad_add(a, PAD_LEFT_RIGHT, 1, 25);
    emit_if_pad_add(a, PAD_LEFT_LEFT, -1, 25);
    emit_if_pad_add(a, PAD_LEFT_DOWN, 1, 26);
    emit_if_pad_add(a, PAD_LEFT_UP, -1, 26);
    a.andi((512 << POSITION_SHIFT) - 1, 25, 25);  // JX wraps through the margin
    a.andi((256 << POSITION_SHIFT) - 1, 26, 26);
    a.st_w(25, 0, 24);
    a.st_w(26, 4, 24);
    a.li(OBJECT0, 28);
    a.shr_imm(POSITION_SHIFT, 25);
    a.st_h(25, 0, 28);
    a.shr_imm(POSITION_SHIFT, 26);
    a.st_h(26, 4, 28);
    a.li(VIP_REGS, 28);
    emit_if_pad_palette(a, PAD_A, SWAPPED_PALETTE);
    emit_if_pad_palette(a, PAD_B, IDENTITY_PALETTE);
    a.reti();

    a.bind(chars);
    emit_solid_char(a, 1);  // CHR_COLOUR1
    emit_solid_char(a, 2);  // CHR_COLOUR2
    for (const char* row : BALL_GLYPH) a.raw16(glyph_row(row, 3));
    for (int g = 0; g < 6; g++)
        for (int q = 0; q < 4; q++) emit_title_quadrant(a, g, q & 1, q >> 1);
    // Cells of the two title rows: letter g's quadrants (0,0) (1,0) above (0,1) (1,1).
    a.bind(title_row0);
    for (int cx = 0; cx < 12; cx++)
        a.raw16(static_cast<uint16_t>(CHR_TITLE + 4 * (cx / 2) + cx % 2));
    a.bind(title_row1);
    for (int cx = 0; cx < 12; cx++)
        a.raw16(static_cast<uint16_t>(CHR_TITLE + 4 * (cx / 2) + 2 + cx % 2));
    a.bind(worlds);
    emit_world_table(a, true);
    a.bind(ball);
    for (uint16_t h : {uint16_t(BALL_X), uint16_t(0xC000 | (BALL_PARALLAX & 0x3FFF)),
                       uint16_t(BALL_Y), uint16_t(CHR_BALL)})
        a.raw16(h);

    check_fits(a);
    a.org(0xFFFFFE00);  // pad interrupt vector
    a.jr(pad_handler);
    a.reset_jump(entry);
    emit_header(a, title ? title : "TOLVEX DEMO");
}

// Segment 0 stays blank, so the picture is the black background colour.
void build_pad(V810Asm& a, const char* title) {
    Label entry = a.label(), chars = a.label(), worlds = a.label(), pad_handler = a.label();
    Label no_a = a.label();

    a.org(0x07000000);
    a.bind(entry);
    emit_display_setup(a);
    emit_copy(a, chars, CHR_TABLE0 + 16 * CHR_MARK, 8);
    emit_copy(a, worlds, WORLD29, 3 * 16);
    emit_enable_and_idle(a);

    // Cells (4..7, 4..7) of segment 0 get the solid colour-3 character.
    a.bind(pad_handler);
    emit_read_pad(a);
    a.andi(PAD_A, 23, 27);
    a.bcond(COND_E, no_a);
    a.li(SEGMENT0, 13);
    a.movea(CHR_MARK, 0, 11);
    for (int cy = 4; cy < 8; cy++)
        for (int cx = 4; cx < 8; cx++) a.st_h(11, 2 * (64 * cy + cx), 13);
    a.bind(no_a);
    a.reti();

    a.bind(chars);
    emit_solid_char(a, 3);  // CHR_MARK
    a.bind(worlds);
    emit_world_table(a, false);
    check_fits(a);

    a.org(0xFFFFFE00);
    a.jr(pad_handler);
    a.reset_jump(entry);
    emit_header(a, title ? title : "TOLVEX PAD TEST");
}

void build_blank(V810Asm& a, const char* title) {
    Label idle = a.label();
    a.org(0x07000000);
    a.bind(idle);
    a.br(idle);
    a.reset_jump(idle);
    emit_header(a, title ? title : "TOLVEX BLANK");
}

int usage() {
    fprintf(stderr,
            "usage: make_demo_rom [--kind demo|pad|blank] [--title TITLE] OUT.vb\n"
            "       make_demo_rom --text LINE OUT.bmp\n");
    return 2;
}

int write_text_picture(const char* line, const char* out) {
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "make_demo_rom: cannot start Allegro\n");
        return 1;
    }
    set_color_depth(8);
    const int underline = strchr(line, '&') ? 1 : 0;
    BITMAP* picture = create_bitmap(gui_strlen(line), text_height(font) + underline);
    if (!picture) {
        fprintf(stderr, "make_demo_rom: out of memory\n");
        return 1;
    }
    clear_to_color(picture, 0);
    gui_textout_ex(picture, line, 0, 0, 255, -1, 0);
    PALETTE pal = {};
    pal[255].r = pal[255].g = pal[255].b = 63;
    int failed = save_bmp_replacing(out, picture, pal);
    destroy_bitmap(picture);
    if (failed) {
        fprintf(stderr, "make_demo_rom: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string kind = "demo";
    const char* title = nullptr;
    const char* text = nullptr;
    const char* out = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--kind") == 0 && i + 1 < argc) {
            kind = argv[++i];
        } else if (strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
            title = argv[++i];
        } else if (strcmp(argv[i], "--text") == 0 && i + 1 < argc) {
            text = argv[++i];
        } else if (argv[i][0] == '-' || out) {
            return usage();
        } else {
            out = argv[i];
        }
    }
    if (!out) return usage();
    if (text) return write_text_picture(text, out);

    V810Asm a;
    if (kind == "demo") {
        build_demo(a, title);
    } else if (kind == "pad") {
        build_pad(a, title);
    } else if (kind == "blank") {
        build_blank(a, title);
    } else {
        return usage();
    }
    std::vector<uint8_t> image = a.build_rom(ROM_SIZE);
    if (!write_file(out, image)) {
        fprintf(stderr, "make_demo_rom: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

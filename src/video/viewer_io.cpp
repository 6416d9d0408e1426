/*
 * Gives the viewers their common key, bitmap, text and save helpers. Bitmaps are made through two
 * replaceable function pointers, and the helpers around them report a failure on standard output
 * and still return null, so callers must test the result. Saving reads the palette in force at
 * that moment.
 */
#include "video/viewer_io.h"

#include <cstdio>

#include "platform/safe_file.h"

namespace {

// Adapts create_bitmap_ex, which takes the depth first, to the pointer's two-argument type.
BITMAP* create_8bit_bitmap(int w, int h) {
    return create_bitmap_ex(8, w, h);
}

}  // namespace

ViewerBitmapFunction viewer_create_bitmap = create_8bit_bitmap;
ViewerSubBitmapFunction viewer_create_sub_bitmap = create_sub_bitmap;

int read_viewer_key() {
    return readkey() & 0xFF;
}

int upper_case_key(int code) {
    return (code >= 'a' && code <= 'z') ? code - 'a' + 'A' : code;
}

BITMAP* create_viewer_bitmap(int w, int h, const char* what) {
    BITMAP* bmp = viewer_create_bitmap(w, h);
    if (!bmp) printf("Out of memory creating %s\n", what);
    return bmp;
}

BITMAP* create_viewer_cell(BITMAP* parent, int x, int y) {
    BITMAP* cell = viewer_create_sub_bitmap(parent, x, y, 8, 8);
    if (!cell) printf("Out of memory creating a character cell bitmap\n");
    return cell;
}

void draw_viewer_lines(BITMAP* bmp, const char* const* lines, int count, int x) {
    for (int i = 0; i < count; i++)
        textout_ex(bmp, font, lines[i], x, 10 + 10 * i, VIEWER_TEXT_COLOUR, -1);
}

void save_viewer_picture(const char* name, BITMAP* bmp) {
    PALETTE palette;
    get_palette(palette);
    save_bmp_replacing(name, bmp, palette);
}

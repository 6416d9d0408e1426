// The object-group, background-segment and world viewers: the VIP's own
// pictures one at a time, drawn with the renderer's operations and the
// viewers' fixed palette maps, each saved as a BMP picture on P.
#include "video/vip_viewers.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bus/memory_map.h"
#include "frontend/settings.h"
#include "video/backgrounds.h"
#include "video/objects.h"
#include "video/render.h"
#include "video/viewer_io.h"

namespace {

constexpr int VIEWER_SIZE = 512;
constexpr int OBJECT_COUNT = 1024;
constexpr int WORLD_COUNT = 32;

BITMAP* create_picture() {
    return create_viewer_bitmap(VIEWER_SIZE, VIEWER_SIZE, "the viewer bitmap");
}

// The command key of a viewer: the character code, letters upper-cased.
int read_command_key() {
    return upper_case_key(read_viewer_key());
}

void draw_number(BITMAP* picture, int number) {
    char text[16];
    snprintf(text, sizeof text, "%d", number);
    textout_ex(picture, font, text, 2, 2, VIEWER_TEXT_COLOUR, -1);
}

// The top-left part of the picture that fits the screen; the blit clips to
// the picture when it is smaller.
void show_picture(BITMAP* picture) {
    blit(picture, screen, 0, 0, 0, 0, std::min<int>(settings.screen_w, VIEWER_SIZE),
         std::min<int>(settings.screen_h, VIEWER_SIZE));
}

// Keys on one picture: P saves it and waits again, Esc or Q leave the
// viewer (false), any other key goes on to the next picture (true).
bool next_picture_wanted(BITMAP* picture, const char* file_name) {
    for (;;) {
        const int c = read_command_key();
        if (c == 'P') {
            save_viewer_picture(file_name, picture);
            continue;
        }
        return c != VIEWER_KEY_ESC && c != 'Q';
    }
}

// One picture of a viewer: its number written on the part that is shown,
// shown, then the keys on it (P saves the whole picture as file_name).
bool offer_picture(BITMAP* picture, BITMAP* shown, int number, const char* file_name) {
    draw_number(shown, number);
    show_picture(shown);
    return next_picture_wanted(picture, file_name);
}

}  // namespace

int draw_object_group(ObjectEntry* objects, BITMAP* target, int g) {
    const uint16_t* spt = memory_map.vip_regs.SPT;
    g &= 3;
    const int last = spt[g] & 0x3FF;
    int first = 0;
    if (g >= 1 && (spt[g - 1] & 0x3FF) <= last) first = spt[g - 1] & 0x3FF;

    BITMAP* work = create_viewer_bitmap(8, 8, "the object work bitmap");
    if (!work) return 0;
    refresh_palette_maps(obj_palette_map, memory_map.vip_regs.JPLT, &obj_palette_dirty);
    for (int i = last; i >= first; i--) {
        const ObjectEntry& o = objects[i];
        if (!o.JLON) continue;
        vip_draw_char(o.chr, work, o.hflip, o.vflip, obj_palette_map[o.palette & 3]);
        masked_blit(work, target, 0, 0, o.JX + IMAGE_MARGIN, o.JY + IMAGE_MARGIN, 8, 8);
    }
    destroy_bitmap(work);
    return 1;
}

void view_object_groups() {
    BITMAP* picture = create_picture();
    if (!picture) return;
    // The number and the screen start at the renderer's margin.
    BITMAP* shown =
        viewer_create_sub_bitmap(picture, IMAGE_MARGIN, IMAGE_MARGIN, VIEWER_SIZE - IMAGE_MARGIN,
                                 VIEWER_SIZE - IMAGE_MARGIN);
    if (!shown) {
        printf("Out of memory creating the viewer sub-bitmap\n");
        destroy_bitmap(picture);
        return;
    }
    // Decoded once, into an array of the viewer's own: the renderer's table
    // and its change flag stay as they are.
    std::vector<ObjectEntry> objects(OBJECT_COUNT);
    for (int i = 0; i < OBJECT_COUNT; i++) decode_object(i, objects.data());

    for (int g = 3; g >= 0; g--) {
        clear_bitmap(picture);
        if (!draw_object_group(objects.data(), picture, g)) break;
        if (!offer_picture(picture, shown, g, "obj1.bmp")) break;
    }
    destroy_bitmap(shown);
    destroy_bitmap(picture);
}

void view_bg_segments() {
    // The viewer's pictures use the fixed maps; the renderer redraws every
    // cached segment at its next use, so none keeps old or viewer maps.
    for (int& dirty : bg_segment_dirty) dirty = 1;
    BITMAP* picture = create_picture();
    if (!picture) return;
    for (int s = 0; s < BG_SEGMENT_COUNT; s++) {
        clear_bitmap(picture);
        draw_bg_segment(s, picture);
        char name[32];
        snprintf(name, sizeof name, "bg_map%d.bmp", s);
        if (!offer_picture(picture, picture, s, name)) break;
    }
    destroy_bitmap(picture);
}

void view_worlds() {
    BITMAP* picture = create_picture();
    if (!picture) return;
    WorldEntry worlds[WORLD_COUNT] = {};
    // Every world is offered, END or not; object worlds step object_group
    // on from wherever the renderer left it.
    for (int n = WORLD_COUNT - 1; n >= 0; n--) {
        clear_bitmap(picture);
        decode_world(n, worlds);
        draw_world(n, worlds, picture, EYE_NONE);
        char name[32];
        snprintf(name, sizeof name, "world%d.bmp", n);
        if (!offer_picture(picture, picture, n, name)) break;
    }
    destroy_bitmap(picture);
}

#include "video/render.h"

#include <algorithm>

#include "bus/memory_map.h"
#include "frontend/settings.h"
#include "video/backgrounds.h"
#include "video/objects.h"
#include "video/screen_output.h"

const uint32_t chr_table_offset[4] = {0x6000, 0xE000, 0x16000, 0x1E000};

BITMAP* bg_segment_bitmaps[BG_SEGMENT_COUNT];
BITMAP* left_image;
BITMAP* right_image;
BITMAP* compose_image;

PALETTE render_palette;
uint8_t bg_palette_map[4][4];
uint8_t obj_palette_map[4][4];
int use_vip_palettes;
ObjectEntry object_table[1024];
int object_group = 3;
int shades[5];
int brightness_divisor;
int screenshot_count;

namespace {

// The work bitmaps come from the emulation run; without them, or without a
// loaded ROM, there is nothing to draw into.
bool render_bitmaps_ready() {
    if (!vip_memory || !left_image || !right_image || !compose_image) return false;
    const int eye_min = SCREEN_W_VB + 2 * IMAGE_MARGIN;  // the overlay's 256 rows fit in this too
    return left_image->w >= eye_min && left_image->h >= 256 + IMAGE_MARGIN &&
           right_image->w >= eye_min && right_image->h >= 256 + IMAGE_MARGIN &&
           compose_image->w >= COMPOSE_W && compose_image->h >= COMPOSE_H;
}

}  // namespace

void render_frame(int shown_fb) {
    if (!render_bitmaps_ready()) return;
    const int w = std::min<int>(settings.screen_w, SCREEN_W_VB);
    const int h = std::min<int>(settings.screen_h, SCREEN_H_VB);
    use_vip_palettes = 1;
    object_group = 3;
    if (brightness_dirty > 0) rebuild_shades();
    world_pass();
    overlay_frame_buffers(shown_fb);
    const DisplayOutput out = compose_display(settings.display_mode, w, h);
    if (out.picture) {
        if (screen) blit(out.picture, screen, 0, 0, 0, 0, out.width, out.height);
        if (key[KEY_P]) {
            save_screenshot(out.picture);
            // One press, one file: the emulation stands still while P is held.
            while (key[KEY_P]) {
            }
        }
        destroy_bitmap(out.picture);
    }
    use_vip_palettes = 0;
}

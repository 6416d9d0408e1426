// Shades from the brightness registers, the display modes' composition and
// the P-key screenshots.
#include "video/screen_output.h"

#include <algorithm>
#include <cstdio>

#include "bus/memory_map.h"
#include "frontend/settings.h"
#include "platform/safe_file.h"

namespace {

// Indexed by pixel value: 0 is an untouched pixel and 1 to 4 are colours 0 to 3 plus one, so the
// first two entries are both black.
const int base_shades[5] = {0, 0, 21, 42, 63};
constexpr int MAX_LEVEL = 63;

// Entries 0 and 1 stay black in every case; the three levels fill entries 2 to 4. With
// brightness_hack set the levels are ignored and the base shades stand.
void set_shade_levels(int l1, int l2, int l3) {
    std::copy(base_shades, base_shades + 5, shades);
    if (settings.brightness_hack) return;
    const int levels[3] = {l1, l2, l3};
    // A level is a 6-bit palette colour.
    for (int k = 0; k < 3; k++) shades[k + 2] = std::clamp(levels[k], 0, MAX_LEVEL);
}

void compose_red_blue() {
    for (int y = 0; y < SCREEN_H_VB; y++) {
        const unsigned char* l = left_image->line[y + IMAGE_MARGIN] + IMAGE_MARGIN;
        const unsigned char* r = right_image->line[y + IMAGE_MARGIN] + IMAGE_MARGIN;
        unsigned char* out = compose_image->line[y];
        for (int x = 0; x < SCREEN_W_VB; x++) {
            // Pixel values 0 and 1 both become colour 0, the rest drop by one. Left 4 and right 2
            // give colours 3 and 1, so the output is 8 + 3 + 4 = 15. Colours 0 to 3 fill entries 8
            // to 23.
            const int lc = l[x] - (l[x] != 0), rc = r[x] - (r[x] != 0);
            out[x] = static_cast<unsigned char>(8 + lc + 4 * rc);
        }
    }
}

}  // namespace

void build_palette_from_shades() {
    if (settings.display_mode == 1) {
        for (int l = 0; l < 4; l++) {
            for (int r = 0; r < 4; r++) {
                // Must use the same index formula as compose_red_blue. Entry 15 is l = 3, r = 1:
                // its red comes from shades[4], and shades[2] goes to the other channels that
                // palette_mode selects.
                RGB& c = render_palette[8 + l + 4 * r];
                const unsigned char right = static_cast<unsigned char>(shades[r + 1]);
                c.r = static_cast<unsigned char>(shades[l + 1]);
                if (settings.palette_mode == 0) {
                    c.g = 0;
                    c.b = right;
                } else if (settings.palette_mode == 1) {
                    c.g = right;
                    c.b = 0;
                } else if (settings.palette_mode == 2) {
                    c.g = right;
                    c.b = right;
                }
            }
        }
    } else {
        // The other display modes show the pixel values directly, so five entries are enough: red
        // alone for palette_mode 1, equal parts of all three channels otherwise.
        for (int i = 0; i < 5; i++) {
            RGB& c = render_palette[i];
            c.r = static_cast<unsigned char>(shades[i]);
            const unsigned char gb = settings.palette_mode == 1 ? 0 : c.r;
            c.g = gb;
            c.b = gb;
        }
    }
    set_palette(render_palette);
}

void rebuild_shades() {
    const VipRegisters& v = memory_map.vip_regs;
    // The levels are running sums, so each shade is at least as bright as the one before it.
    const int64_t s[3] = {v.BRTA, v.BRTA + v.BRTB, v.BRTA + v.BRTB + v.BRTC};
    // The divisor is 64 until the full sum passes 63, then the sum itself, which scales the
    // brightest level to b. Sums 32, 96, 128 at brightness 64 give 16, 48 and 64, the last clamped
    // to 63.
    brightness_divisor = s[2] > 63 ? static_cast<int>(s[2]) : 64;
    // 64-bit and clamped below: a brightness from a hand-edited settings file
    // must neither overflow nor give a negative colour.
    const int64_t b = settings.brightness;
    int64_t level[3];
    for (int k = 0; k < 3; k++) {
        // Up to 64 the brightness scales the levels; above that it is added on top of the levels
        // for 64. At 80, the sums 32, 96, 128 give 32, 64 and 80, the last two clamped to 63.
        level[k] =
            b <= 64 ? (b * s[k]) / brightness_divisor : (b - 64) + (64 * s[k]) / brightness_divisor;
        level[k] = std::clamp<int64_t>(level[k], 0, MAX_LEVEL);
    }
    set_shade_levels(static_cast<int>(level[0]), static_cast<int>(level[1]),
                     static_cast<int>(level[2]));
    build_palette_from_shades();
    // render_frame calls this only while the flag is above zero, so the palette is left alone
    // until the flag is raised again.
    brightness_dirty = 0;
}

// Bypasses the brightness registers and leaves brightness_dirty alone, so a rebuild already
// pending replaces these levels at the next drawn frame.
void set_base_palette(int l1, int l2, int l3) {
    set_shade_levels(l1, l2, l3);
    build_palette_from_shades();
}

// The picture shares its pixels with the parent image, so it must be destroyed before the parent.
// It has the full size, while width and height follow the w and h passed in: a screenshot is not
// cut to the screen.
DisplayOutput compose_display(int mode, int w, int h) {
    const int W = SCREEN_W_VB, H = SCREEN_H_VB, M = IMAGE_MARGIN;
    switch (mode) {
        case 0:
            return {create_sub_bitmap(left_image, M, M, W, H), w, h};
        case 1:
            compose_red_blue();
            return {create_sub_bitmap(compose_image, 0, 0, W, H), w, h};
        case 2:
            for (int y = 0; y < H; y++) {
                // Left lines go to even rows and right lines to odd ones; y = 223 fills rows 446
                // and 447, the last of COMPOSE_H.
                blit(left_image, compose_image, M, y + M, 0, 2 * y, W, 1);
                blit(right_image, compose_image, M, y + M, 0, 2 * y + 1, W, 1);
            }
            return {create_sub_bitmap(compose_image, 0, 0, W, 2 * H), w, 2 * h};
        case 3:
        case 5:
            blit(left_image, compose_image, M, M, 0, 0, W, H);
            blit(right_image, compose_image, M, M, 0, H, W, H);
            return {create_sub_bitmap(compose_image, 0, 0, W, 2 * H), w, 2 * h};
        case 4:
            blit(left_image, compose_image, M, M, 0, 0, W, H);
            // The right eye starts at column 384 and ends at 768, exactly COMPOSE_W.
            blit(right_image, compose_image, M, M, W, 0, W, H);
            return {create_sub_bitmap(compose_image, 0, 0, 2 * W, H), 2 * w, h};
        default:
            // An unknown mode (the settings file can hold any number) is
            // drawn but neither composed nor shown.
            return {nullptr, 0, 0};
    }
}

void save_screenshot(BITMAP* picture) {
    PALETTE pal;
    // Takes the palette in force, so the file has the colours on screen.
    get_palette(pal);
    char name[32];
    snprintf(name, sizeof name, "dsp%d.bmp", screenshot_count);
    // A new file renamed into place, so a link at the name is replaced and
    // never written through. A failed write is not reported and still counts.
    save_bmp_replacing(name, picture, pal);
    screenshot_count++;
}

// The viewer menu of a "-debug" run: one key opens a viewer, a print-out or
// the display-mode chooser, and Esc or Q ends the run.

#include "video/viewer_menu.h"

#include <allegro.h>

#include "frontend/settings.h"
#include "video/emulation.h"
#include "video/memory_viewers.h"
#include "video/printouts.h"
#include "video/render.h"
#include "video/viewer_io.h"
#include "video/vip_viewers.h"

namespace {

// viewer_menu passes the line count 4 by hand; it must change with this list.
const char* const MENU_LINES[] = {
    "Please chose:",
    " (C)har, (O)bj, (B)G Obj, (R)om (W)orld",
    " R(a)m, (P)rint Buff, (D)isplay",
    " <ESC> exits, 'P' saves a Picture, 'S' Scale Info",
};

const char* const CHOOSER_LINES[] = {
    "Select display mode:",
    " 0) Normal 1) Red/Blue 2)Interlaced",
    " 3) Over/Under 4) Side-by-Side 5) CyberScope",
};

}  // namespace

int debug_display_ok() {
    return 1;
}

// Key '3' is 0x33 and selects 3; '7' selects 7, which becomes 0. Letters with both bits set count
// too: 's' is 0x73 and selects 3. Esc, 0x1B, lacks bit 5 and keeps the mode.
int display_mode_for_key(int k, int mode) {
    if ((k & 0x30) == 0x30) mode = k & 0x0F;
    return mode > 5 ? 0 : mode;
}

void choose_display_mode() {
    invalidate_render_caches();
    // compose_image serves as scratch space for the text, so it must exist by now.
    clear_bitmap(compose_image);
    draw_viewer_lines(compose_image, CHOOSER_LINES, 3, 10);
    blit(compose_image, screen, 0, 0, 0, 0, settings.screen_w, settings.screen_h);
    settings.display_mode = display_mode_for_key(read_viewer_key(), settings.display_mode);
    // Runs inside this call; when it returns, control goes back to the caller, which may be the
    // menu.
    frame_loop();
}

// One screen-sized bitmap serves every pass. Each command runs to its end before the menu is drawn
// again.
void viewer_menu() {
    BITMAP* bmp =
        create_viewer_bitmap(settings.screen_w, settings.screen_h, "the viewer menu bitmap");
    if (!bmp) return;
    for (;;) {
        // The viewers draw the renderer's caches with their own fixed
        // palette maps; a frame loop started later must not show them.
        invalidate_render_caches();
        // The text is drawn without a background and a new bitmap's contents are undefined, so it
        // is cleared first.
        clear_bitmap(bmp);
        draw_viewer_lines(bmp, MENU_LINES, 4, 10);
        blit(bmp, screen, 0, 0, 0, 0, bmp->w, bmp->h);
        // Waits for a key; codes without a case, including 0 for keys that give no character, just
        // redraw the menu.
        switch (upper_case_key(read_viewer_key())) {
            case 'C':
                view_chars();
                break;
            case 'O':
                view_object_groups();
                break;
            case 'B':
                view_bg_segments();
                break;
            case 'R':
                view_rom();
                break;
            case 'A':
                view_memory();
                break;
            case 'W':
                view_worlds();
                break;
            case 'P':
                print_worlds();
                break;
            case 'D':
                choose_display_mode();
                break;
            case 'S':
                print_affine_tables();
                break;
            case 'Q':
            case VIEWER_KEY_ESC:
                // The bitmap is freed here because this is the only way out of the loop.
                destroy_bitmap(bmp);
                return;
            default:
                break;
        }
    }
}

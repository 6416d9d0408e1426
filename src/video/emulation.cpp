// One emulation run: Allegro, the keyboard, the graphics mode and the work
// bitmaps are set up, the frame loop cuts CPU time into emulated frames and
// draws (a "-debug" run opens the viewer menu instead), and Esc tears
// everything down again.
#include "video/emulation.h"

#include <allegro.h>

#include <cstdio>

#include "bus/memory_map.h"
#include "cpu/v810.h"
#include "frontend/settings.h"
#include "platform/allegro_start.h"
#include "platform/keys.h"
#include "video/render.h"
#include "video/screen_output.h"
#include "video/viewer_menu.h"

namespace {

constexpr int FIRST_SLICE = 1000;  // instructions before the interrupts
constexpr int SECOND_SLICE = 6000;
constexpr uint32_t PAD_INTERRUPT = 0;
constexpr uint32_t VIP_INTERRUPT = 4;

// Destroys whatever work bitmaps exist and empties every handle, so a later
// tear-down never destroys one twice.
void release_run_bitmaps() {
    for (BITMAP*& b : bg_segment_bitmaps) {
        if (b) destroy_bitmap(b);
        b = nullptr;
    }
    BITMAP** images[] = {&left_image, &right_image, &compose_image};
    for (BITMAP** b : images) {
        if (*b) destroy_bitmap(*b);
        *b = nullptr;
    }
}

void release_run() {
    release_run_bitmaps();
    clear_keybuf();
    remove_keyboard();
    allegro_exit();
}

// All seventeen or none: the renderer needs every one of them.
int create_run_bitmaps() {
    for (BITMAP*& b : bg_segment_bitmaps) {
        b = create_bitmap(SEGMENT_BITMAP_SIZE, SEGMENT_BITMAP_SIZE);
        if (!b) return 0;
    }
    left_image = create_bitmap(EYE_IMAGE_SIZE, EYE_IMAGE_SIZE);
    if (!left_image) return 0;
    right_image = create_bitmap(EYE_IMAGE_SIZE, EYE_IMAGE_SIZE);
    if (!right_image) return 0;
    compose_image = create_bitmap(COMPOSE_W, COMPOSE_H);
    return compose_image != nullptr;
}

void wait_for_esc_release() {
    // The keyboard driver updates key[] from its own thread (X11 event
    // handling runs in Allegro's background thread), so polling suffices.
    while (key[KEY_ESC]) {
    }
}

}  // namespace

bool pad_key_held() {
    for (int i = 0; i < PAD_INPUT_COUNT; i++)
        if (legacy_key_down(settings.key_map[i])) return true;
    return false;
}

void emulate_frame(int* shown_fb, int* frame_counter) {
    VipRegisters& vip = memory_map.vip_regs;
    v810_run(FIRST_SLICE);

    if ((memory_map.hw_regs.SCR & 0x81) == 0 && (vip.INTENB & 0xBFF7) != 0 && pad_key_held())
        v810_interrupt(PAD_INTERRUPT);

    if ((vip.FRMCYC & 0xFF) < *frame_counter) {
        *frame_counter = 0;
        if (*shown_fb == 1) {
            vip.XPSTTS = 0x1F0C;
            *shown_fb = 0;
        } else {
            vip.XPSTTS = 0x1F12;
            *shown_fb = 1;
        }
        if (vip.INTENB & 0x4008) v810_interrupt(VIP_INTERRUPT);
    }
    ++*frame_counter;

    v810_run(SECOND_SLICE);
}

void invalidate_render_caches() {
    bg_palette_dirty = 1;
    obj_palette_dirty = 1;
    brightness_dirty = 1;
    objects_dirty = 1;
    for (int& d : bg_segment_dirty) d = 1;
}

// The tear-down of a run that did not get going: whatever bitmaps it holds,
// then the keyboard and the library.
void display_abort() {
    release_run();
}

int display_start() {
    // Without a display (no X server) Allegro cannot start; its keyboard
    // would then crash, so such a run ends like a failed mode switch.
    if (!start_allegro() || install_keyboard() != 0) {
        printf("Screen faild to initialize, exiting\n");
        display_abort();
        return 0;
    }
    clear_keybuf();

    for (RGB& c : render_palette) c.r = c.g = c.b = 0;
    render_palette[255].r = render_palette[255].g = render_palette[255].b = 63;

    // A debugging run sets its mode the same way: the viewers draw on screen
    // too. Its own check comes after the real switch.
    int mode_ok = set_gfx_mode(settings.gfx_card, settings.screen_w, settings.screen_h, 0, 0) >= 0;
    if (mode_ok && settings.debug_viewers) mode_ok = debug_display_ok();
    if (!mode_ok) {
        printf("Screen faild to initialize, exiting\n");
        display_abort();
        return 0;
    }

    set_base_palette(21, 42, 63);

    if (!create_run_bitmaps()) {
        printf("Out of memory creating the display bitmaps\n");
        display_abort();
        return 0;
    }

    int background = (memory_map.vip_regs.BKCOL & 3) + 1;
    clear_to_color(left_image, background);
    clear_to_color(right_image, background);
    clear_to_color(compose_image, background);
    return 1;
}

void frame_loop() {
    int shown_fb = 1;
    int frame_counter = 0;
    invalidate_render_caches();

    do {
        for (int f = 0; f <= settings.frame_skip; f++) emulate_frame(&shown_fb, &frame_counter);
        if (memory_map.vip_regs.XPCTRL & 2) render_frame(shown_fb);
    } while (!key[KEY_ESC]);

    wait_for_esc_release();
    clear_keybuf();
    set_base_palette(21, 42, 63);
    invalidate_render_caches();
}

int run_emulation() {
    if (!display_start()) return 0;
    if (settings.debug_viewers)
        viewer_menu();
    else
        frame_loop();
    release_run();
    return 1;
}

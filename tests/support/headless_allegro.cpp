/*
 * Runs Allegro without a system driver and lets a memory bitmap take the place of the global
 * screen.
 */
#include "headless_allegro.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

void start_headless_allegro() {
    if (!system_driver) install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
}

bool stand_in_screen_start(StandInScreen* s, int w, int h, int colour) {
    s->bitmap = create_bitmap(w, h);
    if (!s->bitmap) return false;
    clear_to_color(s->bitmap, colour);
    s->saved = screen;
    screen = s->bitmap;
    return true;
}

void stand_in_screen_stop(StandInScreen* s) {
    // Null after a failed start or an earlier stop, when screen must stay as it is.
    if (!s->bitmap) return;
    screen = s->saved;
    destroy_bitmap(s->bitmap);
    s->bitmap = nullptr;
}

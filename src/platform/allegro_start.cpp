/*
 * Tries Allegro's start ten times with nine 100 ms pauses between, then returns 0.
 */
#include "platform/allegro_start.h"

#include <allegro.h>
#include <time.h>

int start_allegro() {
    constexpr int TRIES = 10;
    const timespec pause = {0, 100 * 1000 * 1000};
    for (int i = 1;; i++) {
        if (allegro_init() == 0) return 1;
        if (i == TRIES) return 0;
        nanosleep(&pause, nullptr);
    }
}

/*
 * Converts key numbers both ways, shifting the modifier block and passing lower codes through.
 */
#include "platform/keys.h"

#include <allegro.h>

int legacy_key_to_allegro(int code) {
    if (code < 1 || code >= LEGACY_KEY_MAX) return -1;
    if (code < LEGACY_KEY_MODIFIERS) return code;
    // With KEY_MODIFIERS at 115, stored 103 becomes 115 and 114 becomes 126.
    return KEY_MODIFIERS + (code - LEGACY_KEY_MODIFIERS);
}

int allegro_key_to_legacy(int scancode) {
    if (scancode >= 1 && scancode < LEGACY_KEY_MODIFIERS) return scancode;
    if (scancode >= KEY_MODIFIERS &&
        scancode < KEY_MODIFIERS + (LEGACY_KEY_MAX - LEGACY_KEY_MODIFIERS))
        return LEGACY_KEY_MODIFIERS + (scancode - KEY_MODIFIERS);
    return 0;
}

bool legacy_key_down(int code) {
    int index = legacy_key_to_allegro(code);
    // The sign test comes first, since -1 would index before the array.
    return index >= 0 && key[index] != 0;
}

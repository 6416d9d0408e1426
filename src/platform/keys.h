// Key numbers as "options.dat" and the key bindings store them: Allegro 4.0's
// scancodes 1 to 114, with the modifiers at 103 (left shift) to 114 (caps
// lock). Allegro 4.4 keeps 1 to 102 but moves the modifiers to 115 to 126.
// This is the one place that maps a stored number onto Allegro's key array.
#pragma once

constexpr int LEGACY_KEY_MAX = 115;        // codes 1 to 114
constexpr int LEGACY_KEY_MODIFIERS = 103;  // left shift in the old numbering

// Index into Allegro's key array for a stored key number, or -1 for none.
int legacy_key_to_allegro(int code);
// The stored number of an Allegro scancode, or 0 when it has none.
int allegro_key_to_legacy(int scancode);
// True while the key with this stored number is held.
bool legacy_key_down(int code);

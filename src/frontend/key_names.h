// Three-character names of the stored key numbers (Allegro 4.0's scancodes
// 0 to 114), as the "Input Keys" buttons show them.
#pragma once

#include "platform/keys.h"

extern const char* const key_names[LEGACY_KEY_MAX];

// The name of a stored key number; "???" for a number outside the table, which
// only a hand-edited settings file could hold.
const char* key_name_of(int code);

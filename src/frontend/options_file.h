// "options.dat": lines of a key, "=" and four decimal digits.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int num_gfx_cards = 11;
extern const int gfx_card_ids[num_gfx_cards];
constexpr int platform_id = 1;
extern FILE* options_file;

int load_options_file();
int save_options();
// Writes the settings lines to options.dat; 0 on success, -1 when it cannot
// be created (save_options adds the alert).
int write_options_file();
void write_option_value(int32_t value);

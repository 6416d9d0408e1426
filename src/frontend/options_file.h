// "options.dat": lines of a key, "=" and four decimal digits.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int num_gfx_cards = 11;
extern const int gfx_card_ids[num_gfx_cards];
constexpr int platform_id = 1;
extern FILE* options_file;

// Reads "options.dat" into settings; 0 when there is no regular file to read.
int load_options_file();
// The "&Save Options" callback: 0 once written, else the failure alert's result.
int save_options();
// Writes the settings lines to "options.dat" through a new file renamed into
// place; 0 on success, -1 on any failure, the old file then untouched
// (save_options adds the message and the alert).
int write_options_file();
void write_option_value(int32_t value);

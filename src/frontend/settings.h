// The user settings: defaults, then "options.dat", then the command line.
#pragma once

#include <cstdint>

// clang-format off
enum PadInput {
    PAD_LU, PAD_LD, PAD_LL, PAD_LR, PAD_RU, PAD_RD, PAD_RL, PAD_RR,
    PAD_BA, PAD_BB, PAD_ST, PAD_SL, PAD_TL, PAD_TR,
    PAD_INPUT_COUNT
};
// clang-format on

struct Settings {
    int32_t key_map[PAD_INPUT_COUNT];  // stored key numbers, 1 to 114
    int32_t frame_skip;
    int32_t display_mode;
    int32_t display_swap;
    int32_t palette_mode;
    int32_t debug_viewers;
    int32_t brightness;
    int32_t screen_w;
    int32_t screen_h;
    int32_t brightness_hack;
    int32_t record_pcs;
    int32_t gfx_card;
    const char* rom_path;
};

extern Settings settings;

void set_default_options();
void parse_command_line(int argc, char** argv);

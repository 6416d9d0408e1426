#include "frontend/settings.h"

#include <allegro.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Settings settings;

namespace {

// Stored key numbers of the default pad bindings, in PadInput order:
// E, C, S, F (left pad), I, comma, J, L (right pad), M, N (A, B),
// B, V (Start, Select), G, H (triggers).
const int32_t default_key_map[PAD_INPUT_COUNT] = {
    5, 3, 19, 6, 9, 72, 10, 12, 13, 14, 2, 22, 7, 8,
};

const char* const usage_lines[] = {
    " Usage: tolvex <rom_name.vb> [-options]\n",
    " Options: \n",
    "  -display (320, 640, 800, 1024) \n",
    "  -dspmode (normal, red_blue, interlace, over_under, side, cscope)\n",
    "  -frmskp (0-9)\n",
    "  -pallet (normal, red, rb, rg, rbg)\n",
    "  -brite (0-127)\n",
    "  -flip\n",
    "  -fixpal\n",
    "  -disasm\n",
    "  -debug\n",
    "  -stdout\n",
};

struct DisplayChoice {
    const char* word;
    int32_t gfx_card;
    int32_t w, h;
};

// clang-format off
const DisplayChoice display_choices[] = {
    {"320",  GFX_AUTODETECT,            320,  200},
    {"640",  GFX_AUTODETECT_FULLSCREEN, 640,  480},
    {"800",  GFX_AUTODETECT_FULLSCREEN, 800,  600},
    {"1024", GFX_AUTODETECT_FULLSCREEN, 1024, 768},
};
// clang-format on

struct NamedValue {
    const char* word;
    int32_t value;
};

// clang-format off
const NamedValue display_modes[] = {
    {"normal", 0}, {"red_blue", 1}, {"interlace", 2},
    {"over_under", 3}, {"side", 4}, {"cscope", 5},
};
// clang-format on

const NamedValue palette_modes[] = {
    {"normal", 0}, {"red", 1}, {"rb", 0}, {"rg", 1}, {"rbg", 2},
};

struct FlagOption {
    const char* name;
    int32_t* field;  // nullptr: accepted, changes nothing
};

// clang-format off
const FlagOption flag_options[] = {
    {"-flip",   &settings.display_swap},
    {"-fixpal", &settings.brightness_hack},
    {"-disasm", &settings.record_pcs},
    {"-debug",  &settings.debug_viewers},
    {"-stdout", nullptr},
};
// clang-format on

[[noreturn]] void print_usage_and_exit() {
    for (const char* line : usage_lines) fputs(line, stdout);
    fflush(stdout);
    exit(0);
}

template <size_t N>
void apply_named(const NamedValue (&table)[N], const char* word, int32_t* field) {
    for (const NamedValue& n : table) {
        if (strcmp(word, n.word) == 0) {
            *field = n.value;
            return;
        }
    }
}

// atoi's reading of the word (blanks, sign, leading digits, 0 without
// digits); numbers outside int leave the setting alone like any other
// out-of-range number, where atoi itself would be undefined.
void apply_number(const char* word, uint32_t limit, int32_t* field) {
    errno = 0;
    long n = strtol(word, nullptr, 10);
    if (errno == ERANGE || n < INT_MIN || n > INT_MAX) return;
    if (static_cast<uint32_t>(static_cast<int>(n)) <= limit) *field = static_cast<int32_t>(n);
}

void set_display(const char* word) {
    for (const DisplayChoice& d : display_choices) {
        if (strcmp(word, d.word) == 0) {
            settings.gfx_card = d.gfx_card;
            settings.screen_w = d.w;
            settings.screen_h = d.h;
            return;
        }
    }
}

void set_display_mode(const char* word) {
    apply_named(display_modes, word, &settings.display_mode);
}
void set_palette_mode(const char* word) {
    apply_named(palette_modes, word, &settings.palette_mode);
}
void set_frame_skip(const char* word) {
    apply_number(word, 9, &settings.frame_skip);
}
void set_brightness(const char* word) {
    apply_number(word, 127, &settings.brightness);
}

struct ValueOption {
    const char* name;
    void (*apply)(const char* value);
};

// clang-format off
const ValueOption value_options[] = {
    {"-display", set_display},
    {"-dspmode", set_display_mode},
    {"-pallet",  set_palette_mode},
    {"-frmskp",  set_frame_skip},
    {"-brite",   set_brightness},
};
// clang-format on

const ValueOption* find_value_option(const char* word) {
    for (const ValueOption& v : value_options)
        if (strcmp(word, v.name) == 0) return &v;
    return nullptr;
}

}  // namespace

void set_default_options() {
    memcpy(settings.key_map, default_key_map, sizeof settings.key_map);
    settings.frame_skip = 0;
    settings.display_mode = 0;
    settings.display_swap = 0;
    settings.palette_mode = 0;
    settings.debug_viewers = 0;
    settings.brightness = 64;
    settings.screen_w = 640;
    settings.screen_h = 480;
    settings.brightness_hack = 0;
    settings.record_pcs = 0;
    settings.gfx_card = GFX_AUTODETECT;
}

void parse_command_line(int argc, char** argv) {
    if (argc <= 1 || strcmp(argv[1], "-?") == 0 || strcmp(argv[1], "-help") == 0)
        print_usage_and_exit();

    // Whatever the first word is, it names the ROM.
    settings.rom_path = argv[1];

    int i = 2;
    while (i < argc) {
        const char* word = argv[i];
        if (const ValueOption* v = find_value_option(word)) {
            // A value option without a value word counts as absent.
            if (i + 1 < argc) v->apply(argv[i + 1]);
            i += 2;
            continue;
        }
        for (const FlagOption& f : flag_options) {
            if (strcmp(word, f.name) == 0) {
                if (f.field) *f.field = 1;
                break;
            }
        }
        i += 1;
    }
}

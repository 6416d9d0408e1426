#include "frontend/options_file.h"

#include <cstring>

#include "frontend/settings.h"
#include "platform/allegro_ids.h"
#include "platform/gui_hooks.h"
#include "platform/safe_file.h"

// "scrmode" stores an index into this table; 0 to 2 all mean autodetect.
// clang-format off
const int gfx_card_ids[num_gfx_cards] = {
    GFX_AUTODETECT, GFX_AUTODETECT, GFX_AUTODETECT, GFX_VGA,   GFX_MODEX,  GFX_VESA1,
    GFX_VESA2B,     GFX_VESA2L,     GFX_VESA3,      GFX_VBEAF, GFX_XTENDED,
};
// clang-format on

FILE* options_file = nullptr;

namespace {

const char* const options_file_name = "options.dat";
constexpr int LINE_SIZE = 70;  // fgets size: 69 characters and the zero
constexpr size_t MAX_READ = 65536;
// A graphics mode and the bitmaps of its size are allocated from these; a
// hand-edited 9999 x 9999 would take hundreds of megabytes.
constexpr int32_t MAX_SCREEN_SIDE = 4096;
const char* const create_error = "Error creating options file!";

// One stored setting: its key, where it lives and the values its readers
// can take. A null field marks "scrmode", which stores a table index.
struct OptionKey {
    const char* key;
    int32_t* field;
    int32_t min, max;
};

// In the order the writer puts the lines, after "platform".
// clang-format off
const OptionKey option_keys[] = {
    {"frmskip", &settings.frame_skip,           0, 9},
    {"dspmode", &settings.display_mode,         0, 5},
    {"dspswap", &settings.display_swap,         0, 1},
    {"palmode", &settings.palette_mode,         0, 2},
    {"scrx",    &settings.screen_w,             1, MAX_SCREEN_SIDE},
    {"scry",    &settings.screen_h,             1, MAX_SCREEN_SIDE},
    {"scrmode", nullptr,                        0, num_gfx_cards - 1},
    {"lu",      &settings.key_map[PAD_LU],      1, 114},
    {"ld",      &settings.key_map[PAD_LD],      1, 114},
    {"ll",      &settings.key_map[PAD_LL],      1, 114},
    {"lr",      &settings.key_map[PAD_LR],      1, 114},
    {"ru",      &settings.key_map[PAD_RU],      1, 114},
    {"rd",      &settings.key_map[PAD_RD],      1, 114},
    {"rl",      &settings.key_map[PAD_RL],      1, 114},
    {"rr",      &settings.key_map[PAD_RR],      1, 114},
    {"ba",      &settings.key_map[PAD_BA],      1, 114},
    {"bb",      &settings.key_map[PAD_BB],      1, 114},
    {"st",      &settings.key_map[PAD_ST],      1, 114},
    {"sl",      &settings.key_map[PAD_SL],      1, 114},
    {"tl",      &settings.key_map[PAD_TL],      1, 114},
    {"tr",      &settings.key_map[PAD_TR],      1, 114},
};
// clang-format on

// The index of the first table entry that is this driver; drivers the table
// lacks (GFX_AUTODETECT_FULLSCREEN from "-display") are stored as autodetect.
int32_t gfx_card_index(int32_t card) {
    for (int i = 0; i < num_gfx_cards; i++)
        if (gfx_card_ids[i] == card) return i;
    return 0;
}

// A hand-edited value outside a setting's range would reach a table index or
// a mode nothing can draw; such lines keep the setting as it was.
void store_option(const OptionKey& k, int32_t value) {
    if (value < k.min || value > k.max) return;
    if (k.field)
        *k.field = value;
    else
        settings.gfx_card = gfx_card_ids[value];
}

// The four characters after "=" as digits, unchecked, taken from the line
// buffer as the read left it: a NUL among them counts as code 0 and the
// characters after it still count; where the line ended, the buffer's
// cleared zero bytes count.
int32_t line_value(const char* line, size_t equals) {
    int32_t value = 0;
    for (size_t k = 1; k <= 4; k++)
        value = value * 10 + (static_cast<signed char>(line[equals + k]) - 48);
    return value;
}

// Handles one line; returns 0 when the file is for another platform.
int read_option_line(const char* line) {
    size_t length = strlen(line);
    const char* equals = static_cast<const char*>(memchr(line, '=', length));
    if (!equals) return 1;  // a line without a key is nothing to us
    size_t key_length = static_cast<size_t>(equals - line);
    int32_t value = line_value(line, key_length);

    if (key_length == 8 && memcmp(line, "platform", 8) == 0) {
        if (value == platform_id) return 1;
        fputs("Option file is for the wrong platform of Corvane!\n", stdout);
        return 0;
    }
    for (const OptionKey& k : option_keys) {
        if (strlen(k.key) == key_length && memcmp(line, k.key, key_length) == 0) {
            store_option(k, value);
            break;
        }
    }
    return 1;
}

void write_line(const char* key, int32_t value) {
    fprintf(options_file, "%s=", key);
    write_option_value(value);
}

}  // namespace

int load_options_file() {
    // Anything but a regular file reads as missing: a FIFO would block the
    // start and a link to a device would feed lines without end.
    FILE* file = open_regular_file(options_file_name, "r");
    if (!file) return 0;
    // Only the head of the file counts: the program writes a few hundred
    // bytes, and a huge (even sparse) file would stall the start.
    static char head[MAX_READ];
    size_t got = fread(head, 1, sizeof head, file);
    fclose(file);
    options_file = got > 0 ? fmemopen(head, got, "r") : nullptr;
    if (!options_file) return 1;  // nothing to read: no line counts
    for (;;) {
        // Four zero bytes past the read's room: the value of a line whose
        // "=" stands at its end is read from them, never past the buffer.
        char line[LINE_SIZE + 4];
        memset(line, 0, sizeof line);
        // A last line without its newline meets the end of the file and is
        // not handled.
        if (!fgets(line, LINE_SIZE, options_file) || feof(options_file)) break;
        if (!read_option_line(line)) break;
    }
    fclose(options_file);
    options_file = nullptr;
    return 1;
}

void write_option_value(int32_t value) {
    // Four digits is all a line holds; clamping keeps every key on a line of
    // its own.
    if (value < 0) value = 0;
    if (value > 9999) value = 9999;
    fprintf(options_file, "%04d\n", static_cast<int>(value));
}

int write_options_file() {
    // A new file renamed into place: a link at the name is replaced, not
    // written through, and a failed write leaves the old settings whole.
    ReplacingFile file;
    if (!replacing_file_open(&file, options_file_name, "w")) return -1;
    options_file = file.stream;
    write_line("platform", platform_id);
    for (const OptionKey& k : option_keys)
        write_line(k.key, k.field ? *k.field : gfx_card_index(settings.gfx_card));
    options_file = nullptr;
    return replacing_file_commit(&file) ? 0 : -1;
}

int save_options() {
    if (write_options_file() == 0) return 0;
    fprintf(stdout, "%s\n", create_error);
    return gui_alert(create_error, nullptr, nullptr, "Ok!", nullptr, 1, 0);
}

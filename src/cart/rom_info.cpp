#include "cart/rom_info.h"

#include <allegro.h>

#include <cstdint>
#include <cstdio>

#include "bus/memory_map.h"
#include "platform/gui_hooks.h"

namespace {

// Header addresses: the last 0x220 bytes of the ROM space, which the mirror
// maps onto the end of any image of 1 KB or more.
constexpr uint32_t HEADER_TITLE = 0x7FFFDE0;
constexpr int TITLE_LENGTH = 16;
constexpr uint32_t HEADER_MAKER = 0x7FFFDF9;  // high byte, then low byte
constexpr uint32_t HEADER_GAME_ID = 0x7FFFDFB;
constexpr int GAME_ID_LENGTH = 4;
constexpr uint32_t HEADER_VERSION = 0x7FFFDFF;

}  // namespace

void format_rom_info(char title[ROM_INFO_LINE_SIZE], char maker[ROM_INFO_LINE_SIZE],
                     char game[ROM_INFO_LINE_SIZE]) {
    // Unprintable bytes would reach the GUI font as control characters.
    char name[TITLE_LENGTH + 1];
    for (int i = 0; i < TITLE_LENGTH; ++i) {
        uint32_t c = mem_read8(HEADER_TITLE + uint32_t(i));
        name[i] = (c >= 0x20 && c <= 0x7E) ? char(c) : ' ';
    }
    name[TITLE_LENGTH] = '\0';

    uint32_t maker_high = mem_read8(HEADER_MAKER);
    uint32_t maker_low = mem_read8(HEADER_MAKER + 1);
    unsigned maker_code = unsigned(maker_high * 256 + maker_low);

    signed char id[GAME_ID_LENGTH];
    for (int i = 0; i < GAME_ID_LENGTH; ++i)
        id[i] = static_cast<signed char>(mem_read8(HEADER_GAME_ID + uint32_t(i)));
    unsigned version = unsigned(mem_read8(HEADER_VERSION));

    snprintf(title, ROM_INFO_LINE_SIZE, "Title: %s", name);
    snprintf(maker, ROM_INFO_LINE_SIZE, "Manufacturer: 0x%x", maker_code);
    // The identifier bytes go in unfiltered, so a zero among them ends the
    // line there.
    snprintf(game, ROM_INFO_LINE_SIZE, "Game ID: %c%c%c%c Version: 0x%x", id[0], id[1], id[2],
             id[3], version);
}

int show_rom_info() {
    // The menu offers the box only with a game in memory; without a ROM the
    // bus has nothing to read.
    if (!memory_map.rom_region.buffer) return D_O_K;
    char title[ROM_INFO_LINE_SIZE];
    char maker[ROM_INFO_LINE_SIZE];
    char game[ROM_INFO_LINE_SIZE];
    format_rom_info(title, maker, game);
    return gui_alert(title, maker, game, "Ok!", nullptr, 1, 0);
}

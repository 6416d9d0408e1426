// The ROM information box: the cartridge header's title, maker code, game
// identifier and version, read through the bus from the end of the ROM.
#pragma once

constexpr int ROM_INFO_LINE_SIZE = 64;

// Reads the header (23 byte reads) and formats the box's three lines.
void format_rom_info(char title[ROM_INFO_LINE_SIZE], char maker[ROM_INFO_LINE_SIZE],
                     char game[ROM_INFO_LINE_SIZE]);

// Menu callback: shows the three lines with the one button "Ok!" and returns
// what the alert returns.
int show_rom_info();

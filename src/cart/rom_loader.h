// Turns a ROM path into a fresh console memory map.
#pragma once

#include <cstdint>

// Loads the cartridge (plain file, or the first member of a zip archive when
// the path contains ".zip"), its battery RAM, and the hardware registers'
// reset values. Returns 1; every failure ends the program with a message.
int load_rom(const char* path);

// The battery-RAM name: the path's characters before its first "." followed
// by ".ram". Allocated with malloc, large enough for any path.
char* make_sram_file_name(const char* rom_path);

// A fresh console memory map around a ROM image.
#pragma once

#include <cstdint>

// Installs a ROM image of rom_size bytes (a power of two, 4 to 16 MB) as the
// cartridge: releases the previous load's buffers, takes ownership of rom
// (malloc'ed), allocates every other memory zero-filled and fills all region
// records, the hardware register reset values and the loader's DPSTTS write.
// The SRAM name and the battery RAM are load_rom's.
void setup_memory_map(uint8_t* rom, int32_t rom_size);

// True for the sizes the ROM mirror can hold: powers of two, 4 bytes to 16 MB.
bool rom_size_valid(int64_t size);

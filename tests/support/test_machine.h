// Puts a test ROM image into the console and resets the CPU, the way a
// cartridge load does.
#pragma once

#include <cstdint>
#include <vector>

// Copies the image into a malloc'ed buffer, hands it to setup_memory_map
// (which takes ownership and builds every other memory afresh) and calls
// v810_reset. The image size must be a power of two from 4 bytes to 16 MB.
void install_rom(const std::vector<uint8_t>& image);

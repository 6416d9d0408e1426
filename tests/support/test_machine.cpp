/*
 * Checks a test image, copies it to the heap and boots from it; a bad size or failed allocation
 * aborts, so callers need check nothing.
 */
#include "test_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cart/memory_setup.h"
#include "cart/rom_loader.h"
#include "cpu/v810.h"

void install_rom(const std::vector<uint8_t>& image) {
    if (!rom_size_valid(static_cast<int64_t>(image.size()))) {
        fprintf(stderr, "install_rom: image size %zu is not a power of two from 4 to 16 MB\n",
                image.size());
        abort();
    }
    uint8_t* rom = static_cast<uint8_t*>(malloc(image.size()));
    if (!rom) abort();
    memcpy(rom, image.data(), image.size());
    setup_memory_map(rom, static_cast<int32_t>(image.size()));
    // Reset comes last, once the new memory is in place.
    v810_reset();
}

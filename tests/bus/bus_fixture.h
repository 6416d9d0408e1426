// Shared fixture of the bus tests: a freshly loaded cartridge, clean register
// files and change flags, and an in-memory debug log to compare traces with.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bus/debug_log.h"
#include "bus/memory_map.h"
#include "cart/memory_setup.h"
#include "cart/rom_loader.h"
#include "cpu/v810.h"
#include "memory_log.h"

// The byte every test ROM holds at an offset, so reads can be checked
// against the image without keeping it.
inline uint8_t rom_pattern(uint32_t offset) {
    return uint8_t(offset * 7 + (offset >> 8) * 13 + (offset >> 16) * 29 + 1);
}

class BusFixture : public ::testing::Test {
   protected:
    static constexpr int32_t DEFAULT_ROM_SIZE = 0x100000;  // 1 MB

    void SetUp() override {
        stop_log();
        load_rom_image(DEFAULT_ROM_SIZE);
    }

    void TearDown() override { stop_log(); }

    // Loads a patterned ROM of the given size and clears every piece of bus
    // state a test could have left behind.
    void load_rom_image(int32_t size) {
        uint8_t* rom = static_cast<uint8_t*>(malloc(size));
        for (int32_t i = 0; i < size; ++i) rom[i] = rom_pattern(uint32_t(i));
        setup_memory_map(rom, size);
        memory_map.vip_regs = VipRegisters{};
        clear_flags();
        sram_used = 0;
    }

    static void clear_flags() {
        for (int& f : bg_segment_dirty) f = 0;
        framebuffer_dirty = objects_dirty = bg_palette_dirty = obj_palette_dirty =
            brightness_dirty = 0;
    }

    // Opens an in-memory log and lowers the level so that every trace prints.
    void start_log(int level = 0) { ASSERT_TRUE(memory_log_start(&log_, level)); }

    // What the log has received since start_log.
    std::string log_text() { return memory_log_text(&log_); }

    // Returns the log text and starts an empty one at the same level.
    std::string take_log() {
        std::string text = log_text();
        start_log(debug_level);
        return text;
    }

    void stop_log() { memory_log_stop(&log_); }

   private:
    MemoryLog log_;
};

// The V810 address map: region records, the bus functions, the change flags
// through which stores tell the renderer what to redraw.
#pragma once

#include <cstdint>

#include "bus/hw_registers.h"
#include "bus/vip_registers.h"

struct MemRegion {
    uint32_t lo;
    uint32_t hi;      // inclusive; for WRAM, SRAM and ROM also the mirror mask
    uint8_t* bias;    // buffer - lo: the bus adds a bus address to it
    uint8_t* buffer;  // allocated by the loader; zero-filled but for the ROM image
};

struct IoRegion {
    uint32_t lo;
    uint32_t hi;
    uint32_t (*read8)(uint32_t address);
    void (*write8)(uint32_t address, uint32_t value);
    uint32_t (*read16)(uint32_t address);
    void (*write16)(uint32_t address, uint32_t value);
    uint32_t (*read32)(uint32_t address);
    void (*write32)(uint32_t address, uint32_t value);
};

constexpr int VIP_MEMORY_SIZE = 0x40000;
constexpr int SOUND_SIZE = 0x600;
constexpr int WRAM_SIZE = 0x10000;
constexpr int SRAM_SIZE = 0x2000;
constexpr int BG_SEGMENT_COUNT = 14;
constexpr int BG_SEGMENT_CELLS = 4096;  // 64 x 64 cells of a halfword each
constexpr int CHAR_COUNT = 2048;        // four tables of 512

struct MemoryMap {
    MemRegion vip_mem_region;
    IoRegion vip_reg_region;
    MemRegion sound_region;
    IoRegion hw_reg_region;
    MemRegion wram_region;
    MemRegion sram_region;
    MemRegion rom_region;
    char* sram_file_name;
    HwRegisters hw_regs;
    VipRegisters vip_regs;
};

extern MemoryMap memory_map;
// VIP memory by VIP offset; equals memory_map.vip_mem_region.bias.
extern uint8_t* vip_memory;

// Change flags: a writer stores 1, the renderer stores 0 once it has rebuilt.
// bg_segment_dirty[s] asks for a redraw of the whole of segment s.
extern int bg_segment_dirty[BG_SEGMENT_COUNT];
// Finer marks of the same protocol, so that a store redraws only what it
// touched: bit i of bg_cell_marks[s] is cell i of segment s, set by a store
// into that cell, and bg_cells_dirty[s] says some bit of segment s is set.
// Bit c of char_marks is character c (table c >> 9), set by a store into its
// 16 bytes or their mirror, and chars_dirty says some bit is set. The
// renderer hands the character marks on to every segment and clears them.
extern uint32_t bg_cell_marks[BG_SEGMENT_COUNT][BG_SEGMENT_CELLS / 32];
extern int bg_cells_dirty[BG_SEGMENT_COUNT];
extern uint32_t char_marks[CHAR_COUNT / 32];
extern int chars_dirty;
extern int framebuffer_dirty;
extern int objects_dirty;
extern int bg_palette_dirty;
extern int obj_palette_dirty;
extern int brightness_dirty;

// Set by every SRAM access; the loader reuses it for "battery file opened".
extern int sram_used;

uint32_t mem_read8(uint32_t address);
uint32_t mem_read16(uint32_t address);
uint32_t mem_read32(uint32_t address);
void mem_write8(uint32_t address, uint32_t value);
void mem_write16(uint32_t address, uint32_t value);
void mem_write32(uint32_t address, uint32_t value);

// The V810's I/O space is its memory space.
uint32_t port_in8(uint32_t address);
uint32_t port_in16(uint32_t address);
uint32_t port_in32(uint32_t address);
void port_out8(uint32_t address, uint32_t value);
void port_out16(uint32_t address, uint32_t value);
void port_out32(uint32_t address, uint32_t value);

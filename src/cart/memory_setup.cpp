/*
 * Builds the memory map for a newly loaded cartridge. The previous buffers are freed first, then
 * the ROM buffer is recorded, the other memories are allocated zero-filled and the two register
 * ranges get their handler functions. The trace write goes through the bus, so it comes after the
 * regions are filled in.
 */
#include "cart/memory_setup.h"

#include <cstdio>
#include <cstdlib>

#include "bus/memory_map.h"

namespace {

// Each load replaces every memory; the previous load's buffers go with it.
void release_previous_load() {
    MemRegion* regions[] = {&memory_map.vip_mem_region, &memory_map.sound_region,
                            &memory_map.wram_region, &memory_map.sram_region,
                            &memory_map.rom_region};
    for (MemRegion* r : regions) {
        // free accepts null, so a region that has no buffer passes through. Clearing the record
        // keeps a stale pointer from being freed again.
        free(r->buffer);
        *r = MemRegion{};
    }
    vip_memory = nullptr;
    free(memory_map.sram_file_name);
    memory_map.sram_file_name = nullptr;
}

void fill_region(MemRegion* r, uint32_t lo, uint32_t hi, uint8_t* buffer) {
    r->lo = lo;
    r->hi = hi;
    r->buffer = buffer;
    r->bias = buffer - lo;  // only ever used with lo added back
}

uint8_t* zeroed(size_t size) {
    uint8_t* p = static_cast<uint8_t*>(calloc(size, 1));
    if (!p) {
        fprintf(stdout, "Out of memory allocating %zu bytes\n", size);
        fflush(stdout);
        exit(1);
    }
    return p;
}

}  // namespace

bool rom_size_valid(int64_t size) {
    // A power of two shares no bit with the number below it; 0x180000 & 0x17FFFF leaves 0x100000
    // and is refused. Zero would pass that test, but the lower bound stops it.
    return size >= 4 && size <= 0x1000000 && (size & (size - 1)) == 0;
}

void setup_memory_map(uint8_t* rom, int32_t rom_size) {
    release_previous_load();
    // The power-of-two size makes hi usable as a mask: 1 MB gives 0x70FFFFF, which folds 0x7FFFFF0
    // to 0x70FFFF0.
    fill_region(&memory_map.rom_region, 0x7000000, 0x6FFFFFF + static_cast<uint32_t>(rom_size),
                rom);
    fill_region(&memory_map.vip_mem_region, 0x0, 0x3FFFF, zeroed(VIP_MEMORY_SIZE));
    vip_memory = memory_map.vip_mem_region.bias;
    memory_map.vip_reg_region =
        IoRegion{0x40000,        0x5FFFF,         vip_reg_read8,  vip_reg_write8,
                 vip_reg_read16, vip_reg_write16, vip_reg_read32, vip_reg_write32};
    fill_region(&memory_map.sound_region, 0x1000000, 0x10005FF, zeroed(SOUND_SIZE));
    fill_region(&memory_map.wram_region, 0x5000000, 0x500FFFF, zeroed(WRAM_SIZE));
    fill_region(&memory_map.sram_region, 0x6000000, 0x6001FFF, zeroed(SRAM_SIZE));
    memory_map.hw_reg_region =
        IoRegion{0x2000000,     0x2FFFFFF,      hw_reg_read8,  hw_reg_write8,
                 hw_reg_read16, hw_reg_write16, hw_reg_read32, hw_reg_write32};

    // The register file ignores DPSTTS writes; this one only leaves a trace.
    mem_write16(0x5F820, 0x0040);

    HwRegisters& h = memory_map.hw_regs;
    h.SCR = 0x4C;
    h.WCR = 0xFC;
    h.TCR = 0xE4;
    h.THB = 0xFF;
    h.TLB = 0xFF;
    h.SHB = 0x00;
    h.SLB = 0x00;
    h.CDRR = 0x00;
    h.CDTR = 0x00;
    h.CCSR = 0xFF;
    h.CCR = 0x6D;
}

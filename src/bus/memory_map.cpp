#include "bus/memory_map.h"

#include "bus/debug_log.h"
#include "bus/little_endian.h"
#include "cpu/v810.h"

MemoryMap memory_map;
uint8_t* vip_memory = nullptr;

int bg_segment_dirty[BG_SEGMENT_COUNT];
uint32_t bg_cell_marks[BG_SEGMENT_COUNT][BG_SEGMENT_CELLS / 32];
int bg_cells_dirty[BG_SEGMENT_COUNT];
uint32_t char_marks[CHAR_COUNT / 32];
int chars_dirty = 0;
int framebuffer_dirty = 0;
int objects_dirty = 0;
int bg_palette_dirty = 0;
int obj_palette_dirty = 0;
int brightness_dirty = 0;

int sram_used = 0;

namespace {

constexpr uint32_t REGION_BITS = 0x7000000;
constexpr uint32_t REGION_VIP = 0x0000000;
constexpr uint32_t REGION_SOUND = 0x1000000;
constexpr uint32_t REGION_HW = 0x2000000;
constexpr uint32_t REGION_UNUSED3 = 0x3000000;
constexpr uint32_t REGION_UNUSED4 = 0x4000000;
constexpr uint32_t REGION_WRAM = 0x5000000;
constexpr uint32_t REGION_SRAM = 0x6000000;

// The four character tables also show, 8 KB each, at 0x78000-0x7FFFF.
constexpr uint32_t CHAR_MIRROR_LO = 0x78000;
constexpr uint32_t CHAR_MIRROR_HI = 0x7FFFF;

// The work-RAM trace shows the address folded onto the first 64 KB.
constexpr uint32_t WRAM_TRACE_MASK = 0x700FFFF;

constexpr uint32_t VIP_FRAME_AREA_END = 0x20000;  // frame buffers and char tables below
constexpr uint32_t VIP_BG_MAPS_END = 0x3C000;     // 14 segments of 8 KB from 0x20000
constexpr uint32_t VIP_OBJECTS_LO = 0x3E000;      // 1024 object records of 8 bytes

inline bool inside(uint32_t a, uint32_t lo, uint32_t hi) {
    return a >= lo && a <= hi;
}

// VIP offset behind a mirror address: window n of 8 KB shows the table at
// 0x6000 + n * 0x8000.
inline uint32_t char_mirror_offset(uint32_t a) {
    return 0x6000 + ((a >> 13) & 3) * 0x8000 + (a & 0x1FFF);
}

// A store into the character tables, by VIP offset: the character it lies
// in (table offset >> 15, 16 bytes per character) is marked for every cached
// segment that shows it, and the objects are decoded anew.
inline void mark_char_tables(uint32_t offset) {
    const uint32_t chr = ((offset >> 15) << 9) | ((offset & 0x1FFF) >> 4);
    char_marks[chr >> 5] |= 1u << (chr & 31);
    chars_dirty = 1;
    objects_dirty = 1;
}

// A store into a background-map segment marks the cells it covers: a word
// store two, the others one.
template <typename W>
inline void mark_bg_cells(uint32_t a) {
    const uint32_t first = (a - VIP_FRAME_AREA_END) >> 1;  // cell of all 14 segments
    const uint32_t s = first / BG_SEGMENT_CELLS, i = first % BG_SEGMENT_CELLS;
    uint32_t bits = 1u << (i & 31);
    if (W::value_mask == 0xFFFFFFFF) bits |= bits << 1;  // aligned: never crosses a word
    bg_cell_marks[s][i >> 5] |= bits;
    bg_cells_dirty[s] = 1;
}

// What a store into VIP memory makes stale, by its aligned address. World
// records set nothing: the renderer reads them anew every frame. Every object
// record marks the objects, so a change to any of them shows on the next frame.
template <typename W>
inline void mark_vip_store(uint32_t a) {
    if (a < VIP_FRAME_AREA_END) {
        if ((a & 0x6000) == 0x6000)
            mark_char_tables(a);
        else
            framebuffer_dirty = 1;
    } else if (a < VIP_BG_MAPS_END) {
        mark_bg_cells<W>(a);
    } else if (a >= VIP_OBJECTS_LO) {
        objects_dirty = 1;
    }
}

inline uint8_t* wram_byte(uint32_t a) {
    const MemRegion& r = memory_map.wram_region;
    return r.bias + (a & r.hi);
}
inline uint8_t* sram_byte(uint32_t a) {
    const MemRegion& r = memory_map.sram_region;
    return r.bias + (a & r.hi);
}
inline uint8_t* rom_byte(uint32_t a) {
    const MemRegion& r = memory_map.rom_region;
    return r.bias + (a & r.hi);
}

// One access width: its address mask (bits 27-31 are not decoded, wider
// accesses also drop their low address bits), its value mask, the little-endian
// load and store, the register handlers of that width, and the trace formats,
// each the width's prefix followed by the region's suffix.
#define BUS_WIDTH(NAME, ADDR_MASK, VALUE_MASK, GET, PUT, READ, WRITE, READ_PREFIX, WRITE_PREFIX) \
    struct NAME {                                                                                \
        static constexpr uint32_t address_mask = ADDR_MASK;                                      \
        static constexpr uint32_t value_mask = VALUE_MASK;                                       \
        static uint32_t get(const uint8_t* p) { return GET; }                                    \
        static void put(uint8_t* p, uint32_t v) { PUT; }                                         \
        static constexpr auto read_handler = &IoRegion::READ;                                    \
        static constexpr auto write_handler = &IoRegion::WRITE;                                  \
        static constexpr const char* read_sound = READ_PREFIX "  //SoundRam";                    \
        static constexpr const char* read_wram = READ_PREFIX "  //VBRam";                        \
        static constexpr const char* read_sram = READ_PREFIX "  //GameRam";                      \
        static constexpr const char* read_plain = READ_PREFIX;                                   \
        static constexpr const char* write_sound = WRITE_PREFIX "  //SoundRam";                  \
        static constexpr const char* write_wram = WRITE_PREFIX "  //VBRam";                      \
        static constexpr const char* write_sram = WRITE_PREFIX "  //GameRam";                    \
        static constexpr const char* write_plain = WRITE_PREFIX;                                 \
    }

BUS_WIDTH(ByteAccess, 0x7FFFFFF, 0xFF, *p, *p = uint8_t(v), read8, write8,
          "\nRead  BYTE  [%08x]:%02x", "\nWrite BYTE  [%08x]:%02x");
BUS_WIDTH(HalfwordAccess, 0x7FFFFFE, 0xFFFF, load_le16(p), store_le16(p, v), read16, write16,
          "\nRead  HWORD [%08x]:%04x", "\nWrite HWORD [%08x]:%04x");
BUS_WIDTH(WordAccess, 0x7FFFFFC, 0xFFFFFFFF, load_le32(p), store_le32(p, v), read32, write32,
          "\nRead  WORD  [%08x]:%08x", "\nWrite WORD  [%08x]:%08x");
#undef BUS_WIDTH

template <typename W>
uint32_t bus_read(uint32_t address) {
    const uint32_t a = address & W::address_mask;
    const MemoryMap& m = memory_map;
    FILE* log = cpu_state.log_file;
    uint32_t v;
    switch (a & REGION_BITS) {
        case REGION_VIP:
            if (inside(a, m.vip_mem_region.lo, m.vip_mem_region.hi))
                return W::get(m.vip_mem_region.bias + a);
            if (inside(a, m.vip_reg_region.lo, m.vip_reg_region.hi))
                return (m.vip_reg_region.*W::read_handler)(a)&W::value_mask;
            if (inside(a, CHAR_MIRROR_LO, CHAR_MIRROR_HI))
                return W::get(vip_memory + char_mirror_offset(a));
            return 0;
        case REGION_SOUND:
            if (!inside(a, m.sound_region.lo, m.sound_region.hi)) return 0;
            v = W::get(m.sound_region.bias + a);
            dbg_printf(0, log, W::read_sound, (unsigned)a, (unsigned)v);
            return v;
        case REGION_HW:
            if (!inside(a, m.hw_reg_region.lo, m.hw_reg_region.hi)) return 0;
            return (m.hw_reg_region.*W::read_handler)(a)&W::value_mask;
        case REGION_UNUSED3:
        case REGION_UNUSED4:
            dbg_printf(0, log, W::read_plain, (unsigned)a, 0u);
            return 0;
        case REGION_WRAM:
            v = W::get(wram_byte(a));
            dbg_printf(0, log, W::read_wram, (unsigned)(a & WRAM_TRACE_MASK), (unsigned)v);
            return v;
        case REGION_SRAM:
            sram_used = 1;
            v = W::get(sram_byte(a));
            dbg_printf(0, log, W::read_sram, (unsigned)a, (unsigned)v);
            return v;
        default:  // the ROM, 0x7000000
            return W::get(rom_byte(a));
    }
}

template <typename W>
void bus_write(uint32_t address, uint32_t value) {
    const uint32_t a = address & W::address_mask;
    const uint32_t v = value & W::value_mask;
    const MemoryMap& m = memory_map;
    FILE* log = cpu_state.log_file;
    switch (a & REGION_BITS) {
        case REGION_VIP:
            if (inside(a, m.vip_mem_region.lo, m.vip_mem_region.hi)) {
                W::put(m.vip_mem_region.bias + a, v);
                mark_vip_store<W>(a);
            } else if (inside(a, m.vip_reg_region.lo, m.vip_reg_region.hi)) {
                (m.vip_reg_region.*W::write_handler)(a, v);
            } else if (inside(a, CHAR_MIRROR_LO, CHAR_MIRROR_HI)) {
                const uint32_t offset = char_mirror_offset(a);
                W::put(vip_memory + offset, v);
                mark_char_tables(offset);
            }
            return;
        case REGION_SOUND:
            if (!inside(a, m.sound_region.lo, m.sound_region.hi)) return;
            dbg_printf(0, log, W::write_sound, (unsigned)a, (unsigned)v);
            W::put(m.sound_region.bias + a, v);
            return;
        case REGION_HW:
            if (inside(a, m.hw_reg_region.lo, m.hw_reg_region.hi))
                (m.hw_reg_region.*W::write_handler)(a, v);
            return;
        case REGION_WRAM:
            dbg_printf(0, log, W::write_wram, (unsigned)(a & WRAM_TRACE_MASK), (unsigned)v);
            W::put(wram_byte(a), v);
            return;
        case REGION_SRAM:
            sram_used = 1;
            dbg_printf(0, log, W::write_sram, (unsigned)a, (unsigned)v);
            W::put(sram_byte(a), v);
            return;
        default:  // regions 3 and 4 and the read-only ROM: dropped
            dbg_printf(0, log, W::write_plain, (unsigned)a, (unsigned)v);
            return;
    }
}

}  // namespace

uint32_t mem_read8(uint32_t address) {
    return bus_read<ByteAccess>(address);
}
uint32_t mem_read16(uint32_t address) {
    return bus_read<HalfwordAccess>(address);
}
uint32_t mem_read32(uint32_t address) {
    return bus_read<WordAccess>(address);
}
void mem_write8(uint32_t address, uint32_t value) {
    bus_write<ByteAccess>(address, value);
}
void mem_write16(uint32_t address, uint32_t value) {
    bus_write<HalfwordAccess>(address, value);
}
void mem_write32(uint32_t address, uint32_t value) {
    bus_write<WordAccess>(address, value);
}

uint32_t port_in8(uint32_t address) {
    return mem_read8(address);
}
uint32_t port_in16(uint32_t address) {
    return mem_read16(address);
}
uint32_t port_in32(uint32_t address) {
    return mem_read32(address);
}
void port_out8(uint32_t address, uint32_t value) {
    mem_write8(address, value & 0xFF);
}
void port_out16(uint32_t address, uint32_t value) {
    mem_write16(address, value & 0xFFFF);
}
void port_out32(uint32_t address, uint32_t value) {
    mem_write32(address, value);
}

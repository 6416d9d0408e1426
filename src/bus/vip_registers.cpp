/*
 * Serves the bus's reads and writes of the VIP registers from a single table. An address is cut
 * down to a halfword slot, the slot leads to a table row, and the row tells where the value lives,
 * how loudly to trace, what happens besides moving the value and which change flags a write
 * raises. Word accesses are built on the halfword functions, while byte accesses reach no
 * register. The values themselves sit in memory_map.vip_regs; this code keeps no state of its own
 * beyond the constant tables.
 */
#include "bus/vip_registers.h"

#include "bus/debug_log.h"
#include "bus/memory_map.h"
#include "cpu/v810.h"

namespace {

// What a halfword read does beyond returning the value.
enum VipReadKind : uint8_t {
    VR_PLAIN,
    VR_INTPND,  // plain, but its trace has its own spacing
    VR_DPSTTS,  // toggles between 0x40 and 0x3C and returns the new value
    VR_XPCTRL,  // afterwards the drawing status reads 0xFFF0
};

// What a halfword write does.
enum VipWriteKind : uint8_t {
    VW_STORE,
    VW_IGNORE,  // status registers only the hardware changes
    VW_INTCLR,  // clears the pending bits that are 1 in the value
};

// Change flags a write raises.
enum VipFlag : uint8_t {
    // Single bits, so that one row can raise several flags: GPLT0 carries 4 | 16 = 20.
    VF_NONE = 0,
    VF_BRIGHTNESS = 1,
    VF_OBJECTS = 2,
    VF_BG_PALETTE = 4,
    VF_OBJ_PALETTE = 8,
    VF_ALL_SEGMENTS = 16,
};

// One row ties a register's offset from VIP_REG_BASE to its storage and its behaviour. A register
// without a row is answered like an empty slot.
struct VipRegister {
    uint8_t offset;
    const char* name;
    // Levels handed to dbg_printf for the read trace and the write trace.
    int read_level;
    int write_level;
    // Points into the global memory_map, so the pointer stays good when a new cartridge is loaded.
    uint16_t* value;
    VipReadKind read;
    VipWriteKind write;
    uint8_t flags;
};

constexpr VipRegisters& R = memory_map.vip_regs;

// clang-format off
const VipRegister vip_register_table[] = {
    // offset name      rd wr  value        read       write      flags on write
    {0x00, "INTPND",  4, 4, &R.INTPND,  VR_INTPND, VW_IGNORE, VF_NONE},
    {0x02, "INTENB",  4, 4, &R.INTENB,  VR_PLAIN,  VW_STORE,  VF_NONE},
    {0x04, "INTCLR",  4, 4, &R.INTCLR,  VR_PLAIN,  VW_INTCLR, VF_NONE},
    {0x20, "DPSTTS",  4, 7, &R.DPSTTS,  VR_DPSTTS, VW_IGNORE, VF_NONE},
    {0x22, "DPCTRL",  4, 7, &R.DPCTRL,  VR_PLAIN,  VW_STORE,  VF_NONE},
    {0x24, "BRTA",    1, 1, &R.BRTA,    VR_PLAIN,  VW_STORE,  VF_BRIGHTNESS},
    {0x26, "BRTB",    1, 1, &R.BRTB,    VR_PLAIN,  VW_STORE,  VF_BRIGHTNESS},
    {0x28, "BRTC",    1, 1, &R.BRTC,    VR_PLAIN,  VW_STORE,  VF_BRIGHTNESS},
    {0x2A, "REST",    7, 8, &R.REST,    VR_PLAIN,  VW_STORE,  VF_NONE},
    {0x2E, "FRMCYC",  7, 8, &R.FRMCYC,  VR_PLAIN,  VW_STORE,  VF_NONE},
    {0x30, "CTA",     8, 8, &R.CTA,     VR_PLAIN,  VW_STORE,  VF_NONE},
    {0x40, "XPSTTS",  3, 7, &R.XPSTTS,  VR_PLAIN,  VW_IGNORE, VF_NONE},
    {0x42, "XPCTRL",  3, 7, &R.XPCTRL,  VR_XPCTRL, VW_STORE,  VF_NONE},
    {0x44, "VER",     8, 8, &R.VER,     VR_PLAIN,  VW_STORE,  VF_NONE},
    {0x48, "SPT0",    1, 1, &R.SPT[0],  VR_PLAIN,  VW_STORE,  VF_OBJECTS},
    {0x4A, "SPT1",    1, 1, &R.SPT[1],  VR_PLAIN,  VW_STORE,  VF_OBJECTS},
    {0x4C, "SPT2",    1, 1, &R.SPT[2],  VR_PLAIN,  VW_STORE,  VF_OBJECTS},
    {0x4E, "SPT3",    1, 1, &R.SPT[3],  VR_PLAIN,  VW_STORE,  VF_OBJECTS},
    {0x60, "GPLT0",   1, 1, &R.GPLT[0], VR_PLAIN,  VW_STORE,  VF_BG_PALETTE | VF_ALL_SEGMENTS},
    {0x62, "GPLT1",   1, 1, &R.GPLT[1], VR_PLAIN,  VW_STORE,  VF_BG_PALETTE | VF_ALL_SEGMENTS},
    {0x64, "GPLT2",   1, 1, &R.GPLT[2], VR_PLAIN,  VW_STORE,  VF_BG_PALETTE | VF_ALL_SEGMENTS},
    {0x66, "GPLT3",   1, 1, &R.GPLT[3], VR_PLAIN,  VW_STORE,  VF_BG_PALETTE | VF_ALL_SEGMENTS},
    {0x68, "JPLT0",   1, 1, &R.JPLT[0], VR_PLAIN,  VW_STORE,  VF_OBJ_PALETTE | VF_OBJECTS},
    {0x6A, "JPLT1",   1, 1, &R.JPLT[1], VR_PLAIN,  VW_STORE,  VF_OBJ_PALETTE | VF_OBJECTS},
    {0x6C, "JPLT2",   1, 1, &R.JPLT[2], VR_PLAIN,  VW_STORE,  VF_OBJ_PALETTE | VF_OBJECTS},
    {0x6E, "JPLT3",   1, 1, &R.JPLT[3], VR_PLAIN,  VW_STORE,  VF_OBJ_PALETTE | VF_OBJECTS},
    {0x70, "BKCOL",   1, 1, &R.BKCOL,   VR_PLAIN,  VW_STORE,  VF_BG_PALETTE | VF_OBJ_PALETTE},
};
// clang-format on

constexpr int VIP_REGISTER_COUNT = sizeof(vip_register_table) / sizeof(vip_register_table[0]);
constexpr int VIP_SLOT_COUNT = 64;  // halfword slots in the 128-byte file

// The table entry at each halfword slot, or null where no register sits.
struct VipSlots {
    // Starts out all null, and the constructor fills just the slots that have a row; 0x2C, for
    // one, stays null.
    const VipRegister* at[VIP_SLOT_COUNT] = {};
    VipSlots() {
        // Offset 0x24 goes to slot 0x12. Two rows with the same offset would leave the later one
        // in place.
        for (int i = 0; i < VIP_REGISTER_COUNT; ++i)
            at[vip_register_table[i].offset >> 1] = &vip_register_table[i];
    }
};
const VipSlots vip_slots;

// The mask drops bit 0 and everything above the 128-byte file, so an odd address shares the
// halfword below it and each repeat of the file meets the same register: 0x5F825 and 0x40024 both
// give 0x24, which is BRTA.
inline const VipRegister* find_register(uint32_t address) {
    return vip_slots.at[(address & 0x7E) >> 1];
}

// Folds a repeat back to the base file for the log: 0x40024 is traced as 0x5F824.
inline uint32_t trace_address(uint32_t address) {
    return VIP_REG_BASE + (address & 0x7E);
}

// Sets flags and never clears them, since clearing belongs to the renderer.
void raise_flags(uint8_t flags) {
    if (flags & VF_BRIGHTNESS) brightness_dirty = 1;
    if (flags & VF_OBJECTS) objects_dirty = 1;
    if (flags & VF_BG_PALETTE) bg_palette_dirty = 1;
    if (flags & VF_OBJ_PALETTE) obj_palette_dirty = 1;
    if (flags & VF_ALL_SEGMENTS)
        for (int s = 0; s < BG_SEGMENT_COUNT; ++s) bg_segment_dirty[s] = 1;
}

}  // namespace

uint32_t vip_reg_read8(uint32_t address) {
    dbg_printf(0, cpu_state.log_file, "\nRead  BYTE VIP [%08x]:%02x **************",
               (unsigned)address, 0u);
    // No register is looked up, so a byte read has none of the side effects of a halfword read.
    return 0xFF;  // the file has no byte access
}

// The value is dropped: no register changes and no change flag goes up.
void vip_reg_write8(uint32_t address, uint32_t value) {
    dbg_printf(0, cpu_state.log_file, "\nWrite  BYTE VIP [%08x]:%02x **************",
               (unsigned)address, (unsigned)(value & 0xFF));
}

uint32_t vip_reg_read16(uint32_t address) {
    FILE* log = cpu_state.log_file;
    const uint32_t at = trace_address(address);
    const VipRegister* reg = find_register(address);
    // A slot without a register reads as all ones.
    if (!reg) {
        dbg_printf(0, log, "\nRead  HWORD VIP error [%08x]:%04x ", (unsigned)at, 0xFFFFu);
        return 0xFFFF;
    }
    // A reference, because the DPSTTS case below stores its toggled value back.
    uint16_t& value = *reg->value;
    if (reg->read == VR_INTPND)
        dbg_printf(reg->read_level, log, "\nRead   HWORD VIP INTPND [%08x]:%04x ", (unsigned)at,
                   (unsigned)value);
    else
        dbg_printf(reg->read_level, log, "\nRead  HWORD VIP %s [%08x]:%04x ", reg->name,
                   (unsigned)at, (unsigned)value);
    const uint32_t result = value;
    switch (reg->read) {
        case VR_DPSTTS:
            // Anything but 0x40 turns into 0x40, so reads from a zero start give 0x40, 0x3C, 0x40
            // and so on. A program polling for either value meets it by its second read. The trace
            // above shows the value before the toggle.
            value = (value == 0x40) ? 0x3C : 0x40;
            return value;
        case VR_XPCTRL:
            R.XPSTTS = 0xFFF0;
            return result;
        default:
            return result;
    }
}

void vip_reg_write16(uint32_t address, uint32_t value) {
    FILE* log = cpu_state.log_file;
    const uint32_t at = trace_address(address);
    const uint32_t v = value & 0xFFFF;
    const VipRegister* reg = find_register(address);
    if (!reg) {
        dbg_printf(0, log, "\nWrite  HWORD VIP error [%08x]:%04x ", (unsigned)at, (unsigned)v);
        return;
    }
    dbg_printf(reg->write_level, log, "\nWrite  HWORD VIP %s [%08x]:%04x ", reg->name, (unsigned)at,
               (unsigned)v);
    // Raised without comparing old and new values, so storing the same brightness twice asks for
    // two rebuilds. The ignored registers carry VF_NONE and raise nothing.
    raise_flags(reg->flags);
    switch (reg->write) {
        case VW_STORE:
            *reg->value = uint16_t(v);
            break;
        case VW_INTCLR:
            // With 0x4010 pending, writing 0x4000 leaves 0x0010. INTCLR's own field is not stored
            // to.
            R.INTPND = uint16_t(R.INTPND & ~v);
            break;
        case VW_IGNORE:
            break;
    }
}

uint32_t vip_reg_read32(uint32_t address) {
    dbg_printf(0, cpu_state.log_file, "\nRead  WORD VIP [%08x]:%08x **************",
               (unsigned)address, 0u);
    // The register at address + 2 is not read.
    return vip_reg_read16(address);
}

void vip_reg_write32(uint32_t address, uint32_t value) {
    dbg_printf(0, cpu_state.log_file, "\nWrite  WORD VIP [%08x]:%08x **************",
               (unsigned)address, (unsigned)value);
    // The low half belongs to the lower address: 0x00400020 written at 0x5F824 puts 0x20 in BRTA
    // and 0x40 in BRTB. Each half raises its own flags.
    vip_reg_write16(address, value & 0xFFFF);
    vip_reg_write16(address + 2, value >> 16);
}

#include "bus/hw_registers.h"

#include <allegro.h>

#include <cstring>

#include "bus/debug_log.h"
#include "bus/memory_map.h"
#include "cpu/v810.h"
#include "frontend/settings.h"
#include "platform/keys.h"

namespace {

// How a byte write lands in its register.
enum HwWriteKind : uint8_t {
    HW_FIXED_BITS,   // reg := (v OR set) AND keep, as every writable kind
    HW_UNWRITABLE,   // dropped with the error trace
    HW_TIMER_COUNT,  // TLB/THB: then the reload value follows
    HW_TIMER_CTRL,   // TCR: then bit 2 restarts the count
    HW_PAD_CTRL,     // SCR: then the pad word may be latched
};

struct HwRegister {
    const char* name;
    uint8_t* value;
    uint8_t read_set;  // bits a read always shows as 1
    HwWriteKind write;
    uint8_t write_set;
    uint8_t write_keep;
};

constexpr HwRegisters& H = memory_map.hw_regs;

// clang-format off
// One register every 4 bytes from 0x2000000.
const HwRegister hw_register_table[] = {
    // name   value    read OR  write           OR    AND
    {"CCR",  &H.CCR,  0x04, HW_FIXED_BITS,  0x69, 0xFD},
    {"CCSR", &H.CCSR, 0x04, HW_FIXED_BITS,  0x60, 0xFA},
    {"CDTR", &H.CDTR, 0x00, HW_FIXED_BITS,  0x00, 0xFF},
    {"CDRR", &H.CDRR, 0x00, HW_UNWRITABLE,  0x00, 0x00},
    {"SLB",  &H.SLB,  0x00, HW_UNWRITABLE,  0x00, 0x00},
    {"SHB",  &H.SHB,  0x00, HW_UNWRITABLE,  0x00, 0x00},
    {"TLB",  &H.TLB,  0x00, HW_TIMER_COUNT, 0x00, 0xFF},
    {"THB",  &H.THB,  0x00, HW_TIMER_COUNT, 0x00, 0xFF},
    {"TCR",  &H.TCR,  0x04, HW_TIMER_CTRL,  0xE0, 0xFD},
    {"WCR",  &H.WCR,  0x00, HW_FIXED_BITS,  0xFC, 0xFF},
    {"SCR",  &H.SCR,  0x4C, HW_PAD_CTRL,    0x48, 0xFD},
};
// clang-format on

constexpr uint32_t HW_INDEX_MASK = 0x3C;
constexpr uint32_t HW_DECODE_MASK = HW_REG_BASE | HW_INDEX_MASK;
constexpr uint32_t HW_LAST_REGISTER = HW_SCR;

// The register behind an address (its low two bits ignored, the 64-byte file
// repeating), or null for the empty indexes 0x2C to 0x3C.
inline const HwRegister* find_register(uint32_t address) {
    const uint32_t r = address & HW_DECODE_MASK;
    if (r < HW_REG_BASE || r > HW_LAST_REGISTER) return nullptr;
    return &hw_register_table[(r - HW_REG_BASE) >> 2];
}

inline uint32_t trace_address(uint32_t address) {
    return HW_REG_BASE + (address & HW_INDEX_MASK);
}

// The byte read without its trace.
inline uint32_t register_value(const HwRegister* reg) {
    return reg ? uint32_t(*reg->value | reg->read_set) : 0;
}

// A TCR write with bit 2 restarts the count from the last TLB/THB values;
// the bit itself does not stay.
void restart_timer() {
    H.TCR = uint8_t(H.TCR & ~0x04);
    H.TLB = uint8_t(H.timer_reload & 0xFF);
    H.THB = uint8_t(H.timer_reload >> 8);
}

bool pad_latch_requested(uint8_t v) {
    return (v & 0x04) ? !(v & 0x01) : (v & 0x20) != 0;
}

void latch_pad() {
    const uint16_t pad = read_pad_keys();
    H.SLB = uint8_t(pad & 0xFF);
    H.SHB = uint8_t(pad >> 8);
}

// The input behind each pad-word bit from bit 2 up.
// clang-format off
const PadInput pad_inputs[] = {
    PAD_BA, PAD_BB, PAD_TR, PAD_TL, PAD_RU, PAD_RR, PAD_LR, PAD_LL,
    PAD_LD, PAD_LU, PAD_ST, PAD_SL, PAD_RL, PAD_RD,
};
// clang-format on
constexpr int PAD_FIRST_BIT = 2;
constexpr int PAD_BOUND_BITS = sizeof pad_inputs / sizeof pad_inputs[0];
static_assert(PAD_BOUND_BITS == PAD_INPUT_COUNT, "one bit per binding");

// The bindings translated to elements of Allegro's key array, made again
// whenever settings.key_map differs from the copy they were made from (the
// Input Keys dialog and the settings file change it). A binding outside the
// key array reads a key that is never held.
struct PadTranslation {
    bool made = false;
    int32_t bindings[PAD_INPUT_COUNT];
    const volatile char* key_of_bit[PAD_BOUND_BITS];
};
PadTranslation pad_translation;
const volatile char never_held = 0;

const PadTranslation& current_pad_translation() {
    PadTranslation& t = pad_translation;
    if (t.made && memcmp(t.bindings, settings.key_map, sizeof t.bindings) == 0) return t;
    memcpy(t.bindings, settings.key_map, sizeof t.bindings);
    for (int i = 0; i < PAD_BOUND_BITS; ++i) {
        const int index = legacy_key_to_allegro(t.bindings[pad_inputs[i]]);
        t.key_of_bit[i] = index >= 0 ? &key[index] : &never_held;
    }
    t.made = true;
    return t;
}

constexpr uint16_t PAD_ALWAYS_SET = 0x0002;

}  // namespace

uint32_t hw_reg_read8(uint32_t address) {
    FILE* log = cpu_state.log_file;
    const HwRegister* reg = find_register(address);
    if (!reg)
        dbg_printf(0, log, "\nRead  BYTE HREG error [%08x]", (unsigned)trace_address(address));
    else
        dbg_printf(3, log, "\nRead  BYTE HREG %s [%08x]", reg->name,
                   (unsigned)trace_address(address));
    return register_value(reg);
}

void hw_reg_write8(uint32_t address, uint32_t value) {
    FILE* log = cpu_state.log_file;
    const uint8_t v = uint8_t(value);
    const HwRegister* reg = find_register(address);
    if (!reg || reg->write == HW_UNWRITABLE) {
        dbg_printf(0, log, "\nWrite  BYTE HREG error [%08x]:%04x ",
                   (unsigned)trace_address(address), (unsigned)v);
        return;
    }
    dbg_printf(3, log, "\nWrite  BYTE HCREG %s [%08x]:%02x ", reg->name,
               (unsigned)trace_address(address), (unsigned)v);
    // Every writable register keeps its fixed bits (TCR's write also clears
    // the zero flag); some then act on the value written.
    *reg->value = uint8_t((v | reg->write_set) & reg->write_keep);
    switch (reg->write) {
        case HW_TIMER_COUNT:
            H.timer_reload = uint16_t(H.THB << 8 | H.TLB);
            break;
        case HW_TIMER_CTRL:
            if (v & 0x04) restart_timer();
            break;
        case HW_PAD_CTRL:
            if (pad_latch_requested(v)) latch_pad();
            break;
        case HW_FIXED_BITS:
        case HW_UNWRITABLE:
            break;
    }
}

uint32_t hw_reg_read16(uint32_t address) {
    dbg_printf(0, cpu_state.log_file, "\nRead  HWORD HReg [%08x]:%04x !!!!!!", (unsigned)address,
               (unsigned)register_value(find_register(address)));
    return hw_reg_read8(address);
}

void hw_reg_write16(uint32_t address, uint32_t value) {
    dbg_printf(0, cpu_state.log_file, "\nWrite  HWORD HReg [%08x]:%04x !!!!!!", (unsigned)address,
               (unsigned)(value & 0xFFFF));
    hw_reg_write8(address, value & 0xFF);
}

uint32_t hw_reg_read32(uint32_t address) {
    dbg_printf(0, cpu_state.log_file, "\nRead  WORD HReg [%08x]:%08x !!!!!!", (unsigned)address,
               (unsigned)register_value(find_register(address)));
    return hw_reg_read8(address);
}

void hw_reg_write32(uint32_t address, uint32_t value) {
    dbg_printf(0, cpu_state.log_file, "\nWrite  WORD HReg [%08x]:%08x !!!!!!", (unsigned)address,
               (unsigned)value);
    hw_reg_write8(address, value & 0xFF);
}

// Each bound key is read once, at the moment of the latch, from the top bit
// down so that each only doubles what is there and adds its own bit.
uint16_t read_pad_keys() {
    const PadTranslation& t = current_pad_translation();
    uint32_t bits = 0;
    for (int i = PAD_BOUND_BITS - 1; i >= 0; --i) {
        // Bit 31 of the negated byte is set exactly when the byte is not 0.
        const uint32_t held = (0u - static_cast<uint8_t>(*t.key_of_bit[i])) >> 31;
        bits = bits * 2 + held;
    }
    return static_cast<uint16_t>((bits << PAD_FIRST_BIT) | PAD_ALWAYS_SET);
}

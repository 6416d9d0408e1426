// Hardware control registers at 0x2000000 (link port, pad, timer, wait
// control) and the game-pad word latched on SCR writes.
#pragma once

#include <cstdint>

struct HwRegisters {
    uint8_t SCR, WCR, TCR, THB, TLB;
    uint16_t timer_reload;
    uint8_t SHB, SLB, CDRR, CDTR, CCSR, CCR;
};

constexpr uint32_t HW_REG_BASE = 0x2000000;
// Register addresses, 0x2000000 + 4n.
enum HwRegAddress : uint32_t {
    HW_CCR = 0x2000000,
    HW_CCSR = 0x2000004,
    HW_CDTR = 0x2000008,
    HW_CDRR = 0x200000C,
    HW_SLB = 0x2000010,
    HW_SHB = 0x2000014,
    HW_TLB = 0x2000018,
    HW_THB = 0x200001C,
    HW_TCR = 0x2000020,
    HW_WCR = 0x2000024,
    HW_SCR = 0x2000028,
};

uint32_t hw_reg_read8(uint32_t address);
void hw_reg_write8(uint32_t address, uint32_t value);
uint32_t hw_reg_read16(uint32_t address);
void hw_reg_write16(uint32_t address, uint32_t value);
uint32_t hw_reg_read32(uint32_t address);
void hw_reg_write32(uint32_t address, uint32_t value);

// The 16-bit pad word from Allegro's key array through settings.key_map.
uint16_t read_pad_keys();

// The VIP register file at 0x5F800 and its repeats across 0x40000-0x5FFFF.
#pragma once

#include <cstdint>

// Values alone; the table in vip_registers.cpp decides what an access does. Array elements sit two
// bytes apart on the bus: SPT[0] at 0x48, SPT[1] at 0x4A.
struct VipRegisters {
    uint16_t INTPND, INTENB, INTCLR, DPSTTS, DPCTRL, BRTA, BRTB, BRTC, REST, FRMCYC, CTA, XPSTTS,
        XPCTRL, VER, SPT[4], GPLT[4], JPLT[4], BKCOL;
};

constexpr uint32_t VIP_REG_BASE = 0x5F800;

uint32_t vip_reg_read8(uint32_t address);
void vip_reg_write8(uint32_t address, uint32_t value);
uint32_t vip_reg_read16(uint32_t address);
void vip_reg_write16(uint32_t address, uint32_t value);
uint32_t vip_reg_read32(uint32_t address);
void vip_reg_write32(uint32_t address, uint32_t value);

// State files: the VIP and hardware registers, then VIP memory, the sound
// area, work RAM and SRAM, as one raw dump of fixed layout and no header. The
// CPU registers are not part of it.
#pragma once

#include <cstdio>

#include "bus/memory_map.h"

constexpr int STATE_VIP_REG_COUNT = 25;  // every VIP register but INTCLR and GPLT1
constexpr int STATE_HW_REG_COUNT = 11;

// File offsets of the fields.
constexpr long STATE_VIP_REGS_AT = 0;  // 2 bytes each, high byte first
constexpr long STATE_HW_REGS_AT = STATE_VIP_REGS_AT + 2 * STATE_VIP_REG_COUNT;
constexpr long STATE_VIP_MEMORY_AT = STATE_HW_REGS_AT + STATE_HW_REG_COUNT;
constexpr long STATE_SOUND_AT = STATE_VIP_MEMORY_AT + VIP_MEMORY_SIZE;
constexpr long STATE_WRAM_AT = STATE_SOUND_AT + SOUND_SIZE;
constexpr long STATE_SRAM_AT = STATE_WRAM_AT + WRAM_SIZE;
constexpr long STATE_FILE_SIZE = STATE_SRAM_AT + SRAM_SIZE;  // 337,469

constexpr int STATE_PATH_SIZE = 384;

// The file selector's path buffer, shared by saving and loading and kept
// between uses, so the selector opens on the last state file.
extern char state_path[STATE_PATH_SIZE];

// The state file's stream while a save or load runs; null otherwise.
extern FILE* state_file;

// Menu callbacks: D_O_K when the selector is cancelled or the operation
// failed (after its alert), 0 after a completed save or load.
int save_state();
int load_state();

// Writes the low 16 bits of value to state_file, high byte first; returns 0.
int state_put16(int value);

// Reads two bytes from state_file: (first * 256 + second) in 16 bits.
int state_get16();

// The console debugger: one-letter commands on standard input, everything it
// shows on standard output. Nothing in the program enters it; it stands ready
// for a caller that has a ROM loaded and the CPU reset.
#pragma once

#include <cstdint>

// Reads and carries out commands until "q" or the end of standard input.
void debugger_run();

// r0 to r31, four to a line, then the PSW.
void debugger_dump_registers();

// lines rows of eight halfwords from address, 16 bytes to a row.
void debugger_dump_memory(uint32_t address, int32_t lines);

// Parses a number the way strtoul does where long has 32 bits: leading
// blanks skipped, an optional sign, base 16 (with an optional "0x") or base
// 10. A value too large for 32 bits gives 0xFFFFFFFF, a negative one wraps in
// 32 bits. 1 with *value set when at least one character was consumed, 0
// (and *value untouched) when nothing parses.
int debugger_parse_number(const char* text, int base, uint32_t* value);

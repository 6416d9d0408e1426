// A second V810 interpreter, kept deliberately plain, for differential tests
// of v810_run: every instruction takes each step in the order the console
// defines (timer tick, PC mask, record, ring, ROM check, fetch, r0, decode,
// execute), the flags go straight into the PSW, and every load and store
// goes through the bus. It shares no code with the interpreter beyond what
// both must call: the bus, v810_interrupt, the sub-operation tables,
// pc_list_add, dbg_printf and trace_dump.
#pragma once

#include <cstdint>

// Runs count instructions as v810_run does. Where v810_run would end the
// program at a PC outside ROM, this writes the same trace and dump, leaves the
// log open and returns false.
bool reference_run(int32_t count);

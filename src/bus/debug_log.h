// The levelled debug log. Every trace of the system goes through dbg_printf
// into cpu_state.log_file; nothing is printed unless the level reaches
// debug_level and a log stream is open.
#pragma once

#include <cstdio>

extern int debug_level;  // 10 at start; only the console debugger lowers it

// Formats into the stream exactly as vfprintf does.
int dbg_emit(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A macro so the level test costs nothing on the hot paths of the bus and the
// CPU, and so the compiler still checks each format against its arguments.
#define dbg_printf(level, stream, ...) \
    (((level) >= debug_level && (stream) != nullptr) ? dbg_emit((stream), __VA_ARGS__) : 0)

#include "bus/debug_log.h"

#include <cstdarg>

// High enough that no trace (levels 0 to 8) prints until the console debugger
// lowers it.
int debug_level = 10;

int dbg_emit(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = vfprintf(stream, format, args);
    va_end(args);
    return written;
}

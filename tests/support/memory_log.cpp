/*
 * Points the program's shared debug log at a memory stream; stopping sets log_file to null and the
 * level to 10, whatever they were before.
 */
#include "memory_log.h"

#include <cstdlib>

#include "bus/debug_log.h"
#include "cpu/v810.h"

bool memory_log_start(MemoryLog* log, int level) {
    memory_log_stop(log);
    log->file = open_memstream(&log->buffer, &log->size);
    if (!log->file) return false;
    cpu_state.log_file = log->file;
    debug_level = level;
    return true;
}

std::string memory_log_text(MemoryLog* log) {
    if (!log->file) return std::string();
    // The buffer and size are only up to date after a flush.
    fflush(log->file);
    return std::string(log->buffer, log->size);
}

void memory_log_stop(MemoryLog* log) {
    if (log->file) fclose(log->file);
    free(log->buffer);
    log->file = nullptr;
    log->buffer = nullptr;
    log->size = 0;
    cpu_state.log_file = nullptr;
    debug_level = 10;
}

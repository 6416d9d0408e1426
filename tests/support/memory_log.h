// An in-memory debug log for tests that compare traces: while it is open it
// is cpu_state.log_file, and its text can be read back at any time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct MemoryLog {
    FILE* file = nullptr;
    char* buffer = nullptr;
    size_t size = 0;
};

// Closes any earlier log of this record, opens an empty one as
// cpu_state.log_file and sets debug_level; false when it cannot be opened.
bool memory_log_start(MemoryLog* log, int level);

// What the log has received since it was started; empty when none is open.
std::string memory_log_text(MemoryLog* log);

// Closes the log: no log file and the quiet debug level 10 afterwards.
void memory_log_stop(MemoryLog* log);

// A fresh directory under /tmp for one test: made by mkdtemp, optionally the
// working directory while the test runs, and removed with all it holds
// afterwards (the old working directory first restored).
#pragma once

#include <string>

struct TempDir {
    std::string path;     // empty until made
    std::string old_dir;  // the working directory before temp_dir_enter
};

// Makes "/tmp/<prefix>XXXXXX"; false (reason on stderr) when it cannot.
bool temp_dir_make(TempDir* dir, const char* prefix);

// Makes the directory and changes into it, keeping the old working directory.
bool temp_dir_enter(TempDir* dir, const char* prefix);

// Goes back to the old working directory if entered, then removes the
// directory and everything in it; false when either fails.
bool temp_dir_remove(TempDir* dir);

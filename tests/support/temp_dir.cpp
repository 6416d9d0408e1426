/*
 * Gives a test its own directory and clears it away afterwards. Entering makes the directory first
 * and then moves into it; removal goes back first and then deletes. Removal acts on whichever
 * strings in the record are non-empty, so it also suits a record that was only made.
 */
#include "temp_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

bool temp_dir_make(TempDir* dir, const char* prefix) {
    std::string templ = std::string("/tmp/") + prefix + "XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable copy ending in a null.
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        fprintf(stderr, "temp_dir_make: mkdtemp %s: %s\n", templ.c_str(), strerror(errno));
        return false;
    }
    dir->path = name.data();
    return true;
}

bool temp_dir_enter(TempDir* dir, const char* prefix) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) {
        fprintf(stderr, "temp_dir_enter: getcwd: %s\n", strerror(errno));
        return false;
    }
    if (!temp_dir_make(dir, prefix)) return false;
    if (chdir(dir->path.c_str()) != 0) {
        fprintf(stderr, "temp_dir_enter: chdir %s: %s\n", dir->path.c_str(), strerror(errno));
        return false;
    }
    dir->old_dir = cwd;
    return true;
}

bool temp_dir_remove(TempDir* dir) {
    bool ok = true;
    if (!dir->old_dir.empty()) {
        if (chdir(dir->old_dir.c_str()) != 0) {
            fprintf(stderr, "temp_dir_remove: chdir %s: %s\n", dir->old_dir.c_str(),
                    strerror(errno));
            ok = false;
        }
        // Cleared even after a failure, as path is below, so a second call finds nothing to do and
        // returns true.
        dir->old_dir.clear();
    }
    if (!dir->path.empty()) {
        std::error_code error;
        std::filesystem::remove_all(dir->path, error);
        if (error) {
            fprintf(stderr, "temp_dir_remove: %s: %s\n", dir->path.c_str(),
                    error.message().c_str());
            ok = false;
        }
        dir->path.clear();
    }
    return ok;
}

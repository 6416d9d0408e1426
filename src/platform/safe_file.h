// Files are outside input, and so is whatever stands at a path. Reading
// opens only regular files, without ever blocking on a FIFO or a device;
// writing makes a new file beside the target and renames it into place, so a
// link at the name is replaced, never written through, a failed write leaves
// the old file as it was, and a replaced file keeps its permissions.
#pragma once

#include <allegro.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Opens path for reading ("r" or "rb") when what the opened descriptor names
// is a regular file: the open does not block, then fstat decides. Anything
// else (missing, a directory, a FIFO, a device) gives nullptr with errno set.
FILE* open_regular_file(const char* path, const char* mode);

// Reads the whole regular file at path into *bytes, at most limit bytes; a
// longer file fails (errno EFBIG). False on any failure, *bytes then empty.
bool read_regular_file(const char* path, std::vector<uint8_t>* bytes, size_t limit);

// A file being written to replace the one at final_path.
struct ReplacingFile {
    FILE* stream = nullptr;
    std::string final_path;
    std::string temp_path;
};

// Creates a new file exclusively beside path (same directory) and opens it
// with mode ("w" or "wb"). When a regular file stands at path, the new one
// takes its permission bits, and a file the user may not write is refused
// (errno from access) as fopen's "w" would refuse it; otherwise the new file
// has the permissions fopen would give (0666 less the umask). Where the file
// system refuses to change the new file's bits it stays 0600, never wider
// than the file it replaces, and the write goes on. False when it cannot be
// created; nothing is left behind.
bool replacing_file_open(ReplacingFile* file, const char* path, const char* mode);

// How a new file is given its target's permission bits: fchmod, or a test's
// stand-in for a file system that refuses it.
extern int (*new_file_chmod)(int fd, mode_t mode);

// Flushes the new file to disk, closes it and renames it over the target (a
// link there is replaced). On any failure (an earlier write error, the sync,
// the close, the rename) the new file is removed, the target is untouched,
// and the result is false.
bool replacing_file_commit(ReplacingFile* file);

// Closes and removes the new file; the target is untouched.
void replacing_file_abort(ReplacingFile* file);

// Writes the whole buffer to path through a replacing file; true on success.
bool write_replacing_file(const char* path, const void* data, size_t size);

// save_bmp through a replacing file: 0 on success, non-zero on failure, as
// save_bmp answers.
int save_bmp_replacing(const char* name, BITMAP* bmp, const RGB* pal);

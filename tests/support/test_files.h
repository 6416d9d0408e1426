// Files and captured output for tests: writing a file, reading one back as
// text, and collecting what a piece of code prints on standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Writes bytes to path, replacing the file; true on success.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// The whole file as text; empty when it cannot be opened.
std::string read_text(const std::string& path);

// Everything written to stream so far: flushes it, rewinds and reads to the end.
std::string read_stream(FILE* stream);

// Runs fn with standard output going to a temporary file; returns the text.
std::string capture_stdout(const std::function<void()>& fn);

// The names a directory holds (the working directory by default).
std::set<std::string> directory_entries(const std::string& dir = ".");

// Caps the size of any file this process writes, so that a write runs out of
// room the way it does on a full disk; for child processes only (it exits
// with status 3 when the limit cannot be set).
void limit_file_size(unsigned long bytes);

// Makes the process an ordinary user who owns nothing here (nobody, 65534)
// when it runs as root, who may write any file; for child processes only
// (it exits with status 5 when the change fails).
void become_unprivileged();

// Whether become_unprivileged can work here: false as root in a user
// namespace that maps root alone (rootless containers), where no other user
// exists to become. Tried in a child, so this process keeps its rights.
bool can_become_unprivileged();

// Why a test that needs become_unprivileged is skipped where it cannot work.
extern const char* const no_unprivileged_user;

// Files and captured output for tests: writing a file, reading one back as
// text, and collecting what a piece of code prints on standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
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

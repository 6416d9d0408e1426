// Builds zip archives in memory for the zip reader's tests: stored and
// deflated members, with every header field the reader looks at open to
// override so damaged and unusual archives can be made in a few lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One member. Fields left at -1 take the value a well-formed archive has.
struct ZipBuildMember {
    std::string name;
    std::vector<uint8_t> data;
    bool deflate = false;  // raw DEFLATE through zlib, else stored

    int method = -1;        // central method (default 0 or 8)
    int local_method = -1;  // local method (default: the central one)
    int version_needed = 0x14;
    int os_needed = 0;
    int disk_start = 0;
    int64_t central_compressed_size = -1;
    int64_t central_uncompressed_size = -1;
    int64_t local_compressed_size = -1;
    int64_t local_uncompressed_size = -1;
    int64_t local_offset = -1;  // central directory's pointer to the local header
    std::string local_name;     // empty: the member's name
    std::string extra;          // both the local and the central extra field
    std::string comment;        // entry comment in the central directory
};

struct ZipBuildArchive {
    std::vector<ZipBuildMember> members;
    int disk_number = 0;
    int directory_disk = 0;
    int disk_entries = -1;   // default: members.size()
    int total_entries = -1;  // default: members.size()
    int64_t directory_size = -1;
    int64_t directory_offset = -1;
    std::string comment;  // archive comment, after the end record
};

// The archive's bytes.
std::vector<uint8_t> zip_build(const ZipBuildArchive& archive);
// A raw DEFLATE stream (no zlib header) of data at the given zlib level
// (0 gives stored blocks).
std::vector<uint8_t> zip_deflate_raw(const std::vector<uint8_t>& data, int level = 9);
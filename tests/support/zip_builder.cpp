/*
 * Builds a ZIP archive in memory whose headers can be made to disagree with its contents. One pass
 * over the members writes each local header and body to the file and the matching central entry to
 * a separate buffer. That buffer is then appended, followed by the end record. Overrides change
 * only the numbers written, not the bodies or the layout.
 */
#include "zip_builder.h"

#include <zlib.h>

#include <cstring>

namespace {

void put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>* out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put_bytes(std::vector<uint8_t>* out, const std::string& s) {
    out->insert(out->end(), s.begin(), s.end());
}

// A negative override means none, so 0 can be forced. Where put16 writes the result, only the low
// 16 bits survive: 70000 becomes 4464.
uint32_t pick(int64_t override_value, uint32_t normal) {
    return override_value < 0 ? normal : static_cast<uint32_t>(override_value);
}

}  // namespace

std::vector<uint8_t> zip_deflate_raw(const std::vector<uint8_t>& data, int level) {
    z_stream strm;
    memset(&strm, 0, sizeof strm);
    std::vector<uint8_t> out;
    // Negative window bits ask zlib for a bare deflate stream without its header and checksum, the
    // form ZIP stores.
    if (deflateInit2(&strm, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    // Sized for the worst case, so one deflate call with Z_FINISH can complete the stream.
    out.resize(deflateBound(&strm, data.size()) + 16);
    strm.next_in = const_cast<Bytef*>(data.data());
    strm.avail_in = static_cast<uInt>(data.size());
    strm.next_out = out.data();
    strm.avail_out = static_cast<uInt>(out.size());
    deflate(&strm, Z_FINISH);
    out.resize(strm.total_out);
    deflateEnd(&strm);
    return out;
}

std::vector<uint8_t> zip_build(const ZipBuildArchive& archive) {
    std::vector<uint8_t> file;
    std::vector<uint8_t> directory;
    for (const ZipBuildMember& m : archive.members) {
        std::vector<uint8_t> body = m.deflate ? zip_deflate_raw(m.data) : m.data;
        // The deflate flag alone decides how the body is packed. Overriding method to 99 changes
        // the central header, and the local one too unless local_method has its own override.
        uint32_t method = pick(m.method, m.deflate ? 8 : 0);
        uint32_t local_method = pick(m.local_method, method);
        // Taken over the unpacked data, as ZIP requires, and written alike to both headers.
        uint32_t crc =
            static_cast<uint32_t>(crc32(0, m.data.data(), static_cast<uInt>(m.data.size())));
        uint32_t csize = static_cast<uint32_t>(body.size());
        uint32_t usize = static_cast<uint32_t>(m.data.size());
        // Read before the local header is added, so it is where that header starts.
        uint32_t offset = static_cast<uint32_t>(file.size());
        const std::string& local_name = m.local_name.empty() ? m.name : m.local_name;
        // The system goes in the high byte: 3 and version 20 give 0x0314.
        uint32_t version = (static_cast<uint32_t>(m.os_needed) << 8) | (m.version_needed & 0xFF);

        put32(&file, 0x04034B50);
        put16(&file, version);
        put16(&file, 0);  // flags
        put16(&file, local_method);
        put16(&file, 0);     // time
        put16(&file, 0x21);  // date 1980-01-01
        put32(&file, crc);
        put32(&file, pick(m.local_compressed_size, csize));
        put32(&file, pick(m.local_uncompressed_size, usize));
        put16(&file, static_cast<uint32_t>(local_name.size()));
        put16(&file, static_cast<uint32_t>(m.extra.size()));
        put_bytes(&file, local_name);
        put_bytes(&file, m.extra);
        file.insert(file.end(), body.begin(), body.end());

        put32(&directory, 0x02014B50);
        put16(&directory, 0x0314);  // made by: Unix, 2.0
        put16(&directory, version);
        put16(&directory, 0);
        put16(&directory, method);
        put16(&directory, 0);
        put16(&directory, 0x21);
        put32(&directory, crc);
        put32(&directory, pick(m.central_compressed_size, csize));
        put32(&directory, pick(m.central_uncompressed_size, usize));
        put16(&directory, static_cast<uint32_t>(m.name.size()));
        put16(&directory, static_cast<uint32_t>(m.extra.size()));
        put16(&directory, static_cast<uint32_t>(m.comment.size()));
        put16(&directory, static_cast<uint32_t>(m.disk_start));
        put16(&directory, 0);  // internal attributes
        put32(&directory, 0);  // external attributes
        put32(&directory, pick(m.local_offset, offset));
        put_bytes(&directory, m.name);
        put_bytes(&directory, m.extra);
        put_bytes(&directory, m.comment);
    }
    // For one stored member named "a" with 3 bytes, no extra, comments or overrides, this is 30 +
    // 1 + 3 = 34. The directory adds 46 + 1 and the end record 22, 103 bytes in all.
    uint32_t directory_offset = static_cast<uint32_t>(file.size());
    file.insert(file.end(), directory.begin(), directory.end());
    uint32_t entries = static_cast<uint32_t>(archive.members.size());

    put32(&file, 0x06054B50);
    put16(&file, static_cast<uint32_t>(archive.disk_number));
    put16(&file, static_cast<uint32_t>(archive.directory_disk));
    put16(&file, pick(archive.disk_entries, entries));
    put16(&file, pick(archive.total_entries, entries));
    put32(&file, pick(archive.directory_size, static_cast<uint32_t>(directory.size())));
    put32(&file, pick(archive.directory_offset, directory_offset));
    put16(&file, static_cast<uint32_t>(archive.comment.size()));
    put_bytes(&file, archive.comment);
    return file;
}

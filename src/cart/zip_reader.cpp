#include "cart/zip_reader.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/inflate.h"
#include "platform/safe_file.h"

// With 1, messages go to zip_message_stream and are dropped while that is null, which is how both
// variables start. Other values send them to stdout.
int zip_message_to_stream = 1;
FILE* zip_message_stream = nullptr;

namespace {

// End-of-central-directory record, 22 bytes in the file.
struct ZipEndRecord {
    uint32_t signature;
    uint16_t disk_number;
    uint16_t directory_disk;
    // Must equal total_entries, or the archive is taken to span disks.
    uint16_t disk_entries;
    uint16_t total_entries;
    uint32_t directory_size;
    // Counted from the start of the file.
    uint32_t directory_offset;
    uint16_t comment_length;
};

// Central-directory file header, 46 bytes, then name, extra field, comment.
struct ZipCentralEntry {
    uint32_t signature;
    uint8_t version_made;
    uint8_t host_os;
    // Tenths of a format version: 0x14 is 20, version 2.0, the highest that zip_find_member takes.
    uint8_t version_needed;
    uint8_t os_needed;
    uint16_t flags;
    uint16_t method;
    uint16_t mod_time;
    uint16_t mod_date;
    uint32_t crc32;
    uint32_t compressed_size;
    // The size a caller is told when its limit is too small. The local header carries its own
    // copy, which sets the size of the result.
    uint32_t uncompressed_size;
    uint16_t name_length;
    uint16_t extra_length;
    uint16_t comment_length;
    uint16_t disk_start;
    uint16_t internal_attributes;
    uint32_t external_attributes;
    // Where the member's local header starts, from the start of the file.
    uint32_t local_offset;
    const uint8_t* name;  // into zip_read_buffer, not zero-terminated
};

// Local file header, 30 bytes, then name and extra field.
struct ZipLocalHeader {
    uint32_t signature;
    uint16_t version_needed;
    uint16_t flags;
    uint16_t method;
    uint16_t mod_time;
    uint16_t mod_date;
    uint32_t crc32;
    uint32_t compressed_size;
    uint32_t uncompressed_size;
    uint16_t name_length;
    uint16_t extra_length;
    const uint8_t* name;  // into zip_read_buffer
};

// Besides sizing the buffer, this bounds how far back the end record is sought and how much of the
// central directory is seen.
constexpr int ZIP_READ_SIZE = 8192;
constexpr int ZIP_END_RECORD_SIZE = 22;
constexpr int ZIP_CENTRAL_ENTRY_SIZE = 46;
constexpr int ZIP_LOCAL_HEADER_SIZE = 30;
// Names are compared and handed out cut to 254 characters in 256 bytes.
constexpr int ZIP_NAME_BUFFER = 256;
constexpr int ZIP_NAME_MAX = 254;
constexpr int ZIP_MESSAGE_SIZE = 256;

constexpr uint16_t ZIP_METHOD_STORED = 0;
constexpr uint16_t ZIP_METHOD_DEFLATED = 8;

// zip_base_name points into this copy once an archive has been opened, so the caller's path need
// not outlive the call.
char zip_path_copy[256];
const char* zip_base_name = "";
// Length of the archive being read; the header and data steps check offsets against it.
int32_t zip_file_length = 0;
uint8_t zip_read_buffer[ZIP_READ_SIZE];

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void zip_message(const char* format, ...) {
    char text[ZIP_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);  // long base names are cut
    va_end(args);
    if (zip_message_to_stream == 1) {
        if (zip_message_stream != nullptr) fputs(text, zip_message_stream);
    } else {
        fputs(text, stdout);
    }
}

// Built from single bytes, so neither alignment nor the host's byte order matters: 50 4B gives
// 0x4B50.
uint16_t zip_read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned before its shift; a plain p[3] of 0x80 or more would be shifted
// into the sign bit of an int.
uint32_t zip_read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Leaves the file position at the end, so a caller has to seek before it reads.
int get_file_length(FILE* fp, int32_t* length) {
    if (fseek(fp, 0, SEEK_END) != 0) return -1;
    long pos = ftell(fp);
    // Offsets in a zip are 32-bit and our length is signed: larger files
    // cannot be described, so they count as a failure.
    if (pos < 0 || pos > INT32_MAX) return -1;
    *length = static_cast<int32_t>(pos);
    return 0;
}

// The last non-empty component of the path, split at "/", "\" and ":".
void zip_set_base_name(const char* path) {
    snprintf(zip_path_copy, sizeof zip_path_copy, "%s", path);
    zip_base_name = "";
    for (char* p = zip_path_copy; *p != '\0'; ++p) {
        // Separators are overwritten with zeros, so a character that follows a zero starts a
        // component. A trailing separator starts none: "roms/game.zip/" still gives "game.zip".
        if (*p == '/' || *p == '\\' || *p == ':') {
            *p = '\0';
        } else if (p == zip_path_copy || p[-1] == '\0') {
            zip_base_name = p;
        }
    }
}

// Upper-cases a-z only, zero-terminated; out holds length + 1 bytes.
void zip_upper_copy(const uint8_t* name, size_t length, char* out) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = name[i];
        // Done by hand so that the locale has no say; bytes of 0x80 and above pass unchanged.
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        out[i] = static_cast<char>(c);
    }
    out[length] = '\0';
}

// An entry's name as the reader compares and lists it: upper-cased and cut
// to 254 characters.
void zip_make_name(const uint8_t* name, size_t length, char out[ZIP_NAME_BUFFER]) {
    zip_upper_copy(name, length > ZIP_NAME_MAX ? ZIP_NAME_MAX : length, out);
}

int zip_find_end_signature(const uint8_t* buffer, int count, int* position) {
    // Runs backwards, so the last signature in the buffer wins. It starts 22 bytes before the end,
    // which leaves room for a whole record behind a hit. With fewer than 22 bytes the loop does
    // not run and the search fails.
    for (int i = count - ZIP_END_RECORD_SIZE; i >= 0; --i) {
        if (buffer[i] == 0x50 && buffer[i + 1] == 0x4B && buffer[i + 2] == 0x05 &&
            buffer[i + 3] == 0x06) {
            *position = i;
            return 0;
        }
    }
    return -1;
}

// Returns 0 when the record is parsed, -1 when the file cannot be read and 1 when no signature is
// found. zip_open_archive passes these on to its callers.
int zip_read_end_record(FILE* fp, ZipEndRecord* end) {
    // A file shorter than 8 KB is read whole, since a seek to before its start would fail. In a
    // longer one the record is found if its trailing comment leaves it inside the last 8 KB.
    int n = zip_file_length < ZIP_READ_SIZE ? static_cast<int>(zip_file_length) : ZIP_READ_SIZE;
    if (fseek(fp, -static_cast<long>(n), SEEK_END) != 0) {
        zip_message("Error in zipfile %s: fseek failed\n", zip_base_name);
        return -1;
    }
    if (fread(zip_read_buffer, 1, n, fp) != static_cast<size_t>(n)) {
        zip_message("Error in zipfile %s: couldn't read %ld bytes from end of file\n",
                    zip_base_name, static_cast<long>(n));
        return -1;
    }
    int pos = 0;
    if (zip_find_end_signature(zip_read_buffer, n, &pos) != 0) {
        zip_message("Error in zipfile %s: couldn't find 'end of central dir' signature\n",
                    zip_base_name);
        return 1;
    }
    // The search has made sure that 22 bytes lie behind this position, so the fixed offsets stay
    // inside what was read.
    const uint8_t* p = zip_read_buffer + pos;
    end->signature = zip_read_u32(p);
    end->disk_number = zip_read_u16(p + 4);
    end->directory_disk = zip_read_u16(p + 6);
    end->disk_entries = zip_read_u16(p + 8);
    end->total_entries = zip_read_u16(p + 10);
    end->directory_size = zip_read_u32(p + 12);
    end->directory_offset = zip_read_u32(p + 16);
    end->comment_length = zip_read_u16(p + 20);
    return 0;
}

// Steps shared by both operations: base name, open, length, end record and
// the single-disk test. On success the archive is open in *fp.
int zip_open_archive(const char* path, FILE** fp, ZipEndRecord* end) {
    // Comes first because the messages of the later steps print the base name.
    zip_set_base_name(path);
    // Only a regular file is an archive: a FIFO or a device would block the
    // open or feed the reads without end.
    *fp = open_regular_file(path, "rb");
    if (*fp == nullptr) {
        zip_message("Could not open zipfile %s\n", path);
        return -1;
    }
    if (get_file_length(*fp, &zip_file_length) != 0) {
        zip_message("Error in zipfile %s: get_file_length() failed\n", zip_base_name);
        fclose(*fp);
        return -1;
    }
    // From here on a failure closes the file before returning, so a caller has something to close
    // only after a 0.
    int result = zip_read_end_record(*fp, end);
    if (result != 0) {
        zip_message("Error reading 'end of central directory' in zipfile %s\n", zip_base_name);
        fclose(*fp);
        return result;
    }
    // The count is taken as signed, which refuses zero and also 0x8000 and above: 40000 becomes
    // -25536. The loops over the entries use the same cast.
    if (end->directory_disk != end->disk_number || end->disk_entries != end->total_entries ||
        static_cast<int16_t>(end->total_entries) <= 0) {
        zip_message("Unsupported zipfile %s: zipfile cannot span disks\n", zip_base_name);
        fclose(*fp);
        return -1;
    }
    return 0;
}

// Needs 46 readable bytes at p. The name pointer is set without a look at name_length;
// zip_next_entry checks afterwards that the name lies inside the buffer.
void zip_parse_central_entry(const uint8_t* p, ZipCentralEntry* e) {
    e->signature = zip_read_u32(p);
    e->version_made = p[4];
    e->host_os = p[5];
    e->version_needed = p[6];
    e->os_needed = p[7];
    e->flags = zip_read_u16(p + 8);
    e->method = zip_read_u16(p + 10);
    e->mod_time = zip_read_u16(p + 12);
    e->mod_date = zip_read_u16(p + 14);
    e->crc32 = zip_read_u32(p + 16);
    e->compressed_size = zip_read_u32(p + 20);
    e->uncompressed_size = zip_read_u32(p + 24);
    e->name_length = zip_read_u16(p + 28);
    e->extra_length = zip_read_u16(p + 30);
    e->comment_length = zip_read_u16(p + 32);
    e->disk_start = zip_read_u16(p + 34);
    e->internal_attributes = zip_read_u16(p + 36);
    e->external_attributes = zip_read_u32(p + 38);
    e->local_offset = zip_read_u32(p + 42);
    e->name = p + ZIP_CENTRAL_ENTRY_SIZE;
}

// Reads up to 8 KB of the central directory; *count gets the bytes read.
int zip_read_directory(FILE* fp, const ZipEndRecord* end, int* count) {
    // A longer directory is cut here, and the walk then ends at the first entry that is not whole.
    int n = end->directory_size < static_cast<uint32_t>(ZIP_READ_SIZE)
                ? static_cast<int>(end->directory_size)
                : ZIP_READ_SIZE;
    if (fseek(fp, static_cast<long>(end->directory_offset), SEEK_SET) != 0) {
        zip_message("Error in zipfile %s: couldn't fseek to start of central directory\n",
                    zip_base_name);
        return -1;
    }
    if (fread(zip_read_buffer, 1, n, fp) != static_cast<size_t>(n)) {
        zip_message("Error in zipfile %s: couldn't read %ld bytes from central directory\n",
                    zip_base_name, static_cast<long>(n));
        return -1;
    }
    *count = n;
    return 0;
}

// Parses the entry at *cursor and moves the cursor past it. The walk ends
// (non-zero) at an entry that does not lie wholly inside the bytes read.
int zip_next_entry(int count, int* cursor, ZipCentralEntry* e) {
    // Checked before parsing, so that the fixed part is never read past the bytes loaded.
    if (count - *cursor < ZIP_CENTRAL_ENTRY_SIZE) return -1;
    zip_parse_central_entry(zip_read_buffer + *cursor, e);
    // At most 46 + 3 * 65535 = 196651, so the sum fits even a 32-bit long.
    long entry_size = static_cast<long>(ZIP_CENTRAL_ENTRY_SIZE) + e->name_length + e->extra_length +
                      e->comment_length;
    // Leaves the cursor alone on failure, though *e has been filled by then.
    if (entry_size > count - *cursor) return -1;
    *cursor += static_cast<int>(entry_size);
    return 0;
}

int zip_name_equal(const char* entry_name, const char* requested) {
    size_t entry_length = strlen(entry_name);
    if (entry_length == strlen(requested)) return strcmp(entry_name, requested);
    // A trailing slash marks a directory, which has no data to extract.
    if (entry_length > 0 && entry_name[entry_length - 1] == '/') return 1;
    // The last non-empty component must equal the requested name.
    const char* last = nullptr;
    // A component starts at the first character or right after a slash. The test for the first
    // character comes before p[-1], which would otherwise be read in front of the string.
    for (const char* p = entry_name; *p != '\0'; ++p) {
        if (*p != '/' && (p == entry_name || p[-1] == '/')) last = p;
    }
    // An empty entry name gets here; a name made of slashes has already left above.
    if (last == nullptr) return 1;
    return strcmp(last, requested);
}

// Takes the first entry that matches the name and passes the tests. A match that fails one does
// not end the search, so a later entry of the same name can still be taken.
int zip_find_member(FILE* fp, const char* name, const ZipEndRecord* end, ZipCentralEntry* entry) {
    int count = 0;
    if (zip_read_directory(fp, end, &count) != 0) return -1;
    int cursor = 0;
    for (int i = 0; i < static_cast<int16_t>(end->total_entries); ++i) {
        ZipCentralEntry e;
        // An entry cut off by the buffer ends the search, and the member then counts as not found.
        if (zip_next_entry(count, &cursor, &e) != 0) break;
        char entry_name[ZIP_NAME_BUFFER];
        zip_make_name(e.name, e.name_length, entry_name);
        if (zip_name_equal(entry_name, name) != 0) continue;
        // Every test runs, so each reason for a rejection is told.
        bool accepted = true;
        if (e.method != ZIP_METHOD_STORED && e.method != ZIP_METHOD_DEFLATED) {
            zip_message("Error in zipfile %s: compression method for file %s unsupported.\n",
                        zip_base_name, name);
            zip_message("Method: $%04x  must be $0000 (Stored) or $0008 (Deflated)\n",
                        static_cast<unsigned>(e.method));
            accepted = false;
        }
        if (e.version_needed > 0x14) {
            zip_message("Error in zipfile %s: version for file %s too new.\n", zip_base_name, name);
            zip_message("Version: $%02x must be $14 or less\n",
                        static_cast<unsigned>(e.version_needed));
            accepted = false;
        }
        if (e.os_needed != 0) {
            zip_message("Error in zipfile %s: OS for file %s not supported.\n", zip_base_name,
                        name);
            zip_message("OS: $%02x must be $00\n", static_cast<unsigned>(e.os_needed));
            accepted = false;
        }
        if (e.disk_start != end->disk_number) {
            zip_message("Error in zipfile %s: zipfile cannot span disks\n", zip_base_name);
            accepted = false;
        }
        if (accepted) {
            *entry = e;
            // The copied entry's name still points into zip_read_buffer and holds good until the
            // next read into it.
            return 0;
        }
    }
    return -1;
}

// Writes the names back to back, each with its zero. *count is added to, not set, so the caller
// must start it at zero. The entry serves as working space for the walk.
int zip_collect_names(FILE* fp, const ZipEndRecord* end, ZipCentralEntry* entry, char* buffer,
                      int capacity, int* count) {
    int bytes = 0;
    if (zip_read_directory(fp, end, &bytes) != 0) return -1;
    int cursor = 0;
    int position = 0;
    for (int i = 0; i < static_cast<int16_t>(end->total_entries); ++i) {
        if (zip_next_entry(bytes, &cursor, entry) != 0) break;
        char name[ZIP_NAME_BUFFER];
        zip_make_name(entry->name, entry->name_length, name);
        // The zero counts too: with 4 bytes left, a name of 4 characters needs 5 and ends the
        // list. A null buffer ends it at the first name, with success and nothing counted.
        int size = static_cast<int>(strlen(name)) + 1;
        // The list stays a prefix of the directory: once a name does not
        // fit, it and every later name are left out.
        if (buffer == nullptr || size > capacity - position) break;
        memcpy(buffer + position, name, size);
        position += size;
        *count += 1;
    }
    return 0;
}

int zip_read_local_header(FILE* fp, const ZipCentralEntry* entry, ZipLocalHeader* local) {
    // Computed in 64 bits, because an offset beyond the end of the file gives a negative n, which
    // the size test below refuses.
    int64_t n = static_cast<int64_t>(zip_file_length) - entry->local_offset;
    if (n > ZIP_READ_SIZE) n = ZIP_READ_SIZE;
    if (fseek(fp, static_cast<long>(entry->local_offset), SEEK_SET) != 0) {
        zip_message("Error in zipfile %s: couldn't fseek to local file header\n", zip_base_name);
        return -1;
    }
    // A header that the file cannot hold whole would be parsed from stale
    // buffer contents.
    if (n < ZIP_LOCAL_HEADER_SIZE) {
        zip_message("Error in zipfile %s: couldn't read %ld bytes from local file header",
                    zip_base_name, static_cast<long>(n < 0 ? 0 : n));
        return -1;
    }
    // Overwrites the directory bytes, so entry->name no longer points at the entry's name after
    // this. The numeric fields were copied and stay valid.
    if (fread(zip_read_buffer, 1, static_cast<size_t>(n), fp) != static_cast<size_t>(n)) {
        zip_message("Error in zipfile %s: couldn't read %ld bytes from local file header",
                    zip_base_name, static_cast<long>(n));
        return -1;
    }
    // The local header lacks the two bytes of version_made and host_os, so version_needed through
    // extra_length lie two bytes earlier than in a central entry.
    const uint8_t* p = zip_read_buffer;
    local->signature = zip_read_u32(p);
    local->version_needed = zip_read_u16(p + 4);
    local->flags = zip_read_u16(p + 6);
    local->method = zip_read_u16(p + 8);
    local->mod_time = zip_read_u16(p + 10);
    local->mod_date = zip_read_u16(p + 12);
    local->crc32 = zip_read_u32(p + 14);
    local->compressed_size = zip_read_u32(p + 18);
    local->uncompressed_size = zip_read_u32(p + 22);
    local->name_length = zip_read_u16(p + 26);
    local->extra_length = zip_read_u16(p + 28);
    local->name = p + ZIP_LOCAL_HEADER_SIZE;
    return 0;
}

// Checks that the member's data lie in the file, allocates count bytes and
// reads the first count of them; a deflated member reads the rest in pieces
// from where this leaves the stream.
int zip_read_member_data(FILE* fp, const ZipCentralEntry* entry, const ZipLocalHeader* local,
                         uint8_t** data, uint32_t count) {
    int64_t offset = static_cast<int64_t>(entry->local_offset) + ZIP_LOCAL_HEADER_SIZE +
                     local->name_length + local->extra_length;
    // The size comes from the file: data that cannot be in it are refused
    // before anything is allocated.
    if (offset + local->compressed_size > zip_file_length) {
        zip_message("Error in zipfile %s: couldn't read %ld bytes of compressed data\n",
                    zip_base_name, static_cast<long>(local->compressed_size));
        return -1;
    }
    // One spare byte so an empty member still gets a buffer of its own.
    uint8_t* buffer = static_cast<uint8_t*>(malloc(count + size_t{1}));
    if (buffer == nullptr) {
        zip_message("Couldn't allocate %ld bytes for input buffer for zipfile %s\n",
                    static_cast<long>(count), zip_base_name);
        return -1;
    }
    if (fseek(fp, static_cast<long>(offset), SEEK_SET) != 0) {
        zip_message("Error reading zipfile %s: fseek to compressed data failed\n", zip_base_name);
        free(buffer);
        return -1;
    }
    if (fread(buffer, 1, count, fp) != count) {
        zip_message("Error in zipfile %s: couldn't read %ld bytes of compressed data\n",
                    zip_base_name, static_cast<long>(local->compressed_size));
        free(buffer);
        return -1;
    }
    *data = buffer;
    return 0;
}

// The compressed data still to be read while a member is inflated: the
// decoder asks for them a piece at a time, so memory never follows the
// compressed size a header claims.
constexpr uint32_t ZIP_INPUT_PIECE = 65536;
FILE* zip_input_file = nullptr;
uint8_t* zip_input_piece = nullptr;
uint32_t zip_input_left = 0;
bool zip_input_failed = false;

// Buffers of one member read; whatever is still here at the end is released.
struct ZipExtraction {
    // Filled for a deflated member; a stored one is read straight into result.
    uint8_t* compressed;
    uint8_t* result;
    // What the caller is told on success, which for a stored member can be less than the bytes
    // held.
    int32_t result_size;
};

int zip_inflate_member(FILE* fp, const ZipCentralEntry* entry, const ZipLocalHeader* local,
                       ZipExtraction* x) {
    uint32_t first =
        local->compressed_size < ZIP_INPUT_PIECE ? local->compressed_size : ZIP_INPUT_PIECE;
    if (zip_read_member_data(fp, entry, local, &x->compressed, first) != 0) {
        zip_message("Could not create input buffer for zipfile %s\n", zip_base_name);
        return -1;
    }
    deflate_input = x->compressed;
    deflate_input_size = first;
    zip_input_file = fp;
    zip_input_piece = x->compressed;
    zip_input_left = local->compressed_size - first;
    zip_input_failed = false;
    // Zero-filled, so a stream that ends early leaves no stale memory behind.
    x->result = static_cast<uint8_t*>(calloc(local->uncompressed_size + size_t{1}, 1));
    if (x->result == nullptr) {
        zip_message("Couldn't allocate %d bytes for zipfile %s output buffer\n",
                    static_cast<int>(local->uncompressed_size), zip_base_name);
        return -1;
    }
    deflate_output = x->result;
    deflate_output_size = local->uncompressed_size;
    deflate_window = static_cast<uint8_t*>(malloc(DEFLATE_WINDOW_SIZE));
    if (deflate_window == nullptr) {
        zip_message("Could not create 32K sliding window for zipfile %s\n", zip_base_name);
        return -1;
    }
    int code = deflate_decode();
    if (zip_input_failed) {
        zip_message("Error in zipfile %s: couldn't read %ld bytes of compressed data\n",
                    zip_base_name, static_cast<long>(local->compressed_size));
        return -1;
    }
    if (code != 0) {
        zip_message("Error %d inflating compressed file from zipfile %s\n", code, zip_base_name);
        return code;
    }
    x->result_size = static_cast<int32_t>(local->uncompressed_size);
    return 0;
}

int zip_extract_member(FILE* fp, const char* name, const ZipEndRecord* end, int* size,
                       ZipExtraction* x) {
    ZipCentralEntry entry;
    if (zip_find_member(fp, name, end, &entry) != 0) {
        zip_message("Could not find %s in zipfile %s\n", name, zip_base_name);
        return -1;
    }
    ZipLocalHeader local;
    if (zip_read_local_header(fp, &entry, &local) != 0) {
        zip_message("Error reading 'local file header' in zipfile %s\n", zip_base_name);
        return -1;
    }
    // A size the int protocol cannot carry is refused rather than passing
    // the signed comparison as a negative number.
    if (entry.uncompressed_size > static_cast<uint32_t>(INT32_MAX)) return -1;
    if (static_cast<int32_t>(entry.uncompressed_size) > *size) {
        *size = static_cast<int32_t>(entry.uncompressed_size);
        return -2;
    }
    // The local header decides the result's size; it may not promise the
    // caller more than the caller said it would take.
    if (local.uncompressed_size > static_cast<uint32_t>(*size)) {
        zip_message("Error reading 'local file header' in zipfile %s\n", zip_base_name);
        return -1;
    }
    switch (local.method) {
        case ZIP_METHOD_STORED: {
            // Only the bytes the result can hold are read: a compressed size
            // far above the uncompressed one allocates nothing for the rest,
            // and the size reported is never more than was read.
            uint32_t held = local.uncompressed_size < local.compressed_size
                                ? local.uncompressed_size
                                : local.compressed_size;
            if (zip_read_member_data(fp, &entry, &local, &x->result, held) != 0) {
                zip_message("Couldn't extract uncompressed file from zipfile %s\n", zip_base_name);
                return -1;
            }
            x->result_size = static_cast<int32_t>(held);
            return 0;
        }
        case ZIP_METHOD_DEFLATED:
            return zip_inflate_member(fp, &entry, &local, x);
        default:
            return -1;
    }
}

}  // namespace

int deflate_fill_input() {
    uint32_t count = zip_input_left < ZIP_INPUT_PIECE ? zip_input_left : ZIP_INPUT_PIECE;
    deflate_input_size = 0;
    if (count == 0) return 0;
    if (zip_input_file == nullptr || zip_input_piece == nullptr ||
        fread(zip_input_piece, 1, count, zip_input_file) != count) {
        zip_input_failed = true;
        return 1;
    }
    deflate_input = zip_input_piece;
    deflate_input_size = count;
    zip_input_left -= count;
    return 0;
}

// Appends a piece of the window to the output and returns 1 instead of writing past its end.
// deflate_output_size is the room left: 40000 takes 32768, then 7232, and a further byte fails.
int deflate_flush_window(const uint8_t* window, uint32_t count) {
    // Comes before the null test, so an empty flush succeeds even with no output set.
    if (count == 0) return 0;
    if (deflate_output == nullptr || count > deflate_output_size) return 1;
    memcpy(deflate_output, window, count);
    deflate_output += count;
    deflate_output_size -= count;
    return 0;
}

int zip_load_member(const char* path, const char* name, uint8_t** buffer, int* size) {
    if (path == nullptr || name == nullptr || buffer == nullptr || size == nullptr) return -1;
    FILE* fp = nullptr;
    ZipEndRecord end;
    int result = zip_open_archive(path, &fp, &end);
    if (result != 0) return result;

    // The requested name is kept whole, so a long one never answers to an
    // entry whose name was cut.
    const size_t length = strlen(name);
    char* requested = static_cast<char*>(malloc(length + 1));
    if (requested == nullptr) {
        fclose(fp);
        return -1;
    }
    zip_upper_copy(reinterpret_cast<const uint8_t*>(name), length, requested);

    ZipExtraction x = {nullptr, nullptr, 0};
    result = zip_extract_member(fp, requested, &end, size, &x);
    if (result == 0) {
        *buffer = x.result;
        *size = x.result_size;
        x.result = nullptr;
    }
    fclose(fp);
    free(requested);
    free(x.compressed);
    free(x.result);
    free(deflate_window);
    deflate_window = nullptr;
    deflate_input = nullptr;
    deflate_output = nullptr;
    deflate_input_size = 0;
    deflate_output_size = 0;
    zip_input_file = nullptr;
    zip_input_piece = nullptr;
    zip_input_left = 0;
    return result;
}

// Names come upper-cased and cut, in directory order, and can be passed to zip_load_member as they
// are. The result is 0 even when the list stopped early for want of room.
int zip_list_members(const char* path, char* buffer, int capacity, int* count) {
    if (path == nullptr || count == nullptr) return -1;
    FILE* fp = nullptr;
    ZipEndRecord end;
    int result = zip_open_archive(path, &fp, &end);
    if (result != 0) return result;
    ZipCentralEntry entry;
    result = zip_collect_names(fp, &end, &entry, buffer, capacity, count);
    fclose(fp);
    return result;
}

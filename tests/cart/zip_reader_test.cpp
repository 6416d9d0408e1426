/*
 * Checks the zip reader's loading and listing, and the DEFLATE decoder beneath them, on archives
 * built in memory and then bent one field at a time. ZipReaderTest writes each archive to a
 * temporary directory, calls the reader through load() and list(), and compares return codes,
 * bytes and exact message texts. DeflateDecodeTest skips the archive and feeds bit streams to the
 * decoder through its global input, output and window variables. The message stream, its routing
 * flag and the decoder's pointers are globals that outlive a test, so each TearDown puts them
 * back. A test that captures messages several times closes the stream itself between rounds.
 */
#include "cart/zip_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/inflate.h"
#include "temp_dir.h"
#include "test_files.h"
#include "zip_builder.h"

namespace {

// Bytes that compress somewhat: runs of text broken by noise, so zlib picks
// dynamic blocks for large members.
std::vector<uint8_t> sample_bytes(size_t size, uint32_t seed) {
    // The same size and seed give the same bytes, so a test can rebuild or compare data without a
    // stored sample.
    std::vector<uint8_t> out(size);
    // The + 1 keeps the start value from being zero for seed 0; the unsigned arithmetic here and
    // in the loop wraps by definition.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // The top four bits choose: 0, 1 or 2 out of 16 values gives a noise byte from bits 16 to
        // 23, the other 13 give the letter at i modulo 10 of the text. About three bytes in
        // sixteen are therefore noise.
        out[i] = (x >> 28) < 3 ? static_cast<uint8_t>(x >> 16) : "VIRTUALBOY"[i % 10];
    }
    return out;
}

// Sets the name, data and deflate flag and leaves the other fields at the builder's defaults;
// tests that need a false header overwrite single fields afterwards.
ZipBuildMember member(const std::string& name, const std::vector<uint8_t>& data,
                      bool deflate = false) {
    ZipBuildMember m;
    m.name = name;
    m.data = data;
    m.deflate = deflate;
    return m;
}

// Takes the list by value and moves it in, so callers may pass a braced list and still change
// a.members[0] later.
ZipBuildArchive archive_of(std::vector<ZipBuildMember> members) {
    ZipBuildArchive a;
    a.members = std::move(members);
    return a;
}

// Gives each test its own directory holding one test.zip, which later writes replace. The reader's
// messages are dropped until capture() supplies a stream. The fixture owns the stream left open at
// the end of a test and the buffer of the latest load().
class ZipReaderTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // directory.
        ASSERT_TRUE(temp_dir_make(&dir_, "zip_reader_test_"));
        path_ = dir_.path + "/test.zip";
        // Routing to a stream while the stream is null silences the reader; this is the state each
        // test starts from.
        zip_message_to_stream = 1;
        zip_message_stream = nullptr;
    }

    void TearDown() override {
        // Closes what a test left open after its last capture(). A test that already closed the
        // stream must have set the pointer to null, or it would be closed twice.
        if (zip_message_stream != nullptr) fclose(zip_message_stream);
        zip_message_stream = nullptr;
        // Undoes the change of the test that routes messages to standard output, so test order
        // does not matter.
        zip_message_to_stream = 1;
        EXPECT_TRUE(temp_dir_remove(&dir_));
    }

    void write(const ZipBuildArchive& a) { write_bytes(zip_build(a)); }
    // ASSERT_TRUE returns from this helper only: a failed write is recorded, but the calling test
    // goes on.
    void write_bytes(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(write_file(path_, bytes)); }

    // Starts collecting the reader's messages.
    void capture() {
        // Overwrites the pointer without closing an earlier stream, so loops must fclose it and
        // set it to null before the next round. A fresh stream also means each case compares only
        // its own messages.
        zip_message_stream = tmpfile();
        ASSERT_NE(zip_message_stream, nullptr);
    }
    // Needs a capture() before it in the same test, since the stream is null otherwise.
    std::string messages() { return read_stream(zip_message_stream); }

    // One load with the caller's size; the buffer is kept in loaded_.
    int load(const char* name, int size) {
        // Frees the previous result first, so tests can load repeatedly; the null afterwards makes
        // a refused load leave nothing that could be freed twice.
        free(loaded_);
        loaded_ = nullptr;
        // The size goes both ways: in, the most the caller accepts; out, the member's size. Asking
        // with less than the member needs gives -2 and the needed size.
        loaded_size_ = size;
        return zip_load_member(path_.c_str(), name, &loaded_, &loaded_size_);
    }
    std::vector<uint8_t> loaded_bytes() const {
        // Meaningful only after a load that returned 0. After a failure loaded_ is null while
        // loaded_size_ may still hold the requested size.
        return std::vector<uint8_t>(loaded_, loaded_ + loaded_size_);
    }

    std::vector<std::string> list(int capacity = 1024, int* result = nullptr) {
        std::vector<char> buffer(capacity, '\0');
        // The reader adds to the count instead of setting it, so it has to start at zero for the
        // loop below to see just the names written.
        int count = 0;
        int r = zip_list_members(path_.c_str(), buffer.data(), capacity, &count);
        if (result != nullptr) *result = r;
        std::vector<std::string> names;
        size_t pos = 0;
        for (int i = 0; i < count; ++i) {
            // Names lie end to end, each closed by a zero byte. For "A.VB" followed by
            // "DOCS/READ.ME" the first starts at 0 and the second at 4 + 1 = 5.
            names.emplace_back(buffer.data() + pos);
            pos += names.back().size() + 1;
        }
        return names;
    }

    // GoogleTest builds a new fixture object for each test, so the last buffer is released here
    // and not in TearDown.
    ~ZipReaderTest() override { free(loaded_); }

    TempDir dir_;
    std::string path_;
    uint8_t* loaded_ = nullptr;
    int loaded_size_ = 0;
};

// --- Loading members ------------------------------------------------------

struct MemberCase {
    const char* label;
    size_t size;
    bool deflate;
    // Compression level; 9 leaves the work to the builder, any other value makes the test compress
    // the data itself.
    int level;
};

// Follows the two calls a caller makes: a query with size 0 that learns the size, then a load with
// exactly that size. The sizes range from 40 bytes to 524288, which is sixteen windows of 32768
// bytes, and level 0 gives a deflated member made of uncompressed blocks.
TEST_F(ZipReaderTest, LoadsStoredAndDeflatedMembersThroughTheSizeProtocol) {
    const MemberCase cases[] = {
        {"stored", 300, false, 9},
        {"deflated fixed codes", 40, true, 9},
        {"deflated dynamic, many windows", 524288, true, 9},
        {"deflated stored blocks", 70000, true, 0},
        {"window-sized", 32768, true, 9},
    };
    for (const MemberCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> data = sample_bytes(c.size, static_cast<uint32_t>(c.size));
        ZipBuildMember m = member("game.vb", data, c.deflate);
        ZipBuildArchive a = archive_of({m});
        if (c.level != 9) {
            // Re-deflate at the case's level by storing the stream ourselves.
            a.members[0].deflate = false;
            // The data now hold a finished stream, so deflate stays false to keep it from being
            // compressed again, and method 8 tells the reader to decode it. Both uncompressed
            // sizes must be given by hand, since 70000 is the decoded length and not the length of
            // these bytes.
            a.members[0].data = zip_deflate_raw(data, c.level);
            a.members[0].method = 8;
            a.members[0].central_uncompressed_size = static_cast<int64_t>(data.size());
            a.members[0].local_uncompressed_size = static_cast<int64_t>(data.size());
        }
        write(a);

        // A marker address that is never read through. It has to be non-null: with a null start, a
        // query that wrote null into the pointer would look the same as one that left it alone.
        uint8_t* untouched = reinterpret_cast<uint8_t*>(&loaded_size_);
        uint8_t* buffer = untouched;
        int size = 0;
        // Size 0 is below every member size in the table, so -2 is due; asking for GAME.VB also
        // shows that the lower-case entry name matches.
        ASSERT_EQ(zip_load_member(path_.c_str(), "GAME.VB", &buffer, &size), -2);
        EXPECT_EQ(size, static_cast<int>(c.size));
        EXPECT_EQ(buffer, untouched) << "a query hands nothing over";
        // The decoder's window is a global the reader must not leave allocated, neither after a
        // query nor after a full load.
        EXPECT_EQ(deflate_window, nullptr);

        ASSERT_EQ(load("GAME.VB", size), 0);
        EXPECT_EQ(loaded_size_, static_cast<int>(c.size));
        EXPECT_TRUE(loaded_bytes() == data);
        EXPECT_EQ(deflate_window, nullptr);
    }
}

// Size 0 is already enough for an empty member, so the query itself succeeds instead of giving -2.
// The caller still receives a non-null buffer of zero usable bytes, which it has to free.
TEST_F(ZipReaderTest, EmptyMemberAnswersTheQueryWithABuffer) {
    for (bool deflate : {false, true}) {
        SCOPED_TRACE(deflate ? "deflated" : "stored");
        write(archive_of({member("empty.vb", {}, deflate)}));
        ASSERT_EQ(load("EMPTY.VB", 0), 0);
        EXPECT_NE(loaded_, nullptr);
        EXPECT_EQ(loaded_size_, 0);
    }
}

TEST_F(ZipReaderTest, LargerCallerSizeLoadsAndReportsTheMemberSize) {
    std::vector<uint8_t> data = sample_bytes(1000, 3);
    write(archive_of({member("a.vb", data, true)}));
    // 1 << 20 is 1048576, far above the 1000 bytes held: the caller's size is an upper limit, and
    // the size handed back is the member's own.
    ASSERT_EQ(load("A.VB", 1 << 20), 0);
    EXPECT_EQ(loaded_size_, 1000);
    EXPECT_TRUE(loaded_bytes() == data);
}

TEST_F(ZipReaderTest, DirectoryAsFirstEntryListsFirstAndLoadsAsEmpty) {
    std::vector<uint8_t> rom = sample_bytes(64, 1);
    write(archive_of({member("roms/", {}), member("roms/game.vb", rom)}));
    std::vector<std::string> names = list();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "ROMS/");
    // A directory has size 0, so the loader's query does not get -2.
    EXPECT_EQ(load("ROMS/", 0), 0);
    EXPECT_EQ(loaded_size_, 0);
    // The entry is stored as roms/game.vb and is found by its last path part, past the directory
    // entry that comes first.
    ASSERT_EQ(load("GAME.VB", 64), 0);
    EXPECT_TRUE(loaded_bytes() == rom);
}

TEST_F(ZipReaderTest, RejectedEntryLetsALaterEntryOfTheSameNameLoad) {
    std::vector<uint8_t> other = sample_bytes(50, 9);
    ZipBuildMember bad = member("GAME.VB", sample_bytes(50, 8));
    // 12 is the $000c in the expected message. Only the first entry carries it, so the search has
    // to report it and go on.
    bad.method = 12;
    write(archive_of({bad, member("OTHER/GAME.VB", other)}));
    capture();
    // The load succeeds even though a message was printed: a message alone does not mean failure.
    // The two members use different seeds, so the comparison proves which one was loaded.
    ASSERT_EQ(load("GAME.VB", 50), 0);
    EXPECT_TRUE(loaded_bytes() == other);
    EXPECT_EQ(messages(),
              "Error in zipfile test.zip: compression method for file GAME.VB unsupported.\n"
              "Method: $000c  must be $0000 (Stored) or $0008 (Deflated)\n");
}

struct EntryCheckCase {
    const char* label;
    // The first three numbers are written into the entry's header; expected is the load's result
    // and message the complete text printed on the way.
    int version_needed;
    int os_needed;
    int disk_start;
    int expected;
    const char* message;
};

// 0x14 is the highest version accepted and 0x15 the first refused. The last case breaks three
// rules at once and expects all three messages, so a failed check must not cut off the ones after
// it. A refused entry counts as not found, hence the closing line in each failing case.
TEST_F(ZipReaderTest, CentralEntryChecks) {
    const EntryCheckCase cases[] = {
        {"version 0x14", 0x14, 0, 0, 0, ""},
        {"version 0x15", 0x15, 0, 0, -1,
         "Error in zipfile test.zip: version for file GAME.VB too new.\n"
         "Version: $15 must be $14 or less\n"
         "Could not find GAME.VB in zipfile test.zip\n"},
        {"version 0x80", 0x80, 0, 0, -1,
         "Error in zipfile test.zip: version for file GAME.VB too new.\n"
         "Version: $80 must be $14 or less\n"
         "Could not find GAME.VB in zipfile test.zip\n"},
        {"os 3", 0x14, 3, 0, -1,
         "Error in zipfile test.zip: OS for file GAME.VB not supported.\n"
         "OS: $03 must be $00\n"
         "Could not find GAME.VB in zipfile test.zip\n"},
        {"disk start 1", 0x14, 0, 1, -1,
         "Error in zipfile test.zip: zipfile cannot span disks\n"
         "Could not find GAME.VB in zipfile test.zip\n"},
        {"all at once", 0x20, 1, 2, -1,
         "Error in zipfile test.zip: version for file GAME.VB too new.\n"
         "Version: $20 must be $14 or less\n"
         "Error in zipfile test.zip: OS for file GAME.VB not supported.\n"
         "OS: $01 must be $00\n"
         "Error in zipfile test.zip: zipfile cannot span disks\n"
         "Could not find GAME.VB in zipfile test.zip\n"},
    };
    for (const EntryCheckCase& c : cases) {
        SCOPED_TRACE(c.label);
        ZipBuildMember m = member("game.vb", sample_bytes(16, 2));
        m.version_needed = c.version_needed;
        m.os_needed = c.os_needed;
        m.disk_start = c.disk_start;
        write(archive_of({m}));
        capture();
        EXPECT_EQ(load("game.vb", 16), c.expected);
        EXPECT_EQ(messages(), c.message);
        // capture() at the top of the loop replaces the pointer, so the stream is closed here; the
        // null keeps TearDown from closing it again after the last case.
        fclose(zip_message_stream);
        zip_message_stream = nullptr;
    }
}

struct EndRecordCase {
    const char* label;
    // These four replace the fields of the end record; -1 leaves a field as the builder computes
    // it. The archive itself holds one member in each case.
    int disk_number;
    int directory_disk;
    int disk_entries;
    int total_entries;
};

// Entry counts are read as signed 16-bit numbers, so 0x8000 becomes -32768 and is refused like a
// count of zero. All four cases share one message, whatever the reason.
TEST_F(ZipReaderTest, ArchivesOnSeveralDisksOrWithoutEntriesAreRefused) {
    const EndRecordCase cases[] = {
        {"no entries", 0, 0, 0, 0},
        {"directory on another disk", 0, 1, -1, -1},
        {"entry counts differ", 0, 0, 1, 2},
        {"entry count negative as 16 bits", 0, 0, 0x8000, 0x8000},
    };
    for (const EndRecordCase& c : cases) {
        SCOPED_TRACE(c.label);
        ZipBuildArchive a = archive_of({member("game.vb", sample_bytes(8, 1))});
        a.disk_number = c.disk_number;
        a.directory_disk = c.directory_disk;
        a.disk_entries = c.disk_entries;
        a.total_entries = c.total_entries;
        write(a);
        capture();
        EXPECT_EQ(load("GAME.VB", 8), -1);
        int list_result = 0;
        // A refused archive must leave the count at zero, which list() turns into an empty vector.
        EXPECT_TRUE(list(1024, &list_result).empty());
        EXPECT_EQ(list_result, -1);
        // The line appears twice because load() and list() each open the archive and refuse it on
        // their own.
        EXPECT_EQ(messages(),
                  "Unsupported zipfile test.zip: zipfile cannot span disks\n"
                  "Unsupported zipfile test.zip: zipfile cannot span disks\n");
        fclose(zip_message_stream);
        zip_message_stream = nullptr;
    }
}

TEST_F(ZipReaderTest, EndSignatureNearestTheEndThatLeavesARecordIsTaken) {
    std::vector<uint8_t> rom = sample_bytes(32, 4);
    // A false signature in the last 21 bytes cannot start a record: skipped.
    ZipBuildArchive short_tail = archive_of({member("game.vb", rom)});
    // The text has 13 bytes and the signature begins at its seventh, so just 7 bytes remain from
    // there to the end of the file, too few for a 22-byte record.
    short_tail.comment = std::string("notes PK\x05\x06 xx", 13);
    write(short_tail);
    ASSERT_EQ(load("GAME.VB", 32), 0);
    EXPECT_TRUE(loaded_bytes() == rom);

    // One 22 bytes before the end wins over the real record before it.
    ZipBuildArchive long_tail = archive_of({member("game.vb", rom)});
    // 4 + 18 = 22 bytes: the comment has exactly the size of an end record. Its zeros read as a
    // record with no entries, which is why the refusal below is the one for unsupported archives.
    long_tail.comment = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    write(long_tail);
    capture();
    EXPECT_EQ(load("GAME.VB", 32), -1);
    EXPECT_EQ(messages(), "Unsupported zipfile test.zip: zipfile cannot span disks\n");
}

// Return code 1 stands apart from the -1 of a file that cannot be opened or is refused: here the
// file opens but no end record is found.
TEST_F(ZipReaderTest, MissingEndSignatureGivesOne) {
    const char* signature_missing =
        "Error in zipfile test.zip: couldn't find 'end of central dir' signature\n"
        "Error reading 'end of central directory' in zipfile test.zip\n";
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    ZipBuildArchive long_comment = archive_of({member("game.vb", sample_bytes(8, 1))});
    // The record's 22 bytes and this comment make 8193, so the signature starts one byte farther
    // than 8 KB from the end of the file and must not be found.
    long_comment.comment = std::string(8171, 'c');
    std::vector<uint8_t> valid = zip_build(archive_of({member("game.vb", sample_bytes(8, 1))}));
    // The signature is still there, but one byte short of a whole record follows it.
    std::vector<uint8_t> record_cut(valid.begin(), valid.end() - 1);
    const Case cases[] = {
        {"empty file", {}},
        {"21 bytes", std::vector<uint8_t>(valid.end() - 21, valid.end())},
        {"end record cut by a byte", record_cut},
        {"comment of 8171 bytes", zip_build(long_comment)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write_bytes(c.bytes);
        capture();
        EXPECT_EQ(load("GAME.VB", 8), 1);
        int list_result = 0;
        list(1024, &list_result);
        EXPECT_EQ(list_result, 1);
        // One pair of lines comes from load(), the other from list().
        EXPECT_EQ(messages(), std::string(signature_missing) + signature_missing);
        fclose(zip_message_stream);
        zip_message_stream = nullptr;
    }
}

TEST_F(ZipReaderTest, MissingArchiveNamesTheWholePath) {
    capture();
    std::string missing = dir_.path + "/none.zip";
    uint8_t* buffer = nullptr;
    int size = 0;
    EXPECT_EQ(zip_load_member(missing.c_str(), "A", &buffer, &size), -1);
    EXPECT_EQ(buffer, nullptr);
    // Other messages name the archive by its last path part, as in test.zip; a failed open gives
    // the path as the caller passed it.
    EXPECT_EQ(messages(), "Could not open zipfile " + missing + "\n");
}

// A FIFO without a writer would block the open (the test hangs then) and a
// link to /dev/zero would be read without end; neither is an archive.
TEST_F(ZipReaderTest, OnlyARegularFileOpensAsAnArchive) {
    const std::string fifo = dir_.path + "/fifo.zip";
    const std::string zero = dir_.path + "/zero.zip";
    const std::string dir = dir_.path + "/dir.zip";
    // These calls are asserted because a path that was never created would also fail to open, and
    // the test would pass without testing anything.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    for (const std::string& path : {fifo, zero, dir}) {
        capture();
        uint8_t* buffer = nullptr;
        int size = 0;
        // The buffer and size must stay as passed in, so a caller that frees its pointer after a
        // failure frees null.
        EXPECT_EQ(zip_load_member(path.c_str(), "A", &buffer, &size), -1) << path;
        EXPECT_EQ(buffer, nullptr) << path;
        EXPECT_EQ(size, 0) << path;
        char names[64] = {};
        int count = 0;
        EXPECT_EQ(zip_list_members(path.c_str(), names, sizeof names, &count), -1) << path;
        EXPECT_EQ(count, 0) << path;
        const std::string message = "Could not open zipfile " + path + "\n";
        // Loading and listing each try the open and print the line once.
        EXPECT_EQ(messages(), message + message) << path;
        fclose(zip_message_stream);
        zip_message_stream = nullptr;
    }
}

// --- Damaged member data --------------------------------------------------

struct DamageCase {
    const char* label;
    bool deflate;
    // The three local fields change the member's own header while the central directory stays
    // correct, so the two disagree.
    int64_t local_compressed;    // -1: as built
    int64_t local_uncompressed;  // -1: as built
    int local_method;            // -1: as built
    int expected;
};

// Code 1 comes from the decoder running out of input or output, -1 from headers or file contents
// the reader rejects. With 5000 bytes, a local size of 4999 leaves no room for the last byte and
// gives 1, while 5001 exceeds the caller's 5000 and gives -1. 0x80000000 becomes -2147483648 as a
// signed 32-bit number.
TEST_F(ZipReaderTest, DamagedMembersFailWithoutHandingOverABuffer) {
    const size_t size = 5000;
    std::vector<uint8_t> data = sample_bytes(size, 5);
    // The real stream length is needed so that half of it surely cuts the stream in the middle.
    size_t deflated = zip_deflate_raw(data).size();
    const DamageCase cases[] = {
        {"deflated stream cut short", true, static_cast<int64_t>(deflated / 2), -1, -1, 1},
        {"deflated stream cut to nothing", true, 0, -1, -1, 1},
        {"deflated data past the end of file", true, 1 << 20, -1, -1, -1},
        {"stored data past the end of file", false, 1 << 20, -1, -1, -1},
        {"output longer than the local size", true, -1, static_cast<int64_t>(size - 1), -1, 1},
        {"local size beyond the caller's size", true, -1, static_cast<int64_t>(size + 1), -1, -1},
        {"local method 12, central 8", true, -1, -1, 12, -1},
        {"local size negative as 32 bits", false, -1, 0x80000000LL, -1, -1},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.label);
        ZipBuildMember m = member("game.vb", data, c.deflate);
        m.local_compressed_size = c.local_compressed;
        m.local_uncompressed_size = c.local_uncompressed;
        m.local_method = c.local_method;
        write(archive_of({m}));
        uint8_t* buffer = nullptr;
        // Set again for each case, since the reader may write through the pointer.
        int caller_size = static_cast<int>(size);
        EXPECT_EQ(zip_load_member(path_.c_str(), "GAME.VB", &buffer, &caller_size), c.expected);
        EXPECT_EQ(buffer, nullptr);
        // The window has to be released on failing paths too.
        EXPECT_EQ(deflate_window, nullptr);
    }
}

TEST_F(ZipReaderTest, DecodingFailureTellsItsCode) {
    ZipBuildMember m = member("game.vb", {});
    // Bits are taken from the lowest up: 0x07 is 111, a 1 for the final block and then 11, type 3.
    m.data = {0x07, 0x00};  // final block of the reserved type 3
    m.method = 8;
    // The stream does not come from the builder's compressor, so both sizes are invented; 4
    // matches the size passed to load(), which lets the reader get as far as decoding.
    m.central_uncompressed_size = 4;
    m.local_uncompressed_size = 4;
    write(archive_of({m}));
    capture();
    // The decoder's own code is returned unchanged and also printed in the message.
    EXPECT_EQ(load("GAME.VB", 4), 2);
    EXPECT_EQ(messages(), "Error 2 inflating compressed file from zipfile test.zip\n");
}

TEST_F(ZipReaderTest, TruncatedArchiveFails) {
    std::vector<uint8_t> bytes =
        zip_build(archive_of({member("game.vb", sample_bytes(3000, 6), true)}));
    // Keep the end record but drop the middle: the directory offset points
    // past the data that are left.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 100);
    // Makes room for the 22 bytes of the end record behind the first 100, giving a file of 122
    // bytes whose record still describes the full archive.
    cut.resize(100 + 22);
    std::copy(bytes.end() - 22, bytes.end(), cut.begin() + 100);
    write_bytes(cut);
    capture();
    EXPECT_EQ(load("GAME.VB", 3000), -1);
    std::string text = messages();
    // Checks just the start of the message; what could not be read, and how much, is left open.
    EXPECT_NE(text.find("Error in zipfile test.zip: couldn't read "), std::string::npos) << text;
}

TEST_F(ZipReaderTest, LocalHeaderTooCloseToTheEndIsRefused) {
    // The message counts the bytes the file has from the header on.
    struct Case {
        int64_t back;
        const char* bytes;
    };
    // The fixed part of a local header takes 30 bytes, so 29 is the largest remainder that must be
    // refused. With -5 the offset lies five bytes behind the end of the file, and the count is 0,
    // not negative.
    for (const Case& c : std::vector<Case>{{10, "10"}, {29, "29"}, {-5, "0"}}) {
        SCOPED_TRACE(c.back);
        ZipBuildArchive a = archive_of({member("game.vb", sample_bytes(20, 1))});
        // Built once to learn the length and again with the changed offset; the offset field has a
        // fixed width, so the second file is equally long.
        size_t length = zip_build(a).size();
        a.members[0].local_offset = static_cast<int64_t>(length) - c.back;
        write(a);
        capture();
        EXPECT_EQ(load("GAME.VB", 20), -1);
        EXPECT_EQ(messages(), std::string("Error in zipfile test.zip: couldn't read ") + c.bytes +
                                  " bytes from local file header"
                                  "Error reading 'local file header' in zipfile test.zip\n");
        fclose(zip_message_stream);
        zip_message_stream = nullptr;
    }
}

// The smaller of the two sizes wins: a header claiming 20 for 10 stored bytes yields 10, and one
// claiming 5 yields the first 5. The caller's 64 is large enough not to affect either case.
TEST_F(ZipReaderTest, StoredSizesThatDisagreeReportTheBytesHeld) {
    std::vector<uint8_t> data = sample_bytes(10, 7);
    struct Case {
        int64_t local_uncompressed;
        int expected_size;
    } cases[] = {{20, 10}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local_uncompressed);
        ZipBuildMember m = member("game.vb", data);
        m.local_uncompressed_size = c.local_uncompressed;
        write(archive_of({m}));
        ASSERT_EQ(load("GAME.VB", 64), 0);
        EXPECT_EQ(loaded_size_, c.expected_size);
        EXPECT_TRUE(std::equal(loaded_, loaded_ + loaded_size_, data.begin()));
    }
}

TEST_F(ZipReaderTest, CentralSizeBeyondTheIntRangeIsRefused) {
    ZipBuildMember m = member("game.vb", sample_bytes(10, 7));
    // 2147483648 is one more than a 32-bit int holds. Even a query with size 0 must give -1, since
    // -2 would have to report a size that does not fit.
    m.central_uncompressed_size = 0x80000000LL;
    write(archive_of({m}));
    EXPECT_EQ(load("GAME.VB", 0), -1);
}

// Headers promise 150 bytes and the stream ends properly after 100. That is a success of size 150
// with 50 zero bytes at the end, unlike a stream cut in the middle, which fails.
TEST_F(ZipReaderTest, DeflatedStreamEndingEarlyLeavesTheRestZero) {
    std::vector<uint8_t> data = sample_bytes(100, 8);
    ZipBuildMember m = member("game.vb", data, true);
    m.central_uncompressed_size = 150;
    m.local_uncompressed_size = 150;
    write(archive_of({m}));
    ASSERT_EQ(load("GAME.VB", 150), 0);
    ASSERT_EQ(loaded_size_, 150);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), loaded_));
    for (int i = 100; i < 150; ++i) EXPECT_EQ(loaded_[i], 0) << i;
}

// A member whose local header claims about 2 GB of compressed data, in a
// sparse file that holds them (as holes) ahead of the central directory.
// Memory must follow the 16 MB the member decodes to, not the claim: the
// load runs in a child process, whose peak resident size is compared with
// what the process held when it started.
TEST_F(ZipReaderTest, HugeCompressedSizeTakesMemoryForTheMemberOnly) {
    const uint32_t member_size = 16u << 20;
    // 2130706432, just below the limit of a signed 32-bit number, so the claim is not refused as
    // negative.
    const uint32_t claimed = 0x7F000000u;
    // 98304 KB, or 96 MB: far above the 16 MB member and far below the claimed 2 GB.
    const long allowed_growth_kb = 96 << 10;  // the member, a piece, the window, slack
    struct Case {
        const char* label;
        bool deflate;
    } cases[] = {{"stored", false}, {"deflated", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZipBuildMember m = member("game.vb", {});
        if (c.deflate) {
            // A run of zeros compresses to a small stream, which the claimed size then vastly
            // overstates. The stored case keeps its data empty and reads its 16 MB of zeros from
            // the hole.
            m.data = zip_deflate_raw(std::vector<uint8_t>(member_size, 0));
            m.method = 8;
        }
        m.central_uncompressed_size = member_size;
        m.local_uncompressed_size = member_size;
        m.local_compressed_size = claimed;
        // 30 bytes of fixed header and the 7 of "game.vb" put the data at 37, and so the directory
        // at 2130706469.
        const size_t data_start = 30 + m.name.size();
        const int64_t directory = static_cast<int64_t>(data_start) + claimed;
        ZipBuildArchive a = archive_of({m});
        // Makes the end record point behind the claimed data, although the builder places the
        // directory right after the real data; the file is stretched to match below.
        a.directory_offset = directory;
        std::vector<uint8_t> bytes = zip_build(a);
        // Everything up to here is local header, name and data; the rest of the built bytes is the
        // central directory and the end record.
        const size_t head = data_start + m.data.size();

        FILE* f = fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, head, f), head);
        // Seeking past the end and writing there leaves a hole that reads as zeros and takes
        // almost no disk space. The offset is below 2 to the 31st, so it fits a long of any width.
        ASSERT_EQ(fseek(f, static_cast<long>(directory), SEEK_SET), 0);
        ASSERT_EQ(fwrite(bytes.data() + head, 1, bytes.size() - head, f), bytes.size() - head);
        ASSERT_EQ(fclose(f), 0);

        long pages = 0, resident = 0;
        FILE* statm = fopen("/proc/self/statm", "r");
        ASSERT_NE(statm, nullptr);
        ASSERT_EQ(fscanf(statm, "%ld %ld", &pages, &resident), 2);
        fclose(statm);
        // The second number of statm counts resident pages; with pages of 4096 bytes each one adds
        // 4 KB. The result has the unit of ru_maxrss on Linux, so the two can be subtracted.
        const long start_kb = resident * (sysconf(_SC_PAGESIZE) / 1024);

        // A peak never falls again within a process, so each case gets its own child; otherwise
        // the earlier case or test could hide or cause a high value.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            uint8_t* buffer = nullptr;
            int size = static_cast<int>(member_size);
            int result = zip_load_member(path_.c_str(), "GAME.VB", &buffer, &size);
            // The order matters: the buffer is examined only after the result and size are known
            // to be right, so a failed load does not read through null.
            bool whole = result == 0 && size == static_cast<int>(member_size) &&
                         std::all_of(buffer, buffer + size, [](uint8_t b) { return b == 0; });
            // _exit skips exit handlers and the flushing of stdio buffers inherited from the
            // parent, and the child never reaches TearDown, which would delete the directory. The
            // exit status is its way to report, since a failed expectation in the child would not
            // reach the parent.
            _exit(whole ? 0 : 1);
        }
        int status = 0;
        struct rusage usage;
        // wait4 returns the resource use of this one child, where getrusage would mix all finished
        // children.
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the member did not load whole";
        EXPECT_LT(usage.ru_maxrss - start_kb, allowed_growth_kb)
            << "peak " << usage.ru_maxrss << " KB from " << start_kb << " KB";
    }
}

// --- Names ----------------------------------------------------------------

struct NameCase {
    // The entry's name in the archive, the name asked for, and whether a load finds it.
    const char* entry;
    const char* requested;
    bool answers;
};

// A request matches the whole entry name or the part after its last slash, after a to z are raised
// on both sides. XGAME.VB therefore does not answer to GAME.VB, and S/GAME.VB does not match in
// the middle of ROMS/GAME.VB. An empty name and one of slashes alone must match nothing and end
// without harm to the search.
TEST_F(ZipReaderTest, NameMatching) {
    const NameCase cases[] = {
        {"game.vb", "GAME.VB", true},
        {"GAME.VB", "game.vb", true},
        {"ROMS/GAME.VB", "GAME.VB", true},
        {"roms//game.vb", "GAME.VB", true},
        {"ROMS/", "GAME.VB", false},
        {"GAME.VB.BAK", "GAME.VB", false},
        {"ROMS/GAME.VB", "ROMS/GAME.VB", true},
        {"roms/", "ROMS/", true},
        {"XGAME.VB", "GAME.VB", false},
        {"ROMS/GAME.VB", "S/GAME.VB", false},
        {"////", "G", false},
        {"", "G", false},
        {"g\xe9.vb", "G\xe9.VB", true},
        {"g\xe9.vb", "G\xc9.VB", false},  // only a to z change case
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " for " + c.requested);
        write(archive_of({member(c.entry, sample_bytes(4, 1))}));
        EXPECT_EQ(load(c.requested, 4), c.answers ? 0 : -1);
    }
}

TEST_F(ZipReaderTest, NotFoundMessageGivesTheUpperCasedName) {
    write(archive_of({member("game.vb", sample_bytes(4, 1))}));
    capture();
    EXPECT_EQ(load("other.vb", 4), -1);
    // The name is raised before the comparison, so the message shows that form and not the
    // caller's spelling.
    EXPECT_EQ(messages(), "Could not find OTHER.VB in zipfile test.zip\n");
}

TEST_F(ZipReaderTest, LongNamesAreCutTo254Characters) {
    // With its closing zero byte the cut name fills 255 bytes, well inside the 1024 that list()
    // offers.
    std::string long_name = std::string(300, 'a');
    write(archive_of({member(long_name, sample_bytes(4, 1))}));
    std::vector<std::string> names = list();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], std::string(254, 'A'));
    // The listed name loads the member back; the whole long name does not,
    // since the entry's cut name is shorter than the request.
    EXPECT_EQ(load(names[0].c_str(), 4), 0);
    EXPECT_EQ(load(long_name.c_str(), 4), -1);
}

// --- Listing --------------------------------------------------------------

TEST_F(ZipReaderTest, ListingWritesUpperCasedNamesAndAddsToTheCount) {
    write(archive_of({member("a.vb", {1}), member("docs/read.me", {2})}));
    char buffer[64];
    // Fills the buffer with a known non-zero byte, so untouched positions can be told from written
    // zeros.
    memset(buffer, 0x55, sizeof buffer);
    int count = 5;
    ASSERT_EQ(zip_list_members(path_.c_str(), buffer, sizeof buffer, &count), 0);
    // The count starts at 5 and two names are added, so a caller can gather several archives in
    // one counter.
    EXPECT_EQ(count, 7);
    // 5 bytes for "A.VB" and 13 for "DOCS/READ.ME", closing zeros included, make 18. The explicit
    // length is needed because the text has zeros inside. Byte 18 must stay as filled: no extra
    // zero ends the list.
    EXPECT_EQ(std::string(buffer, 18), std::string("A.VB\0DOCS/READ.ME\0", 18));
    EXPECT_EQ(buffer[18], 0x55);
}

// The names end at bytes 5, 18 and 20, so each capacity sits at or just below such an edge. At 17
// the second name lacks one byte and the count stays 1, although "B" would still fit in the 12
// bytes left: the list stops at the first name that does not fit. A full buffer is no error, and
// the result stays 0.
TEST_F(ZipReaderTest, ListingNeverWritesPastItsCapacity) {
    write(archive_of({member("a.vb", {1}), member("docs/read.me", {2}), member("b", {3})}));
    struct Case {
        int capacity;
        int count;
    } cases[] = {{0, 0}, {4, 0}, {5, 1}, {17, 1}, {18, 2}, {20, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        // Eight extra bytes behind the stated capacity reveal a write past it.
        std::vector<char> buffer(c.capacity + 8, 0x55);
        int count = 0;
        ASSERT_EQ(zip_list_members(path_.c_str(), buffer.data(), c.capacity, &count), 0);
        EXPECT_EQ(count, c.count);
        for (size_t i = c.capacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0x55) << i;
    }
}

// An entry has 46 fixed bytes and then its name, 50 for each of these two. A directory size of 99
// is one short of both entries and 45 one short of the first fixed part, while a count of 40
// promises more than the bytes hold. The walk ends quietly in each case and the result is 0.
TEST_F(ZipReaderTest, DirectoryWalkStaysInsideTheBytesRead) {
    std::vector<uint8_t> rom = sample_bytes(8, 1);
    ZipBuildArchive a = archive_of({member("a.vb", rom), member("b.vb", rom)});
    struct Case {
        const char* label;
        int total_entries;
        int64_t directory_size;
        size_t listed;
    } cases[] = {
        {"more entries than written", 40, -1, 2},
        {"second entry cut", -1, 46 + 4 + 46 + 3, 1},
        {"first fixed part cut", -1, 45, 0},
        {"directory size zero", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All three fields are set in each round, so the reused archive carries nothing over from
        // the case before.
        a.total_entries = c.total_entries;
        a.disk_entries = c.total_entries;
        a.directory_size = c.directory_size;
        write(a);
        // A value the reader is not expected to return, so an unset result would show.
        int result = -5;
        EXPECT_EQ(list(1024, &result).size(), c.listed);
        EXPECT_EQ(result, 0);
        // b.vb is the second entry, so it loads exactly when the walk got through both.
        EXPECT_EQ(load("B.VB", 8), c.listed == 2 ? 0 : -1);
    }
}

TEST_F(ZipReaderTest, EntryNameRunningPastTheDirectoryEndsTheWalk) {
    ZipBuildArchive a = archive_of({member("a.vb", {1}), member("b.vb", {2})});
    std::vector<uint8_t> bytes = zip_build(a);
    // Give the second central entry a name length of 0xFFFF.
    size_t second = bytes.size() - 22 - (46 + 4);
    // The name length is a little-endian 16-bit number at offset 28 of the entry; 65535 reaches
    // far beyond the directory.
    bytes[second + 28] = 0xFF;
    bytes[second + 29] = 0xFF;
    write_bytes(bytes);
    EXPECT_EQ(list().size(), 1u);
    // The first entry stays usable although the one after it is broken.
    EXPECT_EQ(load("A.VB", 1), 0);
    EXPECT_EQ(load("B.VB", 1), -1);
}

// --- Message sink ---------------------------------------------------------

TEST_F(ZipReaderTest, MessagesGoToStandardOutputWhenNotRoutedToAStream) {
    // Three bytes cannot hold an end record, so this is a short way to provoke the two messages.
    write_bytes({1, 2, 3});
    zip_message_to_stream = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(load("A", 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error in zipfile test.zip: couldn't find 'end of central dir' signature\n"
              "Error reading 'end of central directory' in zipfile test.zip\n");
}

// Routed to a stream that is null, as SetUp leaves it: the result code is the same, and nothing
// may fall through to standard output.
TEST_F(ZipReaderTest, MessagesWithoutAStreamAreDropped) {
    write_bytes({1, 2, 3});
    testing::internal::CaptureStdout();
    EXPECT_EQ(load("A", 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ZipReaderTest, LongBaseNamesAreCutInMessages) {
    // The base name has 204 characters, which makes the two messages 268 and 257 characters long,
    // both above the limit of 255.
    std::string name = std::string(200, 'z') + ".zip";
    std::string path = dir_.path + "/" + name;
    ASSERT_TRUE(write_file(path, {1, 2, 3}));
    capture();
    uint8_t* buffer = nullptr;
    int size = 0;
    EXPECT_EQ(zip_load_member(path.c_str(), "A", &buffer, &size), 1);
    std::string text = messages();
    std::string first =
        "Error in zipfile " + name + ": couldn't find 'end of central dir' signature\n";
    // Compared over the part that survives; the cut also removes the line end, so the second
    // message follows directly.
    EXPECT_EQ(text.substr(0, 255), first.substr(0, 255));
    // Both messages were cut to 255 characters.
    EXPECT_EQ(text.size(), 255u * 2);
}

TEST_F(ZipReaderTest, PathsLongerThanTheCopyStillOpen) {
    // The base name comes from the first 255 characters; the file opens by
    // its whole path.
    std::string sub = dir_.path + "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    std::string path = sub + "/" + std::string(100, 'f') + ".zip";
    std::vector<uint8_t> rom = sample_bytes(8, 2);
    ASSERT_TRUE(write_file(path, zip_build(archive_of({member("g.vb", rom)}))));
    uint8_t* buffer = nullptr;
    int size = 8;
    EXPECT_EQ(zip_load_member(path.c_str(), "G.VB", &buffer, &size), 0);
    EXPECT_EQ(size, 8);
    // This buffer did not come through load(), so the fixture does not free it.
    free(buffer);
}

// --- Decoder --------------------------------------------------------------

// Writes a DEFLATE bit stream: values LSB first, Huffman codes MSB first.
struct BitWriter {
    std::vector<uint8_t> bytes;
    // Position of the next free bit in the last byte; 0 means the next push has to start a new
    // byte.
    int bit = 0;
    void put(uint32_t value, int count) {
        // Lowest bit first: put(2, 2) pushes 0 and then 1.
        for (int i = 0; i < count; ++i) push((value >> i) & 1);
    }
    void code(const char* bits) {
        // Takes the code as it is written on paper, first character first, which gives the order
        // Huffman codes need without reversing them.
        for (const char* p = bits; *p; ++p) push(*p == '1');
    }
    void push(int b) {
        if (bit == 0) bytes.push_back(0);
        // Bits fill a byte from its lowest position up. After put(1, 1) and put(1, 2) the pushed
        // bits are 1, 1, 0 and the byte is 0x03.
        bytes.back() |= static_cast<uint8_t>(b << bit);
        bit = (bit + 1) & 7;
    }
};

// A dynamic block header whose code-length code is 18 -> "0", 1 -> "10",
// 2 -> "11"; the caller then writes the literal and distance lengths.
BitWriter dynamic_header() {
    // The writer itself is returned, not its bytes, because the header ends inside a byte: 17 + 18
    // * 3 = 71 bits, so the caller's first bit goes to the last place of the ninth byte.
    BitWriter w;
    w.put(1, 1);   // final
    w.put(2, 2);   // dynamic codes
    w.put(0, 5);   // 257 literal/length codes
    w.put(0, 5);   // 1 distance code
    // The field holds the count minus 4. All 18 are needed because the length for symbol 1 comes
    // last in the order below.
    w.put(14, 4);  // 18 code-length code lengths
    // order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1
    const int lengths[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
    for (int l : lengths) w.put(l, 3);
    return w;
}

std::vector<uint8_t> incomplete_literal_code() {
    BitWriter w = dynamic_header();
    w.code("0");
    // Symbol 18 repeats zero 11 times plus the 7-bit value: 127 + 11 = 138 and, below, 107 + 11 =
    // 118, together the 256 literals.
    w.put(127, 7);  // 138 zeros
    w.code("0");
    w.put(107, 7);  // 118 zeros: literals 0 to 255 unused
    // A single code of length 2 uses a quarter of the code space, which is what makes the literal
    // code incomplete.
    w.code("11");   // end of block: length 2, alone
    w.code("11");   // the distance code
    // Padding, so that a decoder reading ahead does not run out of input, which would give 1 where
    // 2 is expected.
    w.put(0, 16);
    return w.bytes;
}

std::vector<uint8_t> incomplete_distance_code() {
    BitWriter w = dynamic_header();
    // Literal 0 and end of block, each of length 1, fill the code space. The literal code is
    // therefore complete and the fault lies in the distance code alone.
    w.code("10");  // literal 0: length 1
    w.code("0");
    w.put(127, 7);  // 138 zeros
    w.code("0");
    // 138 + 117 = 255 zeros cover the literals 1 to 255.
    w.put(106, 7);  // 117 zeros
    w.code("10");   // end of block: length 1
    w.code("11");   // one distance code of length 2
    w.put(0, 16);
    return w.bytes;
}

// A dynamic block whose every code length is zero, end of block included.
std::vector<uint8_t> no_end_of_block_code() {
    std::vector<uint8_t> bytes(64, 0);
    // 0x05 is 101 in bits: the lowest is the final flag and the next two, read lowest first, give
    // 2. The zero bytes after it supply the minimal counts and all lengths.
    bytes[0] = 0x05;  // final, dynamic, 257 + 1 codes, 4 code-length lengths of 0
    return bytes;
}

// A fixed-code block whose first symbol copies from before the output start.
std::vector<uint8_t> distance_too_far() {
    BitWriter w;
    w.put(1, 1);        // final
    w.put(1, 2);        // fixed codes
    // Nothing has been output yet, so even the shortest distance, 1, points before the start. The
    // rest of the block is well formed, which leaves the distance as the one fault.
    w.code("0000001");  // length 3
    w.code("00000");    // distance 1
    w.code("0000000");  // end of block
    return w.bytes;
}

// Plays the reader's part for the decoder: it provides the window and sets the global input and
// output before each call. The vectors are members because the globals point into them until
// TearDown.
class DeflateDecodeTest : public ::testing::Test {
   protected:
    void TearDown() override {
        // Here the test owns the window, and a test may end with a decode whose window is still
        // allocated.
        free(deflate_window);
        deflate_window = nullptr;
        deflate_input = nullptr;
        // The flush test points this at a local array that is gone by now, so the pointer must not
        // survive.
        deflate_output = nullptr;
        if (zip_message_stream != nullptr) fclose(zip_message_stream);
        zip_message_stream = nullptr;
    }

    // Decodes input into an output buffer of out_size bytes (plus a guard).
    int decode(std::vector<uint8_t> input, size_t out_size) {
        // Kept in a member before its address is taken, so the storage outlives the parameter.
        input_ = std::move(input);
        // 64 extra bytes of 0xAA follow the stated output size; guard_intact() looks for changes
        // there.
        output_.assign(out_size + 64, 0xAA);
        deflate_input = input_.data();
        deflate_input_size = static_cast<uint32_t>(input_.size());
        deflate_output = output_.data();
        // The decoder is told the size without the guard.
        deflate_output_size = static_cast<uint32_t>(out_size);
        // A new window for each call, so no history from an earlier stream can make a wrong
        // distance seem right by chance.
        free(deflate_window);
        deflate_window = static_cast<uint8_t*>(malloc(DEFLATE_WINDOW_SIZE));
        return deflate_decode();
    }
    // The decoder moves deflate_output forward as it writes, so the difference is the byte count,
    // also after a failure.
    size_t written() const { return static_cast<size_t>(deflate_output - output_.data()); }
    bool guard_intact(size_t out_size) const {
        for (size_t i = out_size; i < output_.size(); ++i)
            if (output_[i] != 0xAA) return false;
        return true;
    }

    std::vector<uint8_t> input_;
    std::vector<uint8_t> output_;
};

TEST_F(DeflateDecodeTest, DecodesEveryBlockKindAcrossWindows) {
    // The sizes cover no output, a single byte, one byte under a 32768-byte window, exactly one,
    // and three windows with a remainder.
    for (size_t size : {size_t{0}, size_t{1}, size_t{32767}, size_t{32768}, size_t{100001}}) {
        // Level 0 yields stored blocks, the other levels compressed ones; 100001 bytes exceed the
        // 65535 a stored block can carry, so several blocks follow each other.
        for (int level : {0, 1, 9}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, level " + std::to_string(level));
            std::vector<uint8_t> data = sample_bytes(size, static_cast<uint32_t>(size + level));
            // The output has exactly the size of the data, so success also shows that no spare
            // room is needed.
            ASSERT_EQ(decode(zip_deflate_raw(data, level), size), 0);
            EXPECT_EQ(written(), size);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), output_.begin()));
            EXPECT_TRUE(guard_intact(size));
        }
    }
}

// Code 2 marks a block whose type or code tables cannot be used, 1 the other failures: input or
// output used up, a broken length check, a distance before the start. The stored block gives
// length 5 but zeros where the complement 0xFFFA belongs.
TEST_F(DeflateDecodeTest, FailureCodes) {
    std::vector<uint8_t> data = sample_bytes(70000, 11);
    std::vector<uint8_t> stream = zip_deflate_raw(data);
    struct Case {
        const char* label;
        std::vector<uint8_t> input;
        size_t out_size;
        int expected;
    } cases[] = {
        {"no input", {}, 16, 1},
        {"cut short", std::vector<uint8_t>(stream.begin(), stream.begin() + stream.size() / 2),
         data.size(), 1},
        {"last byte missing", std::vector<uint8_t>(stream.begin(), stream.end() - 1), data.size(),
         1},
        {"output one byte short", stream, data.size() - 1, 1},
        {"output far too short", stream, 100, 1},
        {"reserved block type", {0x07, 0x00}, 16, 2},
        {"stored block length check broken", {0x01, 0x05, 0x00, 0x00, 0x00}, 16, 1},
        {"no end-of-block code", no_end_of_block_code(), 16, 2},
        {"incomplete literal code", incomplete_literal_code(), 16, 2},
        {"incomplete distance code", incomplete_distance_code(), 16, 2},
        {"distance before the start", distance_too_far(), 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decode(c.input, c.out_size), c.expected);
        // Output written before the failure may remain, but never more than the stated size.
        EXPECT_LE(written(), c.out_size);
        EXPECT_TRUE(guard_intact(c.out_size));
    }
}

// The failing table is named on the same global stream the zip reader uses, though no archive is
// involved; code 2 alone does not tell the two cases apart.
TEST_F(DeflateDecodeTest, IncompleteCodeSetsAreNamedOnTheMessageStream) {
    struct Case {
        std::vector<uint8_t> input;
        const char* message;
    } cases[] = {{incomplete_literal_code(), "(incomplete l-tree)  "},
                 {incomplete_distance_code(), "(incomplete d-tree)  "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        zip_message_stream = tmpfile();
        ASSERT_NE(zip_message_stream, nullptr);
        EXPECT_EQ(decode(c.input, 16), 2);
        // Moves from writing to reading; without a reposition in between, reading the stream just
        // written is not defined.
        rewind(zip_message_stream);
        char text[64] = {0};
        // Reads one byte less than the zero-filled array holds, so the text stays terminated.
        fread(text, 1, sizeof text - 1, zip_message_stream);
        EXPECT_STREQ(text, c.message);
        fclose(zip_message_stream);
        zip_message_stream = nullptr;
    }
}

TEST_F(DeflateDecodeTest, FlushRefusesToOverflowTheOutput) {
    uint8_t window[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t out[6] = {0};
    deflate_output = out;
    deflate_output_size = 5;
    EXPECT_EQ(deflate_flush_window(window, 3), 0);
    // Two of the five bytes are left, so three are refused as a whole. The flush of two that
    // follows still fits exactly, which shows that the refusal moved neither the pointer nor the
    // remaining size.
    EXPECT_EQ(deflate_flush_window(window, 3), 1);
    EXPECT_EQ(deflate_flush_window(window, 2), 0);
    EXPECT_EQ(deflate_output, out + 5);
    EXPECT_EQ(deflate_output_size, 0u);
    // 1 2 3 from the first flush, 1 2 from the last, and a sixth byte outside the stated size that
    // must still be zero.
    const uint8_t expected[6] = {1, 2, 3, 1, 2, 0};
    EXPECT_EQ(memcmp(out, expected, 6), 0);
}

}  // namespace

/*
 * Runs load_rom() on files built in a temporary directory and checks the memory map it leaves
 * behind. Failing loads end the process, so they run in a child whose exit status and printed
 * message are compared; successful ones run in the test process. The rest covers ROM mirroring,
 * archives, battery RAM and its file name, and what a second load resets or keeps. The memory map
 * is global and load_rom() is called repeatedly, so later cases also show whether data from an
 * earlier load is left over.
 */
#include "cart/rom_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bus/memory_map.h"
#include "temp_dir.h"
#include "test_files.h"
#include "zip_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The i >> 8 term keeps 256-byte blocks from being identical, because i * 7 alone repeats every
// 256 bytes. With seed 1, byte 0 is 1, byte 1 is 8 and byte 256 is 2, so data copied from the
// wrong block is noticed. Different seeds tell two files of equal size apart.
Bytes pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; i++) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

ZipBuildMember stored(const std::string& name, const Bytes& data) {
    ZipBuildMember m;
    m.name = name;
    m.data = data;
    return m;
}

ZipBuildMember deflated(const std::string& name, const Bytes& data) {
    ZipBuildMember m = stored(name, data);
    m.deflate = true;
    return m;
}

Bytes build_zip(const std::vector<ZipBuildMember>& members) {
    ZipBuildArchive archive;
    archive.members = members;
    return zip_build(archive);
}

class RomLoaderTest : public ::testing::Test {
   protected:
    // The tests use relative file names, so they depend on the temporary directory being the
    // current one.
    void SetUp() override { ASSERT_TRUE(temp_dir_enter(&dir_, "tolvex_rom_")); }
    void TearDown() override { ASSERT_TRUE(temp_dir_remove(&dir_)); }

    // Runs load_rom in a child process with stdout going to a file and
    // checks that it ends with status 1 after printing exactly `message`.
    void expect_load_fails(const std::string& rom, const std::string& message) {
        std::string out = dir_.path + "/stdout.txt";
        // If the child never gets as far as writing its output, a message from an earlier call
        // must not be compared in its place.
        remove(out.c_str());
        // The child inherits a copy of the stdio buffer; text still pending there could otherwise
        // be written by both processes.
        fflush(stdout);
        // Status 3 marks a failed redirection, so it cannot be mistaken for the status 1 expected
        // of load_rom(). If load_rom() returns instead of exiting, the check fails as well.
        EXPECT_EXIT(
            {
                if (!freopen(out.c_str(), "w", stdout)) _exit(3);
                load_rom(rom.c_str());
            },
            ::testing::ExitedWithCode(1), "")
            << rom;
        EXPECT_EQ(read_text(out), message) << rom;
    }

    TempDir dir_;
};

// The size is printed as found, and the name is the path given to load_rom(), which for an archive
// is the archive and not its member.
std::string size_message(const std::string& rom, long size) {
    char text[512];
    snprintf(text, sizeof text,
             "ROM image %s has an unsupported size of %ld bytes (must be a power of two from 4 "
             "bytes to 16 MB)\n",
             rom.c_str(), size);
    return text;
}

TEST_F(RomLoaderTest, FailuresPrintTheirMessageAndExitWithStatusOne) {
    Bytes rom = pattern(64, 1);
    ZipBuildMember short_local = stored("game.vb", rom);
    short_local.local_uncompressed_size = 32;  // the buffer would be half the mirror
    ZipBuildMember broken =
        stored("game.vb", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // block type 3
    // Method 8 declares the bytes to be deflate data. Both sizes claim 64, an acceptable ROM size,
    // so the load gets past the size and fails while decompressing.
    broken.method = 8;
    broken.central_uncompressed_size = 64;
    broken.local_uncompressed_size = 64;

    // The archives fail at different stages: garbage.zip is no archive at all, while dirfirst.zip
    // and emptyfirst.zip hold a good ROM that comes second and must not be picked up. Those give
    // the opening error, whereas broken or inconsistent member data gives the reading error.
    ASSERT_TRUE(write_file("garbage.zip", pattern(100, 9)));
    ASSERT_TRUE(
        write_file("dirfirst.zip", build_zip({stored("roms/", {}), stored("roms/game.vb", rom)})));
    ASSERT_TRUE(
        write_file("emptyfirst.zip", build_zip({stored("empty.vb", {}), stored("game.vb", rom)})));
    ASSERT_TRUE(write_file("broken.zip", build_zip({broken})));
    ASSERT_TRUE(write_file("shortlocal.zip", build_zip({short_local})));
    // Six bytes unpack without trouble but are not a power of two, so the size rule applies to
    // archive members too.
    ASSERT_TRUE(write_file("odd.zip", build_zip({stored("game.vb", pattern(6, 2))})));
    std::filesystem::create_directory("roms.zip.d");
    // This is a valid 64-byte image; only the directory name makes the load treat it as an
    // archive.
    ASSERT_TRUE(write_file("roms.zip.d/game.vb", rom));

    struct Case {
        std::string rom;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing.vb", "error opening missing.vb \n"},
        {"missing.zip", "Zip error opening missing.zip \n"},
        {"garbage.zip", "Zip error opening garbage.zip \n"},
        {"dirfirst.zip", "Zip error opening dirfirst.zip \n"},
        {"emptyfirst.zip", "Zip error opening emptyfirst.zip \n"},
        // ".zip" anywhere in the path means an archive, even a directory name.
        {"roms.zip.d/game.vb", "Zip error opening roms.zip.d/game.vb \n"},
        {"broken.zip", "Zip error reading broken.zip \n"},
        {"shortlocal.zip", "Zip error reading shortlocal.zip \n"},
        {"odd.zip", size_message("odd.zip", 6)},
    };
    for (const Case& c : cases) expect_load_fails(c.rom, c.message);
}

// Only a regular file is a ROM image or an archive: a FIFO without a writer
// would block the load (the child then hangs until the test times out) and a
// link to /dev/zero would feed it without end.
TEST_F(RomLoaderTest, AnythingButARegularFileFailsToOpen) {
    ASSERT_EQ(mkfifo("fifo.vb", 0600), 0);
    ASSERT_EQ(mkfifo("fifo.zip", 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero.vb"), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero.zip"), 0);
    std::filesystem::create_directory("dir.vb");
    std::filesystem::create_directory("dir.zip");
    // The expected message is the one for opening, not the one for size. An image such as
    // /dev/null, which reads as empty, must therefore be refused for its file type before its size
    // is considered.
    const char* const plain[] = {"fifo.vb", "zero.vb", "dir.vb", "/dev/null"};
    for (const char* rom : plain)
        expect_load_fails(rom, std::string("error opening ") + rom + " \n");
    const char* const zips[] = {"fifo.zip", "zero.zip", "dir.zip"};
    for (const char* rom : zips)
        expect_load_fails(rom, std::string("Zip error opening ") + rom + " \n");
}

TEST_F(RomLoaderTest, RefusesSizesTheMirrorCannotHold) {
    // 3 and 0 lie below the minimum, 6 and 12 are not powers of two, 0x1000004 is just over 16 MB,
    // and 0x2000000 is a power of two but too large.
    const long sizes[] = {3, 0, 6, 12, 0x1000000 + 4, 0x2000000};
    for (long size : sizes) {
        std::string rom = "size" + std::to_string(size) + ".vb";
        FILE* f = fopen(rom.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
        // Extending the file with truncate gives it the wanted size without writing up to 32 MB of
        // data.
        ASSERT_EQ(truncate(rom.c_str(), size), 0);
        expect_load_fails(rom, size_message(rom, size));
    }
}

TEST_F(RomLoaderTest, AcceptsPowersOfTwoFromFourBytesToSixteenMegabytes) {
    const long sizes[] = {4, 8, 0x1000000};
    for (long size : sizes) {
        Bytes rom = pattern(static_cast<size_t>(size), 3);
        ASSERT_TRUE(write_file("game.vb", rom));
        EXPECT_EQ(load_rom("game.vb"), 1);
        EXPECT_EQ(memory_map.rom_region.hi, 0x7000000u + size - 1);
        EXPECT_EQ(0, memcmp(memory_map.rom_region.buffer, rom.data(), rom.size()));
        // The last address of the ROM space must show the last byte of the image at any accepted
        // size. A 4-byte image ends at 0x7000003 and is repeated up to there; a 16 MB image fills
        // the space exactly once.
        EXPECT_EQ(mem_read8(0x7FFFFFF), rom.back()) << size;
    }
}

TEST_F(RomLoaderTest, PlainLoadBuildsTheWholeMemoryMap) {
    Bytes rom = pattern(1024, 5);
    ASSERT_TRUE(write_file("game.vb", rom));
    ASSERT_EQ(load_rom("game.vb"), 1);

    const MemRegion& r = memory_map.rom_region;
    EXPECT_EQ(r.lo, 0x7000000u);
    EXPECT_EQ(r.hi, 0x70003FFu);
    // The bias is the buffer address less the region's start, so adding a bus address to it gives
    // the byte directly.
    EXPECT_EQ(r.bias + 0x7000000u, r.buffer);
    EXPECT_EQ(0, memcmp(r.buffer, rom.data(), rom.size()));
    // The bus mirrors the image over the whole ROM space.
    const uint32_t offsets[] = {0, 1, 0x3FF};
    // A 1024-byte image fits 0x4000 times into 16 MB, so copy 0x3FFF is the last one and its
    // offset 0x3FF is address 0x7FFFFFF.
    for (uint32_t copy : {0u, 1u, 0x3FFFu})
        for (uint32_t off : offsets)
            EXPECT_EQ(mem_read8(0x7000000 + copy * 1024 + off), rom[off]) << copy << " " << off;

    struct Expected {
        const MemRegion* region;
        uint32_t lo, hi;
    };
    const Expected regions[] = {
        {&memory_map.vip_mem_region, 0x0, 0x3FFFF},
        {&memory_map.sound_region, 0x1000000, 0x10005FF},
        {&memory_map.wram_region, 0x5000000, 0x500FFFF},
        {&memory_map.sram_region, 0x6000000, 0x6001FFF},
    };
    for (const Expected& e : regions) {
        EXPECT_EQ(e.region->lo, e.lo);
        EXPECT_EQ(e.region->hi, e.hi);
        EXPECT_EQ(e.region->bias + e.lo, e.region->buffer);
        size_t size = e.hi - e.lo + 1;
        for (size_t i = 0; i < size; i++) {
            if (e.region->buffer[i] != 0) {
                ADD_FAILURE() << "region at " << std::hex << e.lo << " not zero at " << i;
                // Stopping at the first nonzero byte avoids a separate failure for each byte of a
                // region as large as 256 KB.
                break;
            }
        }
    }
    // This region starts at address 0, so its bias and its buffer are the same pointer.
    EXPECT_EQ(vip_memory, memory_map.vip_mem_region.bias);
    EXPECT_EQ(memory_map.vip_reg_region.lo, 0x40000u);
    EXPECT_EQ(memory_map.vip_reg_region.hi, 0x5FFFFu);
    EXPECT_EQ(memory_map.vip_reg_region.write16, vip_reg_write16);
    EXPECT_EQ(memory_map.hw_reg_region.lo, 0x2000000u);
    EXPECT_EQ(memory_map.hw_reg_region.hi, 0x2FFFFFFu);
    EXPECT_EQ(memory_map.hw_reg_region.read8, hw_reg_read8);
    EXPECT_STREQ(memory_map.sram_file_name, "game.ram");
    // No game.ram was written, so the load succeeds without battery RAM.
    EXPECT_EQ(sram_used, 0);
}

// The search for ".zip" is case-sensitive. The file holds plain pattern bytes, so the load would
// fail if it were opened as an archive.
TEST_F(RomLoaderTest, UpperCaseZipIsAPlainImage) {
    Bytes rom = pattern(16, 7);
    ASSERT_TRUE(write_file("GAME.ZIP", rom));
    ASSERT_EQ(load_rom("GAME.ZIP"), 1);
    EXPECT_EQ(0, memcmp(memory_map.rom_region.buffer, rom.data(), rom.size()));
    EXPECT_STREQ(memory_map.sram_file_name, "GAME.ram");
}

TEST_F(RomLoaderTest, ZipLoadTakesTheFirstMember) {
    Bytes first = pattern(256, 11);
    Bytes second = pattern(512, 12);
    struct Case {
        const char* file;
        ZipBuildMember entry;
    };
    const Case cases[] = {
        {"stored.zip", stored("Game.vb", first)},
        {"deflated.zip", deflated("game.vb", first)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file(c.file, build_zip({c.entry, stored("other.vb", second)}))) << c.file;
        ASSERT_EQ(load_rom(c.file), 1) << c.file;
        // The first member has 256 bytes, giving an end of 0x70000FF; the second would give
        // 0x70001FF. Reading 0x7000100 below must wrap to the first byte of the first member.
        EXPECT_EQ(memory_map.rom_region.hi, 0x70000FFu) << c.file;
        EXPECT_EQ(0, memcmp(memory_map.rom_region.buffer, first.data(), first.size())) << c.file;
        EXPECT_EQ(mem_read8(0x7000100), first[0]) << c.file;
    }
    // The loop loaded deflated.zip last, so that archive determines the name.
    EXPECT_STREQ(memory_map.sram_file_name, "deflated.ram");
}

TEST_F(RomLoaderTest, BatteryRamFillsSramUpToItsSize) {
    ASSERT_TRUE(write_file("game.vb", pattern(64, 0)));
    struct Case {
        long file_size;  // -1: no file
        int used;
        size_t filled;
    };
    // A file larger than SRAM is cut at 8192 bytes and a short one leaves the rest zero. An empty
    // file still counts as battery RAM, unlike a missing one. The large file comes first, so bytes
    // left from it would show up in the smaller cases.
    const Case cases[] = {{10000, 1, 8192}, {100, 1, 100}, {0, 1, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        remove("game.ram");
        // The -1 that stands for no file must not reach pattern(), where it would convert to a
        // huge size.
        Bytes battery = pattern(c.file_size > 0 ? static_cast<size_t>(c.file_size) : 0, 0x41);
        if (c.file_size >= 0) {
            ASSERT_TRUE(write_file("game.ram", battery)) << c.file_size;
        }
        ASSERT_EQ(load_rom("game.vb"), 1);
        EXPECT_EQ(sram_used, c.used) << c.file_size;
        const uint8_t* sram = memory_map.sram_region.buffer;
        // An empty vector may return a null data pointer, which should not be handed to memcmp.
        if (c.filled > 0) {
            EXPECT_EQ(0, memcmp(sram, battery.data(), c.filled)) << c.file_size;
        }
        for (size_t i = c.filled; i < SRAM_SIZE; i++) {
            if (sram[i] != 0) {
                ADD_FAILURE() << "SRAM not zero at " << i << " for file size " << c.file_size;
                break;
            }
        }
    }
}

// A battery-RAM name that is not a regular file is no battery RAM; a FIFO
// there would block the load (the test hangs then).
TEST_F(RomLoaderTest, BatteryRamThatIsNotARegularFileIsAbsent) {
    ASSERT_TRUE(write_file("game.vb", pattern(64, 0)));
    ASSERT_TRUE(write_file("real.bin", pattern(100, 0x41)));
    struct Case {
        const char* label;
        int (*make)();  // puts the thing at "game.ram"; 0 on success
    };
    const Case cases[] = {
        {"fifo", [] { return mkfifo("game.ram", 0600); }},
        {"link to /dev/zero", [] { return symlink("/dev/zero", "game.ram"); }},
        {"directory", [] { return mkdir("game.ram", 0700); }},
        {"dangling link", [] { return symlink("missing.bin", "game.ram"); }},
    };
    for (const Case& c : cases) {
        // This removes an empty directory as well as a FIFO, and for a link it removes the link
        // and not its target. In the first round there is nothing to remove, which is no error.
        std::filesystem::remove("game.ram");
        ASSERT_EQ(c.make(), 0) << c.label;
        // Unusable battery RAM must not make the ROM load fail; it just leaves SRAM zeroed and
        // unused.
        ASSERT_EQ(load_rom("game.vb"), 1) << c.label;
        EXPECT_EQ(sram_used, 0) << c.label;
        const uint8_t* sram = memory_map.sram_region.buffer;
        for (size_t i = 0; i < SRAM_SIZE; i++) {
            if (sram[i] != 0) {
                ADD_FAILURE() << c.label << ": SRAM not zero at " << i;
                break;
            }
        }
    }
    // A link to a regular file is read like the file.
    std::filesystem::remove("game.ram");
    ASSERT_EQ(symlink("real.bin", "game.ram"), 0);
    ASSERT_EQ(load_rom("game.vb"), 1);
    EXPECT_EQ(sram_used, 1);
    // Byte 99 is the last one in the file. Its value is 0x41 + 99 * 7 = 758, or 0xF6 in a byte, so
    // it differs from cleared SRAM.
    EXPECT_EQ(memory_map.sram_region.buffer[99], pattern(100, 0x41)[99]);
}

// The name is cut at the first "." anywhere in the path, so "roms/my.game.vb" gives "roms/my.ram"
// and a path that begins with a dot leaves an empty stem. The 1000-character paths check that long
// names are not shortened.
TEST_F(RomLoaderTest, BatteryRamNameIsTheStemAndRam) {
    const std::string long_path(1000, 'a');
    struct Case {
        std::string path;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"GAME", "GAME.ram"},
        {"game.vb", "game.ram"},
        {"..\\ROMS\\GAME.VB", ".ram"},
        {"roms/my.game.vb", "roms/my.ram"},
        {"", ".ram"},
        {long_path, long_path + ".ram"},
        {long_path + ".vb", long_path + ".ram"},
    };
    for (const Case& c : cases) {
        char* name = make_sram_file_name(c.path.c_str());
        EXPECT_EQ(std::string(name), c.name);
        // The returned string is heap memory that belongs to the caller.
        free(name);
    }
}

// A zip cartridge's battery RAM sits beside the archive, named by the
// archive path's stem (up to its first "."), not by the member inside.
TEST_F(RomLoaderTest, ZipCartridgeFindsItsBatteryRamBesideTheArchive) {
    Bytes rom = pattern(256, 21);
    ASSERT_TRUE(write_file("my.game.zip", build_zip({deflated("inner.vb", rom)})));
    Bytes battery = pattern(300, 0x5A);
    ASSERT_TRUE(write_file("my.ram", battery));
    // It has the same size as the right file but a different seed, so the contents reveal which
    // one was read.
    ASSERT_TRUE(write_file("inner.ram", pattern(300, 0x11)));  // a decoy

    ASSERT_EQ(load_rom("my.game.zip"), 1);
    EXPECT_STREQ(memory_map.sram_file_name, "my.ram");
    EXPECT_EQ(sram_used, 1);
    EXPECT_EQ(0, memcmp(memory_map.rom_region.buffer, rom.data(), rom.size()));
    const uint8_t* sram = memory_map.sram_region.buffer;
    EXPECT_EQ(0, memcmp(sram, battery.data(), battery.size()));
    for (size_t i = battery.size(); i < SRAM_SIZE; i++) {
        if (sram[i] != 0) {
            ADD_FAILURE() << "SRAM not zero at " << i;
            break;
        }
    }
    // The file has 300 bytes, so this is the last one that came from it.
    EXPECT_EQ(mem_read8(0x6000000 + 299), battery[299]);  // seen through the bus
}

TEST_F(RomLoaderTest, LongRomPathFindsItsBatteryRam) {
    std::string path;
    // Names of 200 characters stay below the usual 255-character limit for one path component.
    // Five of them with their slashes plus "GAME" make 5 * 201 + 4 = 1009 characters. None
    // contains a dot, so the stem is the whole path.
    for (int i = 0; i < 5; i++) {
        path += std::string(200, static_cast<char>('a' + i));
        std::filesystem::create_directory(path);
        path += "/";
    }
    path += "GAME";
    ASSERT_GT(path.size(), 1000u);
    ASSERT_TRUE(write_file(path, pattern(32, 1)));
    Bytes battery = pattern(100, 0x77);
    ASSERT_TRUE(write_file(path + ".ram", battery));

    ASSERT_EQ(load_rom(path.c_str()), 1);
    EXPECT_EQ(std::string(memory_map.sram_file_name), path + ".ram");
    EXPECT_EQ(sram_used, 1);
    EXPECT_EQ(0, memcmp(memory_map.sram_region.buffer, battery.data(), battery.size()));
}

TEST_F(RomLoaderTest, ReloadKeepsVipRegistersAndResetsTheRest) {
    ASSERT_TRUE(write_file("one.vb", pattern(128, 1)));
    Bytes two = pattern(256, 2);
    ASSERT_TRUE(write_file("two.vb", two));
    ASSERT_EQ(load_rom("one.vb"), 1);

    memory_map.vip_regs.BRTA = 0x20;
    memory_map.vip_regs.INTENB = 0x4000;
    memory_map.hw_regs.timer_reload = 0x1234;
    HwRegisters& h = memory_map.hw_regs;
    // 0x11 differs from every value expected after the reload, so a register that was not reset is
    // noticed.
    h.SCR = h.WCR = h.TCR = h.THB = h.TLB = 0x11;
    h.SHB = h.SLB = h.CDRR = h.CDTR = h.CCSR = h.CCR = 0x11;
    memory_map.wram_region.buffer[5] = 0x99;
    vip_memory[0x100] = 0x42;

    // The VIP registers and timer_reload must survive this load, while the other hardware
    // registers, work RAM and VIP memory return to their start values. The region buffers are
    // looked up again afterwards, because a load may replace them.
    ASSERT_EQ(load_rom("two.vb"), 1);
    EXPECT_EQ(memory_map.vip_regs.BRTA, 0x20);
    EXPECT_EQ(memory_map.vip_regs.INTENB, 0x4000);
    EXPECT_EQ(memory_map.hw_regs.timer_reload, 0x1234);
    const struct {
        uint8_t value, expected;
        const char* name;
    } regs[] = {
        {h.SCR, 0x4C, "SCR"},   {h.WCR, 0xFC, "WCR"},   {h.TCR, 0xE4, "TCR"},
        {h.THB, 0xFF, "THB"},   {h.TLB, 0xFF, "TLB"},   {h.SHB, 0x00, "SHB"},
        {h.SLB, 0x00, "SLB"},   {h.CDRR, 0x00, "CDRR"}, {h.CDTR, 0x00, "CDTR"},
        {h.CCSR, 0xFF, "CCSR"}, {h.CCR, 0x6D, "CCR"},
    };
    for (const auto& r : regs) EXPECT_EQ(r.value, r.expected) << r.name;
    EXPECT_EQ(memory_map.wram_region.buffer[5], 0);
    EXPECT_EQ(vip_memory[0x100], 0);
    EXPECT_EQ(memory_map.rom_region.hi, 0x70000FFu);
    EXPECT_EQ(0, memcmp(memory_map.rom_region.buffer, two.data(), two.size()));
    EXPECT_STREQ(memory_map.sram_file_name, "two.ram");
}

// Under the sanitizer build LeakSanitizer reports any buffer of an earlier
// load that was dropped without being released.
TEST_F(RomLoaderTest, RepeatedLoadsReleaseTheirBuffers) {
    ASSERT_TRUE(write_file("game.vb", pattern(0x10000, 3)));
    ASSERT_TRUE(write_file("game.ram", pattern(8192, 4)));
    Bytes big = pattern(0x20000, 5);
    ASSERT_TRUE(write_file("big.zip", build_zip({deflated("big.vb", big)})));
    // Alternating the files exercises both the plain and the archive path, and loads with and
    // without battery RAM. The last round has i = 19, so big.zip is the image checked below,
    // ending at 0x701FFFF.
    for (int i = 0; i < 20; i++) {
        ASSERT_EQ(load_rom(i % 2 ? "big.zip" : "game.vb"), 1);
    }
    EXPECT_EQ(memory_map.rom_region.hi, 0x701FFFFu);
    EXPECT_EQ(0, memcmp(memory_map.rom_region.buffer, big.data(), big.size()));
}

}  // namespace

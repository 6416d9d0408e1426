/*
 * Checks how CPU loads and stores pass through the bus: how an address is cut down, aligned and
 * sent to a region, and which change marks and trace lines the access leaves behind. Most tests
 * are tables run in a loop, with bus_read and bus_write turning a case's width into the matching
 * call. The state under test is global (memory map, change flags, marks, log level), and memory is
 * not cleared between the cases of one table, so a new case must not disturb what a later one
 * expects. The fixture loads a fresh ROM before each BusTest, but the cell and character marks
 * need clear_marks.
 */
#include <functional>
#include <vector>

#include "bus_fixture.h"

namespace {

// Widths other than 8 and 16 fall through to the word access, so a mistyped width in a table runs
// as 32 bits instead of failing.
uint32_t bus_read(int width, uint32_t address) {
    switch (width) {
        case 8:
            return mem_read8(address);
        case 16:
            return mem_read16(address);
        default:
            return mem_read32(address);
    }
}

// Passes the value on uncut, even for narrow widths, so that the bus itself has to drop the extra
// bits: width 8 with 0x1FF must store 0xFF.
void bus_write(int width, uint32_t address, uint32_t value) {
    switch (width) {
        case 8:
            mem_write8(address, value);
            break;
        case 16:
            mem_write16(address, value);
            break;
        default:
            mem_write32(address, value);
            break;
    }
}

// One store followed by one load. The two have their own width and address, so a case can write
// through one view of memory and read through another, such as a mirror, a narrower width or an
// unaligned address.
struct WriteReadCase {
    const char* what;
    int write_width;
    uint32_t write_address;
    uint32_t value;
    int read_width;
    uint32_t read_address;
    uint32_t expected;
};

// Adds nothing to the fixture; it gives these tests their own suite name.
class BusTest : public BusFixture {};

// Addresses are cut in two steps. Bits 27-31 go first, so 0xF5000600 becomes 0x5000600; then the
// low bits go to suit the width, so a word at 0x5000003 lands on 0x5000000. Mirrors fold
// afterwards: 0x7C002 lies 0x4002 into the character mirror, which is 2 bytes into the third
// table, at 0x16002.
TEST_F(BusTest, StoresReadBackThroughDecodeMasksAndMirrors) {
    const std::vector<WriteReadCase> cases = {
        {"unaligned word store goes to the word below", 32, 0x5000003, 0x11223344, 32, 0x5000000,
         0x11223344},
        {"unaligned halfword read goes to the halfword below", 32, 0x5000100, 0x11223344, 16,
         0x5000101, 0x3344},
        {"words are little-endian", 32, 0x5000200, 0x11223344, 8, 0x5000203, 0x11},
        {"unaligned halfword store, low byte first", 16, 0x5000301, 0xABCD, 8, 0x5000300, 0xCD},
        {"byte store drops the value's upper bits", 8, 0x5000400, 0x1FF, 16, 0x5000400, 0x00FF},
        {"halfword store drops the value's upper bits", 16, 0x5000500, 0x12345678, 32, 0x5000500,
         0x5678},
        {"address bits 27-31 ignored on stores", 8, 0xF5000600, 0x5A, 8, 0x5000600, 0x5A},
        {"address bits 27-31 ignored on reads", 8, 0x5000700, 0x6B, 8, 0xFD000700, 0x6B},
        {"work RAM repeats every 64 KB", 8, 0x5010000, 0x5A, 8, 0x5000000, 0x5A},
        {"top of the work-RAM region is its last byte", 8, 0x500FFFF, 0x77, 8, 0x5FFFFFF, 0x77},
        {"SRAM repeats every 8 KB", 8, 0x6002000, 0x33, 8, 0x6000000, 0x33},
        {"top of the SRAM region is its last halfword", 16, 0x6FFFFFE, 0xBEEF, 16, 0x6001FFE,
         0xBEEF},
        {"last byte of the sound area", 8, 0x10005FF, 0x44, 8, 0x10005FF, 0x44},
        {"last word of the sound area", 32, 0x10005FC, 0x01020304, 32, 0x10005FC, 0x01020304},
        {"sound area ends at 0x10005FF", 8, 0x1000600, 0x44, 8, 0x1000600, 0},
        {"sound area does not repeat", 8, 0x1000010, 0x99, 8, 0x1000610, 0},
        {"sound store past the end does not wrap", 8, 0x1000600, 0x55, 8, 0x1000000, 0},
        {"region 3 reads 0", 32, 0x3000000, 0xFFFFFFFF, 32, 0x3000000, 0},
        {"region 4 reads 0", 16, 0x4000010, 0x1234, 16, 0x4000010, 0},
        {"region 0 gap above the registers", 8, 0x60000, 0x12, 8, 0x60000, 0},
        {"region 0 gap below the mirror", 16, 0x77FFE, 0x1234, 16, 0x77FFE, 0},
        {"region 0 gap above the mirror", 32, 0x80000, 0x12345678, 32, 0x80000, 0},
        {"region 0 top", 16, 0xFFFFFE, 0x1234, 16, 0xFFFFFE, 0},
        {"last VIP word", 32, 0x3FFFC, 0xA1B2C3D4, 32, 0x3FFFC, 0xA1B2C3D4},
        {"mirror 0x78000 is VIP 0x06000", 8, 0x78000, 0x5C, 8, 0x06000, 0x5C},
        {"mirror 0x79FFF is VIP 0x07FFF", 8, 0x79FFF, 0x5D, 8, 0x07FFF, 0x5D},
        {"mirror 0x7A000 is VIP 0x0E000", 16, 0x7A000, 0x1234, 16, 0x0E000, 0x1234},
        {"mirror 0x7BFFE is VIP 0x0FFFE", 16, 0x7BFFE, 0x4321, 16, 0x0FFFE, 0x4321},
        {"mirror 0x7C002 is VIP 0x16002", 16, 0x7C002, 0x5678, 16, 0x16002, 0x5678},
        {"mirror 0x7E000 is VIP 0x1E000", 32, 0x7E000, 0xCAFEF00D, 32, 0x1E000, 0xCAFEF00D},
        {"mirror 0x7FFFC is VIP 0x1FFFC", 32, 0x7FFFC, 0x0BADF00D, 32, 0x1FFFC, 0x0BADF00D},
        {"mirror reads VIP 0x1E000", 8, 0x1E000, 0x42, 8, 0x7E000, 0x42},
    };
    // Cases share one memory. Those that expect 0 rely on no earlier case having written there:
    // the read of 0x1000000 after a store to 0x1000600 would prove nothing if an earlier case had
    // used that byte.
    for (const WriteReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        bus_write(c.write_width, c.write_address, c.value);
        EXPECT_EQ(bus_read(c.read_width, c.read_address), c.expected);
    }
}

// The port calls reach the same memory as the loads and stores. Reading back wider than the write
// shows that the extra bits were dropped and did not spill into the neighbouring bytes: 0x1AB
// written as a byte reads as 0x00AB in a halfword.
TEST_F(BusTest, PortsMaskValuesToTheirWidth) {
    port_out8(0x5000000, 0x1AB);
    EXPECT_EQ(port_in16(0x5000000), 0x00ABu);
    port_out16(0x5000010, 0x12345678);
    EXPECT_EQ(port_in32(0x5000010), 0x5678u);
    port_out32(0x5000021, 0xDEADBEEF);
    EXPECT_EQ(port_in32(0x5000020), 0xDEADBEEFu);
    EXPECT_EQ(port_in8(0x5000023), 0xDEu);
}

// Covers both ends of several unmapped ranges. The odd addresses also try alignment at an edge: a
// word at 0x77FFF moves down to 0x77FFC, which is still inside the gap.
TEST_F(BusTest, StoresIntoGapsTouchNoMemory) {
    const uint32_t gaps[] = {0x60000,   0x77FFF,   0x80000,   0xFFFFFF,
                             0x1000600, 0x10FFFFF, 0x3000000, 0x4FFFFFF};
    // All-ones values make a stray store visible in whichever byte it hits, since the buffers
    // below are expected to hold zeros.
    for (uint32_t a : gaps) {
        mem_write8(a, 0xFF);
        mem_write16(a, 0xFFFF);
        mem_write32(a, 0xFFFFFFFF);
    }
    // ROM is left out because it holds the pattern instead of zeros.
    const MemRegion* regions[] = {&memory_map.vip_mem_region, &memory_map.sound_region,
                                  &memory_map.wram_region, &memory_map.sram_region};
    // Both bounds are inclusive, hence the <= on hi - lo. ASSERT ends the test at the first wrong
    // byte, which keeps one bad store from printing thousands of failures.
    for (const MemRegion* r : regions)
        for (uint32_t i = 0; i <= r->hi - r->lo; ++i) ASSERT_EQ(r->buffer[i], 0) << std::hex << i;
}

// With 1 MB the offset keeps its low 20 bits, so 0x7100005 reads offset 5 and 0x7FFFFFF reads
// offset 0xFFFFF.
TEST_F(BusTest, RomOfOneMegabyteRepeatsAndIsReadOnly) {
    EXPECT_EQ(mem_read8(0x7000005), rom_pattern(5));
    EXPECT_EQ(mem_read8(0x7100005), rom_pattern(5));
    EXPECT_EQ(mem_read8(0xF7000010), mem_read8(0x07000010));
    // The cartridge header at the end of the image also shows at the top.
    EXPECT_EQ(mem_read8(0x7FFFFFF), rom_pattern(0xFFFFF));
    // The pattern bytes at 0x10 to 0x13 are 0x71, 0x78, 0x7F and 0x86, giving 0x867F7871. The top
    // byte is cast before its shift because a uint8_t promotes to signed int, and 0x86 shifted by
    // 24 does not fit in one.
    const uint32_t word = rom_pattern(0x10) | rom_pattern(0x11) << 8 | rom_pattern(0x12) << 16 |
                          uint32_t(rom_pattern(0x13)) << 24;
    // 0x7F00012 aligns down to 0x7F00010 and then folds to offset 0x10. The halfword below aligns
    // from 0x11 to the same place and gives 0x7871.
    EXPECT_EQ(mem_read32(0x7F00012), word);
    EXPECT_EQ(mem_read16(0x7000011), word & 0xFFFF);

    // The three stores cover bytes 0 to 6 of the image with values that differ from the pattern
    // there. The check reads the buffer directly, so it does not depend on the ROM read path.
    mem_write32(0x7000000, 0xDEADBEEF);
    mem_write16(0x7000004, 0xBEEF);
    mem_write8(0x7000006, 0xEF);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(memory_map.rom_region.buffer[i], rom_pattern(i));
}

// The largest image has no room to repeat, so each megabyte must show its own contents.
TEST_F(BusTest, RomOfSixteenMegabytesFillsTheRegion) {
    load_rom_image(0x1000000);
    // The tags go straight into the buffer, as ROM ignores stores through the bus. The sixteen
    // values 0xA0 to 0xAF all differ, so an address line dropped by the mask would return another
    // megabyte's tag.
    for (uint32_t mb = 0; mb < 16; ++mb)
        memory_map.rom_region.buffer[mb * 0x100000 + 5] = uint8_t(0xA0 + mb);
    for (uint32_t mb = 0; mb < 16; ++mb) EXPECT_EQ(mem_read8(0x7000005 + mb * 0x100000), 0xA0 + mb);
    EXPECT_EQ(mem_read8(0x7FFFFFF), rom_pattern(0xFFFFFF));
}

// At this size just the two lowest address bits select a byte. The image is 01 08 0F 16, so an
// aligned word read gives 0x160F0801 wherever it falls in the region.
TEST_F(BusTest, RomOfFourBytesRepeatsAcrossTheRegion) {
    load_rom_image(4);
    const uint32_t word = rom_pattern(0) | rom_pattern(1) << 8 | rom_pattern(2) << 16 |
                          uint32_t(rom_pattern(3)) << 24;
    EXPECT_EQ(mem_read32(0x7ABCDE0), word);
    EXPECT_EQ(mem_read32(0x7FFFFFF), word);
    // The halfword aligns to 0x7FFFFFE, which is offset 2 of the image, so it gives the upper
    // half, 0x160F.
    EXPECT_EQ(mem_read16(0x7FFFFFF), word >> 16);
    EXPECT_EQ(mem_read8(0x7123457), rom_pattern(3));
}

// Fields are set or checked directly on one side and accessed through the bus on the other, which
// ties addresses to register fields. XPSTTS answers at 0x5F840 and again at 0x40040, because the
// VIP register file repeats within its region.
TEST_F(BusTest, RegisterRegionsReachTheRegisterFiles) {
    memory_map.vip_regs.XPSTTS = 0x1234;
    memory_map.hw_regs.SLB = 0xA5;
    // A byte read of this VIP register gives 0xFF, while the halfword reads that follow return the
    // stored value.
    EXPECT_EQ(mem_read8(0x40000), 0xFFu);
    EXPECT_EQ(mem_read16(0x5F840), 0x1234u);
    EXPECT_EQ(mem_read16(0x40040), 0x1234u);
    EXPECT_EQ(mem_read16(0x2000011), 0x00A5u);
    mem_write16(0x40024, 0x0042);
    EXPECT_EQ(memory_map.vip_regs.BRTA, 0x0042);
    // WCR keeps its upper six bits set, so writing 0x01 stores 0xFD.
    mem_write8(0x2000024, 0x01);
    EXPECT_EQ(memory_map.hw_regs.WCR, 0xFD);
}

// Records what a register handler received, and answers with all bits set so
// the bus's masking of results shows.
struct HandlerCall {
    int width;
    uint32_t address;
    uint32_t value;
};
// The spies are free functions with no object to keep state in, so their calls gather here. The
// test empties the list before each case.
std::vector<HandlerCall> handler_calls;

// The read spies record 0 as the value, since a read carries none; the read cases below expect
// that 0.
uint32_t spy_read8(uint32_t a) {
    handler_calls.push_back({8, a, 0});
    return 0xFFFFFFFF;
}
uint32_t spy_read16(uint32_t a) {
    handler_calls.push_back({16, a, 0});
    return 0xFFFFFFFF;
}
uint32_t spy_read32(uint32_t a) {
    handler_calls.push_back({32, a, 0});
    return 0xFFFFFFFF;
}
// The write spies record the value exactly as received, so bits the bus failed to mask would show
// in the comparison.
void spy_write8(uint32_t a, uint32_t v) {
    handler_calls.push_back({8, a, v});
}
void spy_write16(uint32_t a, uint32_t v) {
    handler_calls.push_back({16, a, v});
}
void spy_write32(uint32_t a, uint32_t v) {
    handler_calls.push_back({32, a, v});
}

// Swaps the register handlers for spies to see what the bus hands over: an address without bits
// 27-31 and aligned to the width, and a value cut to the width. 0xFA000013 read as a word arrives
// as 0x2000010.
TEST_F(BusTest, RegisterHandlersGetMaskedAddressesAndValues) {
    // The handlers come in pairs, read then write, for widths 8, 16 and 32.
    const IoRegion spy_vip{0x40000,    0x5FFFF,     spy_read8,  spy_write8,
                           spy_read16, spy_write16, spy_read32, spy_write32};
    const IoRegion spy_hw{0x2000000,  0x2FFFFFF,   spy_read8,  spy_write8,
                          spy_read16, spy_write16, spy_read32, spy_write32};
    // Puts the real handlers back however the test leaves (an ASSERT returns early).
    struct RestoreHandlers {
        // These initialisers copy the real regions when the object is created, so it must be
        // declared before the spies are installed. Otherwise it would save the spies and put those
        // back.
        IoRegion vip = memory_map.vip_reg_region;
        IoRegion hw = memory_map.hw_reg_region;
        ~RestoreHandlers() {
            memory_map.vip_reg_region = vip;
            memory_map.hw_reg_region = hw;
        }
    } restore;
    memory_map.vip_reg_region = spy_vip;
    memory_map.hw_reg_region = spy_hw;

    struct Case {
        bool write;
        int width;
        uint32_t address, value;
        HandlerCall expected_call;
        // Checked for reads only; writes return nothing and leave it 0. The spies answer with 32
        // set bits, so a byte read must be cut to 0xFF.
        uint32_t expected_result;
    };
    const std::vector<Case> cases = {
        {false, 8, 0xF8040001, 0, {8, 0x40001, 0}, 0xFF},
        {false, 16, 0x5F843, 0, {16, 0x5F842, 0}, 0xFFFF},
        {false, 32, 0x5F847, 0, {32, 0x5F844, 0}, 0xFFFFFFFF},
        {true, 8, 0x40003, 0x1FF, {8, 0x40003, 0xFF}, 0},
        {true, 16, 0x5F825, 0x12345, {16, 0x5F824, 0x2345}, 0},
        {true, 32, 0x5F826, 0x87654321, {32, 0x5F824, 0x87654321}, 0},
        {false, 8, 0x2FFFFFF, 0, {8, 0x2FFFFFF, 0}, 0xFF},
        {false, 16, 0x2000011, 0, {16, 0x2000010, 0}, 0xFFFF},
        {false, 32, 0xFA000013, 0, {32, 0x2000010, 0}, 0xFFFFFFFF},
        {true, 8, 0x2000001, 0x1FF, {8, 0x2000001, 0xFF}, 0},
        {true, 16, 0x2000003, 0x12345, {16, 0x2000002, 0x2345}, 0},
        {true, 32, 0x2000006, 0x87654321, {32, 0x2000004, 0x87654321}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.write ? "write" : "read") << c.width << " at " << std::hex << c.address);
        handler_calls.clear();
        if (c.write)
            bus_write(c.width, c.address, c.value);
        else
            EXPECT_EQ(bus_read(c.width, c.address), c.expected_result);
        // Exactly one call means that an access reaches the handler of its own width and is not
        // split into smaller ones. ASSERT is needed because the lines below index element 0, which
        // does not exist if no handler ran.
        ASSERT_EQ(handler_calls.size(), 1u);
        EXPECT_EQ(handler_calls[0].width, c.expected_call.width);
        EXPECT_EQ(handler_calls[0].address, c.expected_call.address);
        EXPECT_EQ(handler_calls[0].value, c.expected_call.value);
    }
}

// The finer marks beside the change flags: which cells of which segment and
// which characters a store has marked.
void clear_marks() {
    // The fixture's clear_flags does not touch these marks, so a test that checks them clears
    // both. sizeof covers the whole tables only while they are true arrays; for pointers it would
    // clear just a few bytes.
    std::memset(bg_cell_marks, 0, sizeof bg_cell_marks);
    for (int& f : bg_cells_dirty) f = 0;
    std::memset(char_marks, 0, sizeof char_marks);
    chars_dirty = 0;
}

// Marks are packed 32 to an element: cell 33 is bit 1 of element 1. The result is in ascending
// order, so expected lists must be sorted too.
std::vector<int> marked_cells(int s) {
    std::vector<int> cells;
    for (int i = 0; i < BG_SEGMENT_CELLS; ++i)
        if ((bg_cell_marks[s][i / 32] >> (i % 32)) & 1) cells.push_back(i);
    return cells;
}

// Character 0x202 is 514, which is bit 2 of element 16. As with cells, the order is by number, not
// by time of store.
std::vector<int> marked_chars() {
    std::vector<int> chars;
    for (int c = 0; c < CHAR_COUNT; ++c)
        if ((char_marks[c / 32] >> (c % 32)) & 1) chars.push_back(c);
    return chars;
}

// What one store should leave set, starting from everything clear. Character stores raise the
// objects flag as well, so a case with a character in chr also has objects true.
struct FlagCase {
    int width;
    uint32_t address;
    bool framebuffer;
    bool objects;
    int segment;             // whose cells are marked, or -1
    std::vector<int> cells;  // the cells marked in it
    int chr;                 // the character marked, or -1
};

// A store marks only the cells or the character it wrote; no store asks for
// a whole segment.
TEST_F(BusTest, StoresSetTheChangeFlagsOfWhatTheyCover) {
    // Segment s starts at 0x20000 + s * 0x2000 and holds 4096 two-byte cells, so 0x39FFF is
    // segment 12, cell 0x1FFF / 2 = 4095. Characters take 16 bytes, 0x200 to a table: 0x7C010 is
    // 0x4010 into the mirror, so character 0x401. An aligned word covers two cells but never
    // leaves its character.
    const std::vector<FlagCase> cases = {
        {8, 0x00000, true, false, -1, {}, -1},
        {16, 0x05FFE, true, false, -1, {}, -1},
        {16, 0x05FFF, true, false, -1, {}, -1},  // unaligned: decided on 0x5FFE
        {16, 0x06000, false, true, -1, {}, 0},
        {16, 0x06001, false, true, -1, {}, 0},
        {8, 0x0600F, false, true, -1, {}, 0},
        {8, 0x06010, false, true, -1, {}, 1},
        {16, 0x07000, false, true, -1, {}, 0x100},
        {32, 0x07FFC, false, true, -1, {}, 0x1FF},
        {8, 0x08000, true, false, -1, {}, -1},
        {8, 0x0E000, false, true, -1, {}, 0x200},
        {8, 0x0FFFF, false, true, -1, {}, 0x3FF},
        {8, 0x10000, true, false, -1, {}, -1},
        {8, 0x16000, false, true, -1, {}, 0x400},
        {16, 0x17FFE, false, true, -1, {}, 0x5FF},
        {8, 0x18000, true, false, -1, {}, -1},
        {8, 0x1DFFF, true, false, -1, {}, -1},
        {8, 0x1E000, false, true, -1, {}, 0x600},
        {16, 0x1F000, false, true, -1, {}, 0x700},
        {32, 0x1FFFC, false, true, -1, {}, 0x7FF},
        {8, 0x20000, false, false, 0, {0}, -1},
        {8, 0x20001, false, false, 0, {0}, -1},
        {16, 0x2003E, false, false, 0, {31}, -1},
        {32, 0x2003C, false, false, 0, {30, 31}, -1},
        {32, 0x20042, false, false, 0, {32, 33}, -1},  // unaligned: decided on 0x20040
        {16, 0x21FFE, false, false, 0, {4095}, -1},
        {8, 0x22000, false, false, 1, {0}, -1},
        {8, 0x39FFF, false, false, 12, {4095}, -1},
        {32, 0x3A000, false, false, 13, {0, 1}, -1},
        {32, 0x3BFFC, false, false, 13, {4094, 4095}, -1},
        {32, 0x3BFFF, false, false, 13, {4094, 4095}, -1},
        {32, 0x3C000, false, false, -1, {}, -1},  // world records
        {32, 0x3D800, false, false, -1, {}, -1},
        {8, 0x3DFFF, false, false, -1, {}, -1},
        {8, 0x3E000, false, true, -1, {}, -1},  // first object record
        {32, 0x3E004, false, true, -1, {}, -1},
        {16, 0x3E008, false, true, -1, {}, -1},  // later object records too
        {32, 0x3FFFC, false, true, -1, {}, -1},
        {8, 0x78000, false, true, -1, {}, 0},  // character-table mirror
        {8, 0x79FFF, false, true, -1, {}, 0x1FF},
        {16, 0x7A000, false, true, -1, {}, 0x200},
        {8, 0x7B000, false, true, -1, {}, 0x300},
        {16, 0x7C010, false, true, -1, {}, 0x401},
        {32, 0x7FFFC, false, true, -1, {}, 0x7FF},
        {8, 0x60000, false, false, -1, {}, -1},
        {8, 0x80000, false, false, -1, {}, -1},
        {32, 0x5000000, false, false, -1, {}, -1},
        {32, 0x6000000, false, false, -1, {}, -1},
        {32, 0x1000000, false, false, -1, {}, -1},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "store" << c.width << " at " << std::hex << c.address);
        // Flags and marks stay set until cleared, so without both calls a case would inherit the
        // results of the one before.
        clear_flags();
        clear_marks();
        bus_write(c.width, c.address, 0x12345678);
        EXPECT_EQ(framebuffer_dirty, c.framebuffer ? 1 : 0);
        EXPECT_EQ(objects_dirty, c.objects ? 1 : 0);
        // Going through all segments also catches a mark put in the wrong one. The whole-segment
        // flag must stay 0 even where the cell flag is 1.
        for (int s = 0; s < BG_SEGMENT_COUNT; ++s) {
            EXPECT_EQ(bg_segment_dirty[s], 0) << "segment " << s;
            EXPECT_EQ(bg_cells_dirty[s], s == c.segment ? 1 : 0) << "segment " << s;
            EXPECT_EQ(marked_cells(s), s == c.segment ? c.cells : std::vector<int>{})
                << "segment " << s;
        }
        EXPECT_EQ(chars_dirty, c.chr >= 0 ? 1 : 0);
        EXPECT_EQ(marked_chars(), c.chr >= 0 ? std::vector<int>{c.chr} : std::vector<int>{});
        // No case stores to a VIP register, so the palette and brightness flags must stay 0
        // throughout.
        EXPECT_EQ(bg_palette_dirty, 0);
        EXPECT_EQ(obj_palette_dirty, 0);
        EXPECT_EQ(brightness_dirty, 0);
    }
}

// Marks gather until the renderer takes them: a second store adds to them.
TEST_F(BusTest, MarksGatherAcrossStores) {
    clear_flags();
    clear_marks();
    mem_write16(0x20010, 1);
    mem_write8(0x20FFF, 1);
    mem_write16(0x7E010, 1);  // character 0x601 through the mirror
    mem_write32(0x0E020, 1);  // character 0x202
    // 0x20010 is cell 0x10 / 2 = 8 and 0x20FFF is cell 0xFFF / 2 = 2047.
    EXPECT_EQ(marked_cells(0), (std::vector<int>{8, 2047}));
    // 0x601 was stored first but comes second here, because marked_chars lists by number.
    EXPECT_EQ(marked_chars(), (std::vector<int>{0x202, 0x601}));
}

// SetUp has cleared the flags but not the marks, hence the extra call. The addresses take one from
// each area whose stores would set something: framebuffer, characters, segment cells, object
// records and the character mirror.
TEST_F(BusTest, ReadsSetNoChangeFlag) {
    clear_marks();
    const uint32_t addresses[] = {0x0000, 0x6000, 0x20000, 0x3E000, 0x78000};
    for (uint32_t a : addresses) {
        mem_read8(a);
        mem_read16(a);
        mem_read32(a);
    }
    EXPECT_EQ(framebuffer_dirty, 0);
    EXPECT_EQ(objects_dirty, 0);
    for (int s = 0; s < BG_SEGMENT_COUNT; ++s) {
        EXPECT_EQ(bg_segment_dirty[s], 0);
        EXPECT_EQ(bg_cells_dirty[s], 0);
    }
    EXPECT_EQ(chars_dirty, 0);
}

// Reads count as use just as writes do, and so do mirrors: 0x6FFFFFE is SRAM, and 0xFE000004
// becomes 0x6000004 once bits 27-31 are dropped.
TEST_F(BusTest, EverySramAccessSetsSramUsed) {
    const std::vector<std::pair<const char*, std::function<void()>>> accesses = {
        {"read8", [] { mem_read8(0x6000000); }},
        {"read16", [] { mem_read16(0x6FFFFFE); }},
        {"read32", [] { mem_read32(0x6001000); }},
        {"write8", [] { mem_write8(0x6000001, 1); }},
        {"write16", [] { mem_write16(0x6000002, 1); }},
        {"write32", [] { mem_write32(0xFE000004, 1); }},
    };
    for (const auto& a : accesses) {
        SCOPED_TRACE(a.first);
        // Reset before each access, or the first one to set the flag would make all the later
        // checks pass.
        sram_used = 0;
        a.second();
        EXPECT_EQ(sram_used, 1);
    }
    // Accesses to work RAM, ROM and sound memory must leave the flag alone.
    sram_used = 0;
    mem_read32(0x5000000);
    mem_write32(0x7000000, 0);
    mem_read8(0x1000000);
    EXPECT_EQ(sram_used, 0);
}

struct TraceCase {
    const char* what;
    std::function<void()> access;
    const char* expected;
};

// Shared by the three trace tests below. A trace shows the address after alignment and the value
// after masking. Work RAM addresses are folded too (0x5012345 prints as 05002345), while SRAM
// keeps its mirror address. Traced reads expect zeros, so no case may write to a location that
// another one reads and prints.
std::vector<TraceCase> trace_cases() {
    return {
        {"work RAM byte read, address folded", [] { mem_read8(0x5012345); },
         "\nRead  BYTE  [05002345]:00  //VBRam"},
        {"work RAM byte read", [] { mem_read8(0x5000000); },
         "\nRead  BYTE  [05000000]:00  //VBRam"},
        {"work RAM halfword write, as stored", [] { mem_write16(0x5010003, 0x12345); },
         "\nWrite HWORD [05000002]:2345  //VBRam"},
        {"work RAM word read", [] { mem_read32(0xFD000009); },
         "\nRead  WORD  [05000008]:00000000  //VBRam"},
        {"work RAM byte write", [] { mem_write8(0x5000001, 0x1AB); },
         "\nWrite BYTE  [05000001]:ab  //VBRam"},
        {"SRAM word write keeps the mirror address", [] { mem_write32(0x6002001, 0xCAFEBABE); },
         "\nWrite WORD  [06002000]:cafebabe  //GameRam"},
        {"SRAM halfword read", [] { mem_read16(0x6000010); },
         "\nRead  HWORD [06000010]:0000  //GameRam"},
        {"SRAM byte read", [] { mem_read8(0x6000011); }, "\nRead  BYTE  [06000011]:00  //GameRam"},
        {"sound byte write", [] { mem_write8(0x1000010, 0x7F); },
         "\nWrite BYTE  [01000010]:7f  //SoundRam"},
        {"sound word read", [] { mem_read32(0x10005FC); },
         "\nRead  WORD  [010005fc]:00000000  //SoundRam"},
        {"sound halfword write", [] { mem_write16(0x1000002, 0xBEEF); },
         "\nWrite HWORD [01000002]:beef  //SoundRam"},
        {"sound past the end",
         [] {
             // Past the end of the sound area both reads and writes are silent, unlike in regions
             // 3 and 4, which trace although they hold no memory.
             mem_read8(0x1000600);
             mem_write32(0x1000600, 1);
         },
         ""},
        {"region 3 word read", [] { mem_read32(0x3000000); }, "\nRead  WORD  [03000000]:00000000"},
        {"region 4 byte write", [] { mem_write8(0x4000001, 0xAB); }, "\nWrite BYTE  [04000001]:ab"},
        {"region 4 halfword read", [] { mem_read16(0x4000003); }, "\nRead  HWORD [04000002]:0000"},
        {"ROM word write", [] { mem_write32(0x7000000, 0xDEADBEEF); },
         "\nWrite WORD  [07000000]:deadbeef"},
        {"ROM halfword write", [] { mem_write16(0xFF000001, 0x1BEEF); },
         "\nWrite HWORD [07000000]:beef"},
        {"ROM reads",
         [] {
             // ROM reads leave no trace; the ROM writes above do, even though they change nothing.
             mem_read8(0x7000000);
             mem_read16(0x7000000);
             mem_read32(0x7000000);
         },
         ""},
        {"VIP memory and mirror",
         [] {
             mem_write32(0x0, 1);
             mem_read16(0x3E000);
             mem_write8(0x78000, 1);
             mem_read32(0x7E000);
         },
         ""},
        {"region 0 gaps",
         [] {
             // Gaps in region 0 are as silent as the VIP memory in the same region.
             mem_read8(0x60000);
             mem_write16(0x80000, 1);
         },
         ""},
    };
}

TEST_F(BusTest, TracesAtLevelZero) {
    for (const TraceCase& c : trace_cases()) {
        SCOPED_TRACE(c.what);
        // Reopening the log for each case leaves it holding that case's lines alone, so the whole
        // text can be compared.
        start_log(0);
        c.access();
        EXPECT_EQ(log_text(), c.expected);
    }
}

// Bus traces print at level 0 exactly, so the next level up already silences them. One log takes
// the whole table, since a single stray line is enough to fail.
TEST_F(BusTest, NoTraceAboveLevelZero) {
    for (int level : {1, 10}) {
        start_log(level);
        for (const TraceCase& c : trace_cases()) c.access();
        EXPECT_EQ(log_text(), "") << "level " << level;
    }
}

TEST_F(BusTest, NothingWrittenWithNoLogOpen) {
    // With the level at its most talkative, the absent log file is the one thing left to hold the
    // traces back. The ASSERT confirms that no log is open.
    debug_level = 0;
    ASSERT_EQ(cpu_state.log_file, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const TraceCase& c : trace_cases()) c.access();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The level is global and was changed by hand here, so it is raised again before the test
    // ends.
    debug_level = 10;
}

// Tests dbg_printf alone, so it uses plain TEST and its own stream in place of the fixture. A
// message prints when its level is at or above debug_level and the stream is not null.
TEST(DebugLog, PrintsOnlyFromTheLevelWithAnOpenStream) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* log = open_memstream(&buffer, &size);
    ASSERT_NE(log, nullptr);
    const int saved = debug_level;
    debug_level = 3;
    dbg_printf(2, log, "below %d", 2);
    dbg_printf(3, log, "at %d;", 3);
    dbg_printf(8, log, "above %s %04x;", "x", 0xABu);
    // Level 8 would pass the threshold of 3, so the null stream is what stops this message. The
    // cast gives the null its FILE* type.
    dbg_printf(8, static_cast<FILE*>(nullptr), "none %d", 1);
    // Levels compare as signed numbers: with the threshold at -1, a message of level -1 still
    // prints.
    debug_level = -1;
    dbg_printf(-1, log, "negative;");
    debug_level = saved;
    // open_memstream guarantees buffer and size only after a flush or close, so the close must
    // come before the comparison. The buffer then belongs to the caller, who frees it.
    fclose(log);
    EXPECT_EQ(std::string(buffer, size), "at 3;above x 00ab;negative;");
    free(buffer);
}

}  // namespace

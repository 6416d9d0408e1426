/*
 * Checks the VIP register file in two ways: a table of expected behaviour per register, and single
 * tests for registers whose access has side effects. The table gives the offset, whether a write
 * is stored, which dirty flags it raises and up to which level an access is logged; three tests
 * loop over it, one of them to work out which offsets have no register. Registers are preset
 * directly in the global memory_map, accessed through the vip_reg_* or mem_* calls, and then
 * judged by field, flag or log text. Because that state is global, loops that compare it reset it
 * before each case.
 */
#include <functional>
#include <set>
#include <vector>

#include "bus_fixture.h"

namespace {

class VipRegistersTest : public BusFixture {};

VipRegisters& regs() {
    return memory_map.vip_regs;
}

enum Flags : unsigned {
    F_BRIGHTNESS = 1,
    F_OBJECTS = 2,
    F_BG_PALETTE = 4,
    F_OBJ_PALETTE = 8,
    F_ALL_SEGMENTS = 16,
};

// Folds the dirty globals into one mask, so a single comparison also catches a flag raised by
// mistake. The segment entries are summed and so are expected to hold 0 or 1: all set gives
// F_ALL_SEGMENTS, none adds nothing, and a mix gives 0x100. No table row contains that bit, so a
// partly marked background fails the comparison.
unsigned raised_flags() {
    unsigned f = 0;
    if (brightness_dirty) f |= F_BRIGHTNESS;
    if (objects_dirty) f |= F_OBJECTS;
    if (bg_palette_dirty) f |= F_BG_PALETTE;
    if (obj_palette_dirty) f |= F_OBJ_PALETTE;
    int segments = 0;
    for (int s = 0; s < BG_SEGMENT_COUNT; ++s) segments += bg_segment_dirty[s];
    if (segments == BG_SEGMENT_COUNT) f |= F_ALL_SEGMENTS;
    if (segments != 0 && segments != BG_SEGMENT_COUNT) f |= 0x100;  // never partial
    return f;
}

struct RegisterCase {
    uint32_t offset;
    const char* name;
    // A pointer to member cannot name one element of an array, which is why SPT, GPLT and JPLT
    // rows use array_field instead. field_of() needs one of the two to be set.
    uint16_t VipRegisters::*field;  // null for the array registers, see index
    uint16_t* (*array_field)();
    // False means that a write leaves the previous contents in place, not that it stores zero.
    bool stores;
    // The complete mask expected from raised_flags() after one write; 0 asserts that nothing was
    // marked dirty.
    unsigned flags;
    // The highest level given to start_log() at which a read is still logged. One level higher
    // must leave the log empty.
    int read_level;
    int write_level;
};

uint16_t* spt(int i) {
    return &regs().SPT[i];
}
uint16_t* gplt(int i) {
    return &regs().GPLT[i];
}
uint16_t* jplt(int i) {
    return &regs().JPLT[i];
}

// As an example, the GPLT0 row stores its value and expects F_BG_PALETTE | F_ALL_SEGMENTS, 4 | 16
// = 20, while DPSTTS ignores writes and logs reads up to level 4 but writes up to level 7. An
// offset left out of this table is expected to behave as having no register, so a new register
// needs a row here.
std::vector<RegisterCase> register_cases() {
    using V = VipRegisters;
    return {
        {0x00, "INTPND", &V::INTPND, nullptr, false, 0, 4, 4},
        {0x02, "INTENB", &V::INTENB, nullptr, true, 0, 4, 4},
        {0x04, "INTCLR", &V::INTCLR, nullptr, false, 0, 4, 4},
        {0x20, "DPSTTS", &V::DPSTTS, nullptr, false, 0, 4, 7},
        {0x22, "DPCTRL", &V::DPCTRL, nullptr, true, 0, 4, 7},
        {0x24, "BRTA", &V::BRTA, nullptr, true, F_BRIGHTNESS, 1, 1},
        {0x26, "BRTB", &V::BRTB, nullptr, true, F_BRIGHTNESS, 1, 1},
        {0x28, "BRTC", &V::BRTC, nullptr, true, F_BRIGHTNESS, 1, 1},
        {0x2A, "REST", &V::REST, nullptr, true, 0, 7, 8},
        {0x2E, "FRMCYC", &V::FRMCYC, nullptr, true, 0, 7, 8},
        {0x30, "CTA", &V::CTA, nullptr, true, 0, 8, 8},
        {0x40, "XPSTTS", &V::XPSTTS, nullptr, false, 0, 3, 7},
        {0x42, "XPCTRL", &V::XPCTRL, nullptr, true, 0, 3, 7},
        {0x44, "VER", &V::VER, nullptr, true, 0, 8, 8},
        {0x48, "SPT0", nullptr, [] { return spt(0); }, true, F_OBJECTS, 1, 1},
        {0x4A, "SPT1", nullptr, [] { return spt(1); }, true, F_OBJECTS, 1, 1},
        {0x4C, "SPT2", nullptr, [] { return spt(2); }, true, F_OBJECTS, 1, 1},
        {0x4E, "SPT3", nullptr, [] { return spt(3); }, true, F_OBJECTS, 1, 1},
        {0x60, "GPLT0", nullptr, [] { return gplt(0); }, true, F_BG_PALETTE | F_ALL_SEGMENTS, 1, 1},
        {0x62, "GPLT1", nullptr, [] { return gplt(1); }, true, F_BG_PALETTE | F_ALL_SEGMENTS, 1, 1},
        {0x64, "GPLT2", nullptr, [] { return gplt(2); }, true, F_BG_PALETTE | F_ALL_SEGMENTS, 1, 1},
        {0x66, "GPLT3", nullptr, [] { return gplt(3); }, true, F_BG_PALETTE | F_ALL_SEGMENTS, 1, 1},
        {0x68, "JPLT0", nullptr, [] { return jplt(0); }, true, F_OBJ_PALETTE | F_OBJECTS, 1, 1},
        {0x6A, "JPLT1", nullptr, [] { return jplt(1); }, true, F_OBJ_PALETTE | F_OBJECTS, 1, 1},
        {0x6C, "JPLT2", nullptr, [] { return jplt(2); }, true, F_OBJ_PALETTE | F_OBJECTS, 1, 1},
        {0x6E, "JPLT3", nullptr, [] { return jplt(3); }, true, F_OBJ_PALETTE | F_OBJECTS, 1, 1},
        {0x70, "BKCOL", &V::BKCOL, nullptr, true, F_BG_PALETTE | F_OBJ_PALETTE, 1, 1},
    };
}

uint16_t* field_of(const RegisterCase& c) {
    return c.field ? &(regs().*c.field) : c.array_field();
}

TEST_F(VipRegistersTest, EachRegisterStoresAndRaisesItsFlags) {
    for (const RegisterCase& c : register_cases()) {
        SCOPED_TRACE(c.name);
        memory_map.vip_regs = VipRegisters{};
        clear_flags();
        *field_of(c) = 0x0101;
        // The extra bit above 16 checks truncation: 0x1BEEF must arrive as 0xBEEF. Writing INTCLR
        // clears bits in INTPND, but INTPND is already 0 here, so the whole-struct comparison
        // below holds for that row too.
        vip_reg_write16(VIP_REG_BASE + c.offset, 0x1BEEF);
        EXPECT_EQ(*field_of(c), c.stores ? 0xBEEF : 0x0101);
        EXPECT_EQ(raised_flags(), c.flags);

        // Nothing else in the file moved.
        VipRegisters expected{};
        // The register under test is zeroed for a moment so that the whole struct can be compared
        // with a cleared one, then restored for the read check.
        uint16_t* f = field_of(c);
        const uint16_t kept = *f;
        *f = 0;
        EXPECT_EQ(memcmp(&memory_map.vip_regs, &expected, sizeof expected), 0);
        *f = kept;

        // The read comes after the struct comparison because reading can change state as well: a
        // read of XPCTRL alters XPSTTS.
        if (c.offset != 0x20) {  // DPSTTS reads its toggled value
            EXPECT_EQ(vip_reg_read16(VIP_REG_BASE + c.offset), *field_of(c));
        }
    }
}

TEST_F(VipRegistersTest, IntclrIsReadAsZeroAndStaysZero) {
    vip_reg_write16(0x5F804, 0xFFFF);
    EXPECT_EQ(regs().INTCLR, 0);
    EXPECT_EQ(vip_reg_read16(0x5F804), 0u);
    EXPECT_EQ(raised_flags(), 0u);
}

TEST_F(VipRegistersTest, TraceLevelsOfEveryRegister) {
    for (const RegisterCase& c : register_cases()) {
        SCOPED_TRACE(c.name);
        const uint32_t address = VIP_REG_BASE + c.offset;
        start_log(c.read_level);
        vip_reg_read16(address);
        EXPECT_NE(log_text(), "") << "read at its level";
        // This relies on start_log() discarding earlier text, since the read just before it did
        // log something.
        start_log(c.read_level + 1);
        vip_reg_read16(address);
        EXPECT_EQ(log_text(), "") << "read above its level";
        start_log(c.write_level);
        vip_reg_write16(address, 0);
        EXPECT_NE(log_text(), "") << "write at its level";
        start_log(c.write_level + 1);
        vip_reg_write16(address, 0);
        EXPECT_EQ(log_text(), "") << "write above its level";
    }
}

TEST_F(VipRegistersTest, OffsetsWithoutRegisterReadFfffAndDropWrites) {
    std::set<uint32_t> used;
    for (const RegisterCase& c : register_cases()) used.insert(c.offset);
    // The loop visits 64 halfword offsets, of which 27 are in the table, so 37 are checked here,
    // for example 0x2C between REST and FRMCYC.
    for (uint32_t offset = 0; offset < 0x80; offset += 2) {
        if (used.count(offset)) continue;
        SCOPED_TRACE(testing::Message() << "offset " << std::hex << offset);
        memory_map.vip_regs = VipRegisters{};
        clear_flags();
        EXPECT_EQ(vip_reg_read16(VIP_REG_BASE + offset), 0xFFFFu);
        vip_reg_write16(VIP_REG_BASE + offset, 0x1234);
        const VipRegisters zero{};
        EXPECT_EQ(memcmp(&memory_map.vip_regs, &zero, sizeof zero), 0);
        EXPECT_EQ(raised_flags(), 0u);
    }
}

// The value read depends on the stored one: 0 gives 0x40, then 0x40 gives 0x3C, then 0x3C gives
// 0x40 again. An unrelated value such as 0x55 also leads to 0x40. The write in between must not
// disturb the sequence.
TEST_F(VipRegistersTest, DisplayStatusTogglesOnEveryRead) {
    EXPECT_EQ(vip_reg_read16(0x5F820), 0x40u);
    vip_reg_write16(0x5F820, 0x1234);  // ignored
    EXPECT_EQ(vip_reg_read16(0x5F820), 0x3Cu);
    EXPECT_EQ(mem_read16(0x5F820), 0x40u);
    regs().DPSTTS = 0x55;
    EXPECT_EQ(vip_reg_read16(0x5F820), 0x40u);
    regs().DPSTTS = 0x3C;
    EXPECT_EQ(vip_reg_read16(0x5F820), 0x40u);
}

// Reading XPCTRL returns its own value unchanged but replaces XPSTTS, so the 0x0003 set here reads
// back as 0xFFF0 afterwards. The order of the two reads therefore matters.
TEST_F(VipRegistersTest, DrawingControlReadSetsDrawingStatus) {
    regs().XPSTTS = 0x0003;
    regs().XPCTRL = 0x0102;
    EXPECT_EQ(mem_read16(0x5F842), 0x0102u);
    EXPECT_EQ(mem_read16(0x5F840), 0xFFF0u);
    EXPECT_EQ(regs().XPCTRL, 0x0102);

    // A word read of XPSTTS reads it alone, without XPCTRL's side effect.
    regs().XPSTTS = 0x0003;
    EXPECT_EQ(mem_read32(0x5F840), 0x0003u);
    EXPECT_EQ(regs().XPSTTS, 0x0003);
}

TEST_F(VipRegistersTest, InterruptClearClearsPendingBits) {
    // With 0x0018 pending, writing 0x0010 to INTCLR leaves 0x0008. A write to INTPND itself
    // changes nothing.
    regs().INTPND = 0x0018;
    vip_reg_write16(0x5F804, 0x0010);
    EXPECT_EQ(regs().INTPND, 0x0008);
    EXPECT_EQ(vip_reg_read16(0x5F804), 0u);
    vip_reg_write16(0x5F800, 0xFFFF);
    EXPECT_EQ(regs().INTPND, 0x0008);
}

TEST_F(VipRegistersTest, WordAccessSplitsIntoHalfwords) {
    mem_write32(0x5F824, 0x00120034);
    EXPECT_EQ(regs().BRTA, 0x0034);
    EXPECT_EQ(regs().BRTB, 0x0012);
    // A word write reaches both halfwords, but a word read returns just the low one: BRTB holds
    // 0x12, yet the upper half reads as zero.
    EXPECT_EQ(mem_read32(0x5F824), 0x00000034u);

    start_log(0);
    // The word is logged first, then its low and high halfwords in that order. Nothing is
    // registered at offset 0x72, so the high half is traced as an error.
    mem_write32(0x5F870, 0xABCD1234);
    EXPECT_EQ(regs().BKCOL, 0x1234);
    EXPECT_EQ(log_text(),
              "\nWrite  WORD VIP [0005f870]:abcd1234 **************"
              "\nWrite  HWORD VIP BKCOL [0005f870]:1234 "
              "\nWrite  HWORD VIP error [0005f872]:abcd ");
}

// Both the even and the odd byte address are tried, and neither may alter BRTA or mark the
// brightness dirty.
TEST_F(VipRegistersTest, ByteAccessReadsFfAndStoresNothing) {
    regs().BRTA = 0x0011;
    mem_write8(0x5F824, 0x22);
    vip_reg_write8(0x5F825, 0x33);
    EXPECT_EQ(regs().BRTA, 0x0011);
    EXPECT_EQ(brightness_dirty, 0);
    EXPECT_EQ(mem_read8(0x5F824), 0xFFu);
    EXPECT_EQ(vip_reg_read8(0x5F825), 0xFFu);
}

TEST_F(VipRegistersTest, FileRepeatsAcrossTheRegion) {
    // The low seven bits of each address are 0x24, the offset of BRTA; for 0x5FFA4, 0xA4 & 0x7F =
    // 0x24. The file thus repeats every 0x80 bytes.
    const uint32_t mirrors[] = {0x40024, 0x5F824, 0x5FFA4, 0x4FF24};
    for (uint32_t a : mirrors) {
        SCOPED_TRACE(testing::Message() << std::hex << a);
        // Without this reset, a write dropped at one mirror would go unnoticed behind the value
        // left by the previous one.
        regs().BRTA = 0;
        mem_write16(a, 0x0033);
        EXPECT_EQ(regs().BRTA, 0x0033);
        EXPECT_EQ(mem_read16(a), 0x0033u);
    }
}

TEST_F(VipRegistersTest, TraceFormats) {
    struct Case {
        const char* what;
        std::function<void()> access;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"INTPND read, three blanks",
         [] {
             // The register is set inside the access because the loop clears the register file
             // just before calling it.
             regs().INTPND = 0x18;
             vip_reg_read16(0x5F800);
         },
         "\nRead   HWORD VIP INTPND [0005f800]:0018 "},
        {"register read shows the value before the toggle", [] { vip_reg_read16(0x5F820); },
         "\nRead  HWORD VIP DPSTTS [0005f820]:0000 "},
        {"register write through a mirror shows 0x5F800 + offset",
         [] { mem_write16(0x40024, 0x1ABCD); }, "\nWrite  HWORD VIP BRTA [0005f824]:abcd "},
        {"ignored write still traces", [] { vip_reg_write16(0x5F840, 0x0042); },
         "\nWrite  HWORD VIP XPSTTS [0005f840]:0042 "},
        {"read without register", [] { vip_reg_read16(0x5F806); },
         "\nRead  HWORD VIP error [0005f806]:ffff "},
        {"write without register", [] { vip_reg_write16(0x4007E, 0x12); },
         "\nWrite  HWORD VIP error [0005f87e]:0012 "},
        {"byte read shows the bus address and 0", [] { mem_read8(0x40025); },
         "\nRead  BYTE VIP [00040025]:00 **************"},
        {"byte write", [] { mem_write8(0x5F801, 0x1C3); },
         "\nWrite  BYTE VIP [0005f801]:c3 **************"},
        {"word read, then the halfword read",
         [] {
             regs().BRTA = 0x34;
             // The unaligned address is rounded down to 0x40024, and the word line shows zero
             // although BRTA holds 0x34; the value appears in the halfword line.
             mem_read32(0x40026);
         },
         "\nRead  WORD VIP [00040024]:00000000 **************"
         "\nRead  HWORD VIP BRTA [0005f824]:0034 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_map.vip_regs = VipRegisters{};
        start_log(0);
        c.access();
        EXPECT_EQ(log_text(), c.expected);
    }
}

TEST_F(VipRegistersTest, ErrorReadsOfListedOffsets) {
    for (uint32_t a : {0x5F806u, 0x5F832u, 0x5F87Eu})
        EXPECT_EQ(mem_read16(a), 0xFFFFu) << std::hex << a;
}

}  // namespace

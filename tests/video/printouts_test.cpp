// The debug log's print-outs of the worlds and the affine parameter tables,
// compared as exact text against a small set of worlds.
#include "video/printouts.h"

#include <unistd.h>

#include <string>

#include "cpu/v810.h"
#include "render_fixture.h"
#include "test_files.h"

namespace {

// Compares the text that the world and affine-table print-outs write to the debug log with exact
// expected strings. SetUp puts a temporary file in the place of the CPU state's log, a test fills
// VIP memory and prints, and log_text reads the file back for the comparison. The worlds from
// set_fixture_worlds are shared by the WORLD_n strings, so a change to one side needs the same
// change to the other. TearDown puts the old log back before closing the file, and it copes with a
// null log_ because it runs even when the assertion in SetUp fails.
class Printouts : public RenderFixture {
   protected:
    void SetUp() override {
        RenderFixture::SetUp();
        saved_log_ = cpu_state.log_file;
        log_ = tmpfile();
        ASSERT_NE(log_, nullptr);
        cpu_state.log_file = log_;
    }
    void TearDown() override {
        cpu_state.log_file = saved_log_;
        if (log_) fclose(log_);
        RenderFixture::TearDown();
    }

    // Everything written to the log; each print-out flushes at its end, so
    // the text is read from the file's descriptor without flushing it here.
    std::string log_text() const {
        std::string text;
        char buf[4096];
        ssize_t n;
        off_t at = 0;
        // Reading at an explicit offset leaves the file position alone, so later prints still
        // append where the last one ended.
        while ((n = pread(fileno(log_), buf, sizeof buf, at)) > 0) {
            text.append(buf, static_cast<size_t>(n));
            at += n;
        }
        return text;
    }

    // Writes halfword 10 of the 32-byte world record. set_world stores 0 there, so this has to
    // come after it.
    static void set_overplane(int world, uint16_t v) { poke16(0x3D800 + 32 * world + 20, v); }

    // Worlds 0 to 4: normal, H-bias, affine with a two-row table and an
    // overplane table, END, affine with no rows; the others are zero.
    static void set_fixture_worlds() {
        set_world(0, WorldRecord{static_cast<uint16_t>(LON_BIT | RON_BIT | scx_bits(1) |
                                                       scy_bits(2) | 0x80 | 3),
                                 -5, 2, 10, 300, -1, -20, 383, 223, 0});
        set_overplane(0, 0x1234);
        set_world(1, WorldRecord{static_cast<uint16_t>(LON_BIT | bgm_bits(1) | 13), 0, 0, 0, 0, 0,
                                 0, 0xFFFF, 15, 0x100});
        set_world(2, WorldRecord{static_cast<uint16_t>(RON_BIT | bgm_bits(2)), 1, 0, -1, 0, 0, 0, 7,
                                 1, 8});
        set_overplane(2, 2);
        set_end_world(3);
        set_world(4, WorldRecord{bgm_bits(2), 0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0});
        set_overplane(4, 1);
        // World 2's table at 0x20010, two rows; its overplane table at 0x20004.
        const int16_t rows[16] = {-1, 12, -300, 32767, 0, 1, -32768, 99, 7, 0, 0, 0, 0, 0, 0, -9};
        for (int k = 0; k < 16; k++) poke16(0x20010 + 2 * k, static_cast<uint16_t>(rows[k]));
    }

    FILE* saved_log_ = nullptr;
    FILE* log_ = nullptr;
};

// The record holds sizes less one, so 383 and 223 print as 384 and 224. The overplane character
// 0x1234 prints in decimal, 4660.
const char* const WORLD_0 =
    "\nWorld Buff 0"
    "\n Lon: 1 Ron: 1 BGM: 0 SCX: 1 SCY: 2 OVER: 1 End: 0 BGMBase 3"
    "\n GX: -5 GP: 2 GY: 10"
    "\n MX: 300 MP: -1 MY: -20"
    "\n W: 384 H: 224 "
    "\n PARAM_BASE: 0 OVERPLANE_CHARACTER: 4660 ";
// A stored width of 0xFFFF counts as -1 and prints as 0; world 4's height does the same, which
// leaves it without table rows.
const char* const WORLD_1 =
    "\nWorld Buff 1"
    "\n Lon: 1 Ron: 0 BGM: 1 SCX: 0 SCY: 0 OVER: 0 End: 0 BGMBase 13"
    "\n GX: 0 GP: 0 GY: 0"
    "\n MX: 0 MP: 0 MY: 0"
    "\n W: 0 H: 16 "
    "\n PARAM_BASE: 256 OVERPLANE_CHARACTER: 0 ";
const char* const WORLD_2 =
    "\nWorld Buff 2"
    "\n Lon: 0 Ron: 1 BGM: 2 SCX: 0 SCY: 0 OVER: 0 End: 0 BGMBase 0"
    "\n GX: 1 GP: 0 GY: -1"
    "\n MX: 0 MP: 0 MY: 0"
    "\n W: 8 H: 2 "
    "\n PARAM_BASE: 8 OVERPLANE_CHARACTER: 2 ";
const char* const WORLD_3 =
    "\nWorld Buff 3"
    "\n Lon: 0 Ron: 0 BGM: 0 SCX: 0 SCY: 0 OVER: 0 End: 1 BGMBase 0"
    "\n GX: 0 GP: 0 GY: 0"
    "\n MX: 0 MP: 0 MY: 0"
    "\n W: 1 H: 1 "
    "\n PARAM_BASE: 0 OVERPLANE_CHARACTER: 0 ";
const char* const WORLD_4 =
    "\nWorld Buff 4"
    "\n Lon: 0 Ron: 0 BGM: 2 SCX: 0 SCY: 0 OVER: 0 End: 0 BGMBase 0"
    "\n GX: 0 GP: 0 GY: 0"
    "\n MX: 0 MP: 0 MY: 0"
    "\n W: 1 H: 0 "
    "\n PARAM_BASE: 0 OVERPLANE_CHARACTER: 1 ";

// The block of an all-zero world record.
std::string zero_world(int n) {
    return "\nWorld Buff " + std::to_string(n) +
           "\n Lon: 0 Ron: 0 BGM: 0 SCX: 0 SCY: 0 OVER: 0 End: 0 BGMBase 0"
           "\n GX: 0 GP: 0 GY: 0"
           "\n MX: 0 MP: 0 MY: 0"
           "\n W: 1 H: 1 "
           "\n PARAM_BASE: 0 OVERPLANE_CHARACTER: 0 ";
}

// World 3 carries the END bit, yet the worlds after it are listed too. Registers print in
// hexadecimal with at least two digits: 5 becomes 05, while 0xFFFF is not cut.
TEST_F(Printouts, PrintWorldsListsAllWorldsThenTheRegisters) {
    set_fixture_worlds();
    VipRegisters& v = memory_map.vip_regs;
    v.BRTA = 5;
    v.BRTB = 0x20;
    v.BRTC = 0xFF;
    v.GPLT[0] = 0xE4;
    v.GPLT[1] = 0x1B;
    v.GPLT[2] = 0;
    v.GPLT[3] = 0xFFFF;
    v.JPLT[0] = 1;
    v.JPLT[1] = 2;
    v.JPLT[2] = 3;
    v.JPLT[3] = 0xAB;
    v.BKCOL = 0x103;  // wider than a byte: printed in full
    print_worlds();

    std::string want = std::string(WORLD_0) + WORLD_1 + WORLD_2 + WORLD_3 + WORLD_4;
    for (int n = 5; n < 32; n++) want += zero_world(n);
    want +=
        "\nBRTA 05\nBRTB 20\nBRTC ff"
        "\nGPLT[0] e4\nGPLT[1] 1b\nGPLT[2] 00\nGPLT[3] ffff"
        "\nJPLT[0] 01\nJPLT[1] 02\nJPLT[2] 03\nJPLT[3] ab"
        "\nBKCOL 103";
    EXPECT_EQ(log_text(), want);
}

// Table addresses count halfwords from 0x20000: base 8 gives 0x20000 + 2 * 8 = 131088, and
// overplane character 2 gives 131076. A line shows eight halfwords, so the overplane dump,
// starting 12 bytes before the parameters, repeats their first values after six zeros. Numbers are
// padded to four places including the sign, and -32768 simply runs wider. World 4 has height 0 and
// ends after its offset line.
TEST_F(Printouts, AffineTablesListOnlyTheAffineWorldsWithTheirRows) {
    set_fixture_worlds();
    print_affine_tables();
    const std::string rule = "\n\n//-------------------------------------";
    const std::string want = rule + WORLD_2 +
                             "\n\n PARAM_Offset: 131088 "
                             "\n00020010  -001 0012 -300 32767  0000 0001 -32768 0099"
                             "\n00020020  0007 0000 0000 0000  0000 0000 0000 -009"
                             "\n\n OVERPLANE_Offset: 131076 "
                             "\n00020004  0000 0000 0000 0000  0000 0000 -001 0012"
                             "\n00020014  -300 32767 0000 0001  -32768 0099 0007 0000" +
                             rule + WORLD_4 + "\n\n PARAM_Offset: 131072 ";
    EXPECT_EQ(log_text(), want);
}

// World 0 is switched on but has BGM 0, so not even the rule line appears.
TEST_F(Printouts, NoAffineWorldWritesNothing) {
    set_world(0, WorldRecord{LON_BIT, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    print_affine_tables();
    EXPECT_EQ(log_text(), "");
}

TEST_F(Printouts, DumpParamTableRows) {
    poke16(0x3FFFE, 0xFFFF);
    // A row count of zero or below prints nothing.
    dump_param_table(0x20000, 0);
    dump_param_table(0x20000, -3);
    // log_text reads past the stream's buffer, so the test flushes before looking.
    fflush(log_);
    EXPECT_EQ(log_text(), "");
    dump_param_table(0x20000, 1);
    // One row is 16 bytes, so this one ends at 0x3FFFF and shows the value poked at 0x3FFFE as its
    // last number.
    dump_param_table(0x3FFF0, 1);
    fflush(log_);
    EXPECT_EQ(log_text(),
              "\n00020000  0000 0000 0000 0000  0000 0000 0000 0000"
              "\n0003fff0  0000 0000 0000 0000  0000 0000 0000 -001");
}

TEST_F(Printouts, NothingIsWrittenWithoutALog) {
    set_fixture_worlds();
    cpu_state.log_file = nullptr;
    // Capturing standard output shows that a missing log does not send the text there instead.
    EXPECT_EQ(capture_stdout([] {
                  print_worlds();
                  print_affine_tables();
                  dump_param_table(0x20000, 4);
              }),
              "");
    EXPECT_EQ(log_text(), "");
}

}  // namespace

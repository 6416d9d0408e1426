// The test assembler's encodings, labels and image building. Everything the
// CPU tests prove rests on these bit layouts being the ones the V810 decodes.
#include "v810_asm.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cpu/sign_extend.h"
#include "cpu_fixture.h"

namespace {

// The caller must keep n within the image size, because the iterator range is not checked.
std::vector<uint8_t> first_bytes(const std::vector<uint8_t>& image, size_t n) {
    return std::vector<uint8_t>(image.begin(), image.begin() + n);
}

// One row of the encoding table: emit puts a single instruction into a fresh assembler, and bytes
// is what it must produce in memory order.
struct EncodingCase {
    const char* name;
    std::function<void(V810Asm&)> emit;
    std::vector<uint8_t> bytes;
};

// Instructions are little-endian halfwords, the one holding the opcode first. For mov r6, r7 the
// opcode is 0, the destination gives 7 << 5 = 0xE0 and the source adds 6, so 0x00E6 is stored as
// E6 00.
TEST(V810AsmTest, EncodesEachFormat) {
    const std::vector<EncodingCase> cases = {
        {"mov r6, r7", [](V810Asm& a) { a.mov(6, 7); }, {0xE6, 0x00}},
        {"not r31, r1", [](V810Asm& a) { a.not_(31, 1); }, {0x3F, 0x3C}},
        {"jmp [r31]", [](V810Asm& a) { a.jmp(31); }, {0x1F, 0x18}},
        {"mov -1, r2", [](V810Asm& a) { a.mov_imm(-1, 2); }, {0x5F, 0x40}},
        {"shl 31, r2", [](V810Asm& a) { a.shl_imm(31, 2); }, {0x5F, 0x50}},
        {"ldsr r8, psw", [](V810Asm& a) { a.ldsr(8, 5); }, {0x05, 0x71}},
        {"stsr psw, r8", [](V810Asm& a) { a.stsr(5, 8); }, {0x05, 0x75}},
        {"trap 3", [](V810Asm& a) { a.trap(3); }, {0x03, 0x60}},
        {"reti", [](V810Asm& a) { a.reti(); }, {0x00, 0x64}},
        {"halt", [](V810Asm& a) { a.halt(); }, {0x00, 0x68}},
        {"ei", [](V810Asm& a) { a.ei(); }, {0x00, 0x58}},
        {"di", [](V810Asm& a) { a.di(); }, {0x00, 0x78}},
        {"nop", [](V810Asm& a) { a.nop(); }, {0x00, 0x9A}},
        {"movhi 0x1234, r0, r5",
         [](V810Asm& a) { a.movhi(0x1234, 0, 5); },
         {0xA0, 0xBC, 0x34, 0x12}},
        {"movea -1, r1, r2", [](V810Asm& a) { a.movea(-1, 1, 2); }, {0x41, 0xA0, 0xFF, 0xFF}},
        {"ld.w -4[r3], r9", [](V810Asm& a) { a.ld_w(-4, 3, 9); }, {0x23, 0xCD, 0xFC, 0xFF}},
        {"st.w r9, 8[r3]", [](V810Asm& a) { a.st_w(9, 8, 3); }, {0x23, 0xDD, 0x08, 0x00}},
        {"out.h r1, 2[r2]", [](V810Asm& a) { a.out_h(1, 2, 2); }, {0x22, 0xF4, 0x02, 0x00}},
        {"caxi 0[r1], r2", [](V810Asm& a) { a.caxi(0, 1, 2); }, {0x41, 0xE8, 0x00, 0x00}},
        {"addf.s r6, r7", [](V810Asm& a) { a.addf_s(6, 7); }, {0xE6, 0xF8, 0x00, 0x10}},
        {"fpp 63", [](V810Asm& a) { a.fpp(63, 0, 0); }, {0x00, 0xF8, 0x00, 0xFC}},
        {"movbsu", [](V810Asm& a) { a.bstr(11, 3); }, {0x6B, 0x7C}},
        {"raw32", [](V810Asm& a) { a.raw32(0x11223344); }, {0x44, 0x33, 0x22, 0x11}},
    };
    for (const EncodingCase& c : cases) {
        V810Asm a;
        // This address falls on offset 0 of the 16-byte image, so the comparison can start at the
        // first byte.
        a.org(0x07000000);
        c.emit(a);
        EXPECT_EQ(first_bytes(a.build_rom(16), c.bytes.size()), c.bytes) << c.name;
    }
}

// Displacements count from the branch's own address, not from the instruction after it. The br at
// 0x02 aims at 0x00, so its 9-bit field holds -2 (0x1FE) and the halfword is 0x8BFE.
TEST(V810AsmTest, ResolvesBranchesBothWays) {
    V810Asm a;
    a.org(0x07000000);
    // Neither label has an address yet; fwd is bound only after the branches that use it, so those
    // must be filled in later.
    Label back = a.label(), fwd = a.label();
    a.bind(back);
    a.nop();                // 0x00
    a.br(back);             // 0x02: -2
    a.bcond(COND_NE, fwd);  // 0x04: +0xFC, the furthest forward
    a.jr(back);             // 0x06: -6
    a.jal(fwd);             // 0x0A: +0xF6
    a.org(0x07000100);
    a.bind(fwd);
    std::vector<uint8_t> image = a.build_rom(0x1000);
    EXPECT_EQ(first_bytes(image, 14),
              (std::vector<uint8_t>{0x00, 0x9A, 0xFE, 0x8B, 0xFC, 0x94, 0xFF, 0xAB, 0xFA, 0xFF,
                                    0x00, 0xAC, 0xF6, 0x00}));
}

// An address keeps only its bits below the image size: 0xFFFFFFF0 in 0x100 bytes lands at 0xF0.
// The second org also shows that output need not be in ascending order.
TEST(V810AsmTest, LaysBytesAtTheMirroredOffset) {
    V810Asm a;
    a.org(0xFFFFFFF0);
    a.raw16(0xBEEF);
    a.org(0x07000010);
    a.raw8(0x5A);
    std::vector<uint8_t> image = a.build_rom(0x100);
    ASSERT_EQ(image.size(), 0x100u);
    EXPECT_EQ(image[0xF0], 0xEF);
    EXPECT_EQ(image[0xF1], 0xBE);
    EXPECT_EQ(image[0x10], 0x5A);
    EXPECT_EQ(image[0x11], 0x00);  // nothing emitted there
}

TEST(V810AsmTest, ResetJumpReachesCodeAtTheImageStartForEverySize) {
    // 0x20 is the smallest power of two that keeps the jump at size - 16 apart from offset 0.
    // 0x1000000 needs the longest displacement here, -0xFFFFF0.
    for (uint32_t size : {0x20u, 0x10000u, 0x1000000u}) {
        V810Asm a;
        a.org(0x07000000);
        Label entry = a.label();
        a.bind(entry);
        a.reset_jump(entry);
        // The first halfword carries the opcode and displacement bits 16 to 25, the second the low
        // 16 bits. For size 0x20 the displacement is -16, stored as FF AB F0 FF.
        std::vector<uint8_t> image = a.build_rom(size);
        // jr from offset size-16 back to offset 0.
        uint32_t disp = ((image[size - 15] & 3u) << 24) | (image[size - 16] << 16) |
                        image[size - 14] | (image[size - 13] << 8);
        EXPECT_EQ((image[size - 15] >> 2), 0x2Au) << size;
        EXPECT_EQ(0x07000000u + (size - 16) + sign_extend26(disp), 0x07000000u) << size;
        EXPECT_EQ(a.runtime_address(entry, size), 0x07000000u);
    }
}

// Each death test runs its statement in a child process and matches the text against its error
// output, so the messages are part of what is checked.
TEST(V810AsmTest, MistakesAbort) {
    EXPECT_DEATH(
        {
            V810Asm a;
            a.br(a.label());
            a.build_rom(16);
        },
        "unbound label");
    // The distance is 0x200, while a signed 9-bit displacement ends below 0x100.
    EXPECT_DEATH(
        {
            V810Asm a;
            Label far = a.label();
            a.org(0x07000000);
            a.br(far);
            a.org(0x07000200);
            a.bind(far);
            a.build_rom(0x1000);
        },
        "branch out of reach");
    // Register fields are five bits wide, so 31 is the highest number that fits.
    EXPECT_DEATH(
        {
            V810Asm a;
            a.mov(32, 0);
        },
        "register number");
    EXPECT_DEATH({ V810Asm().build_rom(24); }, "power of two");
}

// li and la, checked by running them: the encodings are only right if the
// CPU computes the intended values.
class V810AsmRunTest : public CpuFixture {};

TEST_F(V810AsmRunTest, LiLoadsEveryKindOfValue) {
    // Values with bit 15 set matter most: a sign-extended low half subtracts 0x10000, so the upper
    // half must be one higher. 0x8000 is then 0x10000 - 0x8000.
    const uint32_t values[] = {0,          1,          0x7FFF,     0x8000,     0xFFFF,
                               0x10000,    0x05008000, 0x0500FFFF, 0x7FFFFFFF, 0x80000000,
                               0xFFFF8000, 0xFFFFFFFF, 0x12345678, 0xDEADBEEF};
    // Numbering starts at 1 because r0 always reads as zero. The 14 values fill r1 to r14, clear
    // of the r20 used below.
    int reg = 1;
    for (uint32_t v : values) a.li(v, reg++);
    Label target = a.label();
    a.la(target, 20);
    a.bind(target);
    start();
    // Each li and the la take two instructions, 30 in all. The literal 14 here and in the address
    // check must follow the length of values.
    v810_run(2 * 14 + 2);
    reg = 1;
    for (uint32_t v : values) EXPECT_EQ(r(reg++), v) << std::hex << v;
    EXPECT_EQ(r(20), PROGRAM + 14 * 8 + 8);
    // Stopping exactly at the label confirms that no load came out shorter or longer than two
    // instructions.
    EXPECT_EQ(cpu_state.pc, r(20));
}

// Given a number instead of a label, reset_jump takes three instructions and overwrites r1 with
// the target address.
TEST_F(V810AsmRunTest, ResetJumpToAnAbsoluteAddressGoesThroughR1) {
    V810Asm b;
    b.reset_jump(0x07000040);
    b.org(0x07000040);
    b.mov_imm(7, 3);
    install_rom(b.build_rom(ROM_SIZE));
    v810_run(3);
    EXPECT_EQ(cpu_state.pc, 0x07000040u);
    EXPECT_EQ(r(1), 0x07000040u);
    // Running the instruction at the target shows that the jump landed on the emitted code, not
    // just that pc holds the right number.
    v810_run(1);
    EXPECT_EQ(r(3), 7u);
}

}  // namespace

// The disassembler's line formats on a ROM built in memory, and the sorted
// record of executed addresses.

#include "cpu/disassembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bus/memory_map.h"
#include "cart/memory_setup.h"
#include "cart/rom_loader.h"
#include "cpu/v810.h"

// The record's allocator hook.
extern void* (*pc_list_node_alloc)(size_t size);

namespace {

// The image's first byte sits at this address, so an offset given to put() plus ROM_BASE is the
// address to disassemble.
constexpr uint32_t ROM_BASE = 0x07000000;
// With 0x1000 bytes the low twelve address bits pick the byte, which is why the mirror address
// 0x07FFF7F0 further down lands on offset 0x7F0.
constexpr int32_t ROM_SIZE = 0x1000;

// One instruction's bytes from its halfwords, low byte first.
struct Code {
    uint16_t h1;
    uint16_t h2;
};

// Opcode in bits 15 to 10, reg2 in 9 to 5, reg1 or imm5 in 4 to 0: I(0x01, 7, 3) gives 0x04E3. The
// fields are not masked, so an argument that is too wide spills into its neighbour.
constexpr uint16_t I(int op, int reg2, int reg1) {
    return static_cast<uint16_t>((op << 10) | (reg2 << 5) | reg1);
}
// Conditional branch: 100, condition, disp9.
constexpr uint16_t B(int cond, int disp9) {
    // The mask drops bit 0 and the sign bits above bit 8, so a negative displacement can be passed
    // as it is: B(5, -2) gives 0x8BFE.
    return static_cast<uint16_t>(0x8000 | (cond << 9) | (disp9 & 0x1FE));
}
// jr/jal: the top ten bits of disp26 go into the first halfword.
constexpr Code J(int op, uint32_t disp26) {
    // Example: J(0x2B, 0x12345) gives the halfwords 0xAC01 and 0x2345.
    return {static_cast<uint16_t>((op << 10) | ((disp26 >> 16) & 0x3FF)),
            static_cast<uint16_t>(disp26 & 0xFFFF)};
}
// Floating-point group: sub-operation in bits 15 to 10 of the second halfword.
constexpr Code F(int reg2, int reg1, int sub) {
    return {I(0x3E, reg2, reg1), static_cast<uint16_t>(sub << 10)};
}

// One instruction and the text it must produce. put() writes both halfwords even when the
// instruction is two bytes long, so h2 is 0 in those cases.
struct DisasmCase {
    Code code;
    const char* line;  // behind "\n0x07000000"
    // Bytes from the instruction's address to the address that v810_disassemble returns: 2 or 4.
    uint32_t step;
};

// The expected lines pin down spacing as well as text. Sub-operations of 16 and more print a bare
// error name without operands, and the invalid opcodes print their low byte before their high
// byte, each padded with a space to two digits.
const std::vector<DisasmCase> kCases = {
    // FMT_I
    {{0x0000, 0}, "\tmov  \t\t$0, $0", 2},
    {{I(0x01, 7, 3), 0}, "\tadd  \t\t$3, $7", 2},
    {{I(0x0F, 31, 30), 0}, "\tnot  \t\t$30, $31", 2},
    {{0x181F, 0}, "\tjmp  \t\t[$31]", 2},
    // FMT_II: imm5 sign-extended, also for shift counts
    {{I(0x10, 4, 0x1F), 0}, "\tmov  \t\t-1, $4", 2},
    {{I(0x14, 2, 0x10), 0}, "\tshl  \t\t-16, $2", 2},
    {{I(0x11, 9, 0x0F), 0}, "\tadd  \t\t15, $9", 2},
    {{I(0x16, 0, 0), 0}, "\tEI   \t\t0, $0", 2},
    {{I(0x1C, 5, 5), 0}, "\tldsr \t\t $5, $s5", 2},
    {{I(0x1C, 3, 24), 0}, "\tldsr \t\t $3, $s24", 2},
    {{I(0x1D, 6, 5), 0}, "\tstsr \t\t $s5, $6", 2},
    // FMT_III
    {{B(5, 0), 0}, "\tbr   \t\t0", 2},
    {{B(5, -2), 0}, "\tbr   \t\t-2", 2},
    {{B(2, 0x10), 0}, "\tbe   \t\t16", 2},
    {{B(5, -256), 0}, "\tbr   \t\t-256", 2},
    {{B(0xD, 0), 0}, "\tnop  \t\t0", 2},
    {{B(0xF, 254), 0}, "\tbgt  \t\t254", 2},
    // FMT_IV: the displacement keeps bit 0
    {J(0x2A, 0x3FFFFFE), "\tjr   \t\t-2", 4},
    {J(0x2B, 0x12345), "\tjal  \t\t74565", 4},
    {J(0x2A, 0x2000000), "\tjr   \t\t-33554432", 4},
    // FMT_V: the immediate unsigned, in hexadecimal
    {{I(0x2F, 1, 0), 0x0700}, "\tmovhi\t\t0x700, $0, $1", 4},
    {{I(0x28, 4, 3), 0xFFFF}, "\tmovea\t\t0xffff, $3, $4", 4},
    {{I(0x29, 2, 2), 0x0000}, "\taddi \t\t0x0, $2, $2", 4},
    {{I(0x2C, 8, 9), 0xABCD}, "\tori  \t\t0xabcd, $9, $8", 4},
    // FMT_VI_LD
    {{I(0x33, 6, 5), 0xFFFC}, "\tld.w \t\t-4[$5], $6", 4},
    {{I(0x38, 1, 2), 0x7FFF}, "\tin.b \t\t32767[$2], $1", 4},
    {{I(0x3A, 10, 11), 0x0004}, "\tcaxi \t\t4[$11], $10", 4},
    // FMT_NONE
    {{I(0x19, 0, 0), 0}, "\treti ", 2},
    {{I(0x1A, 3, 1), 0}, "\thalt ", 2},
    // FMT_VI_ST
    {{I(0x35, 6, 5), 0x0008}, "\tst.h \t\t$6, 8[$5]", 4},
    {{I(0x3F, 12, 13), 0x8000}, "\tout.w\t\t$12, -32768[$13]", 4},
    {{I(0x34, 0, 0), 0}, "\tst.b \t\t$0, 0[$0]", 4},
    // FMT_BSTR
    {{I(0x1F, 3, 11), 0}, "\tMOVBSU , $3", 2},
    {{I(0x1F, 0, 0), 0}, "\tSCH0BSU, $0", 2},
    {{I(0x1F, 31, 4), 0}, "\tBError4, $31", 2},
    {{I(0x1F, 2, 16), 0}, "\tBError", 2},
    {{I(0x1F, 2, 31), 0}, "\tBError", 2},
    // FMT_FPP: reg2 before reg1
    {F(2, 1, 4), "\taddf.s   $2, $1", 4},
    {F(7, 9, 0), "\tcmpf.s   $7, $9", 4},
    {F(3, 4, 11), "\ttrnc.sw  $3, $4", 4},
    {F(2, 1, 1), "\tFError1  $2, $1", 4},
    {F(2, 1, 16), "\tFError", 4},
    {F(2, 1, 63), "\tFError", 4},
    // FMT_INVALID
    {{0x6C00, 0}, "\t\t0x 0 0x6c  ;Invalid Opcode", 2},
    {{0xC8AB, 0}, "\t\t0xab 0xc8  ;Invalid Opcode", 2},
    {{I(0x36, 0, 5), 0}, "\t\t0x 5 0xd8  ;Invalid Opcode", 2},
};

// Gives each test a zeroed ROM and an open memory stream. A test puts code into the ROM,
// disassembles it to out_, and collects the text with take(), which leaves a new stream open for
// the next listing.
class Disassembler : public ::testing::Test {
   protected:
    void SetUp() override {
        // Zero bytes are themselves an instruction, mov $0, $0, so ROM that a test leaves alone
        // still disassembles to something known.
        uint8_t* rom = static_cast<uint8_t*>(std::calloc(ROM_SIZE, 1));
        ASSERT_NE(rom, nullptr);
        setup_memory_map(rom, ROM_SIZE);
        // The stream sets buf_ and len_ when it is flushed or closed, so neither may be read while
        // text is still pending.
        out_ = open_memstream(&buf_, &len_);
        ASSERT_NE(out_, nullptr);
    }
    // The stream has to be closed before its buffer is freed, because closing it may still write
    // there.
    void TearDown() override {
        fclose(out_);
        std::free(buf_);
    }

    // The fixture keeps no ROM pointer of its own and asks the memory map for the buffer it set
    // up.
    uint8_t* rom() { return memory_map.rom_region.buffer; }
    // Four bytes are written whatever the instruction's length, so neighbouring instructions must
    // be put in ascending order: the later one then overwrites the zero halfword left behind by a
    // two-byte one. The offset must leave room for all four bytes.
    void put(uint32_t offset, Code c) {
        rom()[offset] = c.h1 & 0xFF;
        rom()[offset + 1] = c.h1 >> 8;
        rom()[offset + 2] = c.h2 & 0xFF;
        rom()[offset + 3] = c.h2 >> 8;
    }
    // Everything written so far, and a fresh stream for the next listing.
    std::string take() {
        // Closing flushes the text, which makes buf_ and len_ valid for the copy below.
        fclose(out_);
        std::string s(buf_, len_);
        std::free(buf_);
        // Cleared so that a failed reopen cannot leave the freed pointer here for TearDown to free
        // again.
        buf_ = nullptr;
        out_ = open_memstream(&buf_, &len_);
        EXPECT_NE(out_, nullptr);
        return s;
    }

    FILE* out_ = nullptr;
    char* buf_ = nullptr;
    size_t len_ = 0;
};

TEST_F(Disassembler, EveryLineFormat) {
    for (const DisasmCase& c : kCases) {
        SCOPED_TRACE(c.line);
        // Each case overwrites the previous one at offset 0, so the expected address stays the
        // same throughout.
        put(0, c.code);
        uint32_t next = v810_disassemble(ROM_BASE, 1, out_);
        // A line starts with its newline and has none at the end, so the first line of a listing
        // follows an empty one.
        EXPECT_EQ(take(), std::string("\n0x07000000") + c.line);
        EXPECT_EQ(next, ROM_BASE + c.step);
    }
}

TEST_F(Disassembler, AddressIsTheListedInstructions) {
    put(0x7F0, {I(0x01, 2, 1), 0});
    put(0x7F2, {I(0x28, 4, 3), 0x1234});
    // The listing shows the displacement, -6, and not the target address.
    put(0x7F6, {B(5, -6), 0});
    uint32_t next = v810_disassemble(0x070007F0, 3, out_);
    EXPECT_EQ(take(),
              "\n0x070007f0\tadd  \t\t$1, $2"
              "\n0x070007f2\tmovea\t\t0x1234, $3, $4"
              "\n0x070007f6\tbr   \t\t-6");
    // The lengths are 2 + 4 + 2 bytes, so the listing ends 8 bytes after 0x070007F0.
    EXPECT_EQ(next, 0x070007F8u);

    // Through a mirror the bus reads the same bytes; the line shows the given address.
    EXPECT_EQ(v810_disassemble(0x07FFF7F0, 1, out_), 0x07FFF7F2u);
    EXPECT_EQ(take(), "\n0x07fff7f0\tadd  \t\t$1, $2");
}

TEST_F(Disassembler, SixteenInstructions) {
    // Alternate 2- and 4-byte instructions: 8 * 2 + 8 * 4 = 48 bytes.
    uint32_t offset = 0x100;
    for (int i = 0; i < 8; i++) {
        put(offset, {I(0x00, 1, 2), 0});
        offset += 2;
        put(offset, {I(0x33, 3, 4), 0x10});
        offset += 4;
    }
    uint32_t start = ROM_BASE + 0x100;
    uint32_t next = v810_disassemble(start, 16, out_);
    EXPECT_EQ(next, start + 48);
    std::string text = take();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
    // The sixteenth instruction is four bytes long and ends at 0x100 + 48 = 0x130, so it starts at
    // 0x12C.
    const std::string last = "\n0x0700012c\tld.w \t\t16[$4], $3";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST_F(Disassembler, NoInstructionsForCountZeroOrLess) {
    EXPECT_EQ(v810_disassemble(ROM_BASE + 6, 0, out_), ROM_BASE + 6);
    // A negative count must behave like zero and return the start address, not step backwards or
    // loop.
    EXPECT_EQ(v810_disassemble(ROM_BASE + 6, -3, out_), ROM_BASE + 6);
    EXPECT_EQ(take(), "");
}

// The record is a global list, so it is emptied both before and after each test to keep one test's
// addresses out of another's expectations.
class PcList : public ::testing::Test {
   protected:
    void SetUp() override { pc_list_free(); }
    void TearDown() override {
        // The hook is put back here as well, so a test that leaves no_memory in place does not
        // starve the ones after it.
        pc_list_node_alloc = std::malloc;
        pc_list_free();
    }
    // Follows the links from the head, so a comparison checks the order as well as the contents.
    static std::vector<uint32_t> listed() {
        std::vector<uint32_t> v;
        for (PcListNode* n = pc_list; n != nullptr; n = n->next) v.push_back(n->address);
        return v;
    }
};

TEST_F(PcList, AscendingWithoutDuplicates) {
    // In turn: into an empty list, before the head, a duplicate, at the end, and between two
    // entries.
    for (uint32_t a : {5u, 3u, 5u, 9u, 4u}) pc_list_add(a);
    EXPECT_EQ(listed(), (std::vector<uint32_t>{3, 4, 5, 9}));
    pc_list_add(100);  // above all: at the end
    pc_list_add(9);
    pc_list_add(3);
    EXPECT_EQ(listed(), (std::vector<uint32_t>{3, 4, 5, 9, 100}));
    // Read as signed this would be -16 and would come first.
    pc_list_add(0xFFFFFFF0);  // compared unsigned
    pc_list_add(0);
    pc_list_add(7);
    EXPECT_EQ(listed(), (std::vector<uint32_t>{0, 3, 4, 5, 7, 9, 100, 0xFFFFFFF0}));
}

TEST_F(PcList, FreeEmpties) {
    for (uint32_t a : {1u, 2u, 3u}) pc_list_add(a);
    pc_list_free();
    EXPECT_EQ(pc_list, nullptr);
    pc_list_free();  // on an empty list too
    // Adding after the free shows that the head was reset and the list can be used again.
    pc_list_add(8);
    EXPECT_EQ(listed(), (std::vector<uint32_t>{8}));
}

// Has the signature of the allocation hook and fails every request.
void* no_memory(size_t) {
    return nullptr;
}

TEST_F(PcList, AllocationFailureKeepsTheList) {
    pc_list_node_alloc = no_memory;
    pc_list_add(5);  // into an empty list
    EXPECT_EQ(pc_list, nullptr);

    pc_list_node_alloc = std::malloc;
    for (uint32_t a : {10u, 20u, 30u}) pc_list_add(a);
    pc_list_node_alloc = no_memory;
    // The three new addresses are dropped without breaking a link, and 20 is already in the list.
    for (uint32_t a : {5u, 15u, 40u, 20u}) pc_list_add(a);  // head, middle, end, known
    EXPECT_EQ(listed(), (std::vector<uint32_t>{10, 20, 30}));

    // Memory back: recording resumes where it left off.
    pc_list_node_alloc = std::malloc;
    pc_list_add(15);
    EXPECT_EQ(listed(), (std::vector<uint32_t>{10, 15, 20, 30}));
}

TEST_F(PcList, PrintListsEachAddressToTheLog) {
    uint8_t* rom = static_cast<uint8_t*>(std::calloc(ROM_SIZE, 1));
    ASSERT_NE(rom, nullptr);
    // The halfword 0x181F, low byte first.
    rom[2] = 0x1F;  // jmp [$31] at 0x07000002
    rom[3] = 0x18;
    setup_memory_map(rom, ROM_SIZE);
    // Added in descending order, so the ascending output comes from the list and not from the
    // order of the calls.
    pc_list_add(ROM_BASE + 2);
    pc_list_add(ROM_BASE);

    FILE* saved = cpu_state.log_file;
    char* buf = nullptr;
    size_t len = 0;
    cpu_state.log_file = open_memstream(&buf, &len);
    ASSERT_NE(cpu_state.log_file, nullptr);
    pc_list_print();
    // The text in buf is complete once the stream is closed; from here on log_file points to a
    // closed stream, until it is set to null below.
    fclose(cpu_state.log_file);
    EXPECT_EQ(std::string(buf, len),
              "\n0x07000000\tmov  \t\t$0, $0"
              "\n0x07000002\tjmp  \t\t[$31]");
    std::free(buf);

    cpu_state.log_file = nullptr;
    pc_list_print();  // no log: nothing to write to, and no crash
    cpu_state.log_file = saved;
    // Printing leaves the record in place.
    EXPECT_EQ(listed().size(), 2u);
}

}  // namespace

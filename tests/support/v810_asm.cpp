/*
 * Turns calls such as add() or jr() into V810 machine code and lays it out as a ROM image. Emitted
 * bytes are kept in emission order, each with its address, while pc_ moves along. Instructions
 * that name a label also record a fixup and leave zeros where the label's value belongs. build_rom
 * fills these in on a copy, so a label may be bound after its use, as long as it is bound before
 * the build.
 */
#include "v810_asm.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void asm_fail(const char* what, long value) {
    fprintf(stderr, "v810_asm: %s (%ld)\n", what, value);
    abort();
}

void check_reg(int r) {
    if (r < 0 || r > 31) asm_fail("register number out of range", r);
}

// The address the CPU runs a ROM byte at: the mirror is fetched through
// 0x07000000 plus the image offset.
uint32_t runtime(uint32_t address, uint32_t rom_size) {
    // Cutting the address to an image offset makes every mirror equal: 0xFFFFFFF0 in a 0x400-byte
    // ROM gives 0x070003F0. The OR acts as an addition for images up to 16 MB, whose offsets stay
    // below 0x01000000.
    return 0x07000000u | (address & (rom_size - 1));
}

// Main opcodes used below.
// clang-format off
enum : int {
    // Six-bit values for the top of the first halfword. 0x20 to 0x27 are absent because they begin
    // with binary 100, the mark of the short conditional branch that bcond encodes itself.
    OP_MOV = 0x00, OP_ADD = 0x01, OP_SUB = 0x02, OP_CMP = 0x03,
    OP_SHL = 0x04, OP_SHR = 0x05, OP_JMP = 0x06, OP_SAR = 0x07,
    OP_MUL = 0x08, OP_DIV = 0x09, OP_MULU = 0x0A, OP_DIVU = 0x0B,
    OP_OR = 0x0C, OP_AND = 0x0D, OP_XOR = 0x0E, OP_NOT = 0x0F,
    OP_MOV_I = 0x10, OP_ADD_I = 0x11, OP_SETF = 0x12, OP_CMP_I = 0x13,
    OP_SHL_I = 0x14, OP_SHR_I = 0x15, OP_EI = 0x16, OP_SAR_I = 0x17,
    OP_TRAP = 0x18, OP_RETI = 0x19, OP_HALT = 0x1A, OP_LDSR = 0x1C,
    OP_STSR = 0x1D, OP_DI = 0x1E, OP_BSTR = 0x1F,
    OP_MOVEA = 0x28, OP_ADDI = 0x29, OP_JR = 0x2A, OP_JAL = 0x2B,
    OP_ORI = 0x2C, OP_ANDI = 0x2D, OP_XORI = 0x2E, OP_MOVHI = 0x2F,
    OP_LD_B = 0x30, OP_LD_H = 0x31, OP_LD_W = 0x33, OP_ST_B = 0x34,
    OP_ST_H = 0x35, OP_ST_W = 0x37, OP_IN_B = 0x38, OP_IN_H = 0x39,
    OP_CAXI = 0x3A, OP_IN_W = 0x3B, OP_OUT_B = 0x3C, OP_OUT_H = 0x3D,
    OP_FPP = 0x3E, OP_OUT_W = 0x3F,
};
// clang-format on

}  // namespace

void V810Asm::org(uint32_t address) {
    pc_ = address;
}

Label V810Asm::label() {
    // -1 marks a label that is not bound yet. The entries are 64 bits wide, so every 32-bit
    // address, 0xFFFFFFFF included, stays distinct from it.
    labels_.push_back(-1);
    return Label{static_cast<int>(labels_.size() - 1)};
}

void V810Asm::bind(Label l) {
    if (l.id < 0 || l.id >= static_cast<int>(labels_.size())) asm_fail("unknown label", l.id);
    if (labels_[l.id] >= 0) asm_fail("label bound twice", l.id);
    labels_[l.id] = pc_;
}

uint32_t V810Asm::label_address(int label) const {
    if (label < 0 || label >= static_cast<int>(labels_.size()) || labels_[label] < 0)
        asm_fail("unbound label", label);
    return static_cast<uint32_t>(labels_[label]);
}

uint32_t V810Asm::runtime_address(Label l, uint32_t rom_size) const {
    return runtime(label_address(l.id), rom_size);
}

void V810Asm::emit16(uint16_t h) {
    bytes_.push_back(Byte{pc_, static_cast<uint8_t>(h & 0xFF)});
    bytes_.push_back(Byte{pc_ + 1, static_cast<uint8_t>(h >> 8)});
    pc_ += 2;
}

void V810Asm::raw8(uint8_t byte) {
    bytes_.push_back(Byte{pc_, byte});
    pc_ += 1;
}
void V810Asm::raw16(uint16_t halfword) {
    emit16(halfword);
}
void V810Asm::raw32(uint32_t word) {
    emit16(static_cast<uint16_t>(word & 0xFFFF));
    emit16(static_cast<uint16_t>(word >> 16));
}

// add(1, 2) becomes 0x01 << 10 | 2 << 5 | 1 = 0x0441, stored as 41 04. The register checks keep a
// bad number from spilling into the neighbouring field.
void V810Asm::format_i(int op, int reg1, int reg2) {
    check_reg(reg1);
    check_reg(reg2);
    emit16(static_cast<uint16_t>((op << 10) | (reg2 << 5) | reg1));
}

void V810Asm::format_v(int op, int imm16, int reg1, int reg2) {
    format_i(op, reg1, reg2);
    emit16(static_cast<uint16_t>(imm16 & 0xFFFF));
}

void V810Asm::mov(int reg1, int reg2) {
    format_i(OP_MOV, reg1, reg2);
}
void V810Asm::add(int reg1, int reg2) {
    format_i(OP_ADD, reg1, reg2);
}
void V810Asm::sub(int reg1, int reg2) {
    format_i(OP_SUB, reg1, reg2);
}
void V810Asm::cmp(int reg1, int reg2) {
    format_i(OP_CMP, reg1, reg2);
}
void V810Asm::shl(int reg1, int reg2) {
    format_i(OP_SHL, reg1, reg2);
}
void V810Asm::shr(int reg1, int reg2) {
    format_i(OP_SHR, reg1, reg2);
}
void V810Asm::sar(int reg1, int reg2) {
    format_i(OP_SAR, reg1, reg2);
}
void V810Asm::mul(int reg1, int reg2) {
    format_i(OP_MUL, reg1, reg2);
}
void V810Asm::div(int reg1, int reg2) {
    format_i(OP_DIV, reg1, reg2);
}
void V810Asm::mulu(int reg1, int reg2) {
    format_i(OP_MULU, reg1, reg2);
}
void V810Asm::divu(int reg1, int reg2) {
    format_i(OP_DIVU, reg1, reg2);
}
void V810Asm::or_(int reg1, int reg2) {
    format_i(OP_OR, reg1, reg2);
}
void V810Asm::and_(int reg1, int reg2) {
    format_i(OP_AND, reg1, reg2);
}
void V810Asm::xor_(int reg1, int reg2) {
    format_i(OP_XOR, reg1, reg2);
}
void V810Asm::not_(int reg1, int reg2) {
    format_i(OP_NOT, reg1, reg2);
}
void V810Asm::jmp(int reg1) {
    format_i(OP_JMP, reg1, 0);
}

// The immediate travels in the reg1 field, so it must be cut to five bits before check_reg sees
// it: mov_imm(-1, 3) passes 31 and encodes as 0x407F.
void V810Asm::mov_imm(int imm5, int reg2) {
    format_i(OP_MOV_I, imm5 & 0x1F, reg2);
}
void V810Asm::add_imm(int imm5, int reg2) {
    format_i(OP_ADD_I, imm5 & 0x1F, reg2);
}
void V810Asm::setf(int imm5, int reg2) {
    format_i(OP_SETF, imm5 & 0x1F, reg2);
}
void V810Asm::cmp_imm(int imm5, int reg2) {
    format_i(OP_CMP_I, imm5 & 0x1F, reg2);
}
void V810Asm::shl_imm(int imm5, int reg2) {
    format_i(OP_SHL_I, imm5 & 0x1F, reg2);
}
void V810Asm::shr_imm(int imm5, int reg2) {
    format_i(OP_SHR_I, imm5 & 0x1F, reg2);
}
void V810Asm::sar_imm(int imm5, int reg2) {
    format_i(OP_SAR_I, imm5 & 0x1F, reg2);
}
void V810Asm::ei() {
    format_i(OP_EI, 0, 0);
}
void V810Asm::di() {
    format_i(OP_DI, 0, 0);
}
void V810Asm::trap(int vector) {
    format_i(OP_TRAP, vector & 0x1F, 0);
}
void V810Asm::reti() {
    format_i(OP_RETI, 0, 0);
}
void V810Asm::halt() {
    format_i(OP_HALT, 0, 0);
}
void V810Asm::ldsr(int reg2, int sysreg) {
    format_i(OP_LDSR, sysreg & 0x1F, reg2);
}
void V810Asm::stsr(int sysreg, int reg2) {
    format_i(OP_STSR, sysreg & 0x1F, reg2);
}

void V810Asm::movea(int imm16, int reg1, int reg2) {
    format_v(OP_MOVEA, imm16, reg1, reg2);
}
void V810Asm::addi(int imm16, int reg1, int reg2) {
    format_v(OP_ADDI, imm16, reg1, reg2);
}
void V810Asm::ori(int imm16, int reg1, int reg2) {
    format_v(OP_ORI, imm16, reg1, reg2);
}
void V810Asm::andi(int imm16, int reg1, int reg2) {
    format_v(OP_ANDI, imm16, reg1, reg2);
}
void V810Asm::xori(int imm16, int reg1, int reg2) {
    format_v(OP_XORI, imm16, reg1, reg2);
}
void V810Asm::movhi(int imm16, int reg1, int reg2) {
    format_v(OP_MOVHI, imm16, reg1, reg2);
}

void V810Asm::ld_b(int disp16, int reg1, int reg2) {
    format_v(OP_LD_B, disp16, reg1, reg2);
}
void V810Asm::ld_h(int disp16, int reg1, int reg2) {
    format_v(OP_LD_H, disp16, reg1, reg2);
}
void V810Asm::ld_w(int disp16, int reg1, int reg2) {
    format_v(OP_LD_W, disp16, reg1, reg2);
}
void V810Asm::in_b(int disp16, int reg1, int reg2) {
    format_v(OP_IN_B, disp16, reg1, reg2);
}
void V810Asm::in_h(int disp16, int reg1, int reg2) {
    format_v(OP_IN_H, disp16, reg1, reg2);
}
void V810Asm::in_w(int disp16, int reg1, int reg2) {
    format_v(OP_IN_W, disp16, reg1, reg2);
}
void V810Asm::caxi(int disp16, int reg1, int reg2) {
    format_v(OP_CAXI, disp16, reg1, reg2);
}
// Stores name the source register first, while format_v takes it last: st_w(5, 8, 3) becomes
// format_v(OP_ST_W, 8, 3, 5) and writes r5 to r3 + 8.
void V810Asm::st_b(int reg2, int disp16, int reg1) {
    format_v(OP_ST_B, disp16, reg1, reg2);
}
void V810Asm::st_h(int reg2, int disp16, int reg1) {
    format_v(OP_ST_H, disp16, reg1, reg2);
}
void V810Asm::st_w(int reg2, int disp16, int reg1) {
    format_v(OP_ST_W, disp16, reg1, reg2);
}
void V810Asm::out_b(int reg2, int disp16, int reg1) {
    format_v(OP_OUT_B, disp16, reg1, reg2);
}
void V810Asm::out_h(int reg2, int disp16, int reg1) {
    format_v(OP_OUT_H, disp16, reg1, reg2);
}
void V810Asm::out_w(int reg2, int disp16, int reg1) {
    format_v(OP_OUT_W, disp16, reg1, reg2);
}

// The fixup is recorded before emitting, while bytes_.size() is still the index of the
// instruction's first byte. Of the 26-bit displacement, ten bits will join the opcode and sixteen
// fill the second halfword.
void V810Asm::jr(Label target) {
    fixups_.push_back(Fixup{FIX_DISP26, static_cast<uint32_t>(bytes_.size()), target.id});
    emit16(static_cast<uint16_t>(OP_JR << 10));
    emit16(0);
}

void V810Asm::jal(Label target) {
    fixups_.push_back(Fixup{FIX_DISP26, static_cast<uint32_t>(bytes_.size()), target.id});
    emit16(static_cast<uint16_t>(OP_JAL << 10));
    emit16(0);
}

// The nine displacement bits below the condition stay zero until build_rom: COND_E gives 0x8000 |
// 2 << 9 = 0x8400.
void V810Asm::bcond(int cond, Label target) {
    if (cond < 0 || cond > 15) asm_fail("branch condition out of range", cond);
    fixups_.push_back(Fixup{FIX_DISP9, static_cast<uint32_t>(bytes_.size()), target.id});
    emit16(static_cast<uint16_t>(0x8000 | (cond << 9)));
}

void V810Asm::nop() {
    emit16(0x9A00);
}

// The sub-operation fills the top six bits of a second halfword: 0x1000 for addf_s.
void V810Asm::fpp(int sub, int reg1, int reg2) {
    if (sub < 0 || sub > 63) asm_fail("FPP sub-operation out of range", sub);
    format_i(OP_FPP, reg1, reg2);
    emit16(static_cast<uint16_t>(sub << 10));
}

void V810Asm::bstr(int sub, int reg2) {
    if (sub < 0 || sub > 31) asm_fail("bit-string sub-operation out of range", sub);
    format_i(OP_BSTR, sub, reg2);
}

void V810Asm::li(uint32_t value, int reg) {
    // movea sign-extends its immediate, so the high half absorbs the borrow.
    uint32_t high = ((value >> 16) + ((value >> 15) & 1)) & 0xFFFF;
    // For 0x12348000 bit 15 is set, so high is 0x1235; movea then adds 0xFFFF8000, which gives
    // 0x12348000. r0 reads as zero, so movhi loads just the high half.
    movhi(static_cast<int>(high), 0, reg);
    movea(static_cast<int>(value & 0xFFFF), reg, reg);
}

// The zero is a placeholder; li has a fixed 8-byte shape, which lets build_rom patch both
// immediates at known offsets.
void V810Asm::la(Label target, int reg) {
    fixups_.push_back(Fixup{FIX_LA, static_cast<uint32_t>(bytes_.size()), target.id});
    li(0, reg);
}

void V810Asm::reset_jump(Label entry) {
    org(0xFFFFFFF0);
    jr(entry);
}

void V810Asm::reset_jump(uint32_t address) {
    org(0xFFFFFFF0);
    // li and jmp take 10 bytes, within the 16 left before the address space ends.
    li(address, 1);
    jmp(1);
}

std::vector<uint8_t> V810Asm::build_rom(uint32_t size) const {
    if (size < 4 || (size & (size - 1)) != 0) asm_fail("ROM size not a power of two", size);
    // Patching a copy leaves the program unresolved, so it can be built again at another size with
    // other displacements.
    std::vector<Byte> bytes = bytes_;
    auto put16 = [&bytes](uint32_t index, uint16_t h) {
        bytes[index].value = static_cast<uint8_t>(h & 0xFF);
        bytes[index + 1].value = static_cast<uint8_t>(h >> 8);
    };
    auto get16 = [&bytes](uint32_t index) {
        return static_cast<uint16_t>(bytes[index].value | (bytes[index + 1].value << 8));
    };
    for (const Fixup& f : fixups_) {
        // Both ends become run-time addresses before subtracting. From the reset vector to
        // 0x07000000 in a 0x400-byte ROM, that is 0x07000000 - 0x070003F0 = -0x3F0, a short jump
        // back.
        uint32_t from = runtime(bytes[f.index].address, size);
        uint32_t to = runtime(label_address(f.label), size);
        int64_t disp = static_cast<int64_t>(to) - static_cast<int64_t>(from);
        switch (f.kind) {
            case FIX_DISP9:
                if (disp < -256 || disp > 254 || (disp & 1)) asm_fail("branch out of reach", disp);
                // Being even, the displacement leaves bit 0 clear: br to four bytes back is 0x8A00
                // | 0x1FC = 0x8BFC.
                put16(f.index, static_cast<uint16_t>(get16(f.index) | (disp & 0x1FF)));
                break;
            case FIX_DISP26:
                if (disp < -0x2000000 || disp > 0x1FFFFFE || (disp & 1))
                    asm_fail("jump out of reach", disp);
                // A displacement of -0x3F0 splits into 0x3FF and 0xFC10, so jr becomes 0xABFF
                // 0xFC10.
                put16(f.index, static_cast<uint16_t>(get16(f.index) | ((disp >> 16) & 0x3FF)));
                put16(f.index + 2, static_cast<uint16_t>(disp & 0xFFFF));
                break;
            case FIX_LA: {
                // Must match the rounding in li; bytes 2 and 6 start the movhi and movea
                // immediates.
                uint32_t high = ((to >> 16) + ((to >> 15) & 1)) & 0xFFFF;
                put16(f.index + 2, static_cast<uint16_t>(high));
                put16(f.index + 6, static_cast<uint16_t>(to & 0xFFFF));
                break;
            }
        }
    }
    std::vector<uint8_t> image(size, 0);
    // The mask folds mirrors together: with size 0x400, 0xFFFFFFF0 and 0x070003F0 both land at
    // 0x3F0.
    for (const Byte& b : bytes) image[b.address & (size - 1)] = b.value;
    return image;
}

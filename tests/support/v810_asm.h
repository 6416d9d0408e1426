// A small V810 assembler for tests, benchmarks and the demo cartridge.
//
// It emits little-endian instructions in the bit layouts the interpreter
// decodes, at any V810 address chosen with org(); build_rom(size) lays every
// emitted byte into an image of that size at offset (address & (size - 1)),
// which is where the ROM mirror fetches it from. Relative branches are
// resolved when the image is built, against the addresses the CPU really runs
// at (0x07000000 plus the image offset), so code at the reset vector
// 0xFFFFFFF0 can branch to code at 0x07000000.
//
// Operand order follows the disassembler's listing where it has one:
//   mov(reg1, reg2)            reg2 := reg1          ("mov $reg1, $reg2")
//   add(reg1, reg2)            reg2 := reg2 + reg1   (same for the register forms of
//                              sub, cmp, shl, shr, sar, mul, div, mulu, divu, or_, and_, xor_)
//   not_(reg1, reg2)           reg2 := ~reg1
//   mov_imm(imm5, reg2)        reg2 := sext5(imm5)   (likewise add_imm, cmp_imm; shl_imm,
//                              shr_imm, sar_imm and setf take imm5 unsigned, 0 to 31)
//   jmp(reg1)                  pc := reg1
//   ldsr(reg2, sysreg)         sysreg := reg2        ("ldsr $reg2, $s<n>")
//   stsr(sysreg, reg2)         reg2 := sysreg        ("stsr $s<n>, $reg2")
//   movea/addi/ori/andi/xori/movhi(imm16, reg1, reg2)   reg2 := reg1 op imm16
//   ld_b/ld_h/ld_w/in_b/in_h/in_w/caxi(disp16, reg1, reg2)   reg2 := [reg1 + disp16]
//   st_b/st_h/st_w/out_b/out_h/out_w(reg2, disp16, reg1)    [reg1 + disp16] := reg2
//   fpp(sub, reg1, reg2)       floating-point sub-operation sub on reg2 and reg1;
//                              the named forms addf_s(reg1, reg2) etc. call it
//   bstr(sub, reg2)            bit-string sub-operation sub (0 to 31)
//   bcond(cond, label), br(label), jr(label), jal(label): relative to the instruction
//   li(value, reg)             movhi + movea, always 8 bytes, any 32-bit value
//   la(label, reg)             li with the label's run-time address (0x07000000 | offset)
// imm5 is masked to 5 bits and imm16/disp16 to 16 bits, so negative values can
// be passed directly. A register number outside 0 to 31, a branch beyond its
// reach or an unbound label aborts with a message: these are mistakes in the
// test program, not inputs.
#pragma once

#include <cstdint>
#include <vector>

struct Label {
    int id;
};

// Branch condition codes (bits 12 to 9 of a conditional branch).
enum V810Cond : int {
    COND_V = 0,
    COND_L = 1,  // also C
    COND_E = 2,  // also Z
    COND_NH = 3,
    COND_N = 4,
    COND_R = 5,  // always
    COND_LT = 6,
    COND_LE = 7,
    COND_NV = 8,
    COND_NL = 9,  // also NC
    COND_NE = 10,
    COND_H = 11,
    COND_P = 12,
    COND_NOP = 13,  // never
    COND_GE = 14,
    COND_GT = 15,
};

// Floating-point sub-operation numbers.
enum V810FpuOp : int {
    FPU_CMPF_S = 0,
    FPU_CVT_WS = 2,
    FPU_CVT_SW = 3,
    FPU_ADDF_S = 4,
    FPU_SUBF_S = 5,
    FPU_MULF_S = 6,
    FPU_DIVF_S = 7,
    FPU_TRNC_SW = 11,
};

class V810Asm {
   public:
    // Sets the location of the next emitted byte (any 32-bit V810 address).
    void org(uint32_t address);
    // The location of the next emitted byte.
    uint32_t here() const { return pc_; }

    Label label();
    void bind(Label l);  // binds l to here()
    // Run-time address of a bound label in an image of rom_size bytes.
    uint32_t runtime_address(Label l, uint32_t rom_size) const;

    // Format I: reg2 := reg2 op reg1 (mov: reg2 := reg1).
    void mov(int reg1, int reg2);
    void add(int reg1, int reg2);
    void sub(int reg1, int reg2);
    void cmp(int reg1, int reg2);
    void shl(int reg1, int reg2);
    void shr(int reg1, int reg2);
    void sar(int reg1, int reg2);
    void mul(int reg1, int reg2);
    void div(int reg1, int reg2);
    void mulu(int reg1, int reg2);
    void divu(int reg1, int reg2);
    void or_(int reg1, int reg2);
    void and_(int reg1, int reg2);
    void xor_(int reg1, int reg2);
    void not_(int reg1, int reg2);
    void jmp(int reg1);

    // Format II.
    void mov_imm(int imm5, int reg2);
    void add_imm(int imm5, int reg2);
    void setf(int imm5, int reg2);
    void cmp_imm(int imm5, int reg2);
    void shl_imm(int imm5, int reg2);
    void shr_imm(int imm5, int reg2);
    void sar_imm(int imm5, int reg2);
    void ei();
    void di();
    void trap(int vector);
    void reti();
    void halt();
    void ldsr(int reg2, int sysreg);
    void stsr(int sysreg, int reg2);

    // Format V: reg2 := reg1 op imm16.
    void movea(int imm16, int reg1, int reg2);
    void addi(int imm16, int reg1, int reg2);
    void ori(int imm16, int reg1, int reg2);
    void andi(int imm16, int reg1, int reg2);
    void xori(int imm16, int reg1, int reg2);
    void movhi(int imm16, int reg1, int reg2);

    // Format VI loads: reg2 := [reg1 + disp16].
    void ld_b(int disp16, int reg1, int reg2);
    void ld_h(int disp16, int reg1, int reg2);
    void ld_w(int disp16, int reg1, int reg2);
    void in_b(int disp16, int reg1, int reg2);
    void in_h(int disp16, int reg1, int reg2);
    void in_w(int disp16, int reg1, int reg2);
    void caxi(int disp16, int reg1, int reg2);
    // Format VI stores: [reg1 + disp16] := reg2.
    void st_b(int reg2, int disp16, int reg1);
    void st_h(int reg2, int disp16, int reg1);
    void st_w(int reg2, int disp16, int reg1);
    void out_b(int reg2, int disp16, int reg1);
    void out_h(int reg2, int disp16, int reg1);
    void out_w(int reg2, int disp16, int reg1);

    // Jumps and branches to labels (resolved at build_rom).
    void jr(Label target);
    void jal(Label target);
    void bcond(int cond, Label target);
    void br(Label target) { bcond(COND_R, target); }
    void nop();  // the never-taken branch, 0x9A00

    // Sub-operation groups.
    void fpp(int sub, int reg1, int reg2);
    void bstr(int sub, int reg2);
    void cmpf_s(int reg1, int reg2) { fpp(FPU_CMPF_S, reg1, reg2); }
    void cvt_ws(int reg1, int reg2) { fpp(FPU_CVT_WS, reg1, reg2); }
    void cvt_sw(int reg1, int reg2) { fpp(FPU_CVT_SW, reg1, reg2); }
    void addf_s(int reg1, int reg2) { fpp(FPU_ADDF_S, reg1, reg2); }
    void subf_s(int reg1, int reg2) { fpp(FPU_SUBF_S, reg1, reg2); }
    void mulf_s(int reg1, int reg2) { fpp(FPU_MULF_S, reg1, reg2); }
    void divf_s(int reg1, int reg2) { fpp(FPU_DIVF_S, reg1, reg2); }
    void trnc_sw(int reg1, int reg2) { fpp(FPU_TRNC_SW, reg1, reg2); }

    // Raw data.
    void raw16(uint16_t halfword);
    void raw32(uint32_t word);  // two halfwords, low first
    void raw8(uint8_t byte);

    // Pseudo-ops.
    void li(uint32_t value, int reg);
    void la(Label target, int reg);

    // At 0xFFFFFFF0, the reset vector: a jr to the label (no register touched).
    void reset_jump(Label entry);
    // At 0xFFFFFFF0: li address into r1, then jmp [r1]; reaches any address.
    void reset_jump(uint32_t address);

    // An image of size bytes (a power of two, at least 4), zero where nothing
    // was emitted; later emissions win where two land on the same offset.
    std::vector<uint8_t> build_rom(uint32_t size) const;

   private:
    enum FixupKind { FIX_DISP9, FIX_DISP26, FIX_LA };
    struct Fixup {
        FixupKind kind;
        uint32_t index;  // of the instruction's first byte in bytes_
        int label;
    };
    struct Byte {
        uint32_t address;
        uint8_t value;
    };

    void emit16(uint16_t h);
    void format_i(int op, int reg1, int reg2);
    void format_v(int op, int imm16, int reg1, int reg2);
    uint32_t label_address(int label) const;

    uint32_t pc_ = 0x07000000;
    std::vector<Byte> bytes_;
    std::vector<Fixup> fixups_;
    std::vector<int64_t> labels_;  // bound address, or -1
};

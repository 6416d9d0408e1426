// The V810 disassembler and the record of executed program addresses.

#include "cpu/disassembler.h"

#include <cstdlib>

#include "bus/memory_map.h"
#include "cpu/decode.h"
#include "cpu/opcodes.h"
#include "cpu/sign_extend.h"
#include "cpu/v810.h"

// The record's node allocator; tests replace it to simulate exhaustion.
extern void* (*pc_list_node_alloc)(size_t size);
// Whatever replaces malloc here must hand out memory that free() accepts, because pc_list_free
// releases every node with it. A null return is allowed.
void* (*pc_list_node_alloc)(size_t size) = malloc;

PcListNode* pc_list = nullptr;

namespace {

// These three share a format with other instructions but print their operands differently, so the
// format alone cannot choose the layout.
constexpr int OPCODE_JMP = 0x06;
constexpr int OPCODE_LDSR = 0x1C;
constexpr int OPCODE_STSR = 0x1D;

// Signed decimals print through "%ld".
long as_signed(uint32_t v) {
    // The step through int32_t matters where long has 64 bits: 0xFFFFFFFE must print as -2, not
    // 4294967294.
    return static_cast<long>(static_cast<int32_t>(v));
}

// Writes one instruction's line and returns its length in bytes.
uint32_t disassemble_one(uint32_t address, FILE* out) {
    // Four bytes are read before the length is known, so even a 2-byte instruction touches the two
    // bytes after it.
    uint32_t b0 = mem_read8(address) & 0xFF;
    uint32_t b1 = mem_read8(address + 1) & 0xFF;
    uint32_t b2 = mem_read8(address + 2) & 0xFF;
    uint32_t b3 = mem_read8(address + 3) & 0xFF;

    const uint32_t first = b0 | (b1 << 8);
    const uint32_t h = b2 | (b3 << 8);  // the second halfword
    // The index reaches at most 0x4F, the last branch condition. Bytes 00 9A give first = 0x9A00
    // and opcode 0x4D.
    const int opcode = static_cast<int>(insn_opcode(first));
    const int reg1 = static_cast<int>(insn_reg1(first));
    const int reg2 = static_cast<int>(insn_reg2(first));
    const OpcodeInfo& op = opcode_table[opcode];
    unsigned long at = address;
    const char* name = op.mnemonic;

    switch (op.format) {
        case FMT_I:
            if (opcode == OPCODE_JMP)
                fprintf(out, "\n0x%08lx\t%s\t\t[$%d]", at, name, reg1);
            else
                fprintf(out, "\n0x%08lx\t%s\t\t$%d, $%d", at, name, reg1, reg2);
            break;
        // Apart from LDSR and STSR, the reg1 field is printed as a signed 5-bit immediate.
        case FMT_II:
            if (opcode == OPCODE_LDSR)
                fprintf(out, "\n0x%08lx\t%s\t\t $%d, $s%d", at, name, reg2, reg1);
            else if (opcode == OPCODE_STSR)
                fprintf(out, "\n0x%08lx\t%s\t\t $s%d, $%d", at, name, reg1, reg2);
            else
                fprintf(out, "\n0x%08lx\t%s\t\t%ld, $%d", at, name,
                        as_signed(sign_extend5(static_cast<uint32_t>(reg1))), reg2);
            break;
        // The displacement is printed as encoded, relative to the instruction, and not as a target
        // address.
        case FMT_III:
            fprintf(out, "\n0x%08lx\t%s\t\t%ld", at, name,
                    as_signed(sign_extend9(insn_disp9(first))));
            break;
        case FMT_IV:
            fprintf(out, "\n0x%08lx\t%s\t\t%ld", at, name,
                    as_signed(sign_extend26(insn_disp26(first, h))));
            break;
        case FMT_V:
            fprintf(out, "\n0x%08lx\t%s\t\t0x%x, $%d, $%d", at, name, static_cast<unsigned>(h),
                    reg1, reg2);
            break;
        case FMT_VI_LD:
            fprintf(out, "\n0x%08lx\t%s\t\t%ld[$%d], $%d", at, name, as_signed(sign_extend16(h)),
                    reg1, reg2);
            break;
        case FMT_NONE:
            fprintf(out, "\n0x%08lx\t%s", at, name);
            break;
        case FMT_VI_ST:
            fprintf(out, "\n0x%08lx\t%s\t\t$%d, %ld[$%d]", at, name, reg2,
                    as_signed(sign_extend16(h)), reg1);
            break;
        case FMT_BSTR:
            // The sub-opcode sits in the reg1 field, which can hold up to 31, so the table is
            // indexed only below 16.
            if (reg1 < 16)
                fprintf(out, "\n0x%08lx\t%s, $%d", at, bstr_table[reg1].mnemonic, reg2);
            else
                fprintf(out, "\n0x%08lx\tBError", at);
            break;
        case FMT_FPP: {
            // Six bits allow values up to 63, hence the same bound before the lookup.
            uint32_t sub = insn_fpp_subop(h);
            if (sub < 16)
                fprintf(out, "\n0x%08lx\t%s  $%d, $%d", at, fpu_table[sub].mnemonic, reg2, reg1);
            else
                fprintf(out, "\n0x%08lx\tFError", at);
            break;
        }
        case FMT_INVALID:
        default:
            fprintf(out, "\n0x%08lx\t\t0x%2x 0x%2x  ;Invalid Opcode", at, static_cast<unsigned>(b0),
                    static_cast<unsigned>(b1));
            break;
    }
    // Invalid opcodes count as 2 bytes, so a listing resumes at the next halfword.
    return format_size(op.format);
}

}  // namespace

// Returns the address after the last instruction listed, from which a caller can continue. A count
// of zero or less returns address unchanged.
uint32_t v810_disassemble(uint32_t address, int32_t count, FILE* stream) {
    // No stream, nothing to write to: list nothing rather than crash.
    if (stream == nullptr) return address;
    for (int32_t i = 0; i < count; i++) address += disassemble_one(address, stream);
    return address;
}

void pc_list_add(uint32_t address) {
    // link addresses the pointer to be changed, so inserting at the head, in the middle or at the
    // end is one case. With 0x10 and 0x20 recorded, adding 0x18 stops at the next field of 0x10.
    PcListNode** link = &pc_list;
    while (*link != nullptr && (*link)->address < address) link = &(*link)->next;
    if (*link != nullptr && (*link)->address == address) return;

    // Out of memory: this address goes unrecorded and the list stays as it was.
    PcListNode* node = static_cast<PcListNode*>(pc_list_node_alloc(sizeof(PcListNode)));
    if (node == nullptr) return;
    node->address = address;
    node->next = *link;
    *link = node;
}

void pc_list_print() {
    if (cpu_state.log_file == nullptr) return;
    // A count of 1 keeps the listing to recorded addresses, without running on into code that was
    // not executed.
    for (PcListNode* n = pc_list; n != nullptr; n = n->next)
        v810_disassemble(n->address, 1, cpu_state.log_file);
}

void pc_list_free() {
    while (pc_list != nullptr) {
        // The successor is read before the node is freed. The head ends up null, so recording can
        // start again.
        PcListNode* next = pc_list->next;
        free(pc_list);
        pc_list = next;
    }
}

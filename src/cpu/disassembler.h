// The V810 disassembler and the record of executed program addresses (-disasm).
#pragma once

#include <cstdint>
#include <cstdio>

uint32_t v810_disassemble(uint32_t address, int32_t count, FILE* stream);

struct PcListNode {
    uint32_t address;
    PcListNode* next;
};

extern PcListNode* pc_list;  // ascending, no duplicates

void pc_list_add(uint32_t address);
void pc_list_print();
void pc_list_free();

// Placeholder until the print-outs are built.
#include "video/printouts.h"

void print_worlds() {}
void print_affine_tables() {}
void dump_param_table(uint32_t, int) {}

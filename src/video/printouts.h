// Text print-outs of the VIP's world setup, written to the debug log.
#pragma once

#include <cstdint>

void print_worlds();
void print_affine_tables();
// Writes rows rows of eight signed halfwords from the bus address on.
void dump_param_table(uint32_t address, int rows);

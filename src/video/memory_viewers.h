// Raw memory as pictures of two-bit pixels: the ROM, bus memory in the frame
// buffers' column layout, and the four character tables.
#pragma once

#include <allegro.h>

#include <cstdint>

void view_rom();
void view_memory();
void view_chars();
// Fills the 8 x 8 bitmap from eight character rows.
void char_to_bitmap(const uint16_t rows[8], BITMAP* target);

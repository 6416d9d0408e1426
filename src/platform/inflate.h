// Raw DEFLATE decoding behind the contract the zip reader expects: the first
// compressed bytes at deflate_input, the output at deflate_output, a 32 KB
// window at deflate_window. Once those bytes are used up the decoder asks
// deflate_fill_input for more; each full window and the final rest go to
// deflate_flush_window. Returns 0, 1 (invalid data, or input that could not
// be read), 2 (bad block or code set) or 3 (out of memory).
#pragma once

#include <cstdint>

extern uint8_t* deflate_input;
extern uint8_t* deflate_output;
extern uint8_t* deflate_window;
// Bounds the decoder may not pass (set by the zip reader before decoding).
// deflate_input_size is the count of compressed bytes at deflate_input;
// deflate_output_size is the room left at deflate_output, which
// deflate_flush_window lowers as it advances deflate_output.
extern uint32_t deflate_input_size;
extern uint32_t deflate_output_size;

// Size of the window deflate_window must point at.
constexpr uint32_t DEFLATE_WINDOW_SIZE = 32768;

int deflate_decode();
// The zip reader's flush routine: copies count bytes from the window to
// deflate_output and advances it; returns 0, or non-zero when the output
// buffer would overflow.
int deflate_flush_window(const uint8_t* window, uint32_t count);
// The zip reader's refill routine: points deflate_input at the next piece of
// compressed data and sets deflate_input_size to its count, 0 once there are
// no more; returns non-zero when the data cannot be read.
int deflate_fill_input();

// Raw DEFLATE decoding behind the contract the zip reader expects: the
// compressed bytes at deflate_input, the output at deflate_output, a 32 KB
// window at deflate_window. Each full window and the final rest go to
// deflate_flush_window. Returns 0, 1 (invalid data), 2 (bad block or code
// set) or 3 (out of memory).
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

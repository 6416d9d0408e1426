// Reads the member names of a zip archive and loads one member whole,
// stored or deflated. Results: 0 success, -1 failure, -2 with the size needed
// when the caller's size is too small, 1 when no end-of-directory signature
// is found, and the decoder's code 1 to 3 when inflating fails.
#pragma once

#include <cstdint>
#include <cstdio>

int zip_load_member(const char* path, const char* name, uint8_t** buffer, int* size);
int zip_list_members(const char* path, char* buffer, int capacity, int* count);

// Message sink: in this system nothing reaches the user.
extern int zip_message_to_stream;
extern FILE* zip_message_stream;

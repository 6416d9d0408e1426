// Feeds arbitrary bytes to the zip reader the way the cartridge loader does:
// list the members, query the first one's size, then read it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cart/zip_reader.h"

namespace {

constexpr int kNamesCapacity = 1024;
constexpr int kMaxMemberSize = 64 << 20;

volatile uint8_t fuzz_sink;

char fuzz_file[64];

void remove_fuzz_file() {
    unlink(fuzz_file);
}

const char* fuzz_path() {
    if (fuzz_file[0] == '\0') {
        snprintf(fuzz_file, sizeof fuzz_file, "/tmp/zip_fuzz_%ld.zip", (long)getpid());
        atexit(remove_fuzz_file);
    }
    return fuzz_file;
}

// Messages are formatted and written somewhere, as they would be with a
// stream set, so that path is fuzzed too.
void route_messages() {
    static FILE* sink = fopen("/dev/null", "w");
    zip_message_to_stream = 1;
    zip_message_stream = sink;
}

void check_member(int result, uint8_t* buffer, int size, int limit) {
    if (result != 0) return;
    // A success hands over a buffer that holds the size it reports.
    if (buffer == nullptr || size < 0 || size > limit) __builtin_trap();
    // Touch every byte so the sanitizer sees a buffer shorter than its size.
    uint8_t sum = 0;
    for (int i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + buffer[i]);
    fuzz_sink = sum;
    free(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    route_messages();
    const char* path = fuzz_path();
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return 0;
    if (size > 0) fwrite(data, 1, size, f);
    fclose(f);

    char names[kNamesCapacity + 1];
    memset(names, 0x5A, sizeof names);
    int count = 0;
    zip_list_members(path, names, kNamesCapacity, &count);
    if (names[kNamesCapacity] != 0x5A) __builtin_trap();  // wrote past capacity
    if (count <= 0) return 0;
    names[kNamesCapacity - 1] = '\0';

    uint8_t* buffer = nullptr;
    int member_size = 0;
    int result = zip_load_member(path, names, &buffer, &member_size);
    check_member(result, buffer, member_size, 0);
    if (result != -2) return 0;
    if (member_size <= 0 || member_size > kMaxMemberSize) return 0;

    buffer = nullptr;
    int limit = member_size;
    result = zip_load_member(path, names, &buffer, &member_size);
    check_member(result, buffer, member_size, limit);
    return 0;
}

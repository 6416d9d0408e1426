#include "cart/rom_loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bus/memory_map.h"
#include "cart/memory_setup.h"
#include "cart/zip_reader.h"
#include "platform/safe_file.h"

namespace {

constexpr int ZIP_NAMES_CAPACITY = 1024;

// A load either completes or ends the program; stdout carries the reason.
[[noreturn]] void fail_load(const char* format, const char* path) {
    fprintf(stdout, format, path);
    fflush(stdout);
    exit(1);
}

[[noreturn]] void fail_size(const char* path, long size) {
    fprintf(stdout,
            "ROM image %s has an unsupported size of %ld bytes (must be a power of two from 4 "
            "bytes to 16 MB)\n",
            path, size);
    fflush(stdout);
    exit(1);
}

// The first member of the archive, whatever its name, is the cartridge.
uint8_t* read_zip_image(const char* path, int32_t* rom_size) {
    char names[ZIP_NAMES_CAPACITY];
    memset(names, 0, sizeof names);
    int count = 0;
    zip_list_members(path, names, ZIP_NAMES_CAPACITY, &count);
    names[ZIP_NAMES_CAPACITY - 1] = '\0';

    uint8_t* image = nullptr;
    int size = 0;
    if (zip_load_member(path, names, &image, &size) != -2) {
        free(image);  // an empty member answers with a buffer of its own
        fail_load("Zip error opening %s \n", path);
    }
    if (!rom_size_valid(size)) fail_size(path, size);

    int queried = size;
    if (zip_load_member(path, names, &image, &size) != 0)
        fail_load("Zip error reading %s \n", path);
    // The buffer holds what the local header promised; the mirror needs the
    // central directory's size. Archives where they disagree are refused
    // rather than letting the bus read past the buffer.
    if (size != queried) {
        free(image);
        fail_load("Zip error reading %s \n", path);
    }
    *rom_size = queried;
    return image;
}

uint8_t* read_plain_image(const char* path, int32_t* rom_size) {
    // A FIFO would block the load and a device would never end; only a
    // regular file is a ROM image.
    FILE* f = open_regular_file(path, "rb");
    if (!f) fail_load("error opening %s \n", path);
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size < 0 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        fail_load("error opening %s \n", path);
    }
    if (!rom_size_valid(size)) {
        fclose(f);
        fail_size(path, size);
    }
    uint8_t* image = static_cast<uint8_t*>(calloc(static_cast<size_t>(size), 1));
    if (!image) {
        fclose(f);
        fail_load("error opening %s \n", path);
    }
    size_t got = fread(image, 1, static_cast<size_t>(size), f);
    fclose(f);
    if (got != static_cast<size_t>(size)) {
        free(image);
        fail_load("error opening %s \n", path);
    }
    *rom_size = static_cast<int32_t>(size);
    return image;
}

// Battery RAM lives next to the ROM; it is read, never written back.
// Anything but a regular file at its name counts as no battery RAM.
void read_battery_ram(const char* name) {
    FILE* f = open_regular_file(name, "rb");
    if (!f) {
        sram_used = 0;
        return;
    }
    sram_used = 1;
    long length = 0;
    if (fseek(f, 0, SEEK_END) == 0) length = ftell(f);
    if (length < 0 || fseek(f, 0, SEEK_SET) != 0) length = 0;
    if (length > SRAM_SIZE) length = SRAM_SIZE;
    if (length > 0) {
        size_t got = fread(memory_map.sram_region.buffer, 1, static_cast<size_t>(length), f);
        (void)got;  // a file that shrank meanwhile leaves the rest zero
    }
    fclose(f);
}

}  // namespace

char* make_sram_file_name(const char* rom_path) {
    size_t stem = strcspn(rom_path, ".");
    char* name = static_cast<char*>(malloc(stem + 5));
    if (!name) {
        fprintf(stdout, "Out of memory allocating %zu bytes\n", stem + 5);
        fflush(stdout);
        exit(1);
    }
    memcpy(name, rom_path, stem);
    memcpy(name + stem, ".ram", 5);
    return name;
}

int load_rom(const char* path) {
    int32_t rom_size = 0;
    uint8_t* image =
        strstr(path, ".zip") ? read_zip_image(path, &rom_size) : read_plain_image(path, &rom_size);
    setup_memory_map(image, rom_size);
    memory_map.sram_file_name = make_sram_file_name(path);
    read_battery_ram(memory_map.sram_file_name);
    return 1;
}

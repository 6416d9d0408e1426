#include "frontend/state_file.h"

#include <allegro.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bus/hw_registers.h"
#include "bus/vip_registers.h"
#include "platform/gui_hooks.h"
#include "platform/safe_file.h"

char state_path[STATE_PATH_SIZE] = "";
FILE* state_file = nullptr;

namespace {

// clang-format off
// The VIP registers in file order: INTCLR and GPLT1 have no place.
const uint32_t state_vip_registers[STATE_VIP_REG_COUNT] = {
    0x5F800, 0x5F802,                                    // INTPND INTENB
    0x5F820, 0x5F822, 0x5F824, 0x5F826, 0x5F828,         // DPSTTS DPCTRL BRTA BRTB BRTC
    0x5F82A, 0x5F82E, 0x5F830,                           // REST FRMCYC CTA
    0x5F840, 0x5F842, 0x5F844,                           // XPSTTS XPCTRL VER
    0x5F848, 0x5F84A, 0x5F84C, 0x5F84E,                  // SPT0 - SPT3
    0x5F860, 0x5F864, 0x5F866,                           // GPLT0 GPLT2 GPLT3
    0x5F868, 0x5F86A, 0x5F86C, 0x5F86E,                  // JPLT0 - JPLT3
    0x5F870,                                             // BKCOL
};

const uint32_t state_hw_registers[STATE_HW_REG_COUNT] = {
    HW_CCR, HW_CCSR, HW_CDTR, HW_CDRR, HW_SLB, HW_SHB,
    HW_TLB, HW_THB,  HW_TCR,  HW_WCR,  HW_SCR,
};
// clang-format on

// The memories in file order, each from its lowest to its highest address.
const MemRegion* const state_memories[] = {
    &memory_map.vip_mem_region,
    &memory_map.sound_region,
    &memory_map.wram_region,
    &memory_map.sram_region,
};

// The region records are only filled once a game is in memory; without one
// the bus has no buffers to read or write.
bool game_in_memory() {
    for (const MemRegion* r : state_memories)
        if (!r->buffer) return false;
    return true;
}

void write_state_stream() {
    for (uint32_t address : state_vip_registers) state_put16(int(vip_reg_read16(address)));
    for (uint32_t address : state_hw_registers)
        fputc(int(hw_reg_read8(address) & 0xFF), state_file);
    for (const MemRegion* r : state_memories)
        for (uint32_t address = r->lo; address <= r->hi; ++address)
            fputc(int(mem_read8(address)), state_file);
}

void read_state_stream() {
    for (uint32_t address : state_vip_registers) vip_reg_write16(address, uint32_t(state_get16()));
    for (uint32_t address : state_hw_registers) hw_reg_write8(address, uint32_t(fgetc(state_file)));
    for (const MemRegion* r : state_memories)
        for (uint32_t address = r->lo; address <= r->hi; ++address)
            mem_write8(address, uint32_t(fgetc(state_file)) & 0xFF);
}

enum StateRead { STATE_READ_OK, STATE_WRONG_SIZE, STATE_READ_FAILED };

// Reads the whole file before anything reaches the console: a file of another
// length, or one that fails part-way, must leave the game as it was. *size is
// the file's length for the alert of a wrong size.
StateRead read_state_bytes(const char* path, std::vector<uint8_t>* bytes, long* size) {
    // One byte over the limit still reads, so a slightly longer file is
    // refused with its exact length.
    if (read_regular_file(path, bytes, size_t(STATE_FILE_SIZE) + 1)) {
        *size = long(bytes->size());
        return *size == STATE_FILE_SIZE ? STATE_READ_OK : STATE_WRONG_SIZE;
    }
    // Too long to read at all, or unreadable: a regular file of another
    // length is still reported by its size.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == STATE_FILE_SIZE)
        return STATE_READ_FAILED;
    *size = long(st.st_size);
    return STATE_WRONG_SIZE;
}

int alert_ok(const char* line1, const char* line2) {
    return gui_alert(line1, line2, nullptr, "Ok!", nullptr, 1, 0);
}

}  // namespace

int state_put16(int value) {
    fputc((value >> 8) & 0xFF, state_file);
    fputc(value & 0xFF, state_file);
    return 0;
}

int state_get16() {
    int first = fgetc(state_file);
    int second = fgetc(state_file);
    return (first * 256 + second) & 0xFFFF;
}

int save_state() {
    if (!game_in_memory()) return D_O_K;
    if (!gui_file_select("Save State:", state_path, "vbs", STATE_PATH_SIZE, -1, -1)) return D_O_K;
    // The state goes into a new file that replaces the old one only once it
    // is complete, so a failed save never costs the previous state.
    ReplacingFile file;
    if (!replacing_file_open(&file, state_path, "wb")) {
        alert_ok("Error creating file!", "Check that you have permission to write");
        return D_O_K;
    }
    state_file = file.stream;
    write_state_stream();
    state_file = nullptr;
    if (!replacing_file_commit(&file)) {
        alert_ok("Error writing file!", "The previous file was kept");
        return D_O_K;
    }
    return 0;
}

int load_state() {
    if (!game_in_memory()) return D_O_K;
    if (!gui_file_select("Load State:", state_path, "vbs", STATE_PATH_SIZE, -1, -1)) return D_O_K;
    std::vector<uint8_t> bytes;
    long size = 0;
    StateRead read = read_state_bytes(state_path, &bytes, &size);
    if (read == STATE_WRONG_SIZE) {
        char line[64];
        snprintf(line, sizeof line, "Its size is %ld bytes, not %ld", size, STATE_FILE_SIZE);
        alert_ok("Not a state file!", line);
        return D_O_K;
    }
    // The checked bytes are applied through a stream of their own, in file
    // order and through the register handlers, as a load from the file would.
    FILE* stream = read == STATE_READ_OK ? fmemopen(bytes.data(), bytes.size(), "rb") : nullptr;
    if (!stream) {
        alert_ok("Error reading file!", "Check that it still exists");
        return D_O_K;
    }
    state_file = stream;
    read_state_stream();
    int result = fclose(state_file);
    state_file = nullptr;
    return result;
}

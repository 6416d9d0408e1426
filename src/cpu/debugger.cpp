// The console debugger. Commands are one letter, case-insensitive, with at
// most one argument; every listing goes to standard output.
#include "cpu/debugger.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bus/debug_log.h"
#include "bus/memory_map.h"
#include "cpu/disassembler.h"
#include "cpu/v810.h"
#include "platform/safe_file.h"
#include "video/emulation.h"

namespace {

constexpr int LINE_SIZE = 80;  // 79 characters and the terminating zero
constexpr int DUMP_LINES = 16;
constexpr uint32_t DUMP_BYTES = DUMP_LINES * 16;
constexpr int32_t LIST_COUNT = 16;
constexpr uint32_t NO_NUMBER = 0xFFFFFFFFu;  // "d ffffffff" and "d -1" mean the PC

const char HELP_TEXT[] =
    "b [address]    Run continuously, break at PC=[address]\n"
    "d [address]    Dump memory, starting at [address]\n"
    "i [number]     Generate hardware interrupt [number]\n"
    "j [address]    Jump directly to [address]\n"
    "q              Quit\n"
    "r              Show register dump and next instruction\n"
    "t [hex number] Trace through [hex number] instructions\n"
    "u [address]    Unassemble code, starting at [address]\n"
    "v              goto Video mode\n"
    "m              write memory to a file(For debug only)\n"
    "l [level]      set the debug level\n";

struct MemoryFile {
    const char* name;
    const char* error;
    const MemRegion* region;
};

// "%ld" shows the typed number as a 32-bit long would hold it.
long as_long(uint32_t value) {
    return static_cast<long>(static_cast<int32_t>(value));
}

void show_state() {
    debugger_dump_registers();
    v810_disassemble(cpu_state.pc, 1, stdout);
}

// The bytes of one region, read through the bus from lo to hi.
void write_memory_file(const MemoryFile& file) {
    const MemRegion& region = *file.region;
    std::vector<uint8_t> bytes;
    if (region.hi >= region.lo) {
        bytes.resize(static_cast<size_t>(region.hi - region.lo) + 1);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(mem_read8(region.lo + static_cast<uint32_t>(i)));
    }
    if (!write_replacing_file(file.name, bytes.data(), bytes.size())) printf("%s", file.error);
}

void write_memory_files() {
    const MemoryFile files[] = {
        {"ram_vip.bin", "\nError opening ram_vip.bin", &memory_map.vip_mem_region},
        {"ram_sound.bin", "\nError opening ram_sound.bin", &memory_map.sound_region},
        {"ram_sys.bin", "\nError opening ram_sys.bin", &memory_map.wram_region},
        {"ram_sram.bin", "\nError opening ram_sram.bin", &memory_map.sram_region},
    };
    printf("\nWriting memory to file...");
    for (const MemoryFile& file : files) write_memory_file(file);
}

// "d" and "u": a parsed argument moves the current address, 0xFFFFFFFF
// means the PC, anything else leaves it where it was.
void take_start_address(const char* arg, uint32_t* current) {
    uint32_t value;
    if (*arg == '\0' || !debugger_parse_number(arg, 16, &value)) return;
    *current = value == NO_NUMBER ? cpu_state.pc : value;
}

// A required argument: 1 with *value set, or 0 after the command's message.
int take_required(const char* arg, int base, const char* missing, const char* invalid,
                  uint32_t* value) {
    if (*arg == '\0') {
        printf("%s", missing);
        return 0;
    }
    if (!debugger_parse_number(arg, base, value)) {
        printf("%s", invalid);
        return 0;
    }
    return 1;
}

// Carries out one command line; 0 when it was "q".
int run_command(const char* line, uint32_t* current) {
    int command = tolower(static_cast<unsigned char>(line[0]));
    const char* arg = line + 1;
    // Control characters and the upper half go; blanks stay for the parser.
    while (*arg != '\0') {
        unsigned char c = static_cast<unsigned char>(*arg);
        if (c > 31 && c < 128) break;
        ++arg;
    }

    uint32_t value;
    switch (command) {
        case '?':
            printf("%s", HELP_TEXT);
            break;
        case 'b':
            if (!take_required(arg, 16, "Need an address\n", "Invalid address\n", &value)) break;
            while (cpu_state.pc != value) v810_run(1);
            show_state();
            *current = cpu_state.pc;
            break;
        case 'd':
            take_start_address(arg, current);
            debugger_dump_memory(*current, DUMP_LINES);
            *current += DUMP_BYTES;
            break;
        case 'i':
            if (!take_required(arg, 10, "Need an interrupt number\n", "Invalid interrupt number\n",
                               &value))
                break;
            printf("Interrupt %ld generated\n", as_long(value));
            v810_interrupt(value);
            show_state();
            *current = cpu_state.pc;
            break;
        case 'j':
            if (!take_required(arg, 16, "Need an address\n", "Invalid address\n", &value)) break;
            cpu_state.pc = value;
            printf("PC set to %08lx\n", static_cast<unsigned long>(value));
            show_state();
            *current = cpu_state.pc;
            break;
        case 'l':
            if (!take_required(arg, 10, "Need an debug level\n", "Invalid debug level\n", &value))
                break;
            printf("Debug level %ld set\n", as_long(value));
            debug_level = static_cast<int>(static_cast<int32_t>(value));
            break;
        case 'm':
            write_memory_files();
            break;
        case 'q':
            return 0;
        case 'r':
            show_state();
            break;
        case 't':
            if (*arg == '\0' || !debugger_parse_number(arg, 16, &value)) value = 1;
            if (value == 0) break;
            v810_run(static_cast<int32_t>(value));
            show_state();
            *current = cpu_state.pc;
            break;
        case 'u':
            take_start_address(arg, current);
            *current = v810_disassemble(*current, LIST_COUNT, stdout);
            break;
        case 'v':
            run_emulation();
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace

int debugger_parse_number(const char* text, int base, uint32_t* value) {
    char* end = nullptr;
    errno = 0;
    unsigned long parsed = strtoul(text, &end, base);
    if (end == text) return 0;

    // strtoul negates in unsigned long; undo that to judge the magnitude.
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = *p == '-';
    unsigned long magnitude = negative ? 0 - parsed : parsed;

    if (errno == ERANGE || magnitude > 0xFFFFFFFFul)
        *value = 0xFFFFFFFFu;
    else if (negative)
        *value = 0u - static_cast<uint32_t>(magnitude);
    else
        *value = static_cast<uint32_t>(magnitude);
    return 1;
}

void debugger_dump_registers() {
    const uint32_t* r = cpu_state.gpr;
    for (int n = 0; n < 32; n += 4)
        printf("\n$%02d %08lx, $%02d %08lx, $%02d %08lx, $%02d %08lx", n,
               static_cast<unsigned long>(r[n]), n + 1, static_cast<unsigned long>(r[n + 1]), n + 2,
               static_cast<unsigned long>(r[n + 2]), n + 3, static_cast<unsigned long>(r[n + 3]));
    printf("\n$PSW %08lx", static_cast<unsigned long>(cpu_state.sysreg[SR_PSW]));
}

void debugger_dump_memory(uint32_t address, int32_t lines) {
    for (int32_t line = 0; line < lines; ++line, address += 16) {
        printf("\n%08lx", static_cast<unsigned long>(address));
        // Read in address order first: some register reads change what the
        // next read sees.
        unsigned h[8];
        for (uint32_t i = 0; i < 8; ++i) h[i] = mem_read16(address + 2 * i) & 0xFFFF;
        printf("  %04x %04x %04x %04x", h[0], h[1], h[2], h[3]);
        printf("  %04x %04x %04x %04x", h[4], h[5], h[6], h[7]);
    }
}

void debugger_run() {
    uint32_t current = cpu_state.pc;
    v810_disassemble(cpu_state.pc, 1, stdout);
    printf("\n Beginning emulation, type ? for help\n");

    char line[LINE_SIZE];
    for (;;) {
        printf("\nV810-");
        fflush(stdout);
        fflush(stderr);
        // The end of input (or a read error) quits: there is no line to obey.
        if (!fgets(line, sizeof line, stdin)) return;
        if (line[0] == '\0') continue;
        if (!run_command(line, &current)) return;
    }
}

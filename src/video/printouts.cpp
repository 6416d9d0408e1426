// The debug log's text print-outs of the VIP's world setup: every world
// record with the palette and brightness registers, or the affine worlds
// with their line-parameter tables.
#include "video/printouts.h"

#include <cstdio>

#include "bus/memory_map.h"
#include "cpu/v810.h"
#include "video/backgrounds.h"
#include "video/render.h"

namespace {

// Sizes the record arrays on the stack and bounds the loops over them, so both change together.
constexpr int WORLD_COUNT = 32;
constexpr uint32_t BG_SEGMENT_BASE = 0x20000;
// Eight halfwords of two bytes; the row loop in dump_param_table reads h[0] to h[7] to match.
constexpr int PARAM_ROW_BYTES = 16;

// All 32 records are decoded before anything is written.
void decode_all_worlds(WorldEntry worlds[WORLD_COUNT]) {
    for (int n = 0; n < WORLD_COUNT; n++) decode_world(n, worlds);
}

// Each line begins with its newline instead of ending in one, so a block starts on a fresh line
// whatever the log held before. W and H print as decoded, one more than the record holds.
void write_world_block(FILE* log, int i, const WorldEntry& e) {
    fprintf(log, "\nWorld Buff %d", i);
    fprintf(log, "\n Lon: %d Ron: %d BGM: %d SCX: %d SCY: %d OVER: %d End: %d BGMBase %d", e.LON,
            e.RON, e.BGM, e.SCX, e.SCY, e.OVER, e.END, e.BGMAP_BASE);
    fprintf(log, "\n GX: %d GP: %d GY: %d", e.GX, e.GP, e.GY);
    fprintf(log, "\n MX: %d MP: %d MY: %d", e.MX, e.MP, e.MY);
    fprintf(log, "\n W: %d H: %d ", e.W, e.H);
    fprintf(log, "\n PARAM_BASE: %d OVERPLANE_CHARACTER: %d ", e.PARAM_BASE, e.OVERPLANE_CHARACTER);
}

// A line-parameter table's VIP offset (also its bus address) from a
// halfword position in the background-map area.
long param_table_offset(uint16_t position) {
    // Positions count halfwords, hence the doubling: 0x1000 gives 0x20000 + 0x2000 = 0x22000. The
    // sum is made in long, so even position 0xFFFF reaches 0x3FFFE without wrapping at 16 bits.
    return static_cast<long>(BG_SEGMENT_BASE) + 2L * position;
}

}  // namespace

// Does not flush; print_affine_tables does that once after its last table. Zero rows write
// nothing.
void dump_param_table(uint32_t address, int rows) {
    FILE* log = cpu_state.log_file;
    if (!log) return;
    for (int r = 0; r < rows; r++, address += PARAM_ROW_BYTES) {
        int16_t h[8];
        // The cast makes the parameters signed: 0xFFFF is printed as -001, since the zero padding
        // of %04d counts the sign in its four places.
        for (int k = 0; k < 8; k++) h[k] = static_cast<int16_t>(mem_read16(address + 2u * k));
        fprintf(log, "\n%08lx", static_cast<unsigned long>(address));
        fprintf(log, "  %04d %04d %04d %04d", h[0], h[1], h[2], h[3]);
        fprintf(log, "  %04d %04d %04d %04d", h[4], h[5], h[6], h[7]);
    }
}

void print_worlds() {
    FILE* log = cpu_state.log_file;
    if (!log) return;
    WorldEntry worlds[WORLD_COUNT];
    decode_all_worlds(worlds);
    for (int i = 0; i < WORLD_COUNT; i++) write_world_block(log, i, worlds[i]);

    const VipRegisters& v = memory_map.vip_regs;
    // Pairs each value with its own format so that one loop prints them all; %02x is a minimum
    // width, so values above 0xFF still print in full.
    const struct {
        const char* format;
        uint16_t value;
    } registers[] = {
        {"\nBRTA %02x", v.BRTA},       {"\nBRTB %02x", v.BRTB},       {"\nBRTC %02x", v.BRTC},
        {"\nGPLT[0] %02x", v.GPLT[0]}, {"\nGPLT[1] %02x", v.GPLT[1]}, {"\nGPLT[2] %02x", v.GPLT[2]},
        {"\nGPLT[3] %02x", v.GPLT[3]}, {"\nJPLT[0] %02x", v.JPLT[0]}, {"\nJPLT[1] %02x", v.JPLT[1]},
        {"\nJPLT[2] %02x", v.JPLT[2]}, {"\nJPLT[3] %02x", v.JPLT[3]}, {"\nBKCOL %02x", v.BKCOL},
    };
    for (const auto& r : registers) fprintf(log, r.format, static_cast<unsigned>(r.value));
    // Pushes the text out of the stdio buffer, so the log can be read while the program goes on
    // running.
    fflush(log);
}

void print_affine_tables() {
    FILE* log = cpu_state.log_file;
    if (!log) return;
    WorldEntry worlds[WORLD_COUNT];
    decode_all_worlds(worlds);
    for (int i = 0; i < WORLD_COUNT; i++) {
        const WorldEntry& e = worlds[i];
        // Only worlds with BGM 2 are printed with parameter tables; the others are skipped
        // entirely.
        if (e.BGM != 2) continue;
        fprintf(log, "\n\n//-------------------------------------");
        write_world_block(log, i, e);
        long offset = param_table_offset(e.PARAM_BASE);
        fprintf(log, "\n\n PARAM_Offset: %ld ", offset);
        // One table row for each of the world's H lines. The offset above is printed in decimal,
        // while the rows show their addresses in hexadecimal.
        dump_param_table(static_cast<uint32_t>(offset), e.H);
        // The overplane character number serves as a table position here.
        if (e.OVERPLANE_CHARACTER > 1) {
            // Numbers 0 and 1 print no second table. Number 5, for example, starts one at 0x20000
            // + 10.
            offset = param_table_offset(e.OVERPLANE_CHARACTER);
            fprintf(log, "\n\n OVERPLANE_Offset: %ld ", offset);
            dump_param_table(static_cast<uint32_t>(offset), e.H);
        }
    }
    fflush(log);
}

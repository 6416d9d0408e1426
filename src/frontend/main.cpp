#include <cstdio>
#include <cstdlib>

#include "cart/rom_loader.h"
#include "cpu/v810.h"
#include "frontend/options_file.h"
#include "frontend/settings.h"
#include "video/emulation.h"

int main(int argc, char** argv) {
    // The debug log goes to standard error; nothing is traced at the
    // starting debug level.
    cpu_state.log_file = stderr;

    fputs("\nCorvane 0.35 by Halvick\n", stdout);
    fputs("  Based on Lumetta by its original author\n\n", stdout);

    set_default_options();
    if (load_options_file() == 0) fputs("Options file not found!\n", stdout);

    // Without arguments the user will pick a ROM in the menu; until it
    // exists, parse_command_line answers with the usage text and exits.
    parse_command_line(argc, argv);

    // Load cycle: a fresh memory map, then a headless boot run.
    load_rom(settings.rom_path);
    v810_reset();
    v810_run(0x20000);

    // Run cycle: the menu decides what follows a run once it exists; until
    // then a run that could not start its display ends the program as the
    // failure it is.
    int ran = run_emulation();
    fflush(stdout);
    exit(ran ? 0 : 1);
}

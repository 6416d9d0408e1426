#include <cstdio>
#include <cstdlib>

#include "cart/rom_loader.h"
#include "cpu/v810.h"
#include "frontend/menu.h"
#include "frontend/options_file.h"
#include "frontend/settings.h"
#include "video/emulation.h"

namespace {

[[noreturn]] void quit() {
    fflush(stdout);
    exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    // Line by line, so a file or a pipe gets each message as it is printed,
    // not when the program ends.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // The debug log goes to standard error; nothing is traced at the
    // starting debug level.
    cpu_state.log_file = stderr;

    fputs("\nCorvane 0.35 by Halvick\n", stdout);
    fputs("  Based on Lumetta by its original author\n\n", stdout);

    set_default_options();
    if (load_options_file() == 0) fputs("Options file not found!\n", stdout);

    // Without arguments the user picks a ROM in the menu.
    if (argc != 1) {
        parse_command_line(argc, argv);
    } else if (gui_main(0) == 1) {
        quit();
    }

    for (;;) {
        // Load cycle: a fresh memory map from rom_path, then a headless boot run.
        load_rom(settings.rom_path);
        v810_reset();
        v810_run(0x20000);

        // Run cycle: a run that could not start its display has said so and
        // leads to the menu like one that Esc ended.
        int next;
        do {
            run_emulation();
            fflush(stdout);
            next = gui_main(1);
            if (next == 1) quit();
        } while (next != 2);
    }
}

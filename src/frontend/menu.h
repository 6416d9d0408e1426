// The menu between emulation runs: one visit starts Allegro's GUI on a cleared
// screen with the menu bar and ends when an item says what comes next (quit,
// reset, or go on with the game in memory or the ROM just chosen).
#pragma once

#include <allegro.h>

// Bits of menu_state, stored before a visit and rewritten by the items that
// end it.
constexpr int MENU_LEAVE = 1;  // the visit ends with allegro_exit
constexpr int MENU_STAY = 2;   // the main dialog is run again
constexpr int MENU_QUIT = 4;   // gui_main returns 1
constexpr int MENU_RESET = 8;  // gui_main returns 2

extern int menu_state;

constexpr int ROM_PATH_SIZE = 384;
// The file selector's path buffer of "&Load ROM": kept between uses, so the
// selector opens on the last path chosen; rom_path points into it once a file
// was chosen.
extern char rom_path_buf[ROM_PATH_SIZE];

extern DIALOG main_dialog[];
extern MENU main_menu[];
extern MENU file_menu[];
extern MENU options_menu[];
extern MENU emulation_menu[];
extern MENU debug_menu[];
extern MENU view_menu[];
extern MENU help_menu[];

// One menu visit; have_game non-zero when a game is in memory (enables the
// items that need one). 1: quit, 2: load the ROM at rom_path again, 0: go on.
int gui_main(int have_game);

// What a visit that ended with this menu_state tells main: 1, 2 or 0.
int menu_result(int state);

// Flags of "&Close ROM", the bar's "&Emulation" and "&Debug": 0 disables,
// 1 enables, any other value leaves the item alone. Returns close_rom.
int set_rom_menus(int close_rom, int emulation, int debug);

// Menu callbacks: no arguments, an Allegro dialog code as result.
int menu_load_rom();
int menu_close_rom();
int menu_exit();
int menu_input();
int menu_emulation_options();
int menu_resume();
int menu_reset();
int menu_view_memory();
int menu_view_chars();
int menu_view_bgmaps();
int menu_about();

// Not reached from any menu, key or option; kept as debugging aids.
int menu_view_worlds();
// Every fourth VIP memory address, "0x%08x" one per line, on standard output.
void dump_vip_addresses();
// Palette entry 254 after the next vertical retrace.
void set_color254(int r, int g, int b);

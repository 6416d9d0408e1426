// The menu visit between emulation runs, the menu tree and its small
// callbacks; the items with more work behind them live with their subsystems
// (dialogs, settings file, state files, ROM information, viewers).

#include "frontend/menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bus/memory_map.h"
#include "cart/rom_info.h"
#include "frontend/dialogs.h"
#include "frontend/options_file.h"
#include "frontend/settings.h"
#include "frontend/state_file.h"
#include "platform/allegro_start.h"
#include "platform/gui_hooks.h"
#include "video/memory_viewers.h"
#include "video/vip_viewers.h"

int menu_state = 0;
char rom_path_buf[ROM_PATH_SIZE] = "";

namespace {

const char* const WINDOW_TITLE = "Corvane v0.35";

// Where the visit falls back to when the mode of the settings cannot be set.
constexpr int FALLBACK_CARD = GFX_AUTODETECT_WINDOWED;
constexpr int FALLBACK_W = 640, FALLBACK_H = 480;

// Allegro's MENU holds its text as char*; it never writes through it.
constexpr char* text(const char* s) {
    return const_cast<char*>(s);
}

void set_item_flags(int* flags, int value) {
    if (value == 0) *flags = D_DISABLED;
    if (value == 1) *flags = 0;
}

[[noreturn]] void menu_cannot_start(const char* what) {
    printf("Menu screen failed to initialize (%s failed%s%s), exiting\n", what,
           allegro_error[0] ? ": " : "", allegro_error);
    fflush(stdout);
    allegro_exit();
    exit(1);
}

void set_fallback_mode() {
    if (set_gfx_mode(FALLBACK_CARD, FALLBACK_W, FALLBACK_H, 0, 0) != 0)
        menu_cannot_start("set_gfx_mode");
}

// The menu, its alerts and its dialogs all need a screen: without one the
// program cannot go on, so it says why and ends.
void start_menu_display() {
    if (!start_allegro()) menu_cannot_start("allegro_init");
    if (install_keyboard() != 0) menu_cannot_start("install_keyboard");
    // Without a mouse the menu is worked with the keyboard.
    install_mouse();
    install_timer();

    if (set_gfx_mode(settings.gfx_card, settings.screen_w, settings.screen_h, 0, 0) == 0) return;
    // The settings keep the failed mode: the user can see it and pick
    // another one under "&Video".
    printf(
        "The graphics mode of the settings failed (%s); the menu is shown at %dx%d in a "
        "window\n",
        allegro_error, FALLBACK_W, FALLBACK_H);
    fflush(stdout);
    set_fallback_mode();
}

}  // namespace

// The three items that need a game start disabled; set_rom_menus rewrites
// them at every visit.
MENU file_menu[] = {
    {text("&Load ROM"), menu_load_rom, nullptr, 0, nullptr},
    {text("&Close ROM"), menu_close_rom, nullptr, D_DISABLED, nullptr},
    {text(""), nullptr, nullptr, 0, nullptr},
    {text("E&xit\tCtrl-X"), menu_exit, nullptr, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

MENU options_menu[] = {
    {text("&Video"), menu_video, nullptr, 0, nullptr},
    {text("&Input"), menu_input, nullptr, 0, nullptr},
    {text("&Emulation"), menu_emulation_options, nullptr, 0, nullptr},
    {text(""), nullptr, nullptr, 0, nullptr},
    {text("&Save Options"), save_options, nullptr, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

MENU emulation_menu[] = {
    {text("&Resume Emulation"), menu_resume, nullptr, 0, nullptr},
    {text("&Save State"), save_state, nullptr, 0, nullptr},
    {text("Loa&d State"), load_state, nullptr, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

MENU view_menu[] = {
    {text("&Memory"), menu_view_memory, nullptr, 0, nullptr},
    {text("&Chars"), menu_view_chars, nullptr, 0, nullptr},
    {text("&BGMaps"), menu_view_bgmaps, nullptr, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

MENU debug_menu[] = {
    {text("S&how ROM Info"), show_rom_info, nullptr, 0, nullptr},
    {text("&Reset System"), menu_reset, nullptr, 0, nullptr},
    {text("&View"), nullptr, view_menu, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

MENU help_menu[] = {
    {text("&About"), menu_about, nullptr, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

MENU main_menu[] = {
    {text("&File"), nullptr, file_menu, 0, nullptr},
    {text("&Options"), nullptr, options_menu, 0, nullptr},
    {text("&Emulation"), nullptr, emulation_menu, D_DISABLED, nullptr},
    {text("&Debug"), nullptr, debug_menu, D_DISABLED, nullptr},
    {text("&Help"), nullptr, help_menu, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

// A cleared screen, the menu bar, and Ctrl-X (character 24) anywhere.
DIALOG main_dialog[] = {
    {d_clear_proc, 0, 0, 640, 480, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {d_menu_proc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, main_menu, nullptr, nullptr},
    {d_keyboard_proc, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, reinterpret_cast<void*>(menu_exit), nullptr,
     nullptr},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};

int menu_result(int state) {
    if (state & MENU_QUIT) return 1;
    if (state & MENU_RESET) return 2;
    return 0;
}

int gui_main(int have_game) {
    menu_state = MENU_STAY;
    start_menu_display();
    set_window_title(WINDOW_TITLE);
    if (have_game)
        set_rom_menus(1, 1, 1);
    else
        set_rom_menus(0, 0, 0);

    // Esc, or an item that closes the dialog without ending the visit, just
    // shows the menu again.
    while (menu_state & MENU_STAY) {
        // A "&Video" switch that could restore no mode leaves no screen.
        if (!screen) set_fallback_mode();
        do_dialog(main_dialog, -1);
    }

    if (menu_state & MENU_LEAVE) allegro_exit();
    return menu_result(menu_state);
}

int set_rom_menus(int close_rom, int emulation, int debug) {
    set_item_flags(&file_menu[1].flags, close_rom);
    set_item_flags(&main_menu[2].flags, emulation);
    set_item_flags(&main_menu[3].flags, debug);
    return close_rom;
}

int menu_load_rom() {
    // The selector edits its buffer even when it is cancelled, and rom_path
    // may point into rom_path_buf: it works on a copy, taken over only once
    // a file was chosen.
    char chosen[ROM_PATH_SIZE];
    memcpy(chosen, rom_path_buf, sizeof chosen);
    chosen[ROM_PATH_SIZE - 1] = '\0';
    if (!gui_file_select("Load ROM:", chosen, "vb", ROM_PATH_SIZE, -1, -1)) return D_O_K;
    chosen[ROM_PATH_SIZE - 1] = '\0';
    memcpy(rom_path_buf, chosen, sizeof rom_path_buf);

    settings.rom_path = rom_path_buf;
    int result = set_rom_menus(1, 1, 1);
    menu_state = MENU_LEAVE;
    return result;
}

int menu_close_rom() {
    set_rom_menus(0, 0, 0);
    // The bar keeps its old picture when an item's callback redraws it:
    // D_REDRAW has the dialog draw it again once the menu has closed, so the
    // disabled items show as disabled at once.
    return redraw_dialog() | D_REDRAW;
}

int menu_exit() {
    menu_state = MENU_LEAVE | MENU_QUIT;
    return D_CLOSE;
}

int menu_input() {
    return input_keys_dialog();
}

int menu_emulation_options() {
    return emulation_options_dialog();
}

int menu_resume() {
    menu_state = MENU_LEAVE;
    set_rom_menus(1, 1, 1);
    return D_CLOSE;
}

int menu_reset() {
    menu_state = MENU_LEAVE | MENU_RESET;
    return D_CLOSE;
}

int menu_view_memory() {
    view_memory();
    return redraw_dialog();
}

int menu_view_chars() {
    view_chars();
    return redraw_dialog();
}

int menu_view_bgmaps() {
    view_bg_segments();
    return redraw_dialog();
}

int menu_view_worlds() {
    view_worlds();
    return redraw_dialog();
}

int menu_about() {
    return gui_alert("Corvane v0.35 for DOS", "Written by Halvick (no address given)",
                     "Heavily Based on Lumetta by its original author", "Ok!", nullptr, 1, 0);
}

void dump_vip_addresses() {
    const MemRegion& r = memory_map.vip_mem_region;
    // Counted in 64 bits, so a region ending at the top of the address space
    // still ends the loop.
    for (uint64_t a = r.lo; a <= r.hi; a += 4) printf("0x%08x\n", static_cast<unsigned>(a));
}

void set_color254(int r, int g, int b) {
    // Without a graphics mode there is no retrace to wait for.
    if (gfx_driver) vsync();
    RGB c = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
             static_cast<unsigned char>(b), 0};
    set_color(254, &c);
}

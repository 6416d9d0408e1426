# "&Load ROM" in the first menu: a cancelled selector leaves the menu as it
# was; the ROM chosen in the file selector is loaded and its game runs
# (the demo cartridge's picture in the first screenshot). After Esc the menu
# offers the game's items. "&Load ROM" during a game goes back to the same
# game; the new ROM (the pad cartridge, black) is loaded by "&Reset System".
source "$(dirname "$0")/e2e_common.sh"

mkdir roms
make_rom demo roms/demo.vb
make_rom pad roms/pad.vb
start_tolvex
wait_for_menu

menu_item f l
text_shown "Load ROM:" || fail "no file selector titled Load ROM:"
xdotool key Escape
sleep 0.7
expect_no_text "Load ROM:" "the cancelled file selector"
text_shown "&File" || fail "no menu after the cancelled selector"
expect_no_text "&Emulation" "an enabled Emulation menu after a cancelled Load ROM"

menu_item f l
choose_file "$WORK/roms/demo.vb"
wait_for_game
first_screenshot
expect_index dsp0.bmp 4 4 2 "the demo's checker square in colour 1"
expect_index dsp0.bmp 144 16 4 "the demo's title"

escape_to_menu 20
text_shown "&Emulation" || fail "the Emulation menu is not enabled with a game in memory"
text_shown "&Debug" || fail "the Debug menu is not enabled with a game in memory"

menu_item f l
choose_file "$WORK/roms/pad.vb"
wait_for_game
next_screenshot "$MODE0_BMP_BYTES" 20
expect_index "$SHOT" 4 4 2 "the demo's checker: Load ROM during a game goes on with it"

escape_to_menu 20
menu_item d r
wait_for_game
next_screenshot "$MODE0_BMP_BYTES" 20
expect_index "$SHOT" 4 4 1 "the pad cartridge's black picture after Reset System"
expect_index "$SHOT" 144 16 1 "no demo title after Reset System"

escape_to_menu 20
quit_from_menu
echo "PASS"

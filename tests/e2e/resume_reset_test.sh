# "&Resume Emulation" goes on with the game where it stopped, "&Reset
# System" loads the ROM again and restarts it. The pad cartridge draws a
# block while A (key M) is held, and the block stays: after a resume the
# next screenshot still shows it, after a reset it is gone.
source "$(dirname "$0")/e2e_common.sh"

start_game pad
# The first screenshot shows the keyboard is read before A is pressed.
first_screenshot
expect_index dsp0.bmp 40 40 1 "the background before A"
tap_key m 0.5
expect_pad_block 4 "the block after A"

escape_to_menu 20
menu_item e r
wait_for_game
expect_pad_block 4 "the block after Resume Emulation"

escape_to_menu 20
menu_item d r
wait_for_game
expect_pad_block 1 "the background after Reset System"

escape_to_menu 20
quit_from_menu
echo "PASS"

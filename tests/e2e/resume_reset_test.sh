# "&Resume Emulation" goes on with the game where it stopped, "&Reset
# System" loads the ROM again and restarts it. The pad cartridge draws a
# block while A (key M) is held, and the block stays: after a resume the
# next screenshot still shows it, after a reset it is gone. "&Close ROM"
# then disables the game's menus.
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

# "&Close ROM" greys out the bar's game menus at once, without the bar
# being touched again.
escape_to_menu 20
for item in "&Emulation" "&Debug"; do
  text_shown "$item" || fail "the bar has no enabled $item after a game"
done
menu_item f c
for item in "&Emulation" "&Debug"; do
  expect_no_text "$item" "an enabled $item after Close ROM"
done
text_shown "&File" || fail "no menu bar after Close ROM"
quit_from_menu
echo "PASS"

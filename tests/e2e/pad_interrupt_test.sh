# Holding a bound key (button A on M by default) raises the pad interrupt;
# the pad test cartridge's handler then draws a white block at (32, 32)
# that the next screenshot shows and the one before did not.
source "$(dirname "$0")/e2e_common.sh"

start_game pad
first_screenshot
expect_index dsp0.bmp 40 40 1 "no mark before A is pressed"

tap_key m 0.5
next_screenshot "$MODE0_BMP_BYTES" 20
expect_index "$SHOT" 32 32 4 "top-left of the mark"
expect_index "$SHOT" 63 63 4 "bottom-right of the mark"
expect_index "$SHOT" 64 64 1 "outside the mark"
expect_index "$SHOT" 10 10 1 "the background"

escape_to_menu 20
quit_from_menu
echo "PASS"

# "Input Keys" rebinds a pad input: button A moved from M to Q. The pad
# cartridge draws its block while A is held: after the rebinding M does
# nothing and Q draws the block. The dialog names the new key on its button.
source "$(dirname "$0")/e2e_common.sh"

# Button A's key button (x 245, y 45, 30 x 10; its frame covers the font's
# blank last row, so 7 rows of text count) and "Ok!", in the dialog.
BUTTON_A_BOX=(245 45 31 11 7)
BUTTON_A_X=260 BUTTON_A_Y=50 OK_X=115 OK_Y=157

start_game pad
escape_to_menu 20

menu_item o i
text_shown "Input Keys" || fail "no Input Keys dialog"
text_in_box " M " "${BUTTON_A_BOX[@]}" || fail "button A's key button does not show M"
# A click ends the dialog's pass; the next key pressed and released is the
# binding, and the dialog comes back naming it.
click_at $BUTTON_A_X $BUTTON_A_Y
tap_key q 0.3
sleep 0.7
text_in_box " Q " "${BUTTON_A_BOX[@]}" || fail "button A's key button does not show Q after the capture"
click_at $OK_X $OK_Y
expect_no_text "Input Keys" "the dialog after Ok!"

menu_item e r
wait_for_game
first_screenshot
tap_key m 0.5
expect_pad_block 1 "the background after M, no longer button A"
tap_key q 0.5
expect_pad_block 4 "the block after Q, button A now"

escape_to_menu 20
quit_from_menu
echo "PASS"

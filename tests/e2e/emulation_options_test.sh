# "Emulation Options" changes the display mode: "Side by Side" chosen in
# its list makes the next screenshot 768 x 224, the two eyes side by side.
# The dialog opens on the current settings, and "Cancel" stores nothing.
source "$(dirname "$0")/e2e_common.sh"

# The display-mode list's box (x, y, w, h) in the dialog, a point inside
# it, and the middle of each button.
LIST_BOX=(120 63 111 11)
LIST_X=170 LIST_Y=68 OK_X=115 OK_Y=157 CANCEL_X=197 CANCEL_Y=157

start_game demo
first_screenshot
expect_bmp_size dsp0.bmp 384 224

escape_to_menu 20
menu_item o e
text_shown "Emulation Options" || fail "no Emulation Options dialog"
text_in_box "Normal" "${LIST_BOX[@]}" || fail "the display-mode list does not show Normal"
# The pointer over the list gives it the focus; Down four times: Normal,
# Red / Blue, Interlaced, Over / Under, Side by Side.
xdotool mousemove $((PIC_X + LIST_X)) $((PIC_Y + LIST_Y))
sleep 0.5
for i in 1 2 3 4; do xdotool key Down; sleep 0.3; done
click_at $OK_X $OK_Y
expect_no_text "Emulation Options" "the dialog after Ok!"
menu_item e r
wait_for_game
next_screenshot "$(bmp_bytes 768 224)" 20
expect_bmp_size "$SHOT" 768 224 "after Side by Side"
expect_index "$SHOT" 4 4 2 "the left eye's checker"
expect_index "$SHOT" $((384 + 4)) 4 2 "the right eye's checker"

escape_to_menu 20
menu_item o e
text_in_box "Side by Side" "${LIST_BOX[@]}" || fail "the dialog does not open on the mode in force"
xdotool mousemove $((PIC_X + LIST_X)) $((PIC_Y + LIST_Y))
sleep 0.5
xdotool key Home
sleep 0.3
text_in_box "Normal" "${LIST_BOX[@]}" || fail "Home did not select Normal"
click_at $CANCEL_X $CANCEL_Y
menu_item e r
wait_for_game
next_screenshot "$(bmp_bytes 768 224)" 20
expect_bmp_size "$SHOT" 768 224 "after Cancel"

escape_to_menu 20
quit_from_menu
echo "PASS"

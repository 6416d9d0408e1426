# "S&how ROM Info" shows the header of the ROM in memory: its title (16
# characters, padded with blanks), maker code and game identifier with the
# version, in an alert over the menu; "Ok!" closes it and the menu stays.
source "$(dirname "$0")/e2e_common.sh"

"$MAKE_ROM" --kind blank --title "MENU TEST ROM" info.vb || fail "make_demo_rom --title failed"
start_tolvex info.vb
wait_for_window
escape_to_menu 20
menu_item d h
for line in "Title: MENU TEST ROM   " "Manufacturer: 0x3030" "Game ID: TOLV Version: 0x1"; do
  text_shown "$line" || fail "the ROM information box has no line '$line'"
done
xdotool key Return
sleep 0.7
expect_no_text "Manufacturer: 0x3030" "the ROM information box after Ok!"
text_shown "&Debug" || fail "no menu after the ROM information box"
quit_from_menu
echo "PASS"

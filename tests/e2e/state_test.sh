# "&Save State" then "Loa&d State" put the game's memory back: the pad
# cartridge's picture shows its state (a block drawn while A is held stays
# in its background memory). Saved before A, loaded after: the block is gone
# from the next screenshot.
source "$(dirname "$0")/e2e_common.sh"

start_game pad
first_screenshot
expect_index dsp0.bmp 40 40 1 "the background before A"

escape_to_menu 20
menu_item e s
text_shown "Save State:" || fail "no file selector titled Save State:"
choose_file "$WORK/before.vbs"
wait_for_size before.vbs 337469 10
[ "$(stat -c %s before.vbs)" = 337469 ] || fail "the state file is $(stat -c %s before.vbs) bytes, expected 337469"
text_shown "&File" || fail "no menu after saving"
menu_item e r
wait_for_game

tap_key m 0.5
expect_pad_block 4 "the block after A"

escape_to_menu 20
menu_item e d
text_shown "Load State:" || fail "no file selector titled Load State:"
choose_file "$WORK/before.vbs"
text_shown "&File" || fail "no menu after loading"
menu_item e r
wait_for_game
expect_pad_block 1 "the background after loading the state saved before A"

escape_to_menu 20
quit_from_menu
echo "PASS"

# "&BGMaps" in "&Debug" / "&View" shows the background-map segments one at a
# time over the menu: P saves the segment on screen as "bg_map<s>.bmp" (the
# demo's checker in segment 0, a blank segment 1 after one step), Esc goes
# back to the menu, and Ctrl-X ends the program.
source "$(dirname "$0")/e2e_common.sh"

VIEWER_BMP_BYTES=$(bmp_bytes 512 512)

start_game demo
sleep 0.5
escape_to_menu 30

menu_item d v b
shot "segment0"
tap_until_file p bg_map0.bmp 10
wait_for_size bg_map0.bmp "$VIEWER_BMP_BYTES" 10
expect_bmp_size bg_map0.bmp 512 512
# The checker through the viewers' fixed maps: cells with value 1 are
# index 2, cells with value 2 index 3 (squares of 4 x 4 cells).
expect_index bg_map0.bmp 100 100 2 "a colour-1 square of segment 0"
expect_index bg_map0.bmp 40 8 3 "a colour-2 square of segment 0"
expect_index bg_map0.bmp 511 511 2 "the last cell of segment 0"
text=$(probe bg_map0.bmp 2 2 3 2 4 2 5 2 6 2 2 3 3 3 4 3 5 3 6 3 2 4 3 4 4 4 5 4 6 4 | tail -n +2 | cut -d' ' -f1 | grep -c '^255$')
[ "$text" -gt 0 ] || fail "no segment number at (2, 2) of bg_map0.bmp"

# Any other key steps to segment 1, which the demo leaves blank: character 0
# in every cell, value 0, index 1.
tap_key space
sleep 0.7
tap_until_file p bg_map1.bmp 10
wait_for_size bg_map1.bmp "$VIEWER_BMP_BYTES" 10
expect_index bg_map1.bmp 100 100 1 "segment 1"
expect_index bg_map1.bmp 40 8 1 "segment 1"
[ -e bg_map2.bmp ] && fail "a picture of segment 2 without stepping there"

tap_key Escape
wait_for_text "&File" 10 "the menu bar after Esc in the viewer"
kill -0 "$TOLVEX_PID" 2>/dev/null || fail "Esc in the viewer ended the program"
shot "menu-after"
quit_from_menu
grep -q "Out of memory" out.log && fail "a viewer bitmap could not be created"
echo "PASS"

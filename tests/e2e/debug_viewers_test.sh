# "-debug" opens the viewer menu in place of the frame loop, in the same
# graphics mode a normal run sets: C then P saves the character sheet as
# chr1.bmp, R then P the ROM grid as rom1.bmp, A then P the memory view over
# it; D then 3 runs the frame loop in Over/Under (P there saves its 384 x 448
# screenshot) until Esc brings the menu back; Esc in the menu ends the run.
# With a graphics mode that cannot be set the run fails as a normal one does.
source "$(dirname "$0")/e2e_common.sh"

screen_rgb() {  # x y (in the picture, found by find_picture)
  python3 "$XSHOT" rgb $((PIC_X + $1)) $((PIC_Y + $2))
}

# The font's pixels at the corner of the first line, "Please chose:" of the
# viewer menu or "Select display mode:" of the chooser, drawn at (10, 10):
# P starts in its first column, S one column in.
white="255 255 255"
black="0 0 0"
viewer_menu_shown() {
  [ "$(screen_rgb 10 10)" = "$white" ] && [ "$(screen_rgb 10 11)" = "$black" ] &&
    [ "$(screen_rgb 11 11)" = "$white" ] && [ "$(screen_rgb 9 9)" = "$black" ]
}
chooser_shown() {
  [ "$(screen_rgb 10 10)" = "$black" ] && [ "$(screen_rgb 11 10)" = "$white" ] &&
    [ "$(screen_rgb 10 11)" = "$white" ]
}

wait_for_viewer_menu() {  # when
  wait_until 20 "the viewer menu $1" viewer_menu_shown
}

# Presses the viewer's key, then P, until the picture appears; then Esc
# back to the viewer menu, and the picture is checked to be a whole w x h
# one at 8 bits.
save_viewer_picture() {  # viewer-key file w h
  local tries=0
  rm -f "$2"
  until [ -e "$2" ]; do
    tries=$((tries + 1))
    [ $tries -le 5 ] || fail "$2 not written after pressing $1 and P"
    tap_key "$1"
    sleep 0.5
    tap_key p
    local end=$((SECONDS + 3))
    while [ ! -e "$2" ] && [ $SECONDS -lt $end ]; do sleep 0.1; done
  done
  tap_key Escape
  wait_for_viewer_menu "after $1"
  wait_for_size "$2" "$(bmp_bytes "$3" "$4")" 10
  expect_bmp_size "$2" "$3" "$4"
}

# Ends the run from the viewer menu and leaves the program: Esc, then
# Ctrl-X in the menu that follows a run.
leave_viewer_menu() {
  tap_key Escape
  wait_for_window "$MENU_WINDOW"
  sleep 1
  quit_from_menu
}

start_game demo -debug
find_picture
wait_for_viewer_menu "at the start"

# The character sheet: character 0 blank, 1 and 2 the demo's solid colours
# 1 and 2, the lower half empty; in the palette of the run.
save_viewer_picture c chr1.bmp 512 512
expect_index chr1.bmp 0 0 1 "character 0"
expect_index chr1.bmp 8 0 2 "character 1, solid colour 1"
expect_index chr1.bmp 23 7 3 "character 2, solid colour 2"
expect_index chr1.bmp 0 256 0 "below the four tables"
expect_index chr1.bmp 511 511 0 "below the four tables"
colours=$(probe chr1.bmp 0 0 8 0 16 0 | tail -n +2 | cut -d' ' -f2- | tr '\n' '/')
[ "$colours" = "0 0 0/85 85 85/170 170 170/" ] || fail "chr1.bmp palette $colours"

# The ROM grid: cell (r, c) of 80 x 60 shows the 16 bytes from
# 16 (80 r + c) of the ROM (mirrored), lowest bits of each halfword left.
save_viewer_picture r rom1.bmp 640 480
python3 - demo.vb rom1.bmp <<'EOF' || fail "rom1.bmp does not show the ROM as its grid"
import struct, sys
rom = open(sys.argv[1], "rb").read()
bmp = open(sys.argv[2], "rb").read()
pixels, = struct.unpack_from("<I", bmp, 10)
w, h = struct.unpack_from("<ii", bmp, 18)
assert (w, abs(h)) == (640, 480), (w, h)
bad = 0
for y in range(480):
    row = bmp[pixels + (479 - y if h > 0 else y) * 640:][:640]
    for x in range(640):
        r, c = y // 8, x // 8
        a = (16 * (r * 80 + c) + 2 * (y % 8)) % len(rom)
        half = rom[a] | rom[a + 1] << 8
        if row[x] != ((half >> (2 * (x % 8))) & 3) + 1:
            bad += 1
print(f"{bad} pixels differ")
sys.exit(1 if bad else 0)
EOF

# The memory view replaces rom1.bmp: 512 x 256, frame buffer 0 (empty) in
# the first 384 columns, then character table 0: column 384 holds characters
# 0 to 3, eight pixel rows per halfword.
save_viewer_picture a rom1.bmp 512 256
expect_index rom1.bmp 0 0 1 "empty frame buffer"
expect_index rom1.bmp 383 255 1 "empty frame buffer"
expect_index rom1.bmp 384 0 1 "character 0"
expect_index rom1.bmp 384 64 2 "character 1"
expect_index rom1.bmp 384 191 3 "character 2"

# The chooser: 3 runs the frame loop in Over/Under; its screenshot is the two
# eye pictures one above the other. Esc gives the viewer menu back.
tap_key d
wait_until 10 "the display-mode chooser after D" chooser_shown
tap_key 3
first_screenshot "$(bmp_bytes 384 448)"
expect_bmp_size dsp0.bmp 384 448 "in display mode 3"
expect_index dsp0.bmp 4 4 2 "checker square, upper picture"
expect_index dsp0.bmp 4 228 2 "checker square, lower picture"
sleep 1
tap_key Escape
wait_for_viewer_menu "after the frame loop"
save_viewer_picture c chr1.bmp 512 512  # the menu takes keys again

leave_viewer_menu

# A graphics mode that cannot be set (driver 5, a DOS VESA driver): the
# normal run's message, no viewer menu, and the menu after the run.
printf 'platform=0001\nscrmode=0005\n' > options.dat
rm -f ./*.bmp
start_tolvex demo.vb -debug
wait_for_window "$MENU_WINDOW"
grep -qx "Screen faild to initialize, exiting" out.log || fail "no failure message with -debug"
sleep 1
quit_from_menu
echo "PASS"

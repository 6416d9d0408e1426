# P saves the demo cartridge's picture as dsp0.bmp: 384 x 224, 8 bits, the
# checker, the title and the ball in their VIP colours; holding A (key M)
# makes the demo swap the checker's colours in the next screenshot.
source "$(dirname "$0")/e2e_common.sh"

start_game demo
first_screenshot
expect_bmp_size dsp0.bmp 384 224

# Palette index = VIP colour + 1; shades 21, 42, 63 scale to 85, 170, 255.
expect_index dsp0.bmp 4 4 2 "checker square in colour 1"
expect_index dsp0.bmp 40 4 3 "checker square in colour 2"
expect_index dsp0.bmp 144 16 4 "top-left of the title's T"
expect_index dsp0.bmp 158 16 1 "gap after the T (background colour 0)"
expect_index dsp0.bmp 192 112 4 "middle of the ball"
colours=$(probe dsp0.bmp 158 16 4 4 40 4 144 16 | tail -n +2 | cut -d' ' -f2- | tr '\n' '/')
[ "$colours" = "0 0 0/85 85 85/170 170 170/255 255 255/" ] ||
  fail "screenshot palette $colours, expected black, 85, 170 and white greys"

xdotool keydown m || fail "xdotool keydown m"
sleep 0.5
next_screenshot "$MODE0_BMP_BYTES" 20
xdotool keyup m
expect_index "$SHOT" 4 4 3 "colour-1 square shown in colour 2 while A is held"
expect_index "$SHOT" 40 4 2 "colour-2 square shown in colour 1 while A is held"
expect_index "$SHOT" 144 16 4 "the title keeps colour 3"

escape_to_menu 20
quit_from_menu
[ "$(count_screenshots)" = $((SHOT_INDEX + 1)) ] || fail "one press of P gave more than one screenshot"
echo "PASS"

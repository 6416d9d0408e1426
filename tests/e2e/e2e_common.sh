# Shared by the whole-program tests (sourced, with the test's arguments
# <tolvex> <make_demo_rom>): the test re-runs itself under Xvfb, works in a
# fresh temporary directory, and polls with deadlines instead of sleeping.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <tolvex> <make_demo_rom>" >&2
  exit 2
fi
TOLVEX=$(realpath "$1")
MAKE_ROM=$(realpath "$2")
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# -noreset: like a desktop, the server stays up between the program's
# connections (a run and a menu visit each open their own); a bare server
# would reset itself whenever the program closed its last one and turn the
# next one away meanwhile.
if [ -z "${TOLVEX_E2E_IN_XVFB:-}" ]; then
  export TOLVEX_E2E_IN_XVFB=1
  exec timeout 120 xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" "$TOLVEX" "$MAKE_ROM"
fi

WORK=$(mktemp -d /tmp/tolvex-e2e.XXXXXX)
cd "$WORK" || exit 1
TOLVEX_PID=
STATUS=

cleanup() {
  if [ -n "$TOLVEX_PID" ] && kill -0 "$TOLVEX_PID" 2>/dev/null; then kill "$TOLVEX_PID"; fi
  cd /
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in out.log err.log; do
    if [ -s "$f" ]; then
      echo "--- $f:" >&2
      head -c 4000 "$f" >&2
      echo >&2
    fi
  done
  exit 1
}

make_rom() {  # kind file
  "$MAKE_ROM" --kind "$1" "$2" || fail "make_demo_rom --kind $1 failed"
}

start_tolvex() {  # args...
  timeout 60 "$TOLVEX" "$@" >out.log 2>err.log &
  TOLVEX_PID=$!
}

# Polls the command until it succeeds; fails when the program ends first or
# the seconds pass (keeping a picture of the screen, see shot).
wait_until() {  # seconds what command...
  local seconds=$1 what=$2 end=$((SECONDS + $1))
  shift 2
  until "$@"; do
    kill -0 "$TOLVEX_PID" 2>/dev/null || fail "tolvex ended while waiting for $what"
    [ $SECONDS -lt $end ] || { shot "timeout"; fail "gave up waiting for $what after $seconds s"; }
    sleep 0.1
  done
}

# Waits until the program shows a window of this name (default: the
# emulation run's; a menu visit calls its window "Corvane v0.35").
# GFX_AUTODETECT may pick the full-screen X driver, which shows a nameless
# window over the whole screen and grabs the keyboard; a window of its own
# name is given the focus (there is no window manager under Xvfb).
wait_for_window() {  # [name regex]
  local win end name=${1:-^tolvex$}
  end=$((SECONDS + 20))
  while :; do
    win=$(xdotool search --name "$name" 2>/dev/null | head -1)
    if [ -n "$win" ] && xwininfo -id "$win" 2>/dev/null | grep -q IsViewable; then
      timeout 10 xdotool windowfocus --sync "$win" 2>/dev/null && return
    fi
    if [ -n "$win" ] && [ -n "$(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null)" ]; then
      return
    fi
    kill -0 "$TOLVEX_PID" 2>/dev/null || fail "tolvex ended before showing a window named $name"
    [ $SECONDS -lt $end ] || fail "no window named $name shown within 20 s"
    sleep 0.1
  done
}

# Builds the test cartridge of this kind as <kind>.vb and runs it until its
# window shows.
start_game() {  # kind [tolvex args...]
  local kind=$1
  shift
  make_rom "$kind" "$kind.vb"
  start_tolvex "$kind.vb" "$@"
  wait_for_window
}

tap_key() {  # keysym [seconds held]
  xdotool keydown "$1" && sleep "${2:-0.2}" && xdotool keyup "$1" || fail "xdotool could not press $1"
}

# Presses the key until the command succeeds, again after each wait without
# it: the first press can come before the program reads the keyboard. The
# number of presses goes to PRESSES.
tap_until() {  # keysym seconds wait what command...
  local key=$1 seconds=$2 pause=$3 what=$4 end=$((SECONDS + $2)) wait_end
  shift 4
  PRESSES=0
  while :; do
    tap_key "$key"
    PRESSES=$((PRESSES + 1))
    wait_end=$((SECONDS + pause))
    while [ $SECONDS -lt $wait_end ]; do
      "$@" && return
      kill -0 "$TOLVEX_PID" 2>/dev/null || fail "tolvex ended after $key, with no $what"
      sleep 0.1
    done
    [ $SECONDS -lt $end ] || fail "no $what within $seconds s of pressing $key"
  done
}

# Presses the key until the file appears. After more than one press a later
# press may still be writing a file of its own, so there is a pause for it
# to land before the caller counts files (see next_screenshot).
tap_until_file() {  # keysym file seconds
  tap_until "$1" "$3" 2 "$2 written" test -e "$2"
  if [ "$PRESSES" -gt 1 ]; then sleep 2; fi
}

# The number of screenshots (dsp*.bmp) in the working directory.
count_screenshots() {
  local files=(dsp*.bmp)
  [ -e "${files[0]}" ] || { echo 0; return; }
  echo "${#files[@]}"
}

# Presses P once and waits for the screenshot it makes: the next numbered
# file after those already there, whatever number an earlier repeated press
# reached. Its number goes to SHOT_INDEX, its name to SHOT.
next_screenshot() {  # bytes seconds
  SHOT_INDEX=$(count_screenshots)
  SHOT="dsp$SHOT_INDEX.bmp"
  [ -e "$SHOT" ] && fail "$SHOT exists before P was pressed: the screenshots are not numbered 0 to $((SHOT_INDEX - 1))"
  tap_key p
  wait_for_size "$SHOT" "$1" "$2"
}

file_has_bytes() {  # file bytes
  [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$2" ]
}

wait_for_size() {  # file bytes seconds
  wait_until "$3" "$1 of $2 bytes" file_has_bytes "$1" "$2"
}

# Waits for the program to end; its exit status goes to STATUS.
wait_for_exit() {  # seconds
  local end=$((SECONDS + $1))
  while kill -0 "$TOLVEX_PID" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "tolvex still running after $1 s"
    sleep 0.1
  done
  wait "$TOLVEX_PID"
  STATUS=$?
  TOLVEX_PID=
}

# The size of a whole w x h picture saved at 8 bits: headers, palette, pixels.
bmp_bytes() {  # w h
  echo $((14 + 40 + 256 * 4 + $1 * $2))
}

# The picture of display mode 0.
MODE0_BMP_BYTES=$(bmp_bytes 384 224)

# P pressed until the game's first screenshot, dsp0.bmp, is there whole (of
# display mode 0 unless bytes says otherwise).
first_screenshot() {  # [bytes]
  tap_until_file p dsp0.bmp 20
  wait_for_size dsp0.bmp "${1:-$MODE0_BMP_BYTES}" 20
}

# Palette index and colour at each point: "index r g b" per line.
probe() {  # file x y [x y ...]
  python3 "$E2E_DIR/bmp_probe.py" "$@" || fail "cannot read $1"
}

expect_index() {  # file x y index what
  local got
  got=$(probe "$1" "$2" "$3" | sed -n 2p | cut -d' ' -f1)
  [ "$got" = "$4" ] || fail "$1 ($2, $3), $5: palette index $got, expected $4"
}

expect_bmp_size() {  # file w h [when]
  local size
  size=$(probe "$1" | head -1)
  [ "$size" = "$2x$3" ] || fail "$1 is $size${4:+ $4}, expected $2x$3"
}

# The pad cartridge draws a block while A is held, and it stays: the next
# screenshot at a point inside it, palette index 4 with the block and 1
# (the background) without.
expect_pad_block() {  # index what
  next_screenshot "$MODE0_BMP_BYTES" 20
  expect_index "$SHOT" 40 40 "$1" "$2"
}

# --- The menu -----------------------------------------------------------

MENU_WINDOW='^Corvane v0\.35$'
XSHOT="$E2E_DIR/xshot.py"

# The screen position of the program's picture: the viewable window of the
# mode's size, in PIC_X and PIC_Y (the full-screen driver centres a child
# window, the windowed one shows it at the window's place).
find_picture() {  # [w h]
  local size="${1:-640}x${2:-480}" id end=$((SECONDS + 10))
  while :; do
    for id in $(xwininfo -root -tree 2>/dev/null | awk -v s="$size" '$0 ~ " " s "[+]" {print $1}'); do
      if xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
        read -r PIC_X PIC_Y < <(xwininfo -id "$id" |
          awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
        return
      fi
    done
    [ $SECONDS -lt $end ] || fail "no viewable $size window"
    sleep 0.1
  done
}

# The line as the GUI draws it, made once per text as text<N>.bmp.
TEXT_PICTURES=0
text_picture() {  # text -> TEXT_BMP
  TEXT_PICTURES=$((TEXT_PICTURES + 1))
  TEXT_BMP="text$TEXT_PICTURES.bmp"
  "$MAKE_ROM" --text "$1" "$TEXT_BMP" || fail "make_demo_rom --text '$1' failed"
}

# True when the text is on the picture, in the GUI's font (normal or
# inverted); "&" marks an underlined letter as in the menu texts. The
# mouse pointer is parked in the picture's bottom-right corner, away from
# every text the tests look for; that also takes the focus (and its dotted
# frame) from whatever object the pointer was over.
text_shown() {  # text
  text_in_box "$1" 0 0 640 480
}

# The same within a box of the picture; with rows, only the text's top rows
# count (a button too low for the font draws its frame over the last one).
text_in_box() {  # text x y w h [rows]
  text_picture "$1"
  xdotool mousemove $((PIC_X + 636)) $((PIC_Y + 476)) 2>/dev/null && sleep 0.3
  python3 "$XSHOT" find "$TEXT_BMP" $((PIC_X + $2)) $((PIC_Y + $3)) "$4" "$5" ${6:-} >/dev/null
}

wait_for_text() {  # text seconds what
  wait_until "$2" "$3 ('$1') on screen" text_shown "$1"
}

expect_no_text() {  # text what
  text_shown "$1" && { shot "unexpected-text"; fail "$2 ('$1') is on screen"; }
  return 0
}

# A picture of the whole screen for a failed test's log (and for looking at
# while writing one): kept under $E2E_SHOTS when that is set.
shot() {  # name
  [ -n "${E2E_SHOTS:-}" ] || return 0
  mkdir -p "$E2E_SHOTS"
  python3 "$XSHOT" png "$E2E_SHOTS/$(basename "$0" .sh)-$1.png" 2>/dev/null
  echo "screen saved as $E2E_SHOTS/$(basename "$0" .sh)-$1.png" >&2
}

# Waits for a menu visit to show its bar, with "&File" enabled.
wait_for_menu() {  # [seconds]
  wait_for_window "$MENU_WINDOW"
  find_picture
  wait_for_text "&File" "${1:-20}" "the menu bar"
}

menu_window_exists() {
  xdotool search --name "$MENU_WINDOW" >/dev/null 2>&1
}
menu_window_gone() {
  ! menu_window_exists
}

# Esc ends the emulation run and opens the menu; it is pressed again until
# the menu's window is there (Esc in the menu itself does nothing).
escape_to_menu() {  # seconds
  tap_until Escape "$1" 3 menu menu_window_exists
  wait_for_menu 20
}

# Opens a menu of the bar by its hot key, then runs its item by the item's;
# gives the GUI time for each.
menu_item() {  # bar-letter item-letter...
  local k
  xdotool key "alt+$1" || fail "xdotool could not press alt+$1"
  sleep 0.7
  shift
  for k in "$@"; do
    xdotool key "$k" || fail "xdotool could not press $k"
    sleep 0.7
  done
}

# In an open file selector: replaces the edit field with the path and
# presses Return.
choose_file() {  # path
  xdotool key End && xdotool key --repeat 200 --delay 3 BackSpace &&
    xdotool type --delay 30 "$1" && sleep 0.3 && xdotool key Return ||
    fail "xdotool could not type $1 into the file selector"
  sleep 0.7
}

# A click of the left button at a point of the picture. The button is held
# a moment: Allegro reads the mouse in its own thread, and a press and
# release that reach it together would never be seen as a click.
click_at() {  # x y
  xdotool mousemove $((PIC_X + $1)) $((PIC_Y + $2)) && sleep 0.3 &&
    xdotool mousedown 1 && sleep 0.2 && xdotool mouseup 1 || fail "xdotool could not click at ($1, $2)"
  sleep 0.7
}

# Ctrl-X leaves from any visit; the program must then end with status 0.
quit_from_menu() {
  xdotool key ctrl+x || fail "xdotool could not press ctrl+x"
  wait_for_exit 15
  [ "$STATUS" = 0 ] || fail "exit status $STATUS after Ctrl-X, expected 0"
}

# Waits until the game runs again after a menu visit: its window is back.
wait_for_game() {
  wait_until 20 "the game in place of the menu" menu_window_gone
  wait_for_window
}

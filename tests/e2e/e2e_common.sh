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

if [ -z "${TOLVEX_E2E_IN_XVFB:-}" ]; then
  export TOLVEX_E2E_IN_XVFB=1
  exec timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$TOLVEX" "$MAKE_ROM"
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

# Waits until the program shows its picture. GFX_AUTODETECT may pick the
# full-screen X driver, which shows a nameless window over the whole screen
# and grabs the keyboard; a window of its own name is given the focus (there
# is no window manager under Xvfb).
wait_for_window() {
  local win end
  win=$(timeout 20 xdotool search --sync --name '^tolvex$' 2>/dev/null | head -1)
  [ -n "$win" ] || fail "no tolvex window within 20 s"
  end=$((SECONDS + 20))
  while :; do
    if xwininfo -id "$win" 2>/dev/null | grep -q IsViewable; then
      timeout 10 xdotool windowfocus --sync "$win" || fail "could not focus the tolvex window"
      return
    fi
    [ -n "$(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null)" ] && return
    kill -0 "$TOLVEX_PID" 2>/dev/null || fail "tolvex ended before showing its window"
    [ $SECONDS -lt $end ] || fail "the tolvex window was not shown within 20 s"
    sleep 0.1
  done
}

tap_key() {  # keysym [seconds held]
  xdotool keydown "$1" && sleep "${2:-0.2}" && xdotool keyup "$1" || fail "xdotool could not press $1"
}

# Presses the key until the file appears: the first press can come before the
# program reads the keyboard. After more than one press a later press may
# still be writing a file of its own, so there is a pause for it to land
# before the caller counts files (see next_screenshot).
tap_until_file() {  # keysym file seconds
  local end=$((SECONDS + $3)) wait_end presses=0
  while :; do
    tap_key "$1"
    presses=$((presses + 1))
    wait_end=$((SECONDS + 2))
    while [ $SECONDS -lt $wait_end ]; do
      if [ -e "$2" ]; then
        [ $presses -gt 1 ] && sleep 2
        return
      fi
      kill -0 "$TOLVEX_PID" 2>/dev/null || fail "tolvex ended before $2 was written"
      sleep 0.1
    done
    [ $SECONDS -lt $end ] || fail "$2 not written within $3 s of pressing $1"
  done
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

wait_for_size() {  # file bytes seconds
  local end=$((SECONDS + $3))
  while [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -lt "$2" ]; do
    kill -0 "$TOLVEX_PID" 2>/dev/null || fail "tolvex ended before $1 was written"
    [ $SECONDS -lt $end ] || fail "$1 not written (or short) within $3 s"
    sleep 0.1
  done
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

# Presses Esc until the program ends (the first press can come before the
# program reads the keyboard); its exit status goes to STATUS.
escape_and_wait() {  # seconds
  local end=$((SECONDS + $1)) wait_end
  while kill -0 "$TOLVEX_PID" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "tolvex still running $1 s after Esc"
    tap_key Escape
    wait_end=$((SECONDS + 3))
    while [ $SECONDS -lt $wait_end ] && kill -0 "$TOLVEX_PID" 2>/dev/null; do sleep 0.1; done
  done
  wait_for_exit 1
}

# The picture of display mode 0 as an 8-bit BMP: header, palette, 384 x 224.
MODE0_BMP_BYTES=$((14 + 40 + 256 * 4 + 384 * 224))

# Palette index and colour at each point: "index r g b" per line.
probe() {  # file x y [x y ...]
  python3 "$E2E_DIR/bmp_probe.py" "$@" || fail "cannot read $1"
}

expect_index() {  # file x y index what
  local got
  got=$(probe "$1" "$2" "$3" | sed -n 2p | cut -d' ' -f1)
  [ "$got" = "$4" ] || fail "$1 ($2, $3), $5: palette index $got, expected $4"
}

# Without an X display Allegro cannot start: the run ends with the failure
# message and status 1 instead of crashing.
set -uo pipefail
TOLVEX=$(realpath "$1")
MAKE_ROM=$(realpath "$2")
WORK=$(mktemp -d /tmp/tolvex-e2e.XXXXXX)
trap 'cd /; rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
"$MAKE_ROM" demo.vb >/dev/null || { echo "FAIL: could not build the demo ROM"; exit 1; }
env -u DISPLAY timeout 30 "$TOLVEX" demo.vb >out.log 2>err.log </dev/null
status=$?
if [ "$status" != 1 ]; then
  echo "FAIL: exit status $status, expected 1"; cat out.log err.log; exit 1
fi
grep -qx "Screen faild to initialize, exiting" out.log || { echo "FAIL: no failure message"; cat out.log; exit 1; }
echo "PASS"

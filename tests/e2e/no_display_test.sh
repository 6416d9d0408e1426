# Without an X display the run prints its failure message, the menu visit
# cannot start either: the program says why and ends with status 1, with a
# ROM and without one, instead of crashing or hanging. "-help" needs no
# display: the usage text and status 0.
set -uo pipefail
TOLVEX=$(realpath "$1")
MAKE_ROM=$(realpath "$2")
WORK=$(mktemp -d /tmp/tolvex-e2e.XXXXXX)
trap 'cd /; rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
"$MAKE_ROM" demo.vb >/dev/null || { echo "FAIL: could not build the demo ROM"; exit 1; }

run() {  # what args...
  local what=$1 status
  shift
  env -u DISPLAY timeout 30 "$TOLVEX" "$@" >out.log 2>err.log </dev/null
  status=$?
  if [ "$status" != 1 ]; then
    echo "FAIL: $what: exit status $status, expected 1"; cat out.log err.log; exit 1
  fi
  grep -q "^Menu screen failed to initialize (.*), exiting$" out.log ||
    { echo "FAIL: $what: no message on why the menu cannot start"; cat out.log; exit 1; }
}

run "with a ROM" demo.vb
grep -qx "Screen faild to initialize, exiting" out.log || { echo "FAIL: no run failure message"; cat out.log; exit 1; }
run "without arguments"
grep -q "Screen faild" out.log && { echo "FAIL: a run without a ROM"; cat out.log; exit 1; }
env -u DISPLAY timeout 30 "$TOLVEX" -help >out.log 2>err.log </dev/null
status=$?
[ "$status" = 0 ] || { echo "FAIL: -help: exit status $status, expected 0"; cat out.log err.log; exit 1; }
grep -qx " Usage: tolvex <rom_name.vb> \[-options\]" out.log || { echo "FAIL: -help: no usage text"; cat out.log; exit 1; }
grep -q "Menu screen" out.log && { echo "FAIL: -help opened the menu"; exit 1; }
echo "PASS"

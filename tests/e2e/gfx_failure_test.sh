# A graphics mode that cannot be set (driver 5 of the settings file, a DOS
# VESA driver that Linux lacks) prints the failure message and the program
# ends with status 1 without drawing (there is no menu to return to yet).
source "$(dirname "$0")/e2e_common.sh"

make_rom demo demo.vb
printf 'platform=0001\nscrmode=0005\n' > options.dat
start_tolvex demo.vb
wait_for_exit 30
[ "$STATUS" = 1 ] || fail "exit status $STATUS, expected 1"
grep -qx "Screen faild to initialize, exiting" out.log || fail "no failure message on standard output"
grep -q "Options file not found" out.log && fail "options.dat was not read"
echo "PASS"

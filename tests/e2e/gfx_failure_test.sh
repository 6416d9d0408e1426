# A graphics mode that cannot be set (driver 5 of the settings file, a DOS
# VESA driver that Linux lacks): the run prints the failure message and the
# menu opens all the same, in a 640 x 480 window, so the mode can be fixed
# under "&Video". Resuming fails the same way and comes back to the menu;
# Ctrl-X ends the program with status 0.
source "$(dirname "$0")/e2e_common.sh"

make_rom demo demo.vb
printf 'platform=0001\nscrmode=0005\n' > options.dat
start_tolvex demo.vb
wait_for_menu
grep -qx "Screen faild to initialize, exiting" out.log || fail "no failure message on standard output"
grep -q "Options file not found" out.log && fail "options.dat was not read"
grep -q "the menu is shown at 640x480 in a window" out.log || fail "no message about the menu's fallback mode"
text_shown "&Emulation" || fail "no game items: the ROM was loaded before the run"

menu_item e r
sleep 2
kill -0 "$TOLVEX_PID" 2>/dev/null || fail "tolvex ended after resuming into a failing mode"
[ "$(grep -cx "Screen faild to initialize, exiting" out.log)" = 2 ] ||
  fail "the resumed run did not fail once more: $(grep -c "Screen faild" out.log) failure messages"
wait_for_menu
quit_from_menu
echo "PASS"

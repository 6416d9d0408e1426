# Started without arguments the program opens the menu: "&File", "&Options"
# and "&Help" work, "&Emulation" and "&Debug" wait for a game. The About box
# shows its three lines until "Ok!". Esc never leaves the menu; Ctrl-X and
# "E&xit" end the program with status 0 without loading anything.
source "$(dirname "$0")/e2e_common.sh"

start_tolvex
wait_for_menu
for item in "&Options" "&Help"; do
  text_shown "$item" || fail "the bar has no enabled $item"
done
for item in "&Emulation" "&Debug"; do
  expect_no_text "$item" "an enabled $item with no game in memory"
done

menu_item h a
for line in "Corvane v0.35 for DOS" "Written by Halvick (no address given)" \
  "Heavily Based on Lumetta by its original author"; do
  text_shown "$line" || fail "the About box has no line '$line'"
done
xdotool key Return
sleep 0.7
expect_no_text "Corvane v0.35 for DOS" "the About box after Ok!"
text_shown "&File" || fail "no menu bar after the About box"

tap_key Escape
sleep 1
kill -0 "$TOLVEX_PID" 2>/dev/null || fail "Esc ended the program"
text_shown "&File" || fail "the menu bar is gone after Esc"

# The banner, then the settings file's message, before anything else, and
# already in the file while the program runs: standard output goes out line
# by line.
printf '\nCorvane 0.35 by Halvick\n  Based on Lumetta by its original author\n\nOptions file not found!\n' >banner.expected
head -c "$(stat -c %s banner.expected)" out.log | cmp -s - banner.expected ||
  fail "standard output does not begin with the banner and the settings-file message while the menu is up"
quit_from_menu
head -c "$(stat -c %s banner.expected)" out.log | cmp -s - banner.expected ||
  fail "standard output does not begin with the banner and the settings-file message"
rm banner.expected

# "E&xit\tCtrl-X" in "&File" does the same as Ctrl-X.
start_tolvex
wait_for_menu
menu_item f
text_shown "E&xit" || fail "the File menu shows no Exit item"
xdotool key x
wait_for_exit 15
[ "$STATUS" = 0 ] || fail "exit status $STATUS after File/Exit, expected 0"
left=$(ls | grep -v -e '^text[0-9]*\.bmp$' -e '^out\.log$' -e '^err\.log$')
[ -z "$left" ] || fail "files written without a game: $left"
echo "PASS"

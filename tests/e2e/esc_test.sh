# Esc in a game opens the menu, with a cartridge that draws and with one
# that leaves drawing off (nothing is drawn, the CPU keeps running, Esc is
# still seen); "&Resume Emulation" goes back to the game, and Esc opens the
# menu again.
source "$(dirname "$0")/e2e_common.sh"

for kind in demo blank; do
  make_rom "$kind" "$kind.vb"
  start_tolvex "$kind.vb"
  started=$(date +%s%N)
  wait_for_window
  # Still running 3 s after the start, just before Esc: a run that ends by
  # itself does not pass for one that Esc ended.
  while [ $(($(date +%s%N) - started)) -lt 3000000000 ]; do sleep 0.1; done
  kill -0 "$TOLVEX_PID" 2>/dev/null || fail "$kind: tolvex ended by itself within 3 s, before Esc"
  escape_to_menu 20
  text_shown "&Emulation" || fail "$kind: no enabled Emulation menu after a run"

  menu_item e r
  wait_for_game
  sleep 1
  escape_to_menu 20
  quit_from_menu
  grep -q "Screen faild" out.log && fail "$kind: the graphics mode failed"
done
echo "PASS"

# "&Save Options" writes "options.dat" byte for byte: the platform line,
# then every setting in the writer's order with four digits, holding what
# the file set at start and what the menu changed since (the display mode,
# set to "Over / Under" in "Emulation Options").
source "$(dirname "$0")/e2e_common.sh"

# Out of order, with lines missing: the defaults fill the gaps.
printf 'platform=0001\ntr=0030\nfrmskip=0002\ndspswap=0001\nlu=0017\n' > options.dat
start_tolvex
wait_for_menu
grep -q "Options file not found" out.log && fail "options.dat was not read"

menu_item o e
text_shown "Emulation Options" || fail "no Emulation Options dialog"
xdotool mousemove $((PIC_X + 170)) $((PIC_Y + 68))
sleep 0.5
for i in 1 2 3; do xdotool key Down; sleep 0.3; done
click_at 115 157
expect_no_text "Emulation Options" "the dialog after Ok!"

menu_item o s
text_shown "&File" || fail "no menu after Save Options"
cat > expected.dat <<'END'
platform=0001
frmskip=0002
dspmode=0003
dspswap=0001
palmode=0000
scrx=0640
scry=0480
scrmode=0000
lu=0017
ld=0003
ll=0019
lr=0006
ru=0009
rd=0072
rl=0010
rr=0012
ba=0013
bb=0014
st=0002
sl=0022
tl=0007
tr=0030
END
cmp options.dat expected.dat || fail "options.dat differs: $(diff expected.dat options.dat | head -20)"
quit_from_menu
echo "PASS"

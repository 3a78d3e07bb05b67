#!/usr/bin/env bash
# Drives the key echo program on the real curses terminal inside a detached
# tmux session: keys are sent with send-keys, the screen read back with
# capture-pane. Every wait has a limit and the tmux server is always killed.
set -u
bin=$1
export LC_ALL=C.UTF-8 LANG=C.UTF-8

if ! command -v tmux >/dev/null; then
  echo "tmux missing" >&2
  exit 1
fi

work=$(mktemp -d)
# The server's socket lives in the work directory and goes with it.
export TMUX_TMPDIR=$work
sock="kvl_toolkit_$$_$RANDOM"
tm() { timeout 10 tmux -L "$sock" -f /dev/null "$@"; }
# Each session gets a server of its own: a new server on a socket whose old
# server is still exiting can lose its socket.
serial=0
next_server() {
  tm kill-server >/dev/null 2>&1
  serial=$((serial + 1))
  sock="kvl_toolkit_$$_${RANDOM}_$serial"
}
cleanup() {
  tm kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL [$term]: $*" >&2
  failures=$((failures + 1))
}

# Waits until the pane shows the text (grep -F), at most ~10 s.
wait_for() {
  local text=$1
  for _ in $(seq 100); do
    if tm capture-pane -p -t t 2>/dev/null | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  return 1
}
# Rows 5-8 of the pane joined as the 80-column screen wraps them.
code_rows() {
  tm capture-pane -p -t t | sed -n '5,8p' | while IFS= read -r line; do printf '%-80s' "$line"; done
}
wait_codes() {
  for _ in $(seq 100); do
    if code_rows | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}
wait_file() {
  for _ in $(seq 100); do
    if grep -q '^END$' "$1" 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Without a terminal the program says so and ends at once.
term=none
out=$(timeout 10 "$bin" </dev/null 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "status $status without a terminal"
echo "$out" | grep -qF "tarvitsee päätteen" || fail "no-terminal message missing: $out"

# A terminal type the database does not know: a Finnish message, not a crash.
term=unknown
tm new-session -d -x 100 -y 30 -s t "env TERM=kvl-no-such-terminal $bin; echo EXIT=\$?; sleep 60"
wait_for "EXIT=3" || fail "status: $(tm capture-pane -p -t t | head -3)"
tm capture-pane -p -t t | grep -qF 'tyyppiä "kvl-no-such-terminal" ei tunneta' || fail "unknown-terminal message"
next_server

expected="1059 1133 1134 1088 1136 1138 1115 1116 1082 1083 1081 132 1072 1080 1075 1077 1073 13 27 8 8 97 1060 1061 1062 1063 1065 1066 1067 1068 43 45 148 1255 45 34 98"
# Each terminal type once; one of them with the C locale, where the line
# characters must still come out as the terminal's UTF-8.
tested=0
for run in xterm-256color:C.UTF-8 screen:C tmux-256color:C.UTF-8; do
  term=${run%%:*}
  locale=${run#*:}
  if ! infocmp "$term" >/dev/null 2>&1; then
    echo "skipping TERM=$term: not in the terminal database"
    continue
  fi
  keys="$work/keys.$term"
  tm new-session -d -x 100 -y 30 -s t "env TERM=$term LC_ALL=$locale $bin $keys; echo EXIT=\$?; sleep 60"
  if ! wait_for "READY"; then
    fail "screen never appeared"
    tm capture-pane -p -t t >&2
    next_server
    continue
  fi
  screen=$(tm capture-pane -p -t t)
  # Line and block characters, letters and the square, drawn from code page 437.
  echo "$screen" | head -1 | grep -qF "╔══╤══╗ ░▒▓█▄▀■ äöÄÖ ½" || fail "first row: $(echo "$screen" | head -1)"
  echo "$screen" | sed -n 2p | grep -qxF "║ KEYS ║" || fail "second row"
  # The 80 x 25 screen is at the top left; the rest of the pane stays blank.
  echo "$screen" | sed -n 25p | grep -qx "bottom row *Z" || fail "row 25: $(echo "$screen" | sed -n 25p)"
  [ -z "$(echo "$screen" | sed -n '26,30p' | tr -d ' \n')" ] || fail "rows below the screen not blank"
  # Colours: row 1 white on blue, READY blinking yellow on magenta.
  colours=$(tm capture-pane -p -e -t t | head -1)
  echo "$colours" | grep -q $'\e\[[0-9;]*44m' || fail "no blue background: $(echo "$colours" | cat -v)"
  echo "$colours" | grep -q $'\e\[[0-9;]*5[;m]' || fail "no blink: $(echo "$colours" | cat -v)"
  echo "$colours" | grep -q $'\e\[[0-9;]*45m' || fail "no magenta background"

  tm send-keys -t t F1 F11 F12 S-F5 S-F12 C-F12 C-Left C-Right IC DC NPage
  tm send-keys -t t -l "ä"
  tm send-keys -t t Up Down Left Right PPage Enter
  sleep 0.3  # lets the lone Esc stand apart from the keys after it
  tm send-keys -t t Escape
  sleep 0.3
  tm send-keys -t t BSpace C-h a F2 F3 F4 F5 F7 F8 F9 F10 + -
  # ö is typed; the euro sign has no code page 437 form at all (the
  # no-form key, 1255), the dash and the curly quote their nearest ones.
  tm send-keys -t t -l "ö€–“b"
  wait_codes "CODES $expected " || fail "decoded: $(code_rows)"

  # A pane smaller than 80 x 25 shows the message, a larger one the screen again.
  tm resize-window -t t -x 60 -y 20
  wait_for "liian pieni" || fail "small-terminal message missing: $(tm capture-pane -p -t t | head -3)"
  tm send-keys -t t x
  # Exactly 80 x 25: every cell shown, the last one too, and nothing scrolled.
  tm resize-window -t t -x 80 -y 25
  wait_for "READY" || fail "screen not redrawn at 80 x 25"
  exact=$(tm capture-pane -p -t t)
  echo "$exact" | head -1 | grep -qF "╔══╤══╗" || fail "first row at 80 x 25"
  echo "$exact" | sed -n 25p | grep -qx "bottom row *Z" || fail "row 25 at 80 x 25: $(echo "$exact" | sed -n 25p)"
  tm resize-window -t t -x 100 -y 30
  wait_for "READY" || fail "screen not redrawn after resize"
  # Suspended around a child program, then everything drawn again.
  tm send-keys -t t s
  wait_for "CHILD-RAN" || fail "child output not seen"
  wait_for "READY" || fail "screen not redrawn after the child"
  tm capture-pane -p -t t | head -1 | grep -qF "╔══╤══╗" || fail "first row after the child"
  tm send-keys -t t q
  wait_file "$keys" || fail "program did not end"
  got=$(grep -v END "$keys" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$expected" ] || fail "codes: $got"
  wait_for "EXIT=0" || fail "exit status: $(tm capture-pane -p -t t | tail -5)"
  # The terminal is given back: the program's line is on the normal screen.
  tm capture-pane -p -t t | grep -qF "terminal restored" || fail "no output after the screen ended"
  next_server
  echo "TERM=$term done"
  tested=$((tested + 1))
done

# A terminal whose description lacks F5-F12: Alt-digit and the Alt-letters
# stand for the function keys, and so does Esc followed at once by a digit.
term=vt100
if infocmp vt100 >/dev/null 2>&1; then
  keys="$work/keys.vt100"
  tm new-session -d -x 100 -y 30 -s t "env TERM=vt100 LC_ALL=C.UTF-8 $bin $keys; echo EXIT=\$?; sleep 60"
  if wait_for "READY"; then
    tm send-keys -t t M-1 M-2 M-3 M-4 M-5 M-6 M-7 M-8 M-9 M-0 M-t M-e M-z M-x M-c M-T
    tm send-keys -t t Escape 5
    alt_expected="1059 1060 1061 1062 1063 1064 1065 1066 1067 1068 1133 1088 1134 1136 1138 1133 1063"
    wait_codes "CODES $alt_expected" || fail "decoded: $(code_rows)"
    tm send-keys -t t q
    wait_file "$keys" || fail "program did not end"
    got=$(grep -v END "$keys" | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$alt_expected" ] || fail "codes: $got"
  else
    fail "screen never appeared"
  fi
  next_server
  echo "TERM=vt100 done"
else
  echo "skipping TERM=vt100: not in the terminal database"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
# No terminal type tested is no pass: ctest shows the run as skipped (77).
if [ "$tested" -eq 0 ]; then
  echo "skipped: none of the terminal types is in the terminal database" >&2
  exit 77
fi
echo "all passed"

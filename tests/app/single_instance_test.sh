#!/bin/sh
# One panel per store. Under a session bus a second start on the same home
# brings the open window to the front and ends at once with status 0,
# without opening the store; without a session bus both start, and the
# second says nothing about it. Needs a display (xvfb-run), dbus-run-session
# and xdotool. Usage: single_instance_test.sh PROGRAM
set -u
program=$1
if [ -z "${DISPLAY:-}" ]; then
  echo "no display: skipped (run under xvfb-run -a)" >&2
  exit 77
fi
work=$(mktemp -d)
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null; done
  wait
  rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C NO_AT_BRIDGE=1
title='^Velmora Zintar Player Preferences$'
failures=0

fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

# passed SINCE TEXT: says "ok: TEXT" when no check failed since the count
# was SINCE.
passed() {
  [ "$failures" -eq "$1" ] && echo "ok: $2"
}

# windows_of PID: the ids of the panel windows of process PID.
windows_of() {
  xdotool search --all --onlyvisible --pid "$1" --name "$title" 2>/dev/null
}

# wait_for_window PID: true once process PID shows its panel window.
wait_for_window() {
  tries=0
  while [ "$tries" -lt 200 ]; do
    [ -n "$(windows_of "$1")" ] && return 0
    kill -0 "$1" 2>/dev/null || { said_of "$1"; return 1; }
    sleep 0.05
    tries=$((tries + 1))
  done
  said_of "$1"
  return 1
}

# said_of PID: what the panel of PID wrote to standard error, indented, for
# a failure to say why.
said_of() {
  for name in first second; do
    eval "id=\${$name:-}"
    if [ "$id" = "$1" ] && [ -s "$work/$name.err" ]; then
      echo "  the $name panel said:"
      sed 's/^/    /' "$work/$name.err"
    fi
  done
}

# start NAME HOME: starts a panel on HOME in the background, its output
# in $work/NAME.out and .err; $! is its id.
start() {
  HOME=$2 "$program" >"$work/$1.out" 2>"$work/$1.err" &
  pids="$pids $!"
}

# The master file's inode, size and time, and its bytes.
master_state() {
  master="$1/.kaldevon/Zintar_Player/velmora.com/support/zintarplayer/sys/settings.sol"
  stat -c '%i %s %Y.%y' "$master" && cksum <"$master"
}

second_start_hands_over() {
  since=$failures
  home=$work/with-bus
  mkdir "$home"
  start first "$home"
  first=$!
  wait_for_window "$first" || { fail "the first panel shows no window"; return; }
  before=$(master_state "$home")
  HOME=$home timeout 20 "$program" >"$work/second.out" 2>"$work/second.err"
  status=$?
  [ "$status" -eq 0 ] || fail "the second start ended with status $status, not 0"
  [ -s "$work/second.err" ] && fail "the second start wrote on standard error: $(cat "$work/second.err")"
  kill -0 "$first" 2>/dev/null || fail "the first panel ended"
  after=$(master_state "$home")
  [ "$after" = "$before" ] || fail "the second start wrote the store: $before / $after"
  # Brought to the front: the input focus goes to the first panel's window.
  tries=0
  until windows_of "$first" | grep -qx "$(xdotool getwindowfocus 2>/dev/null)"; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { fail "the first panel's window was not brought to the front"; return; }
    sleep 0.05
  done
  passed "$since" "a second start under a session bus hands over to the open panel"
}

both_run_without_bus() {
  since=$failures
  home=$work/no-bus
  mkdir "$home"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-such-bus"
  start first "$home"
  first=$!
  wait_for_window "$first" || { fail "without a bus, the first panel shows no window"; return; }
  start second "$home"
  second=$!
  wait_for_window "$second" || { fail "without a bus, the second panel shows no window"; return; }
  [ -s "$work/second.err" ] && fail "without a bus, the second panel wrote on standard error: $(cat "$work/second.err")"
  passed "$since" "without a session bus both panels run"
}

case ${2:-} in
  inside-bus)
    second_start_hands_over
    exit "$failures"
    ;;
esac

dbus-run-session -- sh "$0" "$program" inside-bus || failures=$((failures + 1))
both_run_without_bus
[ "$failures" -eq 0 ]

#!/bin/sh
# The command line needs no display: --help and a bad option work with
# DISPLAY unset, and without a display for the window the program stops
# with one line and status 1. Usage: command_line_test.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check WHAT STATUS STDOUT-PATTERN STDERR-TEXT ARGUMENT...: runs the
# program without a display on an empty home; STDOUT-PATTERN is a grep
# pattern the output must hold (empty: no output at all), STDERR-TEXT the
# whole of standard error ("*": a single line, whatever it says).
check() {
  what=$1 status=$2 out_pattern=$3 err_text=$4
  shift 4
  env -u DISPLAY HOME="$work" "$program" "$@" >"$work/out" 2>"$work/err"
  got=$?
  problem=""
  [ "$got" -eq "$status" ] || problem="exit status $got, not $status"
  if [ -z "$out_pattern" ]; then
    [ -s "$work/out" ] && problem="$problem; printed on standard output"
  else
    grep -q -e "$out_pattern" "$work/out" || problem="$problem; no \"$out_pattern\" in the output"
  fi
  if [ "$err_text" = "*" ]; then
    [ "$(wc -l <"$work/err")" -eq 1 ] || problem="$problem; not one line on standard error"
  else
    [ "$(cat "$work/err")" = "$err_text" ] || problem="$problem; standard error differs"
  fi
  problem=${problem#; }
  if [ -n "$problem" ]; then
    echo "FAILED: $what: $problem"
    sed 's/^/  out: /' "$work/out"
    sed 's/^/  err: /' "$work/err"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

check "--help" 0 "--show-page" "" --help
check "-h" 0 "--show-page" "" -h
check "missing page name" 1 "" "Missing argument for --show-page" --show-page
check "unknown option" 1 "" "Unknown option --no-such-option" --no-such-option
check "no display" 1 "" "zintar-player-properties: cannot open display: DISPLAY is not set"
check "no display, with a page" 1 "" \
  "zintar-player-properties: cannot open display: DISPLAY is not set" --show-page=privacy
check "a display that is not there" 1 "" \
  "zintar-player-properties: cannot open display: :54321" --display=:54321
# Nothing was written below the home: the program stopped before the store.
[ -z "$(ls -A "$work" | grep -v -e '^out$' -e '^err$')" ] || {
  echo "FAILED: files written below the home"; failures=$((failures + 1)); }
echo "$((7 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]

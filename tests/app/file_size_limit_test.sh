#!/bin/sh
# The program itself under a file size limit of 0: its writes fail, but the
# panel stays up with its window, the settings on disk stay as they were,
# and no new file is left behind. Usage: file_size_limit_test.sh PROGRAM
# Exit status 77 (no display, or no xdotool to find the window) counts as
# skipped.
set -u
program=$1
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped (run under xvfb-run -a)" >&2; exit 77; }
command -v xdotool >/dev/null 2>&1 || { echo "xdotool is missing: skipped" >&2; exit 77; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
system="$home/.kaldevon/Zintar_Player/velmora.com/support/zintarplayer/sys"

export LC_ALL=C NO_AT_BRIDGE=1

# window_of PID: true once process PID shows its panel window (not the
# hidden window the toolkit makes as soon as it opens the display).
window_of() {
  xdotool search --all --onlyvisible --pid "$1" --name '^Velmora Zintar Player Preferences$' \
    >/dev/null 2>&1
}

# wait_for_window PID: true once process PID shows a window, false when it
# ended before or none came within ten seconds.
wait_for_window() {
  for _ in $(seq 200); do
    window_of "$1" && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# A first run, without a limit, writes the master file before its window
# shows; it is ended then.
HOME=$home "$program" >/dev/null 2>&1 &
first=$!
wait_for_window $first
kill -TERM $first 2>/dev/null
wait $first
[ -s "$system/settings.sol" ] || { echo "the first run wrote no master file"; exit 1; }
cp "$system/settings.sol" "$home/master.before"

(ulimit -f 0 && HOME=$home exec "$program") >"$home/out" 2>&1 &
panel=$!
found=""
# The window shows after the start-up's writes, which failed: the panel
# outlived them.
wait_for_window $panel && found=yes
kill -TERM $panel 2>/dev/null
wait $panel
status=$?
# 143 is the TERM sent here; SIGXFSZ would give 153.
if [ "$status" -ne 143 ]; then
  echo "the panel ended with status $status under the limit"; cat "$home/out"; exit 1
fi
[ -n "$found" ] || { echo "the panel showed no window under the limit"; exit 1; }
cmp -s "$home/master.before" "$system/settings.sol" || { echo "the master file changed"; exit 1; }
# The panels' lock file is made empty, and stays: it is no settings file.
leftovers=$(ls -A "$system" | grep -v -e '^settings.sol$' -e '^panel.lock$')
[ -z "$leftovers" ] || { echo "left behind: $leftovers"; exit 1; }
exit 0

#!/bin/sh
# A settings file reaches the disk before it replaces the old one, and the
# rename reaches it too: each rename of a new settings file follows an
# fsync of that file and is followed by an fsync of its folder. Watched with
# strace over one store test. Usage: synced_write_test.sh TEST_PROGRAM
# Exit status 77 (no strace, or no tracing allowed) counts as skipped.
set -u
command -v strace >/dev/null 2>&1 || { echo "skipped: strace is not installed" >&2; exit 77; }
# Where tracing is not allowed (some build sandboxes), nothing can be seen.
strace -qq -o /dev/null true 2>/dev/null || { echo "skipped: tracing is not allowed here" >&2; exit 77; }
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
strace -f -qq -e trace=openat,fsync,renameat,renameat2,rename,close -o "$trace" \
  "$1" --gtest_filter='WriteFailureTest.AReplacedFileKeepsItsMode' >/dev/null 2>&1 || {
  echo "the test program failed under strace"; exit 1; }
awk '
  # pid openat(dir, "settings.sol.new-...", ...) = fd
  /openat\(.*"settings\.sol\.new-/ { fd = $NF; opened[$1] = fd; synced[$1] = 0; next }
  /fsync\(/ {
    f = $0; sub(/.*fsync\(/, "", f); sub(/\).*/, "", f)
    if (f == opened[$1]) synced[$1] = 1
    if (pending[$1]) { pending[$1] = 0; dirsynced++ }
    next
  }
  /rename(at2?)?\(.*"settings\.sol\.new-/ {
    renames++
    if (!synced[$1]) { print "renamed before its fsync: " $0; bad = 1 }
    pending[$1] = 1
    next
  }
  END {
    if (renames == 0) { print "no rename of a new settings file seen"; exit 1 }
    if (dirsynced != renames) { print "folders synced after " dirsynced " of " renames " renames"; exit 1 }
    exit bad
  }' "$trace"

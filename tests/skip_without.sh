#!/bin/sh
# Runs a test only where what it needs is installed. When something is
# missing it prints one line on standard error and exits with status 77,
# which CTest counts as skipped (the test's SKIP_RETURN_CODE).
#
#   skip_without.sh NEED... -- COMMAND [ARGUMENT...]
#
# A NEED is a command on the PATH, an absolute path that must exist, or
# python3:MODULE, a module that /usr/bin/python3 can import.
set -u
missing=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    python3:*) /usr/bin/python3 -c "import ${1#python3:}" >/dev/null 2>&1 ;;
    /*) [ -e "$1" ] ;;
    *) command -v "$1" >/dev/null 2>&1 ;;
  esac || missing="$missing ${1#python3:}"
  shift
done
[ $# -gt 1 ] || { echo "usage: skip_without.sh NEED... -- COMMAND [ARGUMENT...]" >&2; exit 2; }
shift
if [ -n "$missing" ]; then
  echo "missing:$missing: skipped" >&2
  exit 77
fi
exec "$@"

#!/usr/bin/env bash
# Runs a Windows test program under wine for CTest. Starting any program takes wine 0.1 s; should
# wine end one with a failing status before it printed a thing, the program never ran (seen once
# in CI: "Failed 0.02 sec", no output). Then this says so and starts it once more with wine's own
# errors shown. A program that printed anything is never run again: its failure stands.
set -uo pipefail
output=$(mktemp)
trap 'rm -f "$output"' EXIT
wine "$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && [ ! -s "$output" ]; then
  echo "wine ended $1 with status $status before it printed anything; once more, with wine's errors"
  WINEDEBUG=err+all wine "$@"
  status=$?
fi
exit "$status"

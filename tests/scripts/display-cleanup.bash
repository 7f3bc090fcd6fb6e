#!/usr/bin/env bash
# The display helpers' cleanup, as an exit trap runs it under set -e, after openbox and Xvfb have
# died by themselves: it must neither fail nor stop what follows it, and leave nothing running.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/display.bash"

for dead in "openbox" "openbox and Xvfb"; do
  start_display
  server=$display_server manager=$window_manager
  kill "$manager"
  [ "$dead" = "openbox" ] || kill "$server"
  timeout 10 tail --pid="$manager" -f /dev/null
  stop_display
  for pid in "$server" "$manager"; do
    if kill -0 "$pid" 2>/dev/null; then
      echo "FAIL: process $pid still runs after the cleanup ($dead dead)"
      exit 1
    fi
  done
  echo "cleanup with $dead dead: nothing left running"
done
echo "1 passed, 0 failed"

# Sourced: a display of our own under Xvfb, numbered by the server itself so that no other server
# can answer for it and keeping its state when its last client leaves, with openbox managing its
# windows as a desktop's window manager would.
# start_display sets DISPLAY; stop_display ends both, and only what start_display started.

display_server=
window_manager=

start_display() {
  exec 7< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null)
  display_server=$!
  local number
  read -r -t 30 number <&7 || { echo "Xvfb did not start"; return 1; }
  export DISPLAY=":$number"
  openbox >/dev/null 2>&1 &
  window_manager=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "openbox did not start"
  return 1
}

# Writes the picture of a window with its frame, cut from the whole screen, to a file.
shoot_window() {
  local x y width height left right top bottom
  x=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
  width=$(xwininfo -id "$1" | sed -n 's/.*Width: *//p')
  height=$(xwininfo -id "$1" | sed -n 's/.*Height: *//p')
  read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  import -window root \
    -crop "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" \
    +repage "$2"
  echo "$2"
}

# The main window of the program running as process $1, by its process; prints its id. Says so,
# ends the program and returns 1 when none comes up within a minute.
main_window_of() {
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$1" \
    --name '^kolvarin ver0\.1$' | head -n 1) || true
  if [ -z "$window" ]; then
    echo "process $1 showed no window" >&2
    kill "$1" 2>/dev/null || true
    return 1
  fi
  echo "$window"
}

# Starts a program (a command and its arguments), finds its main window by the program's process,
# closes it from the keyboard through the window manager as a user would (asking again should the
# keys come before the window has the focus), and checks that it ended with status 0. Says why and
# returns 1 otherwise.
start_and_close() {
  local program window attempt status=0
  "$@" >/dev/null 2>&1 &
  program=$!
  window=$(main_window_of "$program") || return 1
  echo "window $window of process $program is up: $(xdotool getwindowname "$window")"
  for attempt in 1 2 3; do
    timeout 10 xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers alt+F4
    timeout 10 tail --pid="$program" -f /dev/null && break
    if [ "$attempt" -eq 3 ]; then
      echo "$* did not end"
      kill "$program" 2>/dev/null || true
      return 1
    fi
  done
  wait "$program" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$* ended with status $status"
    return 1
  fi
  echo "started, showed its window, closed with exit status 0"
}

stop_display() {
  # From an exit trap under set -e: what has died already is no error, and nothing here may stop
  # the cleanup that follows.
  local started
  for started in "$window_manager" "$display_server"; do
    if [ -n "$started" ]; then
      kill "$started" 2>/dev/null || true
      timeout 10 tail --pid="$started" -f /dev/null 2>/dev/null || true
    fi
  done
  window_manager=
  display_server=
  return 0
}

# Runs a program (a command and its arguments) twice with a fresh home of its own, opening and
# cancelling the open dialog each time and then closing the program, and checks that the home is
# still empty: the program keeps nothing between runs. Says why and returns 1 otherwise.
check_keeps_nothing() {
  local home program window dialog run left
  home=$(mktemp -d)
  for run in 1 2; do
    env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME HOME="$home" \
      "$@" >/dev/null 2>&1 &
    program=$!
    window=$(main_window_of "$program") || { rm -rf "$home"; return 1; }
    timeout 10 xdotool windowactivate --sync "$window" 2>/dev/null || true
    # The first "選択", at its place in the window.
    xdotool mousemove --window "$window" 284 20 click 1
    dialog=
    for _ in $(seq 100); do
      dialog=$(xdotool search --onlyvisible --pid "$program" --name . | grep -vx "$window" |
        tail -n 1) && [ -n "$dialog" ] && break
      sleep 0.1
    done
    [ -n "$dialog" ] && xdotool windowactivate --sync "$dialog" key --clearmodifiers Escape
    sleep 0.5
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
    timeout 10 tail --pid="$program" -f /dev/null || kill "$program" 2>/dev/null || true
    [ -n "$dialog" ] || { echo "run $run: the open dialog did not come up"; rm -rf "$home"; return 1; }
  done
  left=$(cd "$home" && find . -mindepth 1 | sort)
  rm -rf "$home"
  if [ -n "$left" ]; then
    echo "the program left in its home: $left"
    return 1
  fi
  echo "two runs with the open dialog left the home empty"
}

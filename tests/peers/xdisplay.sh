#!/usr/bin/env bash
# Runs one test on an X display of its own, for tests that drive the window system's own input (xdotool):
# a held key repeating as the server repeats it, clicks with their real time stamps. Xvfb picks a free
# display itself and says which once it takes connections, so tests run side by side never race for one;
# keys repeat after 250 ms, every 30 ms. The server is stopped by its PID when the test ends.
set -uo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nomira-x.XXXXXX")
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -ardelay 250 -arinterval 30 r \
  3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
if ! read -r number <"$scratch/display" || [ -z "$number" ]; then
  echo "xdisplay.sh: Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
"$@"

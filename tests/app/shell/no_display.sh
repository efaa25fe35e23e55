#!/bin/sh
# Starts the program ($1) where no display answers: it says so, with the hint of the run
# without a window, and exits non-zero at once instead of running without a visible window.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u QUIMBEL_HEADLESS QUIMBEL_HOME="$home" \
  timeout 60 "$1" 2>"$home/log"
status=$?
cat "$home/log" >&2
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
  echo "expected a failure without a display, got status $status" >&2
  exit 1
fi
grep -q 'QUIMBEL_HEADLESS=1' "$home/log" || { echo "no hint of the run without a window" >&2; exit 1; }

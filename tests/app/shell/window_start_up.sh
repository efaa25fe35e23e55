#!/bin/sh
# Starts the program ($1) on the display of xvfb-run with a fresh data folder, waits until its
# window "Quimbel" is on the screen, lets it run a moment and ends it with SIGTERM. Exits with
# the program's status: 0 when the window opened and closed cleanly.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
QUIMBEL_HOME="$home" "$1" &
pid=$!
waited=0
until xwininfo -root -tree 2>/dev/null | grep -q '"Quimbel"'; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 600 ]; then
    echo "no window appeared" >&2
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
sleep 2
kill -TERM "$pid"
wait "$pid"

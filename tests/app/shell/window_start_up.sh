#!/bin/sh
# Starts the program ($1) on the display of xvfb-run with a fresh data folder, waits until its
# window "Quimbel" is on the screen, lets it run a moment and ends it with SIGTERM. Exits with
# the program's status: 0 when the window opened and closed cleanly, and only one window was
# ever shown (no window that appears and vanishes again while the program starts).
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Every window the server maps, as xev reports it; it watches once it sees a property change.
xev -root -event substructure -event property > "$home/events" 2>&1 &
watcher=$!
until grep -q "^PropertyNotify" "$home/events" 2>/dev/null; do
  kill -0 "$watcher" 2>/dev/null || { echo "xev could not watch the display" >&2; exit 1; }
  xprop -root -f QUIMBEL_TEST 8s -set QUIMBEL_TEST ready
  sleep 0.05
done
QUIMBEL_HOME="$home" "$1" &
pid=$!
waited=0
until xwininfo -root -tree 2>/dev/null | grep -q '"Quimbel"'; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 600 ]; then
    echo "no window appeared" >&2
    kill -TERM "$pid" "$watcher" 2>/dev/null
    wait "$pid"
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
sleep 2
kill -TERM "$pid"
wait "$pid"
status=$?
kill "$watcher" 2>/dev/null
shown=$(grep -A1 "^MapNotify" "$home/events" | grep -o "window 0x[0-9a-f]*, override" | sort -u | wc -l)
if [ "$shown" -ne 1 ]; then
  echo "the program showed $shown windows, not one" >&2
  exit 1
fi
exit "$status"

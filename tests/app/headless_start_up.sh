#!/bin/sh
# Runs the program ($1) without a window on a fresh data folder, with debug log lines: it exits
# 0 once start-up has finished, and what start-up sent to analytics ("AppLaunched") has been
# delivered before that.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
QUIMBEL_HOME="$home" QUIMBEL_LOG=debug "$1" 2>"$home/log"
status=$?
cat "$home/log" >&2
[ "$status" -eq 0 ] || exit "$status"
grep -q 'Sending AppLaunched' "$home/log" || { echo "AppLaunched was not delivered" >&2; exit 1; }

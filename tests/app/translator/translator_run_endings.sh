#!/bin/sh
# How advanced translations end in the program's window ($1), on the display of xvfb-run, with
# a test picture as the cameras and silence as the microphone (the introduction done before, the
# advanced workflow):
#   1. stop tapped after two seconds of silence: the recognition popup shows, and its OK resets;
#   2. the program ends (SIGTERM, as a closed window) while it records: the recording is
#      finished and no hidden partial file stays in Documents;
#   3. the program is killed (SIGKILL) while it records: its partial file stays, and the next
#      launch removes it.
# Exits 0 when every step went so and each clean end had status 0.
set -u
program=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT

documents="$work/home/Documents"
. "$(dirname "$0")/advanced_workflow_home.sh"
prepare_advanced_home "$work"

fail() {
  echo "$1" >&2
  [ -f "$work/log" ] && tail -n 40 "$work/log" >&2
  exit 1
}

# Starts the program, its log in $work/log, and waits for its window.
launch() {
  QUIMBEL_HOME="$work/home" QUIMBEL_REMOTE_CONFIG="$work/config.json" QUIMBEL_PERMISSIONS=grant QUIMBEL_LOG=debug \
    QUIMBEL_CAMERA_FRONT="lavfi:testsrc2=size=320x240:rate=15" QUIMBEL_CAMERA_BACK="lavfi:testsrc2=size=320x240:rate=15" \
    QUIMBEL_MICROPHONE="lavfi:anullsrc=r=16000:cl=mono" QUIMBEL_HEVC_PRESET=ultrafast SDL_AUDIODRIVER=dummy \
    "$program" 2>"$work/log" &
  pid=$!
  waited=0
  until window=$(xdotool search --onlyvisible --name '^Quimbel$' 2>/dev/null | head -n 1) && [ -n "$window" ]; do
    kill -0 "$pid" 2>/dev/null || fail "no window appeared"
    [ "$waited" -ge 600 ] && fail "no window appeared"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Ends the program with SIGTERM, as a closed window does, and checks that it ended well.
quit() {
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "exit status $status"
  ! grep -q "ERROR: AddressSanitizer\|runtime error:\|ERROR: LeakSanitizer" "$work/log" || fail "a sanitizer reported"
}

# Waits (up to $3 tenths of a second) until the log holds the line $1 $2 times (once when empty).
await_log() {
  waited=0
  until [ "$(grep -c "$1" "$work/log")" -ge "${2:-1}" ]; do
    [ -n "$pid" ] && { kill -0 "$pid" 2>/dev/null || fail "the program ended before: $1"; }
    [ "$waited" -ge "${3:-600}" ] && fail "not reached: $1"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# The hidden partial files in Documents.
partial_files() { ls -A "$documents" 2>/dev/null | grep '^\.' ; }

# Waits until the recording writes its partial file.
await_partial_file() {
  waited=0
  until partial_files | grep -q '^\.recording\.mov\.'; do
    [ "$waited" -ge 300 ] && fail "the recording wrote no partial file"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Clicks at a point of the window, in points (the window's scale is 1).
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1 || fail "no click at $1,$2"
}

# The translator tab and its microphone button: a recording runs.
start_recording() {
  await_log "Sending EmojiScreenPresented"
  sleep 1
  click 284 785
  await_log "Starting capture session"
  sleep 1
  click 196 637
  await_log "Starting media record"
}

# 1. A stop after two seconds of silence: the popup, whose OK resets the translator again.
launch
start_recording
sleep 2
click 196 637
await_log "Human recognizer error: Nothing was recognised."
await_log "Resetting translator"
sleep 1
click 199 569
await_log "Resetting translator" 2 100
quit
echo "a stop after silence showed the recognition popup"

# 2. The program ends while it records: the recording is finished, nothing hidden stays.
launch
start_recording
await_partial_file
quit
grep -q "Stopping media record" "$work/log" || fail "the recording was not stopped"
[ -z "$(partial_files)" ] || fail "left behind: $(partial_files)"
[ -f "$documents/recording.mov" ] || fail "no finished recording"
echo "a quit while recording left no partial file"

# 3. Killed while it records: the partial file stays until the next launch.
launch
start_recording
await_partial_file
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=
partial_files | grep -q '^\.recording\.mov\.' || fail "the killed recording left no partial file to remove"
left=$(partial_files)
launch
await_log "Sending EmojiScreenPresented"
[ -z "$(partial_files)" ] || fail "still there after a new launch: $(partial_files)"
quit
echo "the next launch removed $left"
exit 0

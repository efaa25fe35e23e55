#!/bin/sh
# Runs one translation in the program's window ($1) on the display of xvfb-run: the main screen's
# translator tab (the introduction done before, the advanced workflow) with a lavfi camera, PocketSphinx's recorded "go forward ten
# meters" as the microphone and a grammar that recognises it. Synthetic clicks press the
# microphone, stop and, once the result has played to SDL's disk audio driver, back; the log
# tells when each state is reached. Exits 0 when every step was reached, the result's sound is
# not silent and the program closed cleanly on SIGTERM.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sox -q -t raw -r 16000 -e signed -b 16 -c 1 /usr/share/pocketsphinx/test/data/goforward.raw "$work/speech.wav"
printf '#JSGF V1.0;\ngrammar sentence;\npublic <sentence> = go forward ten meters;\n' >"$work/sentence.gram"
. "$(dirname "$0")/advanced_workflow_home.sh"
prepare_advanced_home "$work"

QUIMBEL_HOME="$work/home" QUIMBEL_REMOTE_CONFIG="$work/config.json" QUIMBEL_PERMISSIONS=grant QUIMBEL_LOG=debug \
  QUIMBEL_CAMERA_FRONT="lavfi:testsrc2=size=320x240:rate=15" QUIMBEL_CAMERA_BACK="lavfi:testsrc2=size=320x240:rate=15" \
  QUIMBEL_MICROPHONE="file:$work/speech.wav" QUIMBEL_SPEECH_GRAMMAR="$work/sentence.gram" QUIMBEL_HEVC_PRESET=ultrafast \
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" \
  "$program" 2>"$work/log" &
pid=$!

fail() {
  echo "$1" >&2
  tail -n 40 "$work/log" >&2
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  exit 1
}

# Waits (up to $2 tenths of a second) until the log holds the line $1.
await_log() {
  waited=0
  until grep -q "$1" "$work/log"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before: $1"
    [ "$waited" -ge "$2" ] && fail "not reached: $1"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Clicks at a point of the window, in points (the window's scale is 1).
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1 || fail "no click at $1,$2"
}

waited=0
until window=$(xdotool search --onlyvisible --name '^Quimbel$' 2>/dev/null | head -n 1) && [ -n "$window" ]; do
  kill -0 "$pid" 2>/dev/null || fail "no window appeared"
  [ "$waited" -ge 600 ] && fail "no window appeared"
  sleep 0.1
  waited=$((waited + 1))
done

# The sound board first; the tab bar's Translate button opens the translator.
await_log "Sending EmojiScreenPresented" 600
sleep 1
click 284 785
# The button row's centre line above the tab bar; the centre button is in the middle, the left
# one 113 to its left.
row=637
await_log "Starting capture session" 600
sleep 1
click 196 "$row"
await_log "Human results received" 300
click 196 "$row"
await_log "Playing result" 1200
await_log "Playback finished" 600
click 83 "$row"
await_log "Resetting translator" 100
sleep 1

kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { tail -n 40 "$work/log" >&2; echo "exit status $status" >&2; exit 1; }
grep -q "ERROR: AddressSanitizer\|runtime error:\|ERROR: LeakSanitizer" "$work/log" && { cat "$work/log" >&2; exit 1; }
# The result's cat sound reached the audio device: a good part of the written bytes are not zero.
loud=$(tr -d '\000' <"$work/sound.raw" | wc -c)
[ "$loud" -gt 10000 ] || { echo "the result played silently ($loud non-zero bytes)" >&2; exit 1; }
echo "non-zero bytes of sound: $loud"
exit 0

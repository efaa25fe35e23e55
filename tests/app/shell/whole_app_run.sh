#!/bin/sh
# The whole app as a user meets it, in its window on the display of xvfb-run, with test devices
# (a test picture as the cameras, a spoken clip as the microphone), every permission granted and
# a fresh data folder: the splash, the introduction's four pages, the main screen, a sound on the
# board, a translation, the settings sheet from both tabs, then a second launch that goes from
# the splash straight to the main screen. Each window closes with status 0 on SIGTERM.
#   whole_app_run.sh PROGRAM SCREENSHOT_FOLDER
# Screenshots of each step land in SCREENSHOT_FOLDER (main.png is the README's picture).
set -eu
program=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d)
trap 'kill -TERM "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

export QUIMBEL_HOME="$work/home"
export QUIMBEL_PERMISSIONS=grant
export QUIMBEL_CAMERA_FRONT="lavfi:testsrc2=size=1280x720:rate=30"
export QUIMBEL_CAMERA_BACK="lavfi:testsrc2=size=1280x720:rate=30"
export QUIMBEL_LOG=debug
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$work/sound.raw"
# The basic workflow, whatever the machine.
printf '{"EnforceBasicTranslation": true}\n' > "$work/config.json"
export QUIMBEL_REMOTE_CONFIG="$work/config.json"
espeak-ng -w "$work/speech.wav" "hello kitty, do you want your dinner now" 2>/dev/null
sox "$work/speech.wav" "$work/spoken.wav" pad 0 4
export QUIMBEL_MICROPHONE="file:$work/spoken.wav"
pid=

fail() {
  echo "whole app run: $*" >&2
  [ -f "$work/log" ] && tail -n 40 "$work/log" >&2
  exit 1
}

launch() {
  "$program" > "$work/log" 2>&1 &
  pid=$!
  waited=0
  until window=$(xdotool search --onlyvisible --name '^Quimbel$' 2>/dev/null | head -n 1) && [ -n "$window" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended without a window"
    [ "$waited" -ge 600 ] && fail "no window appeared"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# The window draws when its screen changes; hiding and showing it again has it draw what it
# shows now, the end of any animation included, before the picture is taken.
shot() {
  xdotool windowunmap --sync "$window" windowmap --sync "$window"
  sleep 0.5
  import -window "$window" "$shots/$1.png"
}
# A click at a point of the window, in points (the window's scale is 1).
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep "${3:-1}"
}
logged() { grep -q -- "$1" "$work/log"; }
wait_for_log() {
  waited=0
  until logged "$1"; do
    [ "$waited" -ge "${2:-300}" ] && fail "no \"$1\" in the log"
    sleep 0.1
    waited=$((waited + 1))
  done
}
# Bytes of sound written to SDL's disk driver that are not silence. The driver writes silence
# from the moment the device is opened, so only bytes that are not zero count.
sound_bytes() { cat "$SDL_DISKAUDIOFILE" 2>/dev/null | tr -d '\000' | wc -c; }
# Waits until more than 10000 bytes of sound beyond the count $1 have been written (26 ms of the
# player's 48 kHz stereo float samples).
wait_for_sound_after() {
  waited=0
  until [ "$(sound_bytes)" -gt $(($1 + 10000)) ]; do
    [ "$waited" -ge 100 ] && fail "no sound was played ($(($(sound_bytes) - $1)) new bytes of sound are not silence)"
    sleep 0.1
    waited=$((waited + 1))
  done
}
close() {
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "the window closed with status $status"
  pid=
}

# First launch: splash, then the introduction.
launch
sleep 0.5
shot 01-splash
wait_for_log "Sending OnboardingWelcomePresented"
sleep 1
shot 02-introduction-disclaimer
click 196 575 1.5
shot 02-introduction
# Continue through the four pages; the last takes two taps (the review request, then the finish).
for page in 1 2 3 4 5; do
  click 196 777 1.5
  shot "03-introduction-tap-$page"
done
wait_for_log "Sending EmojiScreenPresented"
sleep 1
shot main

# The board: a card opens the player, whose sound plays; back to the board.
click 79 180 3
shot 04-player
sound_before=$(sound_bytes)
click 196 375 3
wait_for_log "Sending EmojiPlaybackStarted"
wait_for_sound_after "$sound_before"
click 37 80 1.5
shot 05-board-again
# The settings sheet from the board's bar.
click 355 80 1.5
wait_for_log 'Sending SettingsPresented.*emoji_bar_button'
shot 06-settings-from-board
click 322 242 1.5

# The translator: record, stop, the answer.
click 284 785 2
wait_for_log "Sending TranslationScreenPresented"
shot 07-translator
click 196 618 4
shot 08-recording
click 196 618 1
wait_for_log "Translation result:"
sleep 3
shot 09-answer
# The settings sheet from the translator's bar.
click 355 80 1.5
wait_for_log 'Sending SettingsPresented.*translation_bar_button'
shot 10-settings-from-translator
click 322 242 1
close

# Second launch with the same data folder: the splash, then the main screen at once.
launch
wait_for_log "Sending EmojiScreenPresented"
logged "Sending OnboardingWelcomePresented" && fail "the introduction showed again"
sleep 1
shot 11-second-launch
close
echo "whole app run: every step passed; screenshots in $shots"

#!/bin/sh
# Synthesises one cat sound with sox.
#
#   cat_voice.sh <sox> <kind> <output.wav> [name=value ...]
#
# Kinds:
#   voice   a voiced call (meow, trill, chirp, growl): a sawtooth at f0 whose pitch follows
#           `contour` (points time-fraction:cents, relative to f0) with a vibrato, a little
#           breath noise, formant peaks and a roll-off; `flutter` (rate:depth) adds the rolled
#           amplitude pulses of a trill or a growl; `repeat` says it again after `gap` seconds.
#   purr    low noise pulsed at `rate` per second, swelling with each breath of `breath` seconds.
#   hiss    noise shaped to the hiss band with a quick onset and a long decay.
#   sneeze  a short rising intake, then a bright burst with a voiced "choo".
#
# Every sound fades in and out and is normalised to a peak of -3 dBFS, 48 kHz, 16-bit mono.
set -eu

sox=$1
kind=$2
output=$3
shift 3

len=1.0
f0=500
contour="0:0,1:0"
vibrato=5.5
depth=20
formants="900,2300"
lowpass=5000
breathiness=0.04
flutter=""
attack=0.04
release=0.2
repeat=0
gap=0.15
rate=26
breath=1.6
for setting in "$@"; do
    value=${setting#*=}
    case ${setting%%=*} in
        len) len=$value ;;
        f0) f0=$value ;;
        contour) contour=$value ;;
        vibrato) vibrato=$value ;;
        depth) depth=$value ;;
        formants) formants=$value ;;
        lowpass) lowpass=$value ;;
        breathiness) breathiness=$value ;;
        flutter) flutter=$value ;;
        attack) attack=$value ;;
        release) release=$value ;;
        repeat) repeat=$value ;;
        gap) gap=$value ;;
        rate) rate=$value ;;
        breath) breath=$value ;;
        *) echo "cat_voice.sh: unknown setting $setting" >&2; exit 2 ;;
    esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# -R: the same sound at every build (noise and dither are seeded).
sox_run() { "$sox" -R -V1 "$@"; }

finish() {
    # $1: the shaped sound. Fades, optional repetition, then the -3 dBFS peak.
    if [ "$repeat" -gt 0 ]; then
        sox_run "$1" "$work/repeated.wav" pad 0 "$gap" repeat "$repeat"
        set -- "$work/repeated.wav"
    fi
    sox_run "$1" -b 16 "$output" norm -3
}

case $kind in
voice)
    # The pitch path as one bend per 20 ms: the contour, linearly between its points, plus a
    # vibrato that grows in over the first 150 ms.
    start_and_bends=$(awk -v len="$len" -v contour="$contour" -v rate="$vibrato" -v depth="$depth" '
        function pitch(t,   i, f, v, ramp) {
            v = C[count]
            for (i = 1; i < count; i++) {
                if (t <= T[i + 1]) {
                    f = (T[i + 1] > T[i]) ? (t - T[i]) / (T[i + 1] - T[i]) : 1
                    v = C[i] + f * (C[i + 1] - C[i])
                    break
                }
            }
            ramp = t < 0.15 ? t / 0.15 : 1
            return v + ramp * depth * sin(2 * 3.14159265 * rate * t)
        }
        BEGIN {
            count = split(contour, points, ",")
            for (i = 1; i <= count; i++) { split(points[i], p, ":"); T[i] = p[1] * len; C[i] = p[2] + 0 }
            step = 0.02
            previous = pitch(0)
            printf "%.2f", 2 ^ (previous / 1200)
            # sox refuses a bend of 0 cents: a step too small to write waits for the next.
            wait = 0
            for (t = step; t < len - 1e-9; t += step) {
                c = pitch(t)
                cents = sprintf("%.1f", c - previous)
                if (cents + 0 == 0) { wait += step; continue }
                printf " %.3f,%s,%.3f", wait, cents, step
                previous += cents
                wait = 0
            }
        }')
    ratio=${start_and_bends%% *}
    bends=""
    case $start_and_bends in *" "*) bends="bend -f 80 -o 32 ${start_and_bends#* }" ;; esac
    base=$(awk -v f="$f0" -v r="$ratio" 'BEGIN { printf "%.1f", f * r }')
    # shellcheck disable=SC2086 # one argument per bend
    sox_run -n -r 48000 -c 1 "$work/tone.wav" synth "$len" sawtooth "$base" gain -12 $bends
    sox_run -n -r 48000 -c 1 "$work/air.wav" synth "$len" pinknoise highpass 1200 gain -12
    sox_run -m -v 1 "$work/tone.wav" -v "$breathiness" "$work/air.wav" "$work/voiced.wav"
    shaping="highpass 180"
    for formant in $(echo "$formants" | tr ',' ' '); do
        shaping="$shaping equalizer $formant 1.4q +8"
    done
    if [ -n "$flutter" ]; then
        shaping="$shaping tremolo ${flutter%%:*} ${flutter#*:}"
    fi
    # shellcheck disable=SC2086 # one argument per word of the filter chain
    sox_run "$work/voiced.wav" "$work/shaped.wav" gain -12 $shaping lowpass "$lowpass" fade q "$attack" "$len" "$release"
    finish "$work/shaped.wav"
    ;;
purr)
    sox_run -n -r 48000 -c 1 "$work/shaped.wav" synth "$len" brownnoise synth "$len" square amod "$rate" 0 0 35 \
        lowpass 450 highpass 40 equalizer 120 1q +6 gain -6 \
        tremolo "$(awk -v b="$breath" 'BEGIN { printf "%.3f", 1 / b }')" 45 fade q "$attack" "$len" "$release"
    finish "$work/shaped.wav"
    ;;
hiss)
    sox_run -n -r 48000 -c 1 "$work/shaped.wav" synth "$len" whitenoise highpass 2200 equalizer 4800 1.2q +6 \
        lowpass 10000 gain -12 fade q "$attack" "$len" "$(awk -v l="$len" 'BEGIN { print l * 0.85 }')"
    finish "$work/shaped.wav"
    ;;
sneeze)
    sox_run -n -r 48000 -c 1 "$work/intake.wav" synth 0.3 pinknoise bandpass 1500 2q gain -16 fade t 0.28 0.3 0.02
    sox_run -n -r 48000 -c 1 "$work/burst.wav" synth 0.3 whitenoise highpass 1800 gain -8 fade q 0.005 0.3 0.28
    sox_run -n -r 48000 -c 1 "$work/choo.wav" synth 0.3 sawtooth 420:300 lowpass 1800 gain -14 fade q 0.02 0.3 0.25
    sox_run -m "$work/burst.wav" "$work/choo.wav" "$work/release.wav"
    sox_run "$work/intake.wav" "$work/release.wav" "$work/shaped.wav" fade q 0.01 0 0.05
    finish "$work/shaped.wav"
    ;;
*)
    echo "cat_voice.sh: unknown kind $kind" >&2
    exit 2
    ;;
esac

# The cat sounds: one for every entry of the catalogue ("meow_<icon>.wav") and "curious.wav",
# the sound of the reminders and the player's fallback. Each is synthesised by cat_voice.sh
# with sox from the settings below (see the script for the kinds and their settings).
find_program(QUIMBEL_SOX sox REQUIRED)
set(cat_voice_script ${CMAKE_CURRENT_LIST_DIR}/cat_voice.sh)

# name | kind | settings
set(cat_sounds
  # A bright meow that rises and falls with a lively vibrato.
  "meow_happy|voice|len=0.8 f0=620 contour=0:-200,0.35:+250,1:-250 vibrato=6.5 depth=30 formants=1000,2600"
  # A long, insistent meow that climbs and holds before it falls.
  "meow_hungry|voice|len=1.3 f0=540 contour=0:-250,0.3:+200,0.7:+150,1:-350 vibrato=5 depth=35 formants=850,2200 attack=0.12"
  # A questioning "mrrow?": a short roll, then a glide up at the end.
  "meow_curious|voice|len=0.75 f0=560 contour=0:-100,0.45:-50,1:+450 flutter=22:50 formants=950,2400"
  # Low, slow and soft: a yawning meow that sinks.
  "meow_sleepy|voice|len=1.5 f0=430 contour=0:0,0.25:+150,1:-500 vibrato=3.5 depth=25 formants=700,1800 lowpass=2600 attack=0.2 release=0.5"
  # A low, rough complaint with a growl in it.
  "meow_angry|voice|len=1.1 f0=300 contour=0:0,0.3:+250,1:-200 flutter=30:55 formants=650,1700 lowpass=3200 breathiness=0.1"
  # Purring: low pulsed noise over a few slow breaths.
  "meow_purring|purr|len=3.2 rate=26 breath=1.6 attack=0.3 release=0.5"
  # A short, friendly "mrrp-mew" that lifts at the end.
  "meow_hello|voice|len=0.55 f0=600 contour=0:-200,0.3:-100,1:+300 flutter=24:40 formants=1000,2500"
  # A meow that falls away.
  "meow_goodbye|voice|len=0.9 f0=560 contour=0:+100,0.25:+200,1:-500 vibrato=5 depth=30 formants=900,2300 release=0.3"
  # A bouncy chirrup: quick up and down.
  "meow_playful|voice|len=0.6 f0=650 contour=0:-100,0.25:+300,0.5:0,0.75:+350,1:-100 vibrato=7 depth=20 formants=1100,2700"
  # A long, plaintive meow that sinks with a slow vibrato.
  "meow_sad|voice|len=1.6 f0=560 contour=0:+100,0.2:+200,1:-450 vibrato=4 depth=40 formants=800,2000 lowpass=3500 attack=0.15 release=0.4"
  # A sharp, high "mew!" that jumps up.
  "meow_surprised|voice|len=0.4 f0=760 contour=0:-300,0.3:+350,1:+150 vibrato=7 depth=15 formants=1200,2900 attack=0.01 release=0.12"
  # "Meow! Meow!": two insistent calls.
  "meow_demanding|voice|len=0.55 f0=580 contour=0:-200,0.3:+200,1:-150 vibrato=6 depth=25 formants=1000,2500 attack=0.05 release=0.12 repeat=1 gap=0.12"
  # Chattering at a bird: quick "ek-ek-ek" up-glides.
  "meow_chirp|voice|len=0.72 f0=900 contour=0:-200,0.24:+300,0.25:-200,0.49:+300,0.5:-200,0.74:+300,0.75:-200,1:+300 vibrato=0 depth=0 flutter=5.5:100 formants=1300,3000 attack=0.01 release=0.08"
  # A rolled "brrrp" that rises.
  "meow_trill|voice|len=0.7 f0=520 contour=0:-150,0.6:+150,1:+350 flutter=25:85 formants=900,2300"
  # A soft, gentle meow, dark and slow.
  "meow_loving|voice|len=1.0 f0=500 contour=0:-100,0.4:+150,1:-200 vibrato=4 depth=25 formants=800,2000 lowpass=2800 attack=0.15 release=0.3"
  # A high, trembling cry with a fast, wide vibrato.
  "meow_scared|voice|len=1.0 f0=780 contour=0:0,0.3:+250,1:+50 vibrato=9 depth=70 formants=1200,2900 breathiness=0.08"
  # A short grumble that drops.
  "meow_grumpy|voice|len=0.8 f0=340 contour=0:+100,0.4:0,1:-300 flutter=28:45 formants=600,1600 lowpass=2800"
  # A medium meow that rises hopefully, twice.
  "meow_thirsty|voice|len=0.6 f0=620 contour=0:-150,0.5:+200,1:+50 vibrato=6 depth=25 formants=1000,2500 repeat=1 gap=0.2"
  # A long, flat, sighing meow.
  "meow_bored|voice|len=1.4 f0=450 contour=0:0,0.2:+50,1:-250 vibrato=3 depth=15 formants=750,1900 lowpass=3000 attack=0.15 release=0.4"
  # A confident "mrrOW" that starts with a roll and ends high and steady.
  "meow_proud|voice|len=0.95 f0=520 contour=0:-200,0.3:+100,0.6:+300,1:+200 vibrato=5 depth=25 flutter=8:20 formants=950,2400"
  # "Mrr?": low, then a question mark upwards.
  "meow_questioning|voice|len=0.6 f0=500 contour=0:0,0.5:-50,1:+500 vibrato=5 depth=20 formants=900,2300"
  # A long yowl that wails up and down.
  "meow_yowl|voice|len=2.2 f0=480 contour=0:-200,0.25:+300,0.5:+50,0.75:+400,1:-300 vibrato=4.5 depth=50 formants=800,2100 attack=0.2 release=0.5"
  # A tiny, high kitten mew.
  "meow_kitten|voice|len=0.38 f0=1100 contour=0:-100,0.4:+200,1:-150 vibrato=8 depth=25 formants=1600,3400 attack=0.02 release=0.12"
  # A hiss.
  "meow_hiss|hiss|len=1.0 attack=0.03"
  # A low growl with a slow rumble.
  "meow_growl|voice|len=1.8 f0=140 contour=0:0,0.5:+150,1:-50 vibrato=2 depth=30 flutter=32:70 formants=450,1200 lowpass=1800 breathiness=0.15 attack=0.2 release=0.4"
  # A little sneeze.
  "meow_sneeze|sneeze|"
  # The fallback and reminder sound: a short, bright, inquisitive trill.
  "curious|voice|len=0.6 f0=640 contour=0:-150,0.5:0,1:+400 flutter=20:45 formants=1050,2600 release=0.15"
)

set(cat_sound_outputs)
foreach(sound IN LISTS cat_sounds)
  string(REPLACE "|" ";" fields "${sound}")
  list(GET fields 0 name)
  list(GET fields 1 kind)
  list(GET fields 2 settings)
  separate_arguments(settings UNIX_COMMAND "${settings}")
  set(output ${QUIMBEL_RESOURCE_DIR}/${name}.wav)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIMBEL_RESOURCE_DIR}
    COMMAND sh ${cat_voice_script} ${QUIMBEL_SOX} ${kind} ${output} ${settings}
    DEPENDS ${cat_voice_script} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Synthesising ${name}.wav"
    VERBATIM)
  list(APPEND cat_sound_outputs ${output})
endforeach()

add_custom_target(quimbel-sound-resources DEPENDS ${cat_sound_outputs})
add_dependencies(quimbel-resources quimbel-sound-resources)

#!/usr/bin/env bash
# Makes a set of real instrument recordings with known pitch for the pitch benchmark:
# single notes of sampled instruments from two General MIDI sound fonts of Debian,
# rendered by fluidsynth. The files are not kept in the repository; run this once
# (it installs what it needs with apt-get when run as root) and point the benchmark at
# the folder. Each file is named <font>_p<program>_<instrument>_m<midi note>.wav, and
# its true pitch is 440 × 2^((note − 69) / 12) Hz.
#
#   bash bench/pitch/make_recordings.sh [folder]     (default: /tmp/vesparo-pitch-recordings)
set -euo pipefail

out="${1:-/tmp/vesparo-pitch-recordings}"
fonts=(/usr/share/sounds/sf2/FluidR3_GM.sf2 /usr/share/sounds/sf2/TimGM6mb.sf2)

missing=()
command -v fluidsynth >/dev/null || missing+=(fluidsynth)
[[ -f ${fonts[0]} ]] || missing+=(fluid-soundfont-gm)
[[ -f ${fonts[1]} ]] || missing+=(timgm6mb-soundfont)
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing: ${missing[*]} (install them with apt-get, or run this as root)" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Program number, a name, and MIDI notes inside the instrument's own range and inside the
# detector's (D#2, note 39, to F6, note 89), low notes included where the instrument has them.
# Drawbar organs are left out: their 16-foot stop sounds an octave below the key.
instruments=(
  "0 grand-piano 40 42 45 52 57 64 69 76 84"
  "4 electric-piano 40 47 54 61 68 75"
  "6 harpsichord 41 48 55 62 71 79"
  "11 vibraphone 53 60 67 74 81"
  "19 church-organ 42 49 54 61 66 73"
  "21 accordion 44 51 58 65 72"
  "24 nylon-guitar 40 42 45 50 55 59 64 71"
  "26 jazz-guitar 40 42 47 52 57 62 67"
  "25 steel-guitar 40 45 52 59 64 71"
  "27 clean-guitar 40 43 45 50 55 60 64 72"
  "32 acoustic-bass 40 43 46 50 53"
  "33 finger-bass 40 42 45 48 52 55"
  "35 fretless-bass 40 43 47 50 55"
  "40 violin 55 60 67 74 81 88"
  "41 viola 48 55 62 69 76"
  "42 cello 40 43 48 55 62 67"
  "46 harp 41 48 55 62 69 76 83"
  "52 choir-aahs 48 55 62 69 74"
  "56 trumpet 55 60 65 70 77"
  "57 trombone 40 45 52 58 64"
  "58 tuba 39 41 44 48"
  "60 french-horn 42 47 53 60 65"
  "65 alto-sax 49 56 63 70 77"
  "66 tenor-sax 44 51 58 65 72"
  "68 oboe 58 65 72 79 86"
  "70 bassoon 40 46 53 60 67"
  "71 clarinet 50 57 64 71 78 85"
  "73 flute 60 67 74 81 88"
)

# A type-0 MIDI file: program change, one note held for 1.5 s at 120 bpm (1152 ticks of
# 384 per quarter), released, end of track.
write_midi() {
  local p n
  p=$(printf '\\x%02x' "$1")
  n=$(printf '\\x%02x' "$2")
  printf '%b' 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\x80' 'MTrk\x00\x00\x00\x10' \
    "\\x00\\xc0$p" "\\x00\\x90$n\\x64" "\\x89\\x00\\x80$n\\x40" '\x00\xff\x2f\x00' >"$3"
}

mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
count=0
for font in "${fonts[@]}"; do
  tag=$(basename "$font" .sf2 | tr '[:upper:]' '[:lower:]')
  for entry in "${instruments[@]}"; do
    read -r program name notes <<<"$entry"
    for note in $notes; do
      file=$(printf '%s/%s_p%03d_%s_m%02d.wav' "$out" "$tag" "$program" "$name" "$note")
      count=$((count + 1))
      [[ -s $file ]] && continue # rendering is deterministic: a second run only fills gaps
      write_midi "$program" "$note" "$scratch/note.mid"
      fluidsynth -n -i -q -R 0 -C 0 -r 44100 -g 0.6 -F "$file" "$font" "$scratch/note.mid" \
        >/dev/null 2>&1
    done
  done
done
echo "$count recordings in $out"

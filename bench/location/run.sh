#!/usr/bin/env bash
# Makes two telemetry files of one 30 MB line each, one plain text and one full of invalid UTF-8, with a
# position at the very end, and runs quorvella_location_bench on a clip beside each: CALLS read_gps calls
# at once (default 50), figures after SETTLE seconds (default 10).
#
#   bench/location/run.sh BUILD_DIR [CALLS] [SETTLE]
#
# The files go to $QUORVELLA_BENCH_WORK (default: $TMPDIR or /tmp, folder quorvella-location-bench).
set -euo pipefail

build_dir=${1:?usage: run.sh BUILD_DIR [CALLS] [SETTLE]}
calls=${2:-50}
settle=${3:-10}
driver="$build_dir/bench/location/quorvella_location_bench"
work=${QUORVELLA_BENCH_WORK:-${TMPDIR:-/tmp}/quorvella-location-bench}
line_bytes=30000000
position=' [latitude: 22.5431] [longitude: 113.9467]'

# One line of LENGTH bytes made of FILLER repeated, ending with the position and a line feed.
one_line() {
  local filler=$1 length=$2
  set +o pipefail  # yes ends on the closed pipe
  { yes "$filler" | tr -d '\n' | head -c "$((length - ${#position}))"; printf '%s\n' "$position"; }
}

for kind in plain invalid; do
  mkdir -p "$work/$kind"
  printf 'not a video' >"$work/$kind/clip.mp4"
  if [[ ! -f $work/$kind/clip.SRT ]]; then
    case $kind in
      plain) one_line 'frame 12 ISO 100 shutter 1/60 fnum 2.8 ' "$line_bytes" ;;
      invalid) one_line $'frame \xff\xfe ISO \xc3 100 \xe2\x82 ' "$line_bytes" ;;
    esac >"$work/$kind/clip.SRT"
  fi
  echo "== $kind: $(stat -c %s "$work/$kind/clip.SRT") bytes on one line, $calls calls at once"
  "$driver" "$work/$kind/clip.mp4" "$calls" "$settle"
done

#!/usr/bin/env bash
# Times the video-tool commands, made through the command dispatch by quorvella_media_bench, against the
# same tool run directly with the same arguments, turn about, and prints median wall times and ratios.
#
#   bench/media/compare.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds bench/media/quorvella_media_bench. The 60-second 1080p clip is made once with ffmpeg's
# test source into $QUORVELLA_BENCH_WORK (default: $TMPDIR or /tmp, folder quorvella-media-bench).
set -euo pipefail

build_dir=${1:?usage: compare.sh BUILD_DIR [RUNS]}
runs=${2:-5}
driver="$build_dir/bench/media/quorvella_media_bench"
work=${QUORVELLA_BENCH_WORK:-${TMPDIR:-/tmp}/quorvella-media-bench}
clip="$work/clip-60s-1080p.mp4"
direct_frames="$work/direct-frames"
sample_seconds=5
filter="fps=0.2,scale='if(gte(iw,ih),min(1600,iw),-2)':'if(gte(iw,ih),-2,min(1600,ih))'"

mkdir -p "$work" "$direct_frames"
if [[ ! -f $clip ]]; then
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=60 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p "$clip"
fi

seconds_of() {  # runs the command, prints its wall time in seconds
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  awk -v a="$EPOCHREALTIME" -v b="$start" 'BEGIN { print a - b }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

compare() {  # label, then the command and the direct run separated by "--"
  local label=$1; shift
  local -a host=() direct=()
  while [[ $1 != -- ]]; do host+=("$1"); shift; done
  shift; direct=("$@")
  "${host[@]}" >/dev/null 2>&1; "${direct[@]}" >/dev/null 2>&1  # warm-up
  local host_times="" direct_times="" ratios=""
  for ((i = 0; i < runs; i++)); do
    local h d
    h=$(seconds_of "${host[@]}")
    d=$(seconds_of "${direct[@]}")
    host_times+="$h"$'\n'; direct_times+="$d"$'\n'
    ratios+="$(awk -v a="$h" -v b="$d" 'BEGIN { print a / b }')"$'\n'
  done
  local hm dm rm
  hm=$(printf '%s' "$host_times" | median)
  dm=$(printf '%s' "$direct_times" | median)
  rm=$(printf '%s' "$ratios" | median)
  printf '%-16s command %8.4f s   direct %8.4f s   ratio (median of pairs) %.4f   difference %+.1f ms\n' \
    "$label" "$hm" "$dm" "$rm" "$(awk -v a="$hm" -v b="$dm" 'BEGIN { print (a - b) * 1000 }')"
}

compare extract_frames "$driver" extract "$clip" "$sample_seconds" -- \
  ffmpeg -y -i "file:$clip" -vf "$filter" -q:v 3 "$direct_frames/frame_%03d.jpg"
compare probe_video "$driver" probe "$clip" -- \
  ffprobe -v error -show_entries format=duration:stream=width,height -of json "file:$clip"

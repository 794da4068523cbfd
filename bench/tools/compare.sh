#!/usr/bin/env bash
# Times COUNT thumbnail calls at once through the host against the same ffmpeg runs made N at a time by
# xargs, for each N given, in turn (host, then each N) RUNS times; prints each run and the medians.
#
#   bench/tools/compare.sh BUILD_DIR [RUNS] [COUNT] [N ...]     (defaults: 3 runs, 200 calls, N = 2 4 8 16)
#
# The clips (four 20-second 3840x2160 30 fps H.264 clips, a keyframe every second as cameras write them)
# are made once under ${QUORVELLA_BENCH_CLIPS:-/tmp/quorvella-tools-bench}. Needs bash, awk, ffmpeg, xargs.
set -euo pipefail
build=${1:?usage: compare.sh BUILD_DIR [RUNS] [COUNT] [N ...]}
runs=${2:-3}
count=${3:-200}
shift $(($# < 3 ? $# : 3))
parallel=("${@:-2 4 8 16}")
read -r -a parallel <<<"${parallel[*]}"
clips=${QUORVELLA_BENCH_CLIPS:-/tmp/quorvella-tools-bench}
driver=$build/bench/tools/quorvella_tools_bench
width=128
at_sec=4

mkdir -p "$clips"
if [ ! -f "$clips/clip4.mp4" ]; then
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=3840x2160:rate=30:duration=20 \
    -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p "$clips/clip1.mp4"
  for i in 2 3 4; do cp "$clips/clip1.mp4" "$clips/clip$i.mp4"; done
fi
clip_list=("$clips"/clip{1,2,3,4}.mp4)
list=$(mktemp)
trap 'rm -f "$list"' EXIT
for ((i = 0; i < count; i++)); do echo "${clip_list[i % 4]}"; done >"$list"

seconds() { date +%s.%N; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

results=$(mktemp)
for ((run = 1; run <= runs; run++)); do
  start=$(seconds)
  figures=$("$driver" "$count" "$width" "$at_sec" "${clip_list[@]}")
  end=$(seconds)
  echo "run $run host $(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}') s: $figures"
  echo "host $(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" >>"$results"
  for n in "${parallel[@]}"; do
    start=$(seconds)
    xargs -a "$list" -P "$n" -I{} ffmpeg -nostdin -v error -ss "$at_sec.000" -i "file:{}" -frames:v 1 \
      -vf "scale=$width:-2" -q:v 4 -f image2pipe -vcodec mjpeg pipe:1 >/dev/null
    end=$(seconds)
    echo "run $run xargs -P $n $(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}') s"
    echo "P$n $(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" >>"$results"
  done
done
echo "medians of $runs runs (wall seconds):"
for key in host $(printf 'P%s ' "${parallel[@]}"); do
  printf '  %-6s %s\n' "$key" "$(awk -v k="$key" '$1 == k {print $2}' "$results" | median)"
done
rm -f "$results"

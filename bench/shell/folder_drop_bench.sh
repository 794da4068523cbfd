#!/usr/bin/env bash
# Makes the two drops once and expands each with quorvella_folder_drop_bench:
#   cut: [A with 3 files, B with 200,000 files], entry limit 3
#   big: [one folder of 200,000 files], the default entry limit (10,000)
# With strace installed, also counts the file-status calls of each (strace -c).
#
#   bench/shell/folder_drop_bench.sh BUILD_DIR
#
# The folders go to $QUORVELLA_BENCH_WORK (default: $TMPDIR or /tmp, folder quorvella-drop-bench).
set -euo pipefail

build_dir=${1:?usage: folder_drop_bench.sh BUILD_DIR}
driver="$build_dir/bench/shell/quorvella_folder_drop_bench"
work=${QUORVELLA_BENCH_WORK:-${TMPDIR:-/tmp}/quorvella-drop-bench}
files=200000

make_folder() {  # FOLDER COUNT
  if [[ ! -f $1/.made ]]; then
    mkdir -p "$1"
    (cd "$1" && seq -f 'C%06g.mp4' 1 "$2" | xargs touch && touch .made)
  fi
}
make_folder "$work/A" 3
make_folder "$work/B" "$files"

run() {  # NAME LIMIT PATH...
  local name=$1
  shift
  echo "== $name: $("$driver" "$@")"
  if command -v strace >/dev/null; then
    strace -f -c -e trace=newfstatat,statx,lstat,stat,fstat,getdents64,openat -o "$work/$name.strace" "$driver" "$@" >/dev/null
    awk '$NF ~ /^(newfstatat|statx|lstat|stat|fstat|getdents64|openat)$/ { print "   ", $NF, $4 }' "$work/$name.strace"
  fi
}
run cut 3 "$work/A" "$work/B"
run big 10000 "$work/B"

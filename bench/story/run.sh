#!/bin/bash
# Story save/load figures next to Mono's BinaryFormatter on the same story.
# Usage: bench/story/run.sh [BUILD_DIR]   (a Release build is best)
set -euo pipefail
build=${1:-build/release}
bench=$build/bench/story/bench_story
peer=$build/bench/story/peer/storypeer.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== ours (Google Benchmark)"
"$bench" --benchmark_format=console --benchmark_counters_tabular=true | tee "$work/ours.txt"

"$bench" --make "$work/big.story" 1
size=$(stat -c %s "$work/big.story")
echo "== story file: $size bytes"

echo "== peak memory of one load (fresh process)"
"$bench" --peak "$work/big.story" | tee "$work/peak.txt"

echo "== BinaryFormatter (once each; its reader needs minutes)"
mono "$peer" bench-save "$work/bf.story" 8 10 3 1800 | tee "$work/bf_save.txt"
echo "   BinaryFormatter file: $(stat -c %s "$work/bf.story") bytes"
mono "$peer" bench-load "$work/big.story" | tee "$work/bf_load.txt"

ours_save=$(awk '$1=="BM_Save" {print $2}' "$work/ours.txt")
ours_load=$(awk '$1=="BM_Load/1" {print $2}' "$work/ours.txt")
l2=$(awk '$1=="BM_Load/2" {print $2}' "$work/ours.txt")
l4=$(awk '$1=="BM_Load/4" {print $2}' "$work/ours.txt")
bf_save=$(awk '{print $2}' "$work/bf_save.txt")
bf_load=$(awk '{print $2}' "$work/bf_load.txt")
echo "== summary"
awk -v os="$ours_save" -v ol="$ours_load" -v bs="$bf_save" -v bl="$bf_load" -v l2="$l2" -v l4="$l4" 'BEGIN {
  printf "save: ours %.1f ms, BinaryFormatter %.1f ms, %.1fx faster (target 10x)\n", os, bs, bs / os;
  printf "load: ours %.1f ms, BinaryFormatter %.1f ms, %.1fx faster (target 50x)\n", ol, bl, bl / ol;
  printf "load scaling: 1x %.1f ms, 2x %.1f ms (%.2f), 4x %.1f ms (%.2f)\n", ol, l2, l2 / ol, l4, l4 / ol;
}'
awk '{printf "peak memory while loading: %.2f x the file size (target < 3)\n", $NF}' "$work/peak.txt"

#!/bin/bash
# Fuzzes the story/side file reader under ASan/UBSan, seeded with files written by
# Mono's BinaryFormatter (the peer in tests/story/peer).
# Usage: fuzz/story/run.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build/fuzz}
secs=${2:-600}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DSTORYSTAGE_FUZZ=ON -DSTORYSTAGE_TESTS=OFF -DSTORYSTAGE_BENCH=OFF >/dev/null
ninja -C "$build" fuzz_story_reader
peer=$build/fuzz/story/peer
seeds=$build/fuzz/story/seeds
corpus=$build/fuzz/story/corpus
mkdir -p "$peer" "$seeds" "$corpus"
mcs -nologo -target:library -out:"$peer/Assembly-CSharp.dll" tests/story/peer/Records.cs
mcs -nologo -r:"$peer/Assembly-CSharp.dll" -out:"$peer/storypeer.exe" tests/story/peer/StoryPeer.cs
mono "$peer/storypeer.exe" write "$seeds"
rm -f "$seeds/large.story"  # keeps inputs small and executions fast
"$build/fuzz/story/fuzz_story_reader" -max_len=12000 -max_total_time="$secs" -print_final_stats=1 "$corpus" "$seeds"

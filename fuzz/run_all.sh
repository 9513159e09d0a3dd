#!/bin/bash
# Builds every fuzz target under ASan/UBSan with clang, makes seeds, and runs all targets in
# parallel for the same time, then prints executions and findings per target.
# Usage: fuzz/run_all.sh [BUILD_DIR] [SECONDS_EACH]   (run from the repository root)
# FUZZ_TARGETS="wav prefs" limits the run to some targets.
set -euo pipefail
build=${1:-build/fuzz}
secs=${2:-180}
cd "$(dirname "$0")/.."
root=$PWD
all="wav mic localisation script anim catalogue prefs rtl story webview sidefile server"
targets=${FUZZ_TARGETS:-$all}

declare -A exe=(
  [wav]=fuzz_wav [mic]=fuzz_mic [localisation]=fuzz_localisation [script]=fuzz_script [anim]=fuzz_anim
  [catalogue]=fuzz_catalogue [prefs]=fuzz_prefs [rtl]=fuzz_rtl [story]=fuzz_story_reader [webview]=fuzz_webview
  [sidefile]=fuzz_sidefile [server]=fuzz_server)
# Largest input per target: room for the shipped files used as seeds.
declare -A maxlen=(
  [wav]=16384 [mic]=16384 [localisation]=65536 [script]=8192 [anim]=16384
  [catalogue]=65536 [prefs]=4096 [rtl]=4096 [story]=12000 [webview]=32768 [sidefile]=8192 [server]=8192)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DSTORYSTAGE_FUZZ=ON -DSTORYSTAGE_TESTS=OFF \
  -DSTORYSTAGE_BENCH=OFF >/dev/null
names=()
for t in $targets; do names+=("${exe[$t]}"); done
ninja -C "$build" "${names[@]}"

out=$build/fuzz
seeds() {  # seeds <target> <dir>
  local t=$1 dir=$2
  mkdir -p "$dir"
  if [ -d "$root/fuzz/$t/seeds" ]; then cp "$root/fuzz/$t/seeds/"* "$dir/"; fi
  case $t in
    wav)
      # One short file per encoding sox writes, plain and WAVE_FORMAT_EXTENSIBLE.
      local i=0
      for enc in "-e unsigned-integer -b 8" "-e signed-integer -b 16" "-e signed-integer -b 24" \
                 "-e signed-integer -b 32" "-e floating-point -b 32" "-e floating-point -b 64"; do
        for ch in 1 2; do
          # shellcheck disable=SC2086
          sox -n -r 8000 -c $ch $enc -t wavpcm "$dir/plain_$i.wav" synth 0.005 sine 440
          # shellcheck disable=SC2086
          sox -n -r 8000 -c $ch $enc -t wav "$dir/ext_$i.wav" synth 0.005 sine 440 2>/dev/null || true
          i=$((i + 1))
        done
      done
      sox -n -r 22050 -c 3 -e signed-integer -b 16 "$dir/three_channels.wav" synth 0.002 sine 300
      ;;
    mic)
      # The first byte picks the recording rate; the rest is the WAV file.
      local n=0
      for format in "8000 1 16" "44100 2 16" "22050 1 8" "48000 2 24" "11025 1 32" "96000 1 16"; do
        read -r rate ch bits <<<"$format"
        sox -n -r "$rate" -c "$ch" -b "$bits" -t wavpcm "$dir/tone.wav" synth 0.01 sine 440
        { printf "\\x0$n"; cat "$dir/tone.wav"; } >"$dir/rate${n}_${rate}.wav"
        n=$((n + 1))
      done
      rm -f "$dir/tone.wav"
      ;;
    localisation) cp "$root/assets/localisation/"*.xml "$dir/" ;;
    webview) cp "$root/tests/webview/pages/"*.html "$dir/"; cp "$root/assets/Agreements/"*.html "$dir/" 2>/dev/null || true ;;
    anim) cp "$root/assets/anim/"*.json "$dir/" ;;
    catalogue)
      # The first byte picks the reader: 0 assets, 1 backgrounds, 2 sequences, 3 sound libraries,
      # 4 the assets' build data.
      local n=0
      for f in assets backgrounds sequences audiolibs; do
        { printf "\\x0$n"; cat "$root/assets/catalogue/$f.json"; } >"$dir/shipped_$f.json"
        n=$((n + 1))
      done
      { printf '\x04'; cat "$root/assets/catalogue/assets.json"; } >"$dir/shipped_templates.json"
      ;;
    sidefile)
      # Peer-written side files with the two-byte length in front that the target reads.
      if command -v mcs >/dev/null && command -v mono >/dev/null; then
        local peer=$out/sidefile/peer
        mkdir -p "$peer" "$peer/files"
        mcs -nologo -target:library -out:"$peer/Assembly-CSharp.dll" tests/story/peer/Records.cs
        mcs -nologo -r:"$peer/Assembly-CSharp.dll" -out:"$peer/storypeer.exe" tests/story/peer/StoryPeer.cs
        mono "$peer/storypeer.exe" write "$peer/files" >/dev/null
        for f in "$peer/files/"*.meta; do
          [ -e "$f" ] || continue
          python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(); sys.stdout.buffer.write(struct.pack("<H",len(d))+d)' \
            "$f" >"$dir/peer_$(basename "$f")"
        done
      fi
      ;;
    story)
      if command -v mcs >/dev/null && command -v mono >/dev/null; then
        local peer=$out/story/peer
        mkdir -p "$peer"
        mcs -nologo -target:library -out:"$peer/Assembly-CSharp.dll" tests/story/peer/Records.cs
        mcs -nologo -r:"$peer/Assembly-CSharp.dll" -out:"$peer/storypeer.exe" tests/story/peer/StoryPeer.cs
        mono "$peer/storypeer.exe" write "$dir" >/dev/null
        rm -f "$dir/large.story"
      fi
      ;;
  esac
}

pids=()
for t in $targets; do
  d=$out/$t
  rm -rf "$d/artifacts"  # findings of this run only; the corpus carries over
  mkdir -p "$d/corpus" "$d/artifacts"
  rm -rf "$d/seeds"
  seeds "$t" "$d/seeds"
  echo "fuzzing $t for ${secs}s ($(ls "$d/seeds" | wc -l) seeds)"
  dict=()
  if [ -f "$root/fuzz/$t/$t.dict" ]; then dict=(-dict="$root/fuzz/$t/$t.dict"); fi
  # Fork mode keeps fuzzing past a finding, so one known fault does not end the run.
  "$d/${exe[$t]}" "${dict[@]}" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_len="${maxlen[$t]}" \
    -max_total_time="$secs" -timeout=25 -rss_limit_mb=2048 -print_funcs=0 -print_final_stats=1 -artifact_prefix="$d/artifacts/" \
    "$d/corpus" "$d/seeds" >"$d/fuzz.log" 2>&1 &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done

echo
printf '%-13s %12s %9s %16s  %s\n' target executions corpus oom/timeout/crash artifacts
for t in $targets; do
  d=$out/$t
  # Fork mode's status lines: "#<executions>: cov: ... oom/timeout/crash: a/b/c time: ...".
  last=$(grep '^#[0-9]*:' "$d/fuzz.log" | tail -1 || true)
  execs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$last")
  finds=$(sed -n 's/.*oom\/timeout\/crash: \([0-9/]*\).*/\1/p' <<<"$last")
  printf '%-13s %12s %9s %16s  %s\n' "$t" "${execs:-?}" "$(ls "$d/corpus" | wc -l)" "${finds:-?}" "$d/artifacts"
done
# Fork mode writes every crashing input; replaying a few of each target names the faults.
for t in $targets; do
  files=("$out/$t/artifacts/"*)
  [ -e "${files[0]}" ] || continue
  echo "== $t: ${#files[@]} inputs in $out/$t/artifacts, e.g. $(basename "${files[0]}")"
  for f in "${files[@]:0:8}"; do
    why=$(timeout 60 "$out/$t/${exe[$t]}" -runs=1 "$f" 2>&1 |
      grep -m1 -E 'runtime error|ERROR: AddressSanitizer|invariant broken|what\(\)|ERROR: libFuzzer|timeout' || true)
    echo "${why:-does not reproduce}"
  done | sed 's/^ *//' | sort | uniq -c
done
echo "logs: $out/<target>/fuzz.log"
exit $status

#!/usr/bin/env bash
# Whole-story export of a 60 s story at 720 x 405, 30 fps, on two cores, next to the ffmpeg
# command line encoding the same number of raw frames with the same x264 settings.
#   bench/video/run.sh [build-dir]     (a Release build is best: cmake -DCMAKE_BUILD_TYPE=Release)
# Targets: export at least 4x faster than real time; within 2x of ffmpeg's encode time;
# peak memory under 300 MB.
set -euo pipefail
build=${1:-build/release}
cores=${CORES:-0,1}
run="$build/bench/video/video_export_run"
[ -x "$run" ] || { echo "build $run first (ninja -C $build video_export_run)"; exit 1; }
work=$(mktemp -d /tmp/ss_video_run_XXXXXX)
raw=$(mktemp -d /dev/shm/ss_video_raw_XXXXXX 2>/dev/null || mktemp -d /tmp/ss_video_raw_XXXXXX)
trap 'rm -rf "$work" "$raw"' EXIT

export SS_ASSETS_DIR=${SS_ASSETS_DIR:-$build/assets}
line=$(taskset -c "$cores" /usr/bin/time -f "wrapper_maxrss_kb=%M" "$run" --seconds 60 --out-dir "$work" 2>"$work/time.txt")
echo "export: $line"
frames=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' <<<"$line")
export_s=$(sed -n 's/.*export_s=\([0-9.]*\).*/\1/p' <<<"$line")
video_s=$(sed -n 's/.*video_s=\([0-9.]*\).*/\1/p' <<<"$line")
movie=$(sed -n 's/.*movie=\(.*\) maxrss.*/\1/p' <<<"$line")
rss=$(sed -n 's/wrapper_maxrss_kb=\([0-9]*\)/\1/p' "$work/time.txt")

# The same number of frames as raw RGBA (the exported picture, cropped back to 405 rows).
ffmpeg -v error -i "$movie" -vf format=rgba,crop=720:405:0:0 -f rawvideo -pix_fmt rgba -frames:v "$frames" -y "$raw/frames.rgba"
start=$(date +%s.%N)
taskset -c "$cores" ffmpeg -v error -f rawvideo -pix_fmt rgba -s 720x405 -r 30 -i "$raw/frames.rgba" \
  -vf pad=720:406 -c:v libx264 -preset veryfast -b:v 4898880 -g 60 -pix_fmt yuv420p -an -y "$work/cli.mp4"
end=$(date +%s.%N)
cli_s=$(echo "$end - $start" | bc -l)

printf 'frames %s, video %.1f s\n' "$frames" "$video_s"
printf 'export           %.2f s  (%.1fx real time)\n' "$export_s" "$(echo "$video_s / $export_s" | bc -l)"
printf 'ffmpeg encode    %.2f s  (%.1fx real time)\n' "$cli_s" "$(echo "$video_s / $cli_s" | bc -l)"
printf 'export / ffmpeg  %.2f\n' "$(echo "$export_s / $cli_s" | bc -l)"
printf 'peak memory      %.0f MB\n' "$(echo "$rss / 1024" | bc -l)"

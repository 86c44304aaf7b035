#!/usr/bin/env bash
# The scene benchmark: the bench level (bench/scene/) played by the engine in a
# 1024x768 SDL2 window on Xvfb (1024x768x24, Mesa llvmpipe), 60 warm-up and 600
# measured frames; prints the medians and 95th percentiles of step, physics per
# frame, logic, draw (submission), present and total, the peak RSS (VmHWM) and
# the time from this shell's clock to the end of the first present.
#   bash scripts/bench-scene.sh [--peer] [--out DIR]
# --peer also runs the same scene in LÖVE (../shared/peers/love-scene, or
# LOVE_SCENE_DIR) as a second process under the same Xvfb and prints both with
# the ratios (ours / LÖVE). Installs nothing: `bash scripts/setup.sh --bench`
# installs xvfb, xauth and love. Builds the runner first in the bench flavour's
# folder (build/bench, or SCENE_BUILD; SCENE_JOBS caps the build's parallel
# jobs). WARMUP and FRAMES change the frame counts of both.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

peer=0
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --peer) peer=1 ;;
    --out) out="${2:?--out needs a folder}"; shift ;;
    *) echo "usage: $0 [--peer] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done

need() {
  command -v "$1" >/dev/null 2>&1 || { echo "$1 is missing: run bash scripts/setup.sh --bench" >&2; exit 1; }
}
need Xvfb
peer_dir="${LOVE_SCENE_DIR:-$ROOT/../shared/peers/love-scene}"
if [ "$peer" = 1 ]; then
  need love
  [ -f "$peer_dir/main.lua" ] || { echo "no peer scene in $peer_dir (set LOVE_SCENE_DIR)" >&2; exit 1; }
fi

# The bench flavour of scripts/build.sh (Release, benchmarks on), in SCENE_BUILD.
build="${SCENE_BUILD:-$ROOT/build/bench}"
cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUMORA_TESTS=OFF -DPLUMORA_BENCH=ON >/dev/null
cmake --build "$build" --target bench_scene ${SCENE_JOBS:+-j "$SCENE_JOBS"} >/dev/null
program="$build/bench/scene/bench_scene"

[ -n "$out" ] || out="$(mktemp -d)"
mkdir -p "$out"
export WARMUP="${WARMUP:-60}" FRAMES="${FRAMES:-600}"

# One X server for both runs, started before any clock is read, so that its own
# start-up is in no figure; -displayfd picks a free display number.
rm -f "$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { echo "Xvfb did not start: see $out/xvfb.log" >&2; exit 1; }
display_number="$(tr -d '\n' <"$out/display")"
export DISPLAY=":$display_number"
unset SDL_VIDEODRIVER EGL_PLATFORM WAYLAND_DISPLAY

# run NAME COMMAND...: one process; LAUNCH_NS is this shell's wall clock read just
# before the exec, which the program subtracts at the end of its first present.
run() {
  local name=$1; shift
  (
    export TAG="$name" CSV="$out/$name.csv"
    LAUNCH_NS=$(date +%s%N) exec timeout 600 "$@"
  ) >"$out/$name.log" 2>&1 || echo "run $name failed: see $out/$name.log" >&2
  grep -m1 '^RESULT ' "$out/$name.log" >"$out/$name.result" || true
  [ -s "$out/$name.result" ] || { echo "no result from $name: see $out/$name.log" >&2; exit 1; }
}

# A fresh data and cache folder: every run starts from the same (empty) saved state.
# Mesa's shader cache stays where the peer's run finds its own (the user's cache
# folder), so both programs start with the driver's cache in the same state.
mesa_cache="${XDG_CACHE_HOME:-$HOME/.cache}"
run plumora env ALSOFT_DRIVERS=null XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/cache" \
  MESA_SHADER_CACHE_DIR="$mesa_cache" "$program"
if [ "$peer" = 1 ]; then
  run love env LOVE_GRAPHICS_USE_OPENGLES=1 N=300 S=1000 love "$peer_dir"
fi

results=("$out/plumora.result")
if [ "$peer" = 1 ]; then results+=("$out/love.result"); fi
# The table: one row per figure, ours, the peer's and ours / the peer's.
awk -v peer="$peer" '
  FNR == 1 { file++ }
  {
    for (i = 2; i <= NF; i++) {
      split($i, kv, "=")
      value[file, kv[1]] = kv[2]
    }
  }
  function row(label, key, scale,   a, b, r) {
    a = value[1, key]; b = value[2, key]
    if (a == "") a = "-"; else a = sprintf("%.2f", a * scale)
    if (!peer) { printf "| %-30s | %10s |\n", label, a; return }
    if (b == "") b = "-"; else b = sprintf("%.2f", b * scale)
    r = (a != "-" && b != "-" && b + 0 > 0) ? sprintf("%.2f", a / b) : "-"
    printf "| %-30s | %10s | %10s | %6s |\n", label, a, b, r
  }
  END {
    if (peer) { print "| figure (ms unless noted)       |    Plumora |       LÖVE |  ratio |"
                print "|--------------------------------|------------|------------|--------|" }
    else      { print "| figure (ms unless noted)       |    Plumora |"
                print "|--------------------------------|------------|" }
    row("step median", "step_med", 1);          row("step p95", "step_p95", 1)
    row("physics per frame median", "phys_med", 1); row("physics per frame p95", "phys_p95", 1)
    row("physics per frame mean", "phys_mean", 1)
    row("logic median", "logic_med", 1);        row("logic p95", "logic_p95", 1)
    row("draw median", "draw_med", 1);          row("draw p95", "draw_p95", 1)
    row("present median", "present_med", 1);    row("present p95", "present_p95", 1)
    row("total median", "total_med", 1);        row("total p95", "total_p95", 1)
    row("steps measured", "steps", 1);          row("frames per second", "wall_fps", 1)
    row("peak RSS (VmHWM, MiB)", "vmhwm_kb", 1 / 1024)
    row("launch to first present", "start_to_first_present_ms", 1)
  }
' "${results[@]}"
echo "(a fixed 1/30 s step: physics per frame and steps measured follow the frame rate; compare the step)"
grep -h '^SCENE ' "$out/plumora.log" | tail -n1 || true
echo "logs and per-frame figures: $out"

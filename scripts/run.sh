#!/usr/bin/env bash
# Sets up, builds the release flavour and runs the engine's main program on the
# sample: in a window when a display is present (DISPLAY or WAYLAND_DISPLAY),
# otherwise headless (EGL surfaceless, 120 frames, plumora-screenshot.png).
# Arguments go to the program.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh" release plumora
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export EGL_PLATFORM="${EGL_PLATFORM:-surfaceless}" SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
  export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
fi
exec "$ROOT/build/release/app/plumora" "$@"

#!/usr/bin/env bash
# Sets up, builds the release flavour and plays the sample game through the
# engine's main program (Plumora): in a window when a display is present (DISPLAY or WAYLAND_DISPLAY),
# otherwise headless (EGL surfaceless, plumora-screenshot.png): without
# arguments it plays samples/demo/input/win.input, a win of level 1.
# The local cloud (cloudsim) runs beside it on a free port and is stopped by its
# pid when the program ends, also on failure. Both share the client secret
# PLUMORA_CLOUD_CLIENT_SECRET (one made for this run when unset).
# Arguments go to the program.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh" release plumora cloudsim_server
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export EGL_PLATFORM="${EGL_PLATFORM:-surfaceless}" SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
  export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
fi

if [ -z "${PLUMORA_CLOUD_CLIENT_SECRET:-}" ]; then
  PLUMORA_CLOUD_CLIENT_SECRET="$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')"
fi
export PLUMORA_CLOUD_CLIENT_SECRET
cloudsim_out="$(mktemp)"
# The state file: the sample asset and content file and the variant
# configuration the game downloads, and the native ad of the menu's
# cross-promotion placement, its image (written with the bundle) as hex digits
# served by cloudsim itself ("$BASE" is the address cloudsim binds).
cloudsim_state="$(mktemp)"
promo_hex="$(od -An -v -tx1 "$ROOT/build/release/cloud-content/crosspromo.png" | tr -d ' \n')"
printf '%s%s%s' '{"assets": {"sample_asset.txt": {"content": "a sample asset"}, "sample_content.txt": {"content": "sample content"}, "variantconfig.json": {"content": "{\"variant\": \"demo\", \"configVersion\": 2}"}},
 "ads": {"placements": {"InGameNative.MainMenuCrossPromo": [{"type": "ad", "adType": "banner", "contentType": "image", "adId": "crosspromo-1", "linkId": "crosspromo-link", "link": "$BASE/ads/pages/landing.html", "content": "$BASE/ads/content?name=crosspromo.png"}]},
  "contents": {"crosspromo.png": {"hex": "' "$promo_hex" '"}}}}' >"$cloudsim_state"
# --lifetime: a safety net should this script be killed before its trap runs.
"$ROOT/build/release/tools/cloudsim/cloudsim" --lifetime 3600 --state "$cloudsim_state" >"$cloudsim_out" 2>&1 &
cloudsim_pid=$!
trap 'kill "$cloudsim_pid" 2>/dev/null || true; wait "$cloudsim_pid" 2>/dev/null || true; rm -f "$cloudsim_out" "$cloudsim_state" "$cloudsim_state.tmp"' EXIT
# The address cloudsim bound (its first line: "cloudsim listening on HOST:PORT").
address=""
for _ in $(seq 100); do
  address="$(sed -n 's/^cloudsim listening on \([^ ]*:[0-9][0-9]*\)$/\1/p' "$cloudsim_out")"
  if [ -n "$address" ] || ! kill -0 "$cloudsim_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "run.sh: cloudsim did not start:" >&2
  cat "$cloudsim_out" >&2
  exit 1
fi
# Headless without arguments: the sample's winning input script, played to the
# menu after the win, its last frame in plumora-screenshot.png.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "$#" -eq 0 ]; then
  set -- --frames 480 --input "$ROOT/samples/demo/input/win.input"
fi
# cloudsim speaks plain HTTP on the loopback address it printed.
cloud_url="http"
cloud_url+="://$address"
"$ROOT/build/release/app/plumora" --cloud-url "$cloud_url" "$@"

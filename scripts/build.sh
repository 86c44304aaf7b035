#!/usr/bin/env bash
# Configures and builds one flavour: release (default), test (ASan+UBSan), tsan, bench.
#   scripts/build.sh [release|test|tsan|bench] [extra ninja targets...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
flavour="${1:-release}"; shift || true
case "$flavour" in
  release) dir=build/release; opts=(-DCMAKE_BUILD_TYPE=Release -DPLUMORA_TESTS=OFF) ;;
  test)    dir=build/test;    opts=(-DCMAKE_BUILD_TYPE=Debug -DPLUMORA_SANITIZE=ON) ;;
  tsan)    dir=build/tsan;    opts=(-DCMAKE_BUILD_TYPE=Debug -DPLUMORA_TSAN=ON) ;;
  bench)   dir=build/bench;   opts=(-DCMAKE_BUILD_TYPE=Release -DPLUMORA_TESTS=OFF -DPLUMORA_BENCH=ON) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$ROOT/$dir" -- "$@"

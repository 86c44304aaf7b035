#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the sanitizer test build and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh" test
cd "$ROOT/build/test"
ctest --output-on-failure -j"$(nproc)" "$@"

#!/usr/bin/env bash
# Installs every build and test dependency (Debian 12) and fetches the source
# packages we build ourselves (Lua 5.1.5, LZMA SDK 9.22) into .deps/.
# Idempotent: a second run installs nothing new and keeps the unpacked sources.
#   bash scripts/setup.sh [--bench]   (--bench: also what scripts/bench-scene.sh needs)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS="$ROOT/.deps"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config git dpkg-dev xz-utils ccache ca-certificates
  zlib1g-dev libminizip-dev libpng-dev libjpeg-dev libwebp-dev
  libogg-dev libvorbis-dev libmpg123-dev
  libprotobuf-dev protobuf-compiler
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libopenal-dev libssl-dev libcurl4-openssl-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  rapidjson-dev nlohmann-json3-dev liblzma-dev
  clang libclang-rt-14-dev
  7zip lame sox openssl tzdata
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
)
# --bench adds the scene benchmark's X server and its peer (scripts/bench-scene.sh).
if [ "${1:-}" = "--bench" ]; then PACKAGES+=(xvfb xauth love); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
fi

# --- source packages, through a private deb-src list (the system's apt config is untouched)
LUA_TARBALL="lua5.1_5.1.5.orig.tar.gz"
LUA_SHA256=2640fc56a795f29d28ef15e13c34a47e223960b0240e8cb0a82d9b0738695333

# unpack_checked TARBALL SHA256 DEST: checks the tarball, unpacks it into a fresh DEST.
unpack_checked() {
  echo "$2  $1" | sha256sum -c - >/dev/null || { echo "sha256 mismatch: $1" >&2; exit 1; }
  rm -rf "$3"
  mkdir -p "$3"
  tar -xf "$1" -C "$3" --strip-components=1
  touch "$3/.unpacked"
}

# The private deb-src list names the hosts of the system's own apt sources
# (scripts/apt-src-list.sh); made once per run, before the first download.
src_list_ready=""
make_src_list() {
  if [ -n "$src_list_ready" ]; then return 0; fi
  local APT_SOURCELIST="" APT_SOURCEPARTS=""
  eval "$(apt-config shell APT_SOURCELIST Dir::Etc::sourcelist/f APT_SOURCEPARTS Dir::Etc::sourceparts/d)"
  bash "$ROOT/scripts/apt-src-list.sh" "$APT_SOURCELIST" "$APT_SOURCEPARTS" "$DEPS/apt"
  src_list_ready=1
}

# download_source NAME VERSION TARBALL-GLOB: the upstream tarball in .deps/download,
# fetched once.
download_source() {
  local name="$1" version="$2" glob="$3"
  local work="$DEPS/apt" dl="$DEPS/download"
  mkdir -p "$dl"
  local opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/sources.list.d"
              -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
  if ! ls "$dl"/$glob >/dev/null 2>&1; then
    make_src_list
    if [ ! -f "$work/lists/.updated" ]; then
      apt-get "${opts[@]}" update -q && touch "$work/lists/.updated"
    fi
    (cd "$dl" && apt-get "${opts[@]}" source --download-only "$name=$version")
  fi
}

download_source lzma 9.22-2.2 'lzma_9.22.orig.tar.*'
if [ ! -f "$DEPS/lzma/.unpacked" ]; then
  unpack_checked "$(ls "$DEPS"/download/lzma_9.22.orig.tar.* | head -n1)" \
    0fa2ec459701e403b72662cf920d252466910161fa2077dd0f6d7c078002da19 "$DEPS/lzma"
fi
# Lua and Box2D are unpacked (and patched) by apply_patches below.
download_source lua5.1 5.1.5-9 "$LUA_TARBALL"

# Our patches to the source packages (cmake/patches/<name>/*.patch: the Lua
# core's native exception status and friends, Box2D's compiled-in constants).
# .deps/<name>/.patched holds the sha256 of the patch set applied; when the set
# changes, the pristine sources are unpacked beside the tree, patched there and
# swapped in, so a patch that fails to apply leaves the old tree untouched.
# apply_patches NAME TARBALL SHA256
apply_patches() {
  local name="$1" tarball="$2" sha="$3"
  local patches=() p want have
  local tree="$DEPS/$name" fresh="$DEPS/$name.new"
  shopt -s nullglob
  patches=("$ROOT"/cmake/patches/"$name"/*.patch)
  shopt -u nullglob
  if [ "${#patches[@]}" -gt 0 ]; then
    want="$(cat "${patches[@]}" | sha256sum | cut -d' ' -f1)"
  else
    want="none"
  fi
  have="$(cat "$tree/.patched" 2>/dev/null || true)"
  if [ "$want" = "$have" ]; then return 0; fi
  unpack_checked "$DEPS/download/$tarball" "$sha" "$fresh"
  for p in "${patches[@]}"; do
    if ! patch -d "$fresh" -p1 --forward --batch --silent < "$p"; then
      echo "setup: patch $p does not apply to $name" >&2
      rm -rf "$fresh"
      exit 1
    fi
  done
  echo "$want" > "$fresh/.patched"
  rm -rf "$tree.old"
  if [ -d "$tree" ]; then mv "$tree" "$tree.old"; fi
  mv "$fresh" "$tree"
  rm -rf "$tree.old"
}

BOX2D_TARBALL="box2d_2.4.1.orig.tar.gz"
BOX2D_SHA256=d6b4650ff897ee1ead27cf77a5933ea197cbeef6705638dd181adc2e816b23c2
download_source box2d 2.4.1-3 "$BOX2D_TARBALL"

# one setup at a time re-extracts and patches the shared trees
exec 9> "$DEPS/.lua-patch.lock"
flock 9
apply_patches lua "$LUA_TARBALL" "$LUA_SHA256"
apply_patches box2d "$BOX2D_TARBALL" "$BOX2D_SHA256"
flock -u 9
echo "setup: ok"

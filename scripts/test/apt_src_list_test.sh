#!/usr/bin/env bash
# The private deb-src list of the set-up (scripts/apt-src-list.sh) over temporary
# apt configurations: it names the hosts those configurations use and no other,
# keeps their keyrings, is rebuilt (with its index folder) when they change, and
# leaves the configuration as it was.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SCRIPT="$ROOT/scripts/apt-src-list.sh"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
# The configurations name hosts made up for this run (under the reserved .test
# domain), so no real mirror appears anywhere in the test.
DOMAIN="m$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n').test"
# The scheme of the made-up mirror addresses (the hosts above are not real).
SCHEME=http
PROXY="proxy.$DOMAIN:3142"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_list NAME EXPECTED: the private list of case NAME is exactly EXPECTED.
expect_list() {
  local got
  got="$(cat "$TMP/$1/work/sources.list.d/src.sources" 2>/dev/null)"
  if [ "$got" != "$2" ]; then
    fail "$1: list differs"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$got") >&2
  fi
}

# run_case NAME: runs the script on $TMP/NAME/etc; its status.
run_case() {
  bash "$SCRIPT" "$TMP/$1/etc/sources.list" "$TMP/$1/etc/sources.list.d" "$TMP/$1/work" 2> "$TMP/$1/stderr"
}

new_case() {
  mkdir -p "$TMP/$1/etc/sources.list.d"
}

# --- deb822 sources naming another mirror: only its bookworm main URIs are taken
new_case mirror
cat > "$TMP/mirror/etc/sources.list.d/debian.sources" <<EOF
Types: deb
# a comment inside the stanza
URIs: ${SCHEME}://mirror.$DOMAIN/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: ${SCHEME}://security.$DOMAIN/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: ${SCHEME}://disabled.$DOMAIN/debian
Suites: bookworm
Components: main
Enabled: no
EOF
cat > "$TMP/mirror/etc/sources.list.d/old.sources.disabled" <<EOF
Types: deb
URIs: ${SCHEME}://ignored.$DOMAIN/debian
Suites: bookworm
Components: main
EOF
echo "deb ${SCHEME}://contrib-only.$DOMAIN/debian bookworm contrib" > "$TMP/mirror/etc/sources.list.d/extra.list"
before="$(cd "$TMP/mirror/etc" && find . -type f -exec sha256sum {} + | sort)"
run_case mirror || fail "mirror: exit status $?"
expect_list mirror "Types: deb-src
URIs: ${SCHEME}://mirror.$DOMAIN/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
hosts="$(grep -o 'https\?://[^/ ]*' "$TMP/mirror/work/sources.list.d/src.sources" | sort -u)"
[ "$hosts" = "${SCHEME}://mirror.$DOMAIN" ] || fail "mirror: hosts named: $hosts"
[ -d "$TMP/mirror/work/lists/partial" ] || fail "mirror: no lists folder"
after="$(cd "$TMP/mirror/etc" && find . -type f -exec sha256sum {} + | sort)"
[ "$before" = "$after" ] || fail "mirror: the apt configuration was changed"

# --- one-line entries: options, comments, a proxy, deb-src lines, duplicates
new_case oneline
cat > "$TMP/oneline/etc/sources.list" <<EOF
# deb ${SCHEME}://commented.$DOMAIN/debian bookworm main
deb [arch=amd64 signed-by=/etc/apt/keyrings/local.gpg] ${SCHEME}://$PROXY/debian bookworm main non-free-firmware # proxy
deb-src ${SCHEME}://src.$DOMAIN/debian bookworm main
  deb ${SCHEME}://$PROXY/debian bookworm main
deb [ trusted=yes ] file:/srv/archive bookworm main
deb ${SCHEME}://other-suite.$DOMAIN/debian bookworm-backports main
EOF
run_case oneline || fail "oneline: exit status $?"
expect_list oneline "Types: deb-src
URIs: ${SCHEME}://$PROXY/debian
Suites: bookworm
Components: main
Signed-By: /etc/apt/keyrings/local.gpg

Types: deb-src
URIs: ${SCHEME}://src.$DOMAIN/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: file:/srv/archive
Suites: bookworm
Components: main
Trusted: yes"

# --- a deb822 stanza with several URIs and an inline key, field names in any case
new_case inline
cat > "$TMP/inline/etc/sources.list.d/local.sources" <<EOF
types: deb deb-src
uris: ${SCHEME}://a.$DOMAIN/debian
 ${SCHEME}://b.$DOMAIN/debian
suites: bookworm
components: main
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UgrF6Ud
 -----END PGP PUBLIC KEY BLOCK-----
EOF
run_case inline || fail "inline: exit status $?"
key=" -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UgrF6Ud
 -----END PGP PUBLIC KEY BLOCK-----"
expect_list inline "Types: deb-src
URIs: ${SCHEME}://a.$DOMAIN/debian
Suites: bookworm
Components: main
Signed-By:
$key

Types: deb-src
URIs: ${SCHEME}://b.$DOMAIN/debian
Suites: bookworm
Components: main
Signed-By:
$key"

# --- the list follows the configuration: unchanged keeps the fetched indexes,
# a new host rebuilds the list and empties the index folder
new_case change
write_change() {
  printf 'Types: deb\nURIs: %s\nSuites: bookworm\nComponents: main\n' "$1" \
    > "$TMP/change/etc/sources.list.d/debian.sources"
}
write_change ${SCHEME}://first.$DOMAIN/debian
run_case change || fail "change: first run failed"
touch "$TMP/change/work/lists/.updated" "$TMP/change/work/lists/first_Sources"
run_case change || fail "change: second run failed"
[ -f "$TMP/change/work/lists/.updated" ] || fail "change: indexes dropped although nothing changed"
write_change ${SCHEME}://second.$DOMAIN/debian
run_case change || fail "change: third run failed"
expect_list change "Types: deb-src
URIs: ${SCHEME}://second.$DOMAIN/debian
Suites: bookworm
Components: main"
[ ! -e "$TMP/change/work/lists/.updated" ] && [ ! -e "$TMP/change/work/lists/first_Sources" ] ||
  fail "change: the old hosts' indexes were kept"
[ -d "$TMP/change/work/lists/partial" ] || fail "change: no lists folder after the rebuild"

# --- no source for the suite: a failure that says so, no list written
new_case none
echo "deb ${SCHEME}://deb.$DOMAIN/debian trixie main" > "$TMP/none/etc/sources.list"
if run_case none; then fail "none: succeeded without a source"; fi
grep -q "no apt source for the bookworm suite's main component" "$TMP/none/stderr" ||
  fail "none: message: $(cat "$TMP/none/stderr")"
[ ! -e "$TMP/none/work/sources.list.d/src.sources" ] || fail "none: a list was written"

# --- the set-up itself names no package host
if grep -n 'deb\.debian\.org' "$ROOT/scripts/setup.sh"; then fail "setup.sh names a package host"; fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "apt source list: all cases passed"

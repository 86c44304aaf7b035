#!/usr/bin/env bash
# Writes the private deb-src list through which scripts/setup.sh fetches source
# packages, from the system's own apt sources: every URI that apt uses for the
# bookworm suite's main component (deb or deb-src entries, one-line
# sources.list files and deb822 .sources files), each with its Signed-By and
# Trusted options. The system's configuration is only read.
#   scripts/apt-src-list.sh SOURCELIST SOURCEPARTS WORKDIR
# SOURCELIST: apt's sources.list (may be missing); SOURCEPARTS: its
# sources.list.d folder; WORKDIR: the private apt folder (sources.list.d/ and
# lists/ below it). When the list changes, WORKDIR/lists is emptied so that the
# indexes of the old hosts are fetched anew. Exits 1 when no source qualifies.
set -euo pipefail
SUITE=bookworm
COMPONENT=main

if [ "$#" -ne 3 ]; then
  echo "usage: $0 SOURCELIST SOURCEPARTS WORKDIR" >&2
  exit 2
fi
sourcelist="$1" parts="$2" work="$3"

# One-line entries: "deb [opt=value ...] URI SUITE COMPONENT...", "#" comments.
# Prints one record per qualifying URI: URI <tab> signed-by <tab> trusted.
one_line() {
  awk -v suite="$SUITE" -v component="$COMPONENT" '
    {
      sub(/#.*/, "")
      n = split($0, w, /[ \t]+/)
      i = 1
      if (w[i] == "") i++
      if (w[i] != "deb" && w[i] != "deb-src") next
      i++
      signed = ""; trusted = ""
      if (substr(w[i], 1, 1) == "[") {
        options = ""
        while (i <= n) {
          options = options " " w[i]
          if (w[i] ~ /\]$/) break
          i++
        }
        i++
        gsub(/[\[\]]/, " ", options)
        m = split(options, o, /[ \t]+/)
        for (j = 1; j <= m; j++) {
          if (o[j] ~ /^signed-by=/) signed = substr(o[j], 11)
          if (o[j] ~ /^trusted=/) trusted = substr(o[j], 9)
        }
      }
      uri = w[i]; dist = w[i + 1]
      if (uri == "" || dist != suite) next
      for (j = i + 2; j <= n; j++) {
        if (w[j] == component) { printf "%s\t%s\t%s\n", uri, signed, trusted; next }
      }
    }' "$@"
}

# deb822 stanzas. A multi-line Signed-By (an inline key) is kept as written,
# its line breaks encoded as "\n" in the record.
deb822() {
  awk -v suite="$SUITE" -v component="$COMPONENT" '
    function has(list, word,   k, m, a) {
      m = split(list, a, /[ \t]+/)
      for (k = 1; k <= m; k++) if (a[k] == word) return 1
      return 0
    }
    function flush(   k, m, a) {
      if (seen && enabled != "no" && (has(types, "deb") || has(types, "deb-src")) &&
          has(suites, suite) && has(components, component)) {
        m = split(uris, a, /[ \t]+/)
        for (k = 1; k <= m; k++) if (a[k] != "") printf "%s\t%s\t%s\n", a[k], signed, trusted
      }
      seen = 0; types = uris = suites = components = signed = trusted = enabled = ""; field = ""
    }
    FNR == 1 { flush() }
    /^#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ {
      line = $0
      if (field == "uris") uris = uris " " line
      else if (field == "suites") suites = suites " " line
      else if (field == "components") components = components " " line
      else if (field == "types") types = types " " line
      else if (field == "signed-by") signed = signed "\\n" line
      next
    }
    {
      seen = 1
      colon = index($0, ":")
      if (colon == 0) { field = ""; next }
      field = tolower(substr($0, 1, colon - 1))
      value = substr($0, colon + 1)
      sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "components") components = value
      else if (field == "signed-by") signed = value
      else if (field == "trusted") trusted = tolower(value)
      else if (field == "enabled") enabled = tolower(value)
    }
    END { flush() }' "$@"
}

records() {
  if [ -f "$sourcelist" ]; then one_line "$sourcelist"; fi
  if [ -d "$parts" ]; then
    local f lists=() stanzas=()
    for f in "$parts"/*.list; do
      if [ -f "$f" ]; then lists+=("$f"); fi
    done
    for f in "$parts"/*.sources; do
      if [ -f "$f" ]; then stanzas+=("$f"); fi
    done
    if [ "${#lists[@]}" -gt 0 ]; then one_line "${lists[@]}"; fi
    if [ "${#stanzas[@]}" -gt 0 ]; then deb822 "${stanzas[@]}"; fi
  fi
}

# One stanza per URI (its first entry wins), in the order apt reads them.
list="$(records | awk -F '\t' -v suite="$SUITE" -v component="$COMPONENT" '
  !($1 in done) {
    done[$1] = 1
    printf "%sTypes: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", (n++ ? "\n" : ""), $1, suite, component
    if ($2 != "") {
      signed = $2
      gsub(/\\n/, "\n", signed)
      printf "Signed-By:%s%s\n", (substr(signed, 1, 1) == "\n" ? "" : " "), signed
    }
    if ($3 != "") printf "Trusted: %s\n", $3
  }')"
if [ -z "$list" ]; then
  echo "setup: no apt source for the $SUITE suite's $COMPONENT component in $sourcelist or $parts;" \
       "add one (any mirror) and run setup again" >&2
  exit 1
fi

target="$work/sources.list.d/src.sources"
mkdir -p "$work/sources.list.d"
if [ -f "$target" ] && [ "$(cat "$target")" = "$list" ]; then
  mkdir -p "$work/lists/partial"
  exit 0
fi
printf '%s\n' "$list" > "$target.new"
mv "$target.new" "$target"
rm -rf "$work/lists"
mkdir -p "$work/lists/partial"

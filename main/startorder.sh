#!/usr/bin/env bash
# Writes main/startorder.txt: the functions that `corvctl mcp` runs from its
# start to the tools/list answer, in the order the linker is to place them
# side by side, so that a short run touches few pages of code. Run it after a
# change to what start-up does; a name that no longer exists is skipped by the
# linker, so an old list only makes start-up a little slower, never wrong.
# Needs valgrind. Usage: main/startorder.sh [BUILD_FOLDER]   (build unless given)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
tool="$build/corvctl"
profile="$(mktemp)"
trap 'rm -f "$profile"' EXIT

printf '%s\n' \
  '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"startorder","version":"1"}}}' \
  '{"jsonrpc":"2.0","method":"notifications/initialized"}' \
  '{"jsonrpc":"2.0","id":2,"method":"tools/list"}' |
  valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$profile" "$tool" mcp >/dev/null

# Every function the run entered, by its linker name.
ran="$(grep -oP '^c?fn=\(\d+\) \K[A-Za-z_][A-Za-z0-9_.$]*$' "$profile" | sort -u)"
{
  echo "# Functions that start-up runs, placed together by the linker (main/startorder.sh writes this)."
  echo "$ran"
  # Under valgrind the C library picks the AVX2 string functions; on the
  # machine itself it may pick their EVEX or AVX-512 forms.
  for base in $(echo "$ran" | grep -oP '^__[a-z]+(?=_avx)' | sort -u); do
    nm "$tool" | grep -oP " [Tt] \K${base}_(evex|avx512)[A-Za-z0-9_]*$" || true
  done | sort -u
} >"$root/main/startorder.txt"
echo "startorder: $(grep -vc '^#' "$root/main/startorder.txt") functions in main/startorder.txt" >&2

#!/usr/bin/env bash
# Formats every tracked C++ source in place with clang-format 14 and the
# tree's .clang-format.
#   format.sh          formats the files
#   format.sh --check  changes nothing; fails, naming the files, when any of
#                      them is not formatted (the test "Format" runs this)
# The fuzz corpora are left out. The tree tracks no generated or third-party
# sources: the toolkit's generated files live in the build folders, and the
# libraries come from Debian packages.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

mode="${1:-format}"
case "$mode" in
  format | --check) ;;
  *)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac

# clang-format-14, or a clang-format whose version is 14: another version
# formats the same style differently.
clang_format=""
if command -v clang-format-14 >/dev/null 2>&1; then
  clang_format="clang-format-14"
elif command -v clang-format >/dev/null 2>&1 \
  && clang-format --version | grep -q 'clang-format version 14\.'; then
  clang_format="clang-format"
fi
if [ -z "$clang_format" ]; then
  echo "format.sh: clang-format 14 is not installed; install the Debian package clang-format-14" \
    "(scripts/deps.sh test does)" >&2
  exit 1
fi

if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format.sh: $root is not a git checkout: the files to format are the tracked ones" >&2
  exit 1
fi

sources() {
  git -C "$root" ls-files -z -- '*.h' '*.hpp' '*.cpp' '*.cc' ':(exclude)fuzz/corpus/**'
}

cd "$root"
if [ "$mode" = format ]; then
  sources | xargs -0 -r -P"$(nproc)" -n 16 "$clang_format" -i --style=file
  exit 0
fi

# One clang-format reads the files in turn, so its messages come out whole
# and the names can be read from them.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if sources | xargs -0 -r "$clang_format" --dry-run -Werror --style=file 2>"$log"; then
  exit 0
fi
unformatted="$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' "$log" | sort -u)"
if [ -z "$unformatted" ]; then
  cat "$log" >&2
  echo "format.sh: $clang_format failed" >&2
  exit 1
fi
echo "Not formatted (scripts/format.sh formats them):" >&2
echo "$unformatted" >&2
exit 1

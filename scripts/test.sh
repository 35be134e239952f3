#!/usr/bin/env bash
# Installs what is missing, builds Zarn with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test under a virtual X display.
# The build uses clang (it compiles the tests about twice as fast as gcc),
# which also builds the fuzz targets: their libFuzzer coverage is in the
# libraries alone, which the tests link as they are, and the fuzz targets run
# as tests (label "fuzz").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" test
build="$root/build/test"
jobs="${ZARN_JOBS:-$(nproc)}"
export CC=clang CXX=clang++
# The compiler cache hashes paths inside the tree relative to it, so that a
# clone at another path (a fresh CI checkout) reuses what the last one built.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# The test programs' precompiled headers: the cache keys on the header's
# contents, not on its build time or the macros it was made with.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# A file the cache has not seen is compiled once, not preprocessed first: the
# compiler's own dependency list stands in for the preprocessor's output.
export CCACHE_DEPEND=1

# Line tables are all the sanitizers' reports need, and they compile and link
# faster than full debug information. The test programs compile eight files
# at a time, which halves their share of a build from nothing.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=ON -DZARN_BUILD_TESTS=ON \
  -DZARN_BUILD_FUZZ=ON -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
  -DZARN_UNITY_TESTS=ON
cmake --build "$build" -j"$jobs"
cd "$build"
# Every test runs once: a test that fails has found a fault. The long forms
# of the seeded runs (label "long") run by hand: ctest -L long. The display
# never resets: a virtual server that resets when its last client leaves
# refuses the next test's connection while it does.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -LE long -j"$jobs"

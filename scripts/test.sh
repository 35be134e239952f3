#!/usr/bin/env bash
# Installs what is missing, builds Zarn with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test under a virtual X display.
# The fuzz targets are built by a second, clang build of only the libraries
# they link, and run as tests of the first (label "fuzz").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" test
build="$root/build/test"
jobs="${ZARN_JOBS:-$(nproc)}"

fuzz_args=()
if command -v clang++ >/dev/null 2>&1; then
  fuzz_build="$root/build/fuzz"
  CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DZARN_SANITIZE=ON -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_FUZZ=ON
  cmake --build "$fuzz_build" -j"$jobs" --target zarn_fuzzers
  fuzz_args=(-DZARN_FUZZERS_DIR="$fuzz_build/fuzz")
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=ON -DZARN_BUILD_TESTS=ON "${fuzz_args[@]}"
cmake --build "$build" -j"$jobs"
cd "$build"
exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --repeat until-pass:2 -j"$jobs"

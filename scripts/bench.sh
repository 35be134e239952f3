#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; arguments go to every
# benchmark executable (for example --benchmark_filter=Subdivision).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" bench
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCH=ON
cmake --build "$build" -j"$(nproc)"
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  xvfb-run -a "$b" "$@"
done

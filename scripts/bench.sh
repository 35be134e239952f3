#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; arguments go to every
# benchmark executable (for example --benchmark_filter=Subdivision).
# ZARN_BENCH_MALLOC=nommap runs them with glibc's mmap and trimming off (set
# before any allocation, for Zarn and its peers alike), so that the peers'
# large blocks are not mapped and unmapped every round.
set -euo pipefail
if [ "${ZARN_BENCH_MALLOC:-}" = nommap ]; then
  export GLIBC_TUNABLES="glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=18446744073709551615"
fi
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

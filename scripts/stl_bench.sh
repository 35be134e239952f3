#!/usr/bin/env bash
# Binary STL import of a real 187,974-triangle file (from the Debian package
# cura, fetched once into build/bench/data) against assimp's reader alone and
# with its vertex-joining step: each read in a fresh process, alternating,
# the minimum of 9 per side, under glibc's allocator defaults and with
# mmap off and no trimming on both sides. Builds io_bench in build/bench.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"
data="$build/data"
file="$data/UltimakerRobot_support.stl"
rounds="${ROUNDS:-9}"

if [ ! -f "$file" ]; then
  mkdir -p "$data/deb"
  (cd "$data/deb" && apt-get download cura)
  dpkg-deb --fsys-tarfile "$data"/deb/cura_*.deb |
    tar -x -O ./usr/share/cura/resources/meshes/UltimakerRobot_support.stl > "$file"
  rm -rf "$data/deb"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCH=ON >/dev/null
nice ninja -C "$build" -j2 io_bench >/dev/null

# one read in a fresh process: its time in milliseconds
once() {
  ZARN_BENCH_STL="$file" ZARN_BENCH_MMAP_OFF="$1" xvfb-run -a "$build/bench/io_bench" \
    --benchmark_filter="^$2/iterations" --benchmark_format=csv 2>/dev/null | awk -F, '/^"BM_/ { print $3 }'
}

for mmapOff in 0 1; do
  declare -A best=()
  for ((r = 0; r < rounds; ++r)); do
    for name in BM_ZarnImportRealStl BM_AssimpReadRealStl/plain BM_AssimpReadRealStl/joined; do
      t="$(once "$mmapOff" "$name")"
      if [ -z "${best[$name]:-}" ] || awk -v a="$t" -v b="${best[$name]}" 'BEGIN { exit !(a < b) }'; then
        best[$name]="$t"
      fi
    done
  done
  zarn="${best[BM_ZarnImportRealStl]}"
  plain="${best[BM_AssimpReadRealStl/plain]}"
  joined="${best[BM_AssimpReadRealStl/joined]}"
  echo "mmap off: $mmapOff  Zarn ${zarn} ms  assimp ${plain} ms  assimp+join ${joined} ms  " \
    "ratio to assimp $(awk -v a="$zarn" -v b="$plain" 'BEGIN { printf "%.2f", a / b }')" \
    "ratio to assimp+join $(awk -v a="$zarn" -v b="$joined" 'BEGIN { printf "%.2f", a / b }')"
  unset best
done

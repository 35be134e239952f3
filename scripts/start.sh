#!/usr/bin/env bash
# Installs what is missing, builds Zarn in Release and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_TESTS=OFF
cmake --build "$build" -j"$(nproc)"
exec "$build/zarn" "$@"

#!/usr/bin/env bash
# Installs what building and running Zarn needs and is missing, builds Zarn
# in Release and starts it; arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
jobs="$(nproc)"

echo "== Checking the Debian packages Zarn needs to build and run"
"$root/scripts/deps.sh" run

if [ ! -x "$build/zarn" ]; then
  echo "== Building Zarn in $build with $jobs jobs"
  echo "   The first build compiles about 300 files: roughly 4 minutes on two cores, 2 on four."
  echo "   ccache keeps what it compiles, so later builds take seconds to a minute."
else
  echo "== Bringing the build in $build up to date"
fi
# the build compiles through ccache whenever it is installed (deps.sh installs it)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs"

echo "== Starting Zarn ($build/zarn)"
exec "$build/zarn" "$@"

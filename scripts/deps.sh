#!/usr/bin/env bash
# Installs the Debian 12 packages of one use of the tree, skipping those
# already present; runs apt-get through sudo when not root.
#   deps.sh run    what building and running Zarn needs (the default)
#   deps.sh test   that, and the test framework, the peer readers and test
#                  data the tests use, the fuzz toolchain, the formatter
#                  the test "Format" runs, the comma locale
#   deps.sh bench  that of run, and the benchmarks and their peers
set -euo pipefail

mode="${1:-run}"

run_packages=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev libqt5opengl5-dev qt5-image-formats-plugins
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libfreetype-dev libftgl-dev lib3ds-dev libtiff-dev
  fonts-roboto-unhinted
  libeigen3-dev libassimp-dev
)
test_packages=(
  libgtest-dev libgmock-dev libxml2-dev
  xvfb xauth
  clang libclang-rt-14-dev
  clang-format-14
  locales
  openscad-testing-data minetest-data gl-117-data stormbaancoureur-data
  povray
  python3-ezdxf
)
bench_packages=(
  libbenchmark-dev libosd-dev libcgal-dev
  xvfb xauth
)

case "$mode" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  bench) packages=("${run_packages[@]}" "${bench_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test|bench]" >&2
    exit 2
    ;;
esac

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The interchange tests read and write numbers under a comma locale.
if [ "$mode" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Making the de_DE.UTF-8 locale for the tests"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

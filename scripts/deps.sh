#!/usr/bin/env bash
# Installs the Debian 12 packages Zarn needs to build, test and benchmark,
# skipping those already present. Runs apt-get through sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev libqt5opengl5-dev qt5-image-formats-plugins
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libfreetype-dev libftgl-dev lib3ds-dev libtiff-dev
  fonts-roboto-unhinted
  libeigen3-dev libassimp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libosd-dev libcgal-dev
  xvfb xauth
  clang libclang-rt-14-dev
  locales
  openscad-testing-data minetest-data gl-117-data stormbaancoureur-data
  povray
  python3-ezdxf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The interchange tests read and write numbers under a comma locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

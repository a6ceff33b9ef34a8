#!/usr/bin/env bash
# install-deps.sh [tests] [bench] [fuzz]: installs, from Debian's packages,
# what the product needs (the module and fxhost) and what the named extras
# need, when the machine lacks it. Safe to run again: it installs nothing
# twice.
#   (always)  the product: compilers, CMake, glbinding, EGL and Mesa's
#             software renderer, fmt, CLI11, libpng
#   tests     GoogleTest and GoogleMock (./test.sh)
#   bench     Google Benchmark (./bench.sh)
#   fuzz      clang and its fuzzer and sanitizer runtimes (CI's fuzz step)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libglbinding-dev libegl1-mesa-dev libgl1-mesa-dri
  libfmt-dev libcli11-dev libpng-dev
)
for group in "$@"; do
  case $group in
    tests) packages+=(libgtest-dev libgmock-dev) ;;
    bench) packages+=(libbenchmark-dev) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *)
      echo "install-deps.sh: unknown group '$group' (tests, bench or fuzz)" >&2
      exit 2
      ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

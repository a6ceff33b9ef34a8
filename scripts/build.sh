#!/usr/bin/env bash
# build.sh BUILD_DIR [cmake options...] [--target TARGET...]: configures the
# project with the options and builds the targets (all when none is named).
# BUILD_DIR is taken from the caller's folder. CMAKE_BUILD_PARALLEL_LEVEL
# chooses the number of build jobs (default: every processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1
shift
options=()
targets=()
while (($#)); do
  if [[ $1 == --target ]]; then
    shift
    targets+=("$@")
    break
  fi
  options+=("$1")
  shift
done
cmake -S "$root" -B "$build_dir" -G Ninja "${options[@]}" >/dev/null
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if ((${#targets[@]})); then
  cmake --build "$build_dir" --parallel "$jobs" --target "${targets[@]}"
else
  cmake --build "$build_dir" --parallel "$jobs"
fi

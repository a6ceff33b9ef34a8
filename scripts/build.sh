#!/usr/bin/env bash
# build.sh BUILD_DIR [cmake options...] [--target TARGET...]: configures the
# project with the options and builds the targets (all when none is named).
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
if ((${#targets[@]})); then
  cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"
else
  cmake --build "$build_dir" --parallel "$(nproc)"
fi

#!/usr/bin/env bash
# Sets up the machine, builds the module and fxhost (nothing else), and
# renders the default clip through the headless host: every load at its
# default, every output checked against its input. Arguments go to
# `fxhost render` (see build/bin/fxhost render --help) and mean what they
# mean in the caller's folder: nothing here changes folder.
#   SNOOZLE_BUILD_DIR   the build folder (default: build/ in the checkout)
#   SNOOZLE_SKIP_BUILD  1: use that folder as it is built; install, configure
#                       and build nothing
#   CMAKE_BUILD_PARALLEL_LEVEL  build jobs (default: every processor)
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build_dir=${SNOOZLE_BUILD_DIR:-$root/build}
if [[ ${SNOOZLE_SKIP_BUILD:-0} != 1 ]]; then
  "$root/scripts/install-deps.sh"
  # A new build directory is configured for the product alone; one that
  # ./test.sh configured keeps its tests. The benchmarks are turned off: a
  # folder ./bench.sh used builds them again when ./bench.sh runs.
  options=(-DSNOOZLE_BENCH=OFF)
  [[ -f $build_dir/CMakeCache.txt ]] || options+=(-DBUILD_TESTING=OFF)
  "$root/scripts/build.sh" "$build_dir" "${options[@]}" --target RurozeraSnoozle fxhost
fi
fxhost=$build_dir/bin/fxhost
if [[ ! -x $fxhost ]]; then
  echo "run.sh: $fxhost is not built (SNOOZLE_SKIP_BUILD=1 runs a built folder as it is)" >&2
  exit 1
fi
exec "$fxhost" render "$@"

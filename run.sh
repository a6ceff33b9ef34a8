#!/usr/bin/env bash
# Sets up the machine, builds the module and fxhost (nothing else), and
# renders the default clip through the headless host: every load at its
# default, every output checked against its input. Arguments go to
# `fxhost render` (see build/bin/fxhost render --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build_dir=build
# A new build directory is configured for the product alone; one that
# ./test.sh or ./bench.sh configured keeps its settings.
options=()
[[ -f $build_dir/CMakeCache.txt ]] || options=(-DBUILD_TESTING=OFF)
scripts/build.sh "$build_dir" "${options[@]}" --target RurozeraSnoozle fxhost
exec "$build_dir/bin/fxhost" render "$@"

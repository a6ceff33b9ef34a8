#!/usr/bin/env bash
# Sets up the machine, builds the module, fxhost and every test, and runs
# every test through CTest. Exits non-zero when a test fails. Arguments go
# to ctest and mean what they mean in the caller's folder: nothing here
# changes folder.
#   SNOOZLE_BUILD_DIR   the build folder (default: build/ in the checkout)
#   SNOOZLE_CMAKE_ARGS  more configure options, e.g. -DSNOOZLE_WERROR=ON
#   CMAKE_BUILD_PARALLEL_LEVEL  build jobs, CTEST_PARALLEL_LEVEL tests at
#                       once (default for both: every processor)
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh" tests
build_dir=${SNOOZLE_BUILD_DIR:-$root/build}
# shellcheck disable=SC2086 # the options are words
"$root/scripts/build.sh" "$build_dir" -DBUILD_TESTING=ON ${SNOOZLE_CMAKE_ARGS:-}
ctest --test-dir "$build_dir" --output-on-failure \
  --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"

#!/usr/bin/env bash
# Sets up the machine, builds the module, fxhost and every test, and runs
# every test through CTest. Exits non-zero when a test fails. Arguments go
# to ctest; SNOOZLE_BUILD_DIR and SNOOZLE_CMAKE_ARGS choose another build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh tests
build_dir=${SNOOZLE_BUILD_DIR:-build}
# shellcheck disable=SC2086 # the options are words
scripts/build.sh "$build_dir" -DBUILD_TESTING=ON ${SNOOZLE_CMAKE_ARGS:-}
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"

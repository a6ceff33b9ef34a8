#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test through CTest. Exits
# non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build_dir=${SNOOZLE_BUILD_DIR:-build}
scripts/build.sh "$build_dir" ${SNOOZLE_CMAKE_ARGS:-}
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"

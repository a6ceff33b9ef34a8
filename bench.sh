#!/usr/bin/env bash
# Builds the benchmarks (and only what they need) and runs them (a few
# minutes): prints the table of figures and ratios and writes it, with the
# machine it came from, to bench/RESULTS.md; Google Benchmark's JSON goes to
# BUILD_DIR/bench.json.
# Arguments go to the benchmark program, e.g. --benchmark_filter=busy_loop;
# a run with arguments writes its table to BUILD_DIR/bench-results.md instead.
# Arguments mean what they mean in the caller's folder: nothing here changes
# folder. --help prints this text and builds nothing.
#   SNOOZLE_BUILD_DIR   the build folder (default: build/ in the checkout);
#                       a new one, or one that ./run.sh or ./test.sh uses
#   SNOOZLE_CMAKE_ARGS  more configure options
#   CMAKE_BUILD_PARALLEL_LEVEL  build jobs (default: every processor)
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
  echo
  echo "The benchmark program's own options (Google Benchmark's) are listed by"
  echo "  BUILD_DIR/bin/snoozle-bench --help   once ./bench.sh has built it."
  exit 0
fi
# The test support the benchmarks link needs GoogleTest as well.
"$root/scripts/install-deps.sh" tests bench
build_dir=${SNOOZLE_BUILD_DIR:-$root/build}
# A new build directory is configured without the tests; one that ./test.sh
# configured keeps them. ./run.sh turns the benchmarks off again in a folder
# it shares.
options=(-DSNOOZLE_BENCH=ON)
[[ -f $build_dir/CMakeCache.txt ]] || options+=(-DBUILD_TESTING=OFF)
# shellcheck disable=SC2086 # the options are words
"$root/scripts/build.sh" "$build_dir" "${options[@]}" ${SNOOZLE_CMAKE_ARGS:-} --target snoozle-bench
# Sanitizer builds measure the sanitizers.
if grep -Eq '^SNOOZLE_(SANITIZE|TSAN):BOOL=ON' "$build_dir/CMakeCache.txt"; then
  echo "bench.sh: $build_dir is a sanitizer build; benchmark a plain one (SNOOZLE_BUILD_DIR)" >&2
  exit 1
fi
results=$root/bench/RESULTS.md
(($#)) && results=$build_dir/bench-results.md
"$build_dir/bin/snoozle-bench" --benchmark_out="$build_dir/bench.json" \
  --benchmark_out_format=json --results="$results" "$@"

#!/usr/bin/env bash
# Builds everything with the sanitizers and runs every test. Usage: scripts/test.sh [--ci] [ctest args...]
# With --ci (the CI build, .ci/run) the same build also compiles the benchmarks and the fuzz targets,
# which are not run, so that nothing rots without a second build of the tree; debug information
# is kept to line tables, which is all a sanitizer report needs. A CI machine starts without a compiler
# cache, so that build precompiles headers (PENDREL_PCH) and compiles each module's sources in unity
# batches (PENDREL_UNITY_MODULES); a developer's build keeps compiling file by file through ccache,
# which can keep neither.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
extra=()
if [[ ${1:-} == --ci ]]; then
  shift
  # No new include cycle between the units of a module, and none of the known ones grows.
  python3 "$root/scripts/unit-cycles.py" --known "$root/scripts/unit-cycles.known" "$root"
  extra=(-DPENDREL_BENCH=ON -DPENDREL_FUZZ_REPLAY=ON -DPENDREL_PCH=ON -DPENDREL_UNITY_MODULES=ON -DPENDREL_MOC_ON_DEMAND=ON -DPENDREL_TEST_BATCHES=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
  "$root/scripts/install-deps.sh" program tests bench
else
  "$root/scripts/install-deps.sh" program tests
fi
build="$root/build/test"
jobs=$(nproc)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPENDREL_SANITIZE=ON -DPENDREL_TESTS=ON -DPENDREL_WERROR=ON \
  -DPENDREL_SHARED_MODULES=ON "${extra[@]}"
started=$SECONDS
cmake --build "$build" --parallel "$jobs"
echo "Build took $((SECONDS - started)) s on $jobs processors"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
# Many tests spend their time waiting on child processes and servers, so a few more run at once
# than there are processors.
exec ctest --output-on-failure --parallel "$((jobs + 2))" --timeout 600 "$@"

#!/usr/bin/env bash
# The one test command: installs what is missing, builds from nothing and runs the whole suite,
# once as a normal build and once under AddressSanitizer and UndefinedBehaviorSanitizer; in
# between, the threads test alone under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh
jobs=$(nproc)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build

# Scanners and factories on many threads at once, under ThreadSanitizer: only threads_test and
# what it links are built. tsan.supp names the races it reports inside uninstrumented libraries.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAD_TSAN=ON \
  -DAD_BUILD_BENCHMARKS=OFF
cmake --build build-tsan -j "$jobs" --target threads_test
# setarch -R: GCC 12's ThreadSanitizer cannot map its shadow memory under the address-space
# randomisation of newer kernels (vm.mmap_rnd_bits 32).
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/threads/tsan.supp" \
  setarch "$(uname -m)" -R build-tsan/tests/threads/threads_test

# The fuzz targets are built with clang and replay their seed corpora once; fuzzing itself is
# done by hand (scripts/fuzz.sh fuzz <target> <seconds>).
scripts/fuzz.sh run-corpus

ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite build-asan -DAD_SANITIZE=ON

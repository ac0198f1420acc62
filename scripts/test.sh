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

# The plug-in and adapter tests under clang's UndefinedBehaviorSanitizer, whose vptr check (GCC's
# lacks it) catches an object used or deleted through an interface it does not have. Only these
# tests and what they link are built. clang links the sanitizer runtime statically into programs
# only, so the plug-in library (linked with --no-undefined) and the tests share the shared one.
ubsan_runtime=$(dirname "$(clang++-14 -print-file-name=libclang_rt.ubsan_standalone-x86_64.so)")
ubsan_link="-fsanitize=undefined -shared-libsan -Wl,-rpath,$ubsan_runtime"
cmake -S . -B build-ubsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DAD_BUILD_BENCHMARKS=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  "-DCMAKE_EXE_LINKER_FLAGS=$ubsan_link" "-DCMAKE_SHARED_LINKER_FLAGS=$ubsan_link"
ubsan_tests=(plugin/plugin_entry_points_test plugin/plugin_library_test
  industrial/asset_discovery/adapters/adapters_test industrial/asset_discovery/adapters/adapter_api8_test
  industrial/asset_discovery/adapters/abandoned_hit_chain_test)
cmake --build build-ubsan -j "$jobs" --target "${ubsan_tests[@]##*/}"
for test in "${ubsan_tests[@]}"; do
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "build-ubsan/tests/$test" --gtest_brief=1
done

# The fuzz targets are built with clang and replay their seed corpora once; fuzzing itself is
# done by hand (scripts/fuzz.sh fuzz <target> <seconds>).
scripts/fuzz.sh run-corpus

ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite build-asan -DAD_SANITIZE=ON

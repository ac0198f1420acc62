#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, with clang) into build-fuzz/ and runs them.
#   scripts/fuzz.sh run-corpus            runs every fuzz target once over its seed corpus (CI)
#   scripts/fuzz.sh fuzz <target> <secs> [libFuzzer options...]
#                                         fuzzes one target, e.g. fuzz_post_processors, for secs
# FUZZ_NO_BUILD=1 skips the build (for several fuzz runs started in parallel after one build).
# New inputs go to build-fuzz/corpus/<name>/, crashes to build-fuzz/artifacts/<name>/; copy a
# crash into fuzz/corpus/<name>/ (and a unit test) once it is fixed. A target with a dictionary
# fuzz/dict/<name>.dict is fuzzed with it. Frames of real captures can join the runtime corpus of
# fuzz_packets (never the committed one):
#   cmake --build build-fuzz --target make_fuzz_seeds
#   build-fuzz/make_fuzz_seeds captures build-fuzz/corpus/packets ../shared/captures/*/*.pcap*
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}

usage() {
  echo "usage: $0 run-corpus | fuzz <target> <seconds> [libFuzzer options...]" >&2
  exit 2
}

build_targets() {
  [ "${FUZZ_NO_BUILD:-0}" = 1 ] && return 0
  cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14
  cmake --build "$build" --target fuzz_all
}

seed_dir() { echo "$root/fuzz/corpus/${1#fuzz_}"; }

run_corpus() {
  local status=0 target name
  for target in "$build"/fuzz_*; do
    [ -x "$target" ] && [ -f "$target" ] || continue
    name=$(basename "$target")
    echo "== $name"
    "$target" -runs=0 "$(seed_dir "$name")" || status=1
  done
  return $status
}

fuzz() {
  local name=$1 seconds=$2
  shift 2
  local target="$build/$name"
  [ -x "$target" ] || { echo "no fuzz target $name in $build" >&2; exit 2; }
  local corpus="$build/corpus/${name#fuzz_}" artifacts="$build/artifacts/${name#fuzz_}/"
  local dict="$root/fuzz/dict/${name#fuzz_}.dict" options=()
  [ -f "$dict" ] && options+=("-dict=$dict")
  mkdir -p "$corpus" "$artifacts"
  "$target" -max_total_time="$seconds" -artifact_prefix="$artifacts" -print_final_stats=1 \
    "${options[@]}" "$@" "$corpus" "$(seed_dir "$name")"
}

case "${1:-}" in
  run-corpus)
    [ $# -eq 1 ] || usage
    build_targets
    run_corpus
    ;;
  fuzz)
    [ $# -ge 3 ] || usage
    build_targets
    fuzz "${@:2}"
    ;;
  *) usage ;;
esac

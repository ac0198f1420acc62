#!/usr/bin/env bash
# Shows that the work tree reports exactly what an earlier commit reports: builds both (Release),
# runs the host program of each over the same inputs and compares stdout and stderr byte for
# byte. Inputs: the scan benchmarks' rule set (written by make_bench_rules of the work tree, so
# that both sides get the same rules even when the commit predates the tool) over every capture
# of ../shared/captures/ (skipped when absent), the frames of the packet fuzz seeds and the
# example capture; and the example rules over the example capture. Trace level 800 with
# "verboseOutput" on, so that every per-match trace line counts too; no profiling, whose figures
# differ from run to run. Only timing figures are blanked before comparing: the summary's
# seconds and frames per second, and the elapsed times of the creation trace lines.
#   scripts/check-identity.sh <commit> [<work folder>]
# The work folder (default build-identity/) keeps both builds, so that a second run rebuilds only
# what changed. Exit status 0 when every output is identical, 1 otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <commit> [<work folder>]" >&2
  exit 2
fi
commit=$(git -C "$root" rev-parse --verify "$1^{commit}")
work=$(mkdir -p "${2:-$root/build-identity}" && cd "${2:-$root/build-identity}" && pwd)
jobs=${JOBS:-6}
base_src="$work/base-$commit/src"
base_build="$work/base-$commit/build"
tree_build="$work/tree"
inputs="$work/inputs"
out="$work/out"

configure() {  # <source> <build> <options...>
  local src=$1 build=$2
  shift 2
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  fi
}

# The commit as an archive, not a git worktree: nothing is written into the repository.
if [ ! -d "$base_src" ]; then
  mkdir -p "$base_src"
  git -C "$root" archive "$commit" | tar -x -C "$base_src"
fi
echo "building $commit" >&2
configure "$base_src" "$base_build" -DAD_BUILD_TESTS=OFF -DAD_BUILD_BENCHMARKS=OFF
cmake --build "$base_build" -j "$jobs" --target asset_discovery_host >/dev/null
echo "building the work tree" >&2
configure "$root" "$tree_build" -DAD_BUILD_TESTS=OFF
cmake --build "$tree_build" -j "$jobs" --target asset_discovery_host make_bench_rules make_example \
  >/dev/null

rm -rf "$inputs" "$out"
mkdir -p "$inputs" "$out"
"$tree_build/benchmarks/scan/make_bench_rules" "$inputs/bench" "$root/fuzz/corpus/packets"
"$tree_build/host/make_example" "$inputs/example" >/dev/null
printf 'verboseOutput: true\n' >"$inputs/settings.yaml"

captures=("$inputs/bench/seed_frames.pcap" "$inputs/example/sample.pcap")
shared="$root/../shared/captures"
if [ -d "$shared" ]; then
  while IFS= read -r -d '' capture; do
    captures+=("$capture")
  done < <(find "$shared" -type f \( -name '*.pcap' -o -name '*.pcapng' \) -print0 | sort -z)
else
  echo "skipping the shared captures: $shared is absent" >&2
fi

# One run of a build's host program: stdout, stderr and exit status, timing figures blanked.
run() {  # <build> <name> <rules folder> <capture>
  local build=$1 name=$2 rules=$3 capture=$4 status=0
  "$build/host/asset_discovery_host" --library "$build/industrial/asset_discovery/plugin/libasset_discovery.so" \
    --rules "$rules/rules.zip" --protocol-stacks "$rules/protocol_stack_table.yaml" \
    --product-attributes "$rules/product_attributes.yaml" --settings "$inputs/settings.yaml" \
    --trace-level 800 "$capture" >"$out/$name.stdout" 2>"$out/$name.stderr" || status=$?
  echo "exit status $status" >>"$out/$name.stderr"
  sed -i -E 's/"(seconds|framesPerSecond)":[-+.0-9eE]+/"\1":0/g' "$out/$name.stdout"
  sed -i -E 's/Elapsed [0-9]+ ?ms/Elapsed 0ms/g' "$out/$name.stderr"
}

failed=0
compare() {  # <label> <rules folder> <capture>
  local label=$1 rules=$2 capture=$3 name stream
  name=$(echo "$label" | tr '/ ' '__')
  run "$base_build" "$name.base" "$rules" "$capture"
  run "$tree_build" "$name.tree" "$rules" "$capture"
  for stream in stdout stderr; do
    if ! cmp -s "$out/$name.base.$stream" "$out/$name.tree.$stream"; then
      echo "DIFFERENT $stream: $label" >&2
      diff "$out/$name.base.$stream" "$out/$name.tree.$stream" | head -n 10 >&2 || true
      failed=1
      return
    fi
  done
  echo "identical: $label ($(wc -l <"$out/$name.base.stdout") report lines, $(wc -l \
    <"$out/$name.base.stderr") trace lines)" >&2
}

library="$base_build/industrial/asset_discovery/plugin/libasset_discovery.so"
if [ ! -f "$library" ]; then
  echo "no plug-in at $library" >&2
  exit 1
fi
for capture in "${captures[@]}"; do
  label=${capture#"$shared/"}
  label=${label/#"$inputs/"/generated/}
  compare "bench rules: $label" "$inputs/bench" "$capture"
done
compare "example rules: generated/example/sample.pcap" "$inputs/example" "$inputs/example/sample.pcap"

if [ "$failed" -ne 0 ]; then
  echo "check-identity: outputs differ from $commit (kept in $out)" >&2
  exit 1
fi
rm -rf "$out"
echo "check-identity: every output is identical to $commit" >&2

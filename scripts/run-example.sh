#!/usr/bin/env bash
# Runs the plug-in over the example: installs what is missing, builds the plug-in and the host
# program, writes the example (a rules archive made from tests/data/rules and a capture whose
# frames fire those rules) and scans it. The reports, one JSON object per line, and the closing
# summary line go to stdout; everything else goes to stderr.
# Reuses a configured build/ (scripts/test.sh makes one), else builds Release into build-example/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh >&2

build=build-example
if [ -f build/CMakeCache.txt ]; then
  build=build
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAD_BUILD_BENCHMARKS=OFF >&2
fi
cmake --build "$build" --target asset_discovery_host make_example >&2

example="$build/example"
"$build/host/make_example" "$example"
"$build/host/asset_discovery_host" \
  --rules "$example/rules.zip" \
  --protocol-stacks "$example/protocol_stack_table.yaml" \
  --product-attributes "$example/product_attributes.yaml" \
  "$example/sample.pcap"

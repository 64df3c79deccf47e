#!/usr/bin/env bash
# Set up the machine, build everything and run all tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GLOWSTACK_BUILD_DIR:-$root/build}"

"$root/scripts/bootstrap.sh"
GLOWSTACK_BUILD_DIR="$build" "$root/scripts/build.sh" -DGLOWSTACK_BUILD_TESTS=ON
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600

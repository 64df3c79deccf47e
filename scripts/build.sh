#!/usr/bin/env bash
# Configures and builds into build/ (or $GLOWSTACK_BUILD_DIR). Extra arguments go to CMake's
# configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GLOWSTACK_BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Release}" "$@"
cmake --build "$build" --parallel "$(nproc)"

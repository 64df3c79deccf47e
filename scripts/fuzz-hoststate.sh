#!/usr/bin/env bash
# Builds the libFuzzer target of the host state's reader with clang (address and undefined-
# behaviour sanitizers, over JUCE and the plug-in's shared code) into <build folder>/hoststate-fuzz
# and runs it from the seed corpus in tests/plugin, in a home folder of its own.
# Usage: scripts/fuzz-hoststate.sh <build folder> [--build-only | libFuzzer options]; without
# options a short bounded pass runs. New inputs the fuzzer finds go to
# <build folder>/hoststate-fuzz/corpus. GLOWSTACK_FUZZ_BUILD_JOBS sets the build's parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: fuzz-hoststate.sh <build folder> [--build-only | libFuzzer options]}"
shift
mkdir -p "$build/hoststate-fuzz"
work="$(cd "$build/hoststate-fuzz" && pwd)"
mkdir -p "$work/corpus" "$work/artifacts" "$work/home"

# Configured once; the build regenerates itself when a CMakeLists.txt changes.
if [ ! -f "$work/build/build.ninja" ]; then
    launcher=()
    if command -v ccache > /dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
        -DGLOWSTACK_SANITIZE=fuzzer-no-link,address,undefined \
        -DGLOWSTACK_BUILD_TESTS=ON -DGLOWSTACK_HOSTSTATE_FUZZER=ON > "$work/configure.log"
fi
cmake --build "$work/build" --target HostStateFuzzer --parallel "${GLOWSTACK_FUZZ_BUILD_JOBS:-$(nproc)}"

[ "${1:-}" != --build-only ] || exit 0

options=("$@")
[ ${#options[@]} -gt 0 ] || options=(-max_total_time=20)

HOME="$work/home" "$work/build/tests/plugin/HostStateFuzzer" -dict="$root/tests/plugin/hoststate.dict" \
    -artifact_prefix="$work/artifacts/" -timeout=60 -print_final_stats=1 "${options[@]}" \
    "$work/corpus" "$root/tests/plugin/hoststate-corpus"

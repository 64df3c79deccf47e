#!/usr/bin/env bash
# Builds the libFuzzer target of the TOML reader with clang (address and undefined-behaviour
# sanitizers) into <build folder>/toml-fuzz and runs it from the seed corpus in tests/state.
# Usage: scripts/fuzz-toml.sh <build folder> [libFuzzer options]; without options a short bounded
# pass runs. New inputs the fuzzer finds go to <build folder>/toml-fuzz/corpus.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: fuzz-toml.sh <build folder> [libFuzzer options]}"
shift
work="$build/toml-fuzz"
mkdir -p "$work/corpus" "$work/artifacts"

clang++ -std=c++17 -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" "$root"/state/Toml*.cpp "$root/tests/state/TomlFuzzer.cpp" \
    -o "$work/TomlFuzzer"

options=("$@")
[ ${#options[@]} -gt 0 ] || options=(-max_total_time=20)

"$work/TomlFuzzer" -dict="$root/tests/state/toml.dict" -artifact_prefix="$work/artifacts/" \
    -timeout=60 -print_final_stats=1 "${options[@]}" \
    "$work/corpus" "$root/tests/state/toml-corpus"

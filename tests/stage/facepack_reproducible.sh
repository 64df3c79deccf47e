#!/usr/bin/env bash
# Runs the face-pack generator with a single job into a temporary folder and compares the pack and
# the tables with the ones the build made (with a job per core).
set -euo pipefail
generator="$1" font="$2" built="$3" tables="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$generator" --out "$work" --tables "$work/FacePackTables.cpp" --font "$font" --jobs 1
diff -r "$work/Face" "$built/Face"
cmp "$work/FacePackTables.cpp" "$tables"
echo "one job gives the same pack and tables"

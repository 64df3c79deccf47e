#!/usr/bin/env bash
# Runs a window test on an Xvfb server of its own (no window manager), optionally with an extension
# switched off: run_window_test.sh PROGRAM [-extension NAME]. Exit 77 (skipped) without xvfb-run.
set -euo pipefail
program="$1"
shift
command -v xvfb-run >/dev/null || exit 77
exec xvfb-run -a -s "-screen 0 1600x900x24 -nolisten tcp $*" "$program"

#!/usr/bin/env bash
# Runs a window test on an Xvfb server of its own (no window manager), optionally with an extension
# switched off: run_window_test.sh PROGRAM [-extension NAME]. Exit 77 (skipped) without Xvfb.
set -euo pipefail
program="$1"
shift
command -v Xvfb >/dev/null || exit 77
GLOWSTACK_XVFB_SCREEN=1600x900x24 GLOWSTACK_XVFB_ARGS="$*" \
    exec "$(dirname "$0")/../support/run_under_xvfb.sh" "$program"

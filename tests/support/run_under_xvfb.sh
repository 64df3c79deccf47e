#!/usr/bin/env bash
# Runs a program under an X server of its own, so that parallel tests never share a display.
# The screen comes from GLOWSTACK_XVFB_SCREEN (WIDTHxHEIGHTxDEPTH, default 1280x800x24), further
# server arguments from GLOWSTACK_XVFB_ARGS (such as "-extension MIT-SHM").
set -euo pipefail

screen="${GLOWSTACK_XVFB_SCREEN:-1280x800x24}"
read -r -a extra <<< "${GLOWSTACK_XVFB_ARGS:-}"
ready="$(mktemp)"
trap 'rm -f "$ready"' EXIT

# The server picks a free display itself and writes its number to -displayfd once it accepts
# clients. (Choosing a number first, as xvfb-run -a does, races with every other server starting.)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "${extra[@]}" 3>"$ready" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$ready"' EXIT
trap 'exit 143' INT TERM

# A loaded machine may take a while to start the server.
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
    if grep -q '^[0-9]\+$' "$ready" 2>/dev/null; then
        break
    fi
    if ! kill -0 "$server" 2>/dev/null; then
        echo "run_under_xvfb: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.05
done
display="$(head -n 1 "$ready")"
if [ -z "$display" ]; then
    echo "run_under_xvfb: Xvfb gave no display" >&2
    exit 1
fi

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"

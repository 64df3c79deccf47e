#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run again: apt-get runs only
# when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config python3
    juce-modules-source
    libfftw3-dev libcurl4-gnutls-dev libwebp-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth xdotool x11-utils libx11-dev libxtst-dev
    python3-fonttools fonts-dejavu-core
    openssl ca-certificates iproute2
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "bootstrap: installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The open fonts that the build embeds come from npm, pinned by resources/fonts/package-lock.json.
if ! command -v npm >/dev/null 2>&1; then
    echo "bootstrap: installing npm"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm
fi
(cd "$(dirname "$0")/../resources/fonts" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)

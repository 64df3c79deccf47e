#!/usr/bin/env bash
# The main job: set up the machine, build the plug-ins and install them for the current user
# (~/.vst3 and ~/.clap), then render a short guitar phrase through the installed plug-in so there
# is something to listen to.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GLOWSTACK_BUILD_DIR:-$root/build}"

"$root/scripts/bootstrap.sh"
GLOWSTACK_BUILD_DIR="$build" "$root/scripts/build.sh" -DGLOWSTACK_BUILD_TESTS=OFF

artefacts="$build/formats/Glowstack_artefacts/${CMAKE_BUILD_TYPE:-Release}"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Glowstack.vst3"
cp -R "$artefacts/VST3/Glowstack.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Glowstack.vst3"

mkdir -p "$HOME/.clap"
cp "$artefacts/CLAP/Glowstack.clap" "$HOME/.clap/Glowstack.clap"
echo "Installed $HOME/.clap/Glowstack.clap"
echo "Standalone application: $artefacts/Standalone/Glowstack"

# The face pack goes where the plug-in looks first (JUCE's user application data, ~/.config on
# Linux). It is copied beside the old one and renamed into place, so the plug-in never sees half a
# pack.
face="$HOME/.config/Kestrune/Glowstack/Face"
mkdir -p "$(dirname "$face")"
rm -rf "$face.new" "$face.old"
cp -R "$build/facepack/Face" "$face.new"
if [ -e "$face" ]; then mv "$face" "$face.old"; fi
mv "$face.new" "$face"
rm -rf "$face.old"
echo "Installed the face pack in $face"

demo="$build/demo"
mkdir -p "$demo"
"$build/tools/glowstack-testsignal" "$demo/guitar-dry.wav"
"$build/tools/glowstack-render" --module "$HOME/.vst3/Glowstack.vst3" \
    --in "$demo/guitar-dry.wav" --out "$demo/guitar-glowstack.wav" --set volume=7 --set depth=6
echo "Listen to $demo/guitar-dry.wav and $demo/guitar-glowstack.wav"
echo "Render your own: $build/tools/glowstack-render --help"

#!/usr/bin/env bash
# The main job, for a first look: builds rectiq-cli (installing what it needs on Debian 12) and
# runs the demo: the whole tool, headless, against the simulated CAD application and a sample
# drawing (a photo of a printed sheet taken at an angle, inserted turned, its outline traced as
# a polyline). It corrects the photo from the image file and again from the drawing window.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

bash scripts/install-deps.sh --native-only
cmake --preset linux >/dev/null
cmake --build --preset linux --target rectiq-cli

cli=$root/build/linux/app/cli/rectiq-cli
out=$root/out/demo
rm -rf "$out"

echo
echo "\$ rectiq-cli demo --bicubic --dir out/demo/image-file"
"$cli" demo --bicubic --dir "$out/image-file"
echo
echo "\$ rectiq-cli demo --capture --dir out/demo/capture"
"$cli" demo --capture --dir "$out/capture"
echo
echo "The corrected images are in out/demo/image-file/IMAGE/ and out/demo/capture/IMAGE/."

#!/usr/bin/env bash
# The main job, for a first look: builds rectiq-cli (installing what it needs on Debian 12),
# makes a sample photograph of a sheet seen at an angle, corrects it, and says where the
# pictures are.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

bash scripts/install-deps.sh --native-only
cmake --preset linux >/dev/null
cmake --build --preset linux --target rectiq-cli rectiq-sample-photo

out=$root/out/sample
mkdir -p "$out"
cli=$root/build/linux/app/cli/rectiq-cli
quad=$("$root/build/linux/app/cli/rectiq-sample-photo" "$out/photo.png")

echo
echo "\$ rectiq-cli correct out/sample/photo.png out/sample/corrected.png --quad $quad --bicubic --outline"
"$cli" correct "$out/photo.png" "$out/corrected.png" --quad "$quad" --bicubic --outline
echo
echo "Source photo:    out/sample/photo.png"
echo "Corrected image: out/sample/corrected.png"

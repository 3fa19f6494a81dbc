#!/usr/bin/env bash
# Installs what building and testing Rectiq needs on Debian 12 (bookworm): the native toolchain
# and libraries, and (unless --native-only) the MinGW-w64 cross compiler, Wine and the X tools
# that the Windows tests run with.
#
# Idempotent: when every package is installed already it changes nothing and needs no network.
# Runs as root, or through sudo when started by another user.
set -euo pipefail

usage() {
  echo "usage: $0 [--native-only]"
  echo "  --native-only  skip the Windows cross toolchain, Wine and the X tools"
}

native_only=0
for arg in "$@"; do
  case "$arg" in
    --native-only) native_only=1 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

native_packages=(
  cmake ninja-build g++ pkg-config clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpng-dev libjpeg-dev libisal-dev zlib1g-dev nlohmann-json3-dev
  clang libclang-rt-14-dev llvm
)
windows_packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 fonts-wine fonts-ipafont-gothic
  xvfb xauth x11-utils xdotool imagemagick
)

packages=("${native_packages[@]}")
if [ "$native_only" = 0 ]; then packages+=("${windows_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  if [ "$status" != installed ]; then missing+=("$p"); fi
done

if [ "${#missing[@]}" = 0 ]; then
  echo "install-deps: all ${#packages[@]} packages are installed"
  exit 0
fi

as_root=()
if [ "$(id -u)" != 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "install-deps: missing ${missing[*]}; run this script as root (no sudo here)" >&2
    exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Wait for another apt run (an unattended upgrade, say) rather than fail on its lock.
apt_options=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install -y \
  --no-install-recommends "${missing[@]}" </dev/null

#!/usr/bin/env bash
# Installs what building and testing Rectiq needs on Debian 12 (bookworm): the native toolchain
# and libraries, and (unless --native-only) the MinGW-w64 cross compiler, its libraries, Wine and
# the X tools that the Windows tests run with. Debian has no MinGW builds of ISA-L (the PNG
# writer's deflate) and libjpeg-turbo (the JPEG decoder): both are built from Debian's own source
# packages, the versions the Linux build uses, into /usr/local/x86_64-w64-mingw32.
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
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev nasm make xz-utils
  wine wine64 fonts-wine fonts-ipafont-gothic
  xvfb xauth x11-utils xdotool imagemagick
)

packages=("${native_packages[@]}")
if [ "$native_only" = 0 ]; then packages+=("${windows_packages[@]}"); fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mingw_prefix=/usr/local/x86_64-w64-mingw32

as_root=()
if [ "$(id -u)" != 0 ]; then
  if command -v sudo >/dev/null 2>&1; then as_root=(sudo); fi
fi
need_root() {
  if [ "$(id -u)" != 0 ] && [ "${#as_root[@]}" = 0 ]; then
    echo "install-deps: $1; run this script as root (no sudo here)" >&2
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  if [ "$status" != installed ]; then missing+=("$p"); fi
done

if [ "${#missing[@]}" = 0 ]; then
  echo "install-deps: all ${#packages[@]} packages are installed"
else
  need_root "missing ${missing[*]}"
  echo "install-deps: installing ${missing[*]}"
  # Wait for another apt run (an unattended upgrade, say) rather than fail on its lock.
  apt_options=(-o DPkg::Lock::Timeout=600)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install -y \
    --no-install-recommends "${missing[@]}" </dev/null
fi

# Libraries for MinGW from the source of the Debian package installed for Linux, fetched from the
# system's own Debian mirrors (their "deb" entries read as "deb-src" in a private apt state,
# leaving the system's untouched); only static libraries and headers are installed.
fetch_debian_source() {  # PACKAGE WORK: unpacks the source into WORK/src/*/
  local version work=$2
  version=$(dpkg-query -W -f='${source:Version}' "$1")
  mkdir -p "$work/lists/partial" "$work/parts" "$work/archives/partial" "$work/src"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$work/sources.list"
  else
    : >"$work/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    case "$f" in
      *.sources) sed 's/^Types:.*/Types: deb-src/' "$f" >"$work/parts/$(basename "$f")" ;;
      *.list) sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$work/parts/$(basename "$f")" ;;
    esac
  done
  local apt=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts"
    -o Dir::State::Lists="$work/lists" -o Dir::Cache::Archives="$work/archives"
    -o APT::Sandbox::User=root)
  "${as_root[@]}" apt-get "${apt[@]}" update >/dev/null
  (cd "$work" && "${as_root[@]}" apt-get "${apt[@]}" source --download-only "$1=$version" \
    >/dev/null)
  tar -xf "$work"/*.orig.tar.* -C "$work/src"
  echo "$version"
}

# Runs a build step quietly: its probes of the compiler print errors that mean nothing. The log
# is shown only when the step fails.
quietly() {
  if ! "$@" >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    return 1
  fi
}

build_isal_for_mingw() {
  local version src
  work=$(mktemp -d)
  version=$(fetch_debian_source libisal-dev "$work")
  src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  quietly make -C "$src" -f Makefile.unx arch=mingw AS=nasm -j2 lib
  "${as_root[@]}" install -d "$mingw_prefix/lib" "$mingw_prefix/include/isa-l"
  "${as_root[@]}" install -m 644 "$src/bin/isa-l.a" "$mingw_prefix/lib/libisal.a"
  "${as_root[@]}" install -m 644 "$src"/include/*.h "$mingw_prefix/include/isa-l/"
  rm -rf "$work"
  echo "install-deps: built ISA-L $version for MinGW into $mingw_prefix"
}

build_libjpeg_for_mingw() {
  local version src
  work=$(mktemp -d)
  version=$(fetch_debian_source libjpeg62-turbo-dev "$work")
  src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  quietly cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$mingw_prefix" \
    -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DCMAKE_ASM_NASM_COMPILER=nasm
  quietly cmake --build "$work/build" -j2 --target jpeg-static
  "${as_root[@]}" install -d "$mingw_prefix/lib" "$mingw_prefix/include"
  "${as_root[@]}" install -m 644 "$work/build/libjpeg.a" "$mingw_prefix/lib/libjpeg.a"
  "${as_root[@]}" install -m 644 "$work/build/jconfig.h" "$src/jpeglib.h" "$src/jmorecfg.h" \
    "$src/jerror.h" "$mingw_prefix/include/"
  rm -rf "$work"
  echo "install-deps: built libjpeg-turbo $version for MinGW into $mingw_prefix"
}

if [ "$native_only" = 0 ]; then
  if [ ! -f "$mingw_prefix/lib/libisal.a" ]; then
    need_root "ISA-L for MinGW is missing"
    build_isal_for_mingw
  fi
  if [ ! -f "$mingw_prefix/lib/libjpeg.a" ]; then
    need_root "libjpeg-turbo for MinGW is missing"
    build_libjpeg_for_mingw
  fi
fi

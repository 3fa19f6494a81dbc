#!/usr/bin/env bash
# Installs what building and testing Rectiq needs on Debian 12 (bookworm): the native toolchain
# and libraries, and (unless --native-only) the MinGW-w64 cross compiler, its libraries, Wine and
# the X tools that the Windows tests run with. Debian has no MinGW build of ISA-L, which the PNG
# writer deflates with: it is built from Debian's own source package of it, the version the Linux
# build uses, into /usr/local/x86_64-w64-mingw32.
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

isal_prefix=/usr/local/x86_64-w64-mingw32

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

# ISA-L for MinGW: the source of the libisal-dev installed, from the system's own Debian mirrors
# (their "deb" entries read as "deb-src" in a private apt state, leaving the system's untouched),
# built with ISA-L's own makefile for MinGW; only the static library and the headers installed.
build_isal_for_mingw() {
  local version work
  version=$(dpkg-query -W -f='${source:Version}' libisal-dev)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  mkdir -p "$work/lists/partial" "$work/parts" "$work/archives/partial"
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
  (cd "$work" && "${as_root[@]}" apt-get "${apt[@]}" source --download-only "libisal=$version" \
    >/dev/null)
  mkdir "$work/src"
  tar -xf "$work"/libisal_*.orig.tar.* -C "$work/src"
  local src
  src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  # The makefile's probes of the compiler print errors that mean nothing; the log is shown only
  # when the build fails.
  if ! make -C "$src" -f Makefile.unx arch=mingw AS=nasm -j2 lib >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    return 1
  fi
  "${as_root[@]}" install -d "$isal_prefix/lib" "$isal_prefix/include/isa-l"
  "${as_root[@]}" install -m 644 "$src/bin/isa-l.a" "$isal_prefix/lib/libisal.a"
  "${as_root[@]}" install -m 644 "$src"/include/*.h "$isal_prefix/include/isa-l/"
  echo "install-deps: built ISA-L $version for MinGW into $isal_prefix"
}

if [ "$native_only" = 0 ] && [ ! -f "$isal_prefix/lib/libisal.a" ]; then
  need_root "ISA-L for MinGW is missing"
  build_isal_for_mingw
fi

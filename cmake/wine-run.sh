#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine: the emulator that CMake and ctest put in front of
# every Windows test. WINEPREFIX may be set by the caller; otherwise the prefix lives in the build
# tree (build/wineprefix) and is created (or brought up to date) before the program starts.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
mkdir -p "$(dirname "$WINEPREFIX")"
# Quick when the prefix is ready. Its messages would otherwise mix with the program's output,
# which ctest parses.
if ! "$here/scripts/wine-prefix.sh" >>"$WINEPREFIX.log" 2>&1; then
  echo "wine-run: could not set up the Wine prefix $WINEPREFIX; see $WINEPREFIX.log" >&2
  exit 1
fi
exec wine "$@"

#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine with the project's own prefix.
# WINEPREFIX may be set by the caller; otherwise the prefix lives in the build tree.
set -e
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$here/scripts/wine-prefix.sh" >/dev/null 2>&1
fi
exec wine "$@"

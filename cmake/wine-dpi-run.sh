#!/usr/bin/env bash
# wine-dpi-run.sh DPI PROGRAM [ARGS...]: runs a cross-built Windows program under Wine (as
# wine-run.sh does) with the Wine prefix's DPI (LogPixels) set to DPI, and puts the prefix's
# previous value back afterwards, also when the program fails. The program learns the DPI from
# RECTIQ_EXPECTED_DPI. The setting is the whole prefix's: ctest runs these tests alone (RUN_SERIAL).
# The program runs in a Wine desktop of its own, as large as a monitor used at that scale (the
# test screen of 1280 x 1024 pixels would be a monitor of 640 x 512 points at 200 %). That desktop
# sets the display's mode in the Wine server, and the mode outlives the desktop as long as the
# server runs: a program started next in the same server would see a screen of the desktop's size
# (and copy black pixels from it). So the run ends only once the server has ended; the next program
# starts one that reads the real screen.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dpi=$1
shift
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
"$here/scripts/wine-prefix.sh" >>"$WINEPREFIX.log" 2>&1
key='HKCU\Control Panel\Desktop'
previous=$( (wine reg query "$key" /v LogPixels 2>/dev/null || true) | tr -d '\r' |
  awk '$1 == "LogPixels" { print $3 }')
restore() {
  if [ -n "$previous" ]; then
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$((previous))" /f >/dev/null 2>&1
  else
    wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1
  fi
  wineserver -w
}
trap restore EXIT
wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
width=$((1280 * dpi / 96))
height=$((1024 * dpi / 96))
RECTIQ_EXPECTED_DPI=$dpi wine explorer "/desktop=rectiq-dpi-$dpi,${width}x${height}" "$@"

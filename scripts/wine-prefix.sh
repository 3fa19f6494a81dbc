#!/usr/bin/env bash
# Creates (once) the Wine prefix the Windows tests run in: Tahoma and Japanese fonts included,
# so that screenshots show legible captions.
set -e
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -f "$WINEPREFIX/.rectiq-ready" ]; then exit 0; fi
mkdir -p "$WINEPREFIX"
wine wineboot --init
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
cp -n /usr/share/wine/fonts/tahoma*.ttf "$fonts/" 2>/dev/null || true
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic\0MSGOTHIC.TTC,MS UI Gothic' /f
wine reg add 'HKCU\Software\Wine\Uniscribe\Fallback' /v 616e616b /d IPAGothic /f
wine reg add 'HKCU\Software\Wine\Uniscribe\Fallback' /v 696e6168 /d IPAGothic /f
wineserver -w
touch "$WINEPREFIX/.rectiq-ready"

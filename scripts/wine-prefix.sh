#!/usr/bin/env bash
# Creates (once) the Wine prefix that the Windows build's tests run in, by default build/wineprefix
# in the source tree (never the user's own ~/.wine). Tahoma and a Japanese fallback font are set up
# so that captions and edit fields show legible text in screenshots.
#
# Safe to run concurrently (ctest starts tests in parallel): creation holds a lock, and the prefix
# counts as ready only once every step has finished. The ready mark holds a digest of this script,
# so a prefix made by an older version of these steps is brought up to date on the next run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs .NET or the HTML engine, and their installers would prompt.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
case "$WINEPREFIX" in
  /*) ;;
  *) WINEPREFIX=$PWD/$WINEPREFIX ;;
esac
ready="$WINEPREFIX/.rectiq-ready"
stamp=$(sha256sum <"${BASH_SOURCE[0]}" | cut -d' ' -f1)
is_ready() { [ -f "$ready" ] && [ "$(cat "$ready")" = "$stamp" ]; }
if is_ready; then exit 0; fi

mkdir -p "$WINEPREFIX"
exec 9>"$WINEPREFIX.lock"
flock 9
if is_ready; then exit 0; fi

echo "wine-prefix: setting up $WINEPREFIX"
# Creates the prefix, or updates one that exists.
wine wineboot --init
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
cp -n /usr/share/wine/fonts/tahoma*.ttf "$fonts/"
# Buttons and labels: Tahoma falls back to IPAPGothic for characters it lacks. Its kana are
# proportional like those of MS UI Gothic, the fallback on Japanese Windows that the windows were
# laid out with; the fixed-width IPAGothic would not fit the captions into their controls.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
  /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic\0ipag.ttf,IPAGothic\0MSGOTHIC.TTC,MS UI Gothic' /f
# Edit controls lay text out through Uniscribe, which has its own fallback per script (kana, han).
wine reg add 'HKCU\Software\Wine\Uniscribe\Fallback' /v 616e616b /d IPAPGothic /f
wine reg add 'HKCU\Software\Wine\Uniscribe\Fallback' /v 696e6168 /d IPAPGothic /f
# The registry reaches the disk when the server ends.
wineserver -w
echo "$stamp" >"$ready"
echo "wine-prefix: ready"

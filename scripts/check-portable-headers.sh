#!/usr/bin/env bash
# Fails when portable code includes a Windows header. Windows code lives in a win32/ subfolder of
# its layer; everything else must build on any system, so that the Linux build and its tests keep
# covering it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

portable=(engine platform ui cad simcad workflows app)
# Headers of the Windows API and COM, matched without regard to case as Windows file names are.
# The C runtime's own headers (io.h and the like) are not among them: portable files may pick
# those under #ifdef _WIN32 in place of their POSIX twins.
headers='windows|windowsx|windef|winbase|winuser|wingdi|winnt|winerror|winreg|winsock2?|ws2tcpip|wtypes'
headers+='|objbase|ole2|oleauto|olectl|oaidl|ocidl|unknwn|combaseapi|objidl|servprov|comdef|comip'
headers+='|comutil|atlbase|atlcomcli|wrl(/[a-z_]+)?|shellapi|shlobj|shlwapi|shobjidl|commctrl'
headers+='|commdlg|wincodec|uxtheme|dwmapi|imm|d2d1|dwrite|gdiplus|mmsystem|intsafe|strsafe|psapi|tlhelp32|wincrypt'
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($headers)\\.h[>\"]"

dirs=()
for d in "${portable[@]}"; do [ -d "$d" ] && dirs+=("$d"); done
if [ "${#dirs[@]}" = 0 ]; then exit 0; fi

found=$(grep -rniE "$pattern" "${dirs[@]}" \
  --include='*.h' --include='*.hpp' --include='*.hh' --include='*.inl' \
  --include='*.c' --include='*.cc' --include='*.cpp' --include='*.cxx' \
  --exclude-dir=win32 || true)
if [ -n "$found" ]; then
  echo "Windows headers in portable code (move this code into a win32/ subfolder):" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-portable-headers: no Windows headers outside win32/ in ${dirs[*]}"

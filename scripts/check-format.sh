#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what .clang-format makes of it. The
# formatter is pinned to clang-format 14 (Debian 12's): another version formats some constructs
# differently, and the check would then fail on files nobody changed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
  echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
version=$("$formatter" --version | grep -oE '[0-9]+\.[0-9]+\.[0-9]+' | head -n 1)
case "$version" in
  14.*) ;;
  *)
    echo "check-format: clang-format 14 is the pinned version; $formatter is $version" >&2
    exit 1
    ;;
esac

mapfile -t files < <(git ls-files '*.cpp' '*.h')
differing=$("$formatter" --dry-run "${files[@]}" 2>&1 |
  sed -nE 's/^([^:]+):[0-9]+:[0-9]+: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$differing" ]; then
  echo "check-format: these files differ from .clang-format (clang-format -i FILE mends them):"
  echo "$differing"
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format has them"

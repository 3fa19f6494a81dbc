#!/usr/bin/env bash
# Fails when code outside the text table (platform/texts.cpp) writes a Japanese text of its own:
# every text the user sees comes from the table, so that it reads in the user's language.
# Comments may quote the texts; string literals may not.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

layers=(engine platform ui cad workflows app)
found=$(find "${layers[@]}" \( -name '*.h' -o -name '*.cpp' \) ! -path platform/texts.cpp -print0 |
  xargs -0 perl -CSD -ne '
    s{//.*$}{};                     # a comment, to the end of the line
    print "$ARGV:$.: $_" if /"[^"]*[\x{3000}-\x{30FF}\x{4E00}-\x{9FFF}\x{FF00}-\x{FFEF}]/;
    close ARGV if eof;')
if [ -n "$found" ]; then
  echo "Japanese texts outside platform/texts.cpp (add them to its table):" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-texts: every Japanese text of ${layers[*]} is in platform/texts.cpp"

#!/usr/bin/env bash
# Checks that every object file of the engine compiled with instruction-set flags (-mavx2,
# -mavx512f, ...: the vector kernels, engine/CMakeLists.txt) exports exactly its entry points as
# scripts/kernel-symbols.txt lists them, and no other code. Any other external symbol there, such as an inline
# function or a template instance of the standard library that the compiler kept out of line, is
# compiled with those instructions, and the linker may keep that copy for every caller, code that
# runs on any CPU included.
#
# Usage: scripts/check-kernel-symbols.sh [BUILD_DIR]   (default build/linux, built)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/linux}
list=scripts/kernel-symbols.txt
objects=engine/CMakeFiles/rectiq_engine.dir

[ -f "$build/build.ninja" ] || { echo "check-kernel-symbols: no $build/build.ninja"; exit 1; }

# The engine's objects whose compile flags name an instruction set, as source file names.
mapfile -t sources < <(awk -v dir="$objects/" '
  $1 == "build" && index($2, dir) == 1 { object = substr($2, length(dir) + 1); sub(/\.o:$/, "", object); next }
  object != "" && $1 == "FLAGS" { if ($0 ~ / -m(avx|fma|sse4|bmi)/) print object; object = ""; next }
' "$build/build.ninja" | sort -u)
if [ "${#sources[@]}" = 0 ]; then
  echo "check-kernel-symbols: no object of the engine is compiled with instruction-set flags in $build"
  exit 1
fi

failed=0
listed=$(grep -v '^#' "$list" | awk 'NF == 2 { print $1 }' | sort -u)
for source in $listed; do
  if ! printf '%s\n' "${sources[@]}" | grep -qxF "$source"; then
    echo "$list: $source is not compiled with instruction-set flags (or not built)"
    failed=1
  fi
done
for source in "${sources[@]}"; do
  object=$build/$objects/$source.o
  if [ ! -f "$object" ]; then
    echo "check-kernel-symbols: $object is not built"
    failed=1
    continue
  fi
  expected=$(awk -v s="$source" '$1 == s { print $2 }' "$list" | sort -u)
  # Code only (T, W, i): data such as the type information a sanitizer's build emits holds no
  # instruction of any set.
  exported=$(nm -C --defined-only --extern-only "$object" | awk '$2 ~ /^[TWi]$/' | cut -d' ' -f3- |
    sed 's/(.*//' | sort -u)
  extra=$(comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$exported") | sed '/^$/d')
  missing=$(comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$exported") | sed '/^$/d')
  if [ -n "$extra" ]; then
    echo "$source exports what is not its entry point ($list):"
    sed 's/^/  /' <<<"$extra"
    failed=1
  fi
  if [ -n "$missing" ]; then
    echo "$source does not export what $list lists:"
    sed 's/^/  /' <<<"$missing"
    failed=1
  fi
  [ -n "$extra$missing" ] || echo "$source: $(wc -l <<<"$expected") entry points, nothing else"
done
exit "$failed"

#!/usr/bin/env bash
# Runs every test of Rectiq on a Debian 12 machine, installing what is missing first:
#   1. the packages (scripts/install-deps.sh; needs root or sudo when something is missing),
#   2. the checks that portable code includes no Windows header, that every Japanese text is in
#      the text table and that every C++ file is formatted as .clang-format says (clang-format 14),
#   3. preset linux:      the check that the includes inside each folder run one way
#                         (scripts/check-include-layers.sh); Release build with benchmarks; the
#                         check that each instruction-set object exports only its entry points
#                         (scripts/check-kernel-symbols.sh); ctest; each benchmark binary started,
#   4. preset linux-asan: AddressSanitizer + UndefinedBehaviorSanitizer build; ctest,
#   5. preset fuzz:       the libFuzzer targets (clang, ASan + UBSan) and only what they link;
#                         a short run of each (scripts/fuzz.sh short: 4 s from its seeds, with a
#                         fixed seed). A build of its own: libFuzzer needs clang, and building the
#                         sanitizer tests above with clang and libFuzzer's coverage instead, so
#                         that one build served both, made the slowest of them three times
#                         slower. Without ccache this adds about 100 compiles and a minute of
#                         runs (the times are in docs/reliability.md),
#   6. preset mingw:      Windows cross build; ctest runs the .exe tests under Wine in the prefix
#                         build/wineprefix, inside a private X server (Xvfb), the end-to-end
#                         tests of rectiq.exe against simcad-server.exe among them; then the
#                         release zip (target dist).
# A failing step does not stop the later ones. The exit status is non-zero when any step failed,
# and the last line printed is "N passed, N failed, N skipped", summed over the three ctest runs and
# the fuzz targets' short runs (each target one test); skipped tests are named in the summary.
#
# Environment: RECTIQ_PRESETS="linux mingw" runs a subset of the presets.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

presets=${RECTIQ_PRESETS:-"linux linux-asan fuzz mingw"}
export CMAKE_BUILD_PARALLEL_LEVEL=2
export CTEST_PARALLEL_LEVEL=2
# Never the user's ~/.wine: the presets and cmake/wine-run.sh use this prefix too.
export WINEPREFIX=$root/build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

step_names=()
step_results=()
step_seconds=()
total_passed=0
total_failed=0
total_skipped=0
count_lines=()
failed_any=0

# run NAME LOG COMMAND...: runs one step, its output shown and kept in LOG (- for none).
run() {
  local name=$1 log=$2
  shift 2
  echo
  echo "=== $name"
  if [ "$log" = - ]; then log=/dev/null; else mkdir -p "$(dirname "$log")"; fi
  local start=$SECONDS
  "$@" </dev/null 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  step_names+=("$name")
  step_seconds+=($((SECONDS - start)))
  if [ "$rc" = 0 ]; then
    step_results+=(ok)
  else
    step_results+=("FAIL($rc)")
    failed_any=1
  fi
  return "$rc"
}

# count PRESET LOG: adds the ctest counts of LOG ("94% tests passed, 1 tests failed out of 16").
count() {
  local preset=$1 log=$2 line failed total skipped
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    count_lines+=("$preset: no ctest result")
    return
  fi
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  # ctest counts a skipped test (vector kernels this CPU lacks, a read-only folder as root) as
  # passed; it is named here so that a green run still says what it did not test.
  skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
  total_passed=$((total_passed + total - failed - skipped))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
  count_lines+=("$preset: $((total - failed - skipped)) passed, $failed failed, $skipped skipped")
  if [ "$skipped" != 0 ]; then
    count_lines+=("  skipped: $(grep -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" |
      sed -E 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/; s/  # GetParam\(\) = .*//' |
      paste -sd ' ')")
  fi
}

# count_fuzz LOG: adds the fuzz targets of LOG ("png: 40690 runs in 5 s, ok" or "..., FAILED").
count_fuzz() {
  local log=$1 passed failed
  passed=$(grep -cE '^[a-z_]+: .*, ok$' "$log")
  failed=$(grep -cE '^[a-z_]+: .*, FAILED' "$log")
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  count_lines+=("fuzz targets: $passed passed, $failed failed")
}

# Builds everything; -k 0 lets ninja build all it can, so that ctest still runs the tests whose
# executables did build (the others then show as failed).
build() { cmake --build --preset "$1" -- -k 0; }

bench_smoke() {
  local found=0 b
  for b in build/linux/bench/*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    found=1
    # Starting each benchmark shows it links and registers its cases. A full pass is left to the
    # developer who reads the timings: some cases (the strongest PNG compression of a photo) take
    # a minute even once, which the tests should not spend.
    "$b" --benchmark_list_tests >/dev/null || { echo "$b does not start"; return 1; }
    echo "$b: $("$b" --benchmark_list_tests | wc -l) cases"
  done
  [ "$found" = 1 ] || echo "no benchmarks built"
}

# LeakSanitizer needs to stop the process's threads with ptrace; inside some containers and
# debuggers that is forbidden and every sanitized run would end in an LSan error. Probe once with a
# deliberate leak: if LSan cannot report it, run without leak detection and say so.
probe_leak_sanitizer() {
  local dir=build/linux-asan/lsan-probe out
  mkdir -p "$dir"
  printf '#include <cstdlib>\nint main() { void* volatile p = std::malloc(7); p = nullptr; }\n' \
    >"$dir/leak.cpp"
  c++ -fsanitize=address -g "$dir/leak.cpp" -o "$dir/leak" || return 1
  out=$(ASAN_OPTIONS=detect_leaks=1 "$dir/leak" 2>&1)
  grep -q "ERROR: LeakSanitizer: detected memory leaks" <<<"$out"
}

mingw_ctest() {
  # The end-to-end tests open windows: give Wine a private X server so that nothing appears on
  # the user's screen and CI needs no display. The Wine server (and every process left in this
  # prefix) must end before that X server does.
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    ctest --preset mingw
    rc=$?
    timeout 60 wineserver -w || wineserver -k
    exit $rc'
}

# The end-to-end tests (label e2e) are among the mingw ctest tests above; their screenshots stay
# in build/mingw/e2e-artifacts, their run folders in the prefix's drive C (C:\rectiq-e2e). The
# release zip is made from the same build and its contents listed.
mingw_package() {
  cmake --build --preset mingw --target dist || return 1
  local zip
  zip=$(ls build/mingw/rectiq-*-win64.zip) || return 1
  echo "$zip:"
  cmake -E tar tf "$zip"
}

run "install dependencies" - bash scripts/install-deps.sh
run "no Windows headers in portable code" - bash scripts/check-portable-headers.sh
run "every text in the text table" - bash scripts/check-texts.sh
run "formatting as .clang-format says" - bash scripts/check-format.sh

for preset in $presets; do
  case "$preset" in
    linux)
      run "linux: includes run one way" - bash scripts/check-include-layers.sh
      if run "linux: configure" build/linux/logs/configure.log cmake --preset linux; then
        run "linux: build" build/linux/logs/build.log build linux
        run "linux: vector kernels export only their entry points" - \
          bash scripts/check-kernel-symbols.sh build/linux
        run "linux: ctest" build/linux/logs/ctest.log ctest --preset linux
        count linux build/linux/logs/ctest.log
        run "linux: benchmarks start" build/linux/logs/bench.log bench_smoke
      fi
      ;;
    linux-asan)
      if ! probe_leak_sanitizer >/dev/null 2>&1; then
        echo "LeakSanitizer does not work here (ptrace not allowed?): leak detection is off"
        export ASAN_OPTIONS=detect_leaks=0
      fi
      if run "linux-asan: configure" build/linux-asan/logs/configure.log \
        cmake --preset linux-asan; then
        run "linux-asan: build" build/linux-asan/logs/build.log build linux-asan
        run "linux-asan: ctest" build/linux-asan/logs/ctest.log ctest --preset linux-asan
        count linux-asan build/linux-asan/logs/ctest.log
      fi
      ;;
    fuzz)
      if run "fuzz: configure" build/fuzz/logs/configure.log cmake --preset fuzz; then
        run "fuzz: build" build/fuzz/logs/build.log build fuzz
        run "fuzz: short runs" build/fuzz/logs/short.log bash scripts/fuzz.sh short
        count_fuzz build/fuzz/logs/short.log
      fi
      ;;
    mingw)
      run "mingw: Wine prefix" build/mingw/logs/wine-prefix.log bash scripts/wine-prefix.sh
      if run "mingw: configure" build/mingw/logs/configure.log cmake --preset mingw; then
        run "mingw: build" build/mingw/logs/build.log build mingw
        run "mingw: ctest under Wine" build/mingw/logs/ctest.log mingw_ctest
        count mingw build/mingw/logs/ctest.log
        run "mingw: package" build/mingw/logs/dist.log mingw_package
      fi
      ;;
    *)
      echo "unknown preset $preset (RECTIQ_PRESETS)" >&2
      failed_any=1
      ;;
  esac
done

echo
echo "=== Summary (logs in build/<preset>/logs)"
for i in "${!step_names[@]}"; do
  printf '  %-9s %5ss  %s\n' "${step_results[$i]}" "${step_seconds[$i]}" "${step_names[$i]}"
done
for l in "${count_lines[@]}"; do echo "  $l"; done
if [ "$failed_any" = 0 ]; then echo "All steps passed."; else echo "Some steps FAILED."; fi
echo "$total_passed passed, $total_failed failed, $total_skipped skipped"
[ "$failed_any" = 0 ] && [ "$total_failed" = 0 ]

#!/usr/bin/env bash
# Runs the libFuzzer targets of preset fuzz (build it first: cmake --preset fuzz &&
# cmake --build --preset fuzz).
#
#   bash scripts/fuzz.sh short [SECONDS]   each target SECONDS (default 4) from its seeds; the
#                                          test script's step
#   bash scripts/fuzz.sh long [RUNS [SECONDS]]
#                                          each target RUNS executions (default 10000000), or
#                                          SECONDS if that comes first (default: no limit); one
#                                          process at a time at the lowest priority, its corpus
#                                          kept in build/fuzz/corpus/TARGET between runs
#
# Seeds come from fuzz/corpus/TARGET (read only). A crash, leak, timeout or broken property
# leaves its input in build/fuzz/artifacts/MODE/TARGET/ and fails the run; logs go to
# build/fuzz/logs/. Each target ends with a line "TARGET: N runs in S s, ok|FAILED". The exit
# status is non-zero when any target failed.
#
# Environment: RECTIQ_FUZZ_TARGETS="bmp png" runs a subset; RECTIQ_FUZZ_BIN=DIR takes the
# fuzzers from DIR (a copy, so that a long run goes on while the build changes);
# RECTIQ_FUZZ_NICE=N runs the long run at niceness N (default 19: it takes only idle time; 0
# with `taskset -c 1` gives it a core of its own on a machine that is building too).
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mode=${1:-short}
targets=${RECTIQ_FUZZ_TARGETS:-"bmp png jpeg settings text target_list scene autolisp cli"}
bin=${RECTIQ_FUZZ_BIN:-build/fuzz/fuzz}
case "$mode" in
  short) seconds=${2:-4} ;;
  long) runs=${2:-10000000} seconds=${3:-0} ;;
  *) echo "usage: $0 short [SECONDS] | long [RUNS [SECONDS]]" >&2; exit 2 ;;
esac

# Without ptrace (some containers) LeakSanitizer cannot run; the fuzzers then check no leaks.
leaks=1
if [ -z "${ASAN_OPTIONS:-}" ]; then
  probe=$(mktemp -d)
  printf '#include <cstdlib>\nint main() { void* volatile p = std::malloc(7); p = nullptr; }\n' \
    >"$probe/leak.cpp"
  if ! c++ -fsanitize=address -g "$probe/leak.cpp" -o "$probe/leak" 2>/dev/null ||
    ! ASAN_OPTIONS=detect_leaks=1 "$probe/leak" 2>&1 | grep -q "detected memory leaks"; then
    echo "LeakSanitizer does not work here: the fuzzers run without leak detection"
    leaks=0
  fi
  rm -rf "$probe"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=$leaks}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

failed=0
for target in $targets; do
  fuzzer=$bin/${target}_fuzzer
  if [ ! -x "$fuzzer" ]; then
    echo "$target: no $fuzzer (build preset fuzz), FAILED"
    failed=1
    continue
  fi
  artifacts=build/fuzz/artifacts/$mode/$target
  logs=build/fuzz/logs
  mkdir -p "$artifacts" "$logs"
  options=(-artifact_prefix="$artifacts/" -detect_leaks=$leaks -print_final_stats=1)
  if [ "$mode" = short ]; then
    # New inputs go to a scratch folder; the checked-in seeds stay as they are. A fixed seed: the
    # same inputs in every run, as far as the time allows.
    corpus=$(mktemp -d)
    log=$logs/$target-short.log
    "$fuzzer" "${options[@]}" -seed=1 -timeout=10 -max_total_time="$seconds" "$corpus" \
      "fuzz/corpus/$target" >"$log" 2>&1
    rc=$?
    rm -rf "$corpus"
  else
    corpus=build/fuzz/corpus/$target
    mkdir -p "$corpus"
    log=$logs/$target-long.log
    # In fork mode a finding does not end the run: its input is kept, and the fuzzing goes on
    # in a new child (still one process at a time).
    nice -n "${RECTIQ_FUZZ_NICE:-19}" "$fuzzer" "${options[@]}" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
      -ignore_ooms=1 -timeout=25 -runs="$runs" -max_total_time="$seconds" "$corpus" \
      "fuzz/corpus/$target" >"$log" 2>&1
    rc=$?
    # Findings leave their inputs behind rather than an exit status.
    if ls "$artifacts" | grep -qE '^(crash|leak|timeout|oom)-'; then rc=1; fi
  fi
  # The last status line: "#N ... " (one process) or "#N: ... time: Ss" (fork mode).
  done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1)
  executed=$(grep -E '^stat::number_of_executed_units:' "$log" | tail -n 1 | awk '{print $2}')
  elapsed=$(sed -E 's/^Done [0-9]+ runs in ([0-9]+) second.*/\1/' <<<"$done_line")
  if [ "$mode" = long ]; then
    status=$(grep -E '^#[0-9]+: ' "$log" | tail -n 1)
    executed=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$status")
    elapsed=$(sed -E 's/.* time: ([0-9]+)s.*/\1/' <<<"$status")
  fi
  if [ "$rc" = 0 ]; then
    echo "$target: ${executed:-?} runs in ${elapsed:-?} s, ok"
  else
    echo "$target: ${executed:-?} runs in ${elapsed:-?} s, FAILED (log $log, inputs in $artifacts/)"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|property broken|.*runtime error)' "$log" | sort | uniq -c |
      head -n 8
    failed=1
  fi
done
exit "$failed"

#!/usr/bin/env bash
# Installs what is missing, builds what the tests need and runs every test.
# The benchmark programs are not built here: tools/bench.sh builds and runs
# them (a plain `cmake --build build` builds them too). It ends with a short
# summary of its steps, whether they passed or not; the exit code is that of
# the first step that failed. ORVEX_JOBS sets how many build jobs and how
# many tests run at once; unset, the build uses every processor and the tests
# run two per processor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD_DIR="${ORVEX_BUILD_DIR:-build}"
JOBS="${ORVEX_JOBS:-$(nproc)}"
TEST_JOBS="${ORVEX_JOBS:-$((2 * JOBS))}"

# Each ctest run's output is shown as it comes and kept here for the summary.
LOGS="$(mktemp -d)"
RUN_START=$SECONDS
PHASE_START=$SECONDS
# The step under way, and the summary's lines of the steps that ended.
CURRENT="build"
DONE_LINES=()

duration() {
  if [ "$1" -ge 60 ]; then printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); else printf '%d s' "$1"; fi
}

# The tests ctest lists after a heading of its closing lines, one a line.
ctest_list() {
  awk -v heading="$2" '$0 == heading { listing = 1; next }
       listing && /^\t/ { sub(/^\t *[0-9]+ - /, ""); print; next }
       { listing = 0 }' "$1"
}

# "<n> run, <n> passed, <n> failed, <n> not run (<n> skipped, <n> disabled)"
# from a ctest log, each test counted once, so that the figures add up to
# the tests ctest knows; then a bar and the seconds ctest gives its tests;
# then the failed tests, one a line, as ctest lists them. Nothing without a
# result line. ctest's "out of" leaves the disabled tests out but counts
# the skipped ones, as passed; both are listed as not run.
ctest_results() {
  local line total failed not_run disabled skipped reasons seconds
  line="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1 || true)"
  [ -n "$line" ] || return 0
  failed="$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")"
  total="$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")"
  not_run="$(ctest_list "$1" "The following tests did not run:" | wc -l)"
  disabled="$(ctest_list "$1" "The following tests did not run:" | grep -c ' (Disabled)$' || true)"
  skipped=$((not_run - disabled))
  reasons=""
  [ "$skipped" -eq 0 ] || reasons="$skipped skipped"
  [ "$disabled" -eq 0 ] || reasons="${reasons:+$reasons, }$disabled disabled"
  seconds="$(sed -nE 's/^Total Test time \(real\) = *([0-9]+)\..*/\1/p' "$1" | tail -n 1)"
  echo "$((total - skipped)) run, $((total - skipped - failed)) passed, $failed failed$([ "$not_run" -eq 0 ] ||
    echo ", $not_run not run ($reasons)")|${seconds:-}"
  ctest_list "$1" "The following tests FAILED:"
}

# One summary line (indented, within 120 columns) per step; a failed test's
# name that is too long for one line with its reason gets a line of its own.
step_lines() {
  local name="$1" took="$2" log="$3" results counts seconds failure test_name
  results="$(ctest_results "$log")"
  if [ -z "$results" ]; then
    printf '  %-22s %s\n' "$name:" "no result line from ctest; $(duration "$took")"
    return
  fi
  counts="$(head -n 1 <<<"$results")"
  seconds="${counts##*|}"
  printf '  %-22s %s; %s%s\n' "$name:" "${counts%|*}" "$(duration "$took")" \
    "${seconds:+, ctest $(duration "$seconds")}"
  sed -n '2,31p' <<<"$results" | while IFS= read -r failure; do
    test_name="${failure% (*}"
    if [ $((${#failure} + 6)) -le 120 ]; then
      echo "    x $failure"
    elif [ $((${#test_name} + 6)) -le 120 ]; then
      printf '    x %s\n      (%s\n' "$test_name" "${failure##* (}"
    else
      printf '  %s\n      (%s\n' "$test_name" "${failure##* (}"
    fi
  done
  if [ "$(wc -l <<<"$results")" -gt 31 ]; then
    echo "    and $(($(wc -l <<<"$results") - 31)) more failed tests: ctest's list above names them all"
  fi
}

# Ends a step: prints its time as it always has and notes its summary lines.
phase() {
  local took=$((SECONDS - PHASE_START))
  echo "test.sh: the $2 took $took s"
  case "$1" in
    build) DONE_LINES+=("$(printf '  %-22s %s' "build:" "$(duration "$took")")") ;;
    *) DONE_LINES+=("$(step_lines "$2" "$took" "$LOGS/$1.log")") ;;
  esac
  PHASE_START=$SECONDS
}

summary() {
  local rc=$? took=$((SECONDS - PHASE_START)) line
  trap - EXIT
  # Nothing here may end the script before it exits with the steps' code.
  set +e
  echo
  echo "test.sh summary"
  for line in "${DONE_LINES[@]}"; do echo "$line"; done
  if [ "$rc" -ne 0 ] && [ -n "$CURRENT" ]; then
    case "$CURRENT" in
      build) printf '  %-22s %s\n' "build:" "failed; $(duration "$took")" ;;
      tests) step_lines "tests" "$took" "$LOGS/tests.log" ;;
      tsan) step_lines "ThreadSanitizer step" "$took" "$LOGS/tsan.log" ;;
    esac
    [ "$CURRENT" != build ] || printf '  %-22s %s\n' "tests:" "not run"
    [ "$CURRENT" = tsan ] || printf '  %-22s %s\n' "ThreadSanitizer step:" "not run"
  fi
  printf '  %-22s %s; exit code %d\n' "whole run:" "$(duration $((SECONDS - RUN_START)))" "$rc"
  rm -rf "$LOGS"
  exit "$rc"
}
trap summary EXIT

# Configure a new build folder only (CI's is always new): Ninja reconfigures
# an existing one by itself when a CMakeLists.txt changes.
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" --target orvex-tests -j"$JOBS"
phase build "build"
CURRENT=tests
# Most tests start a player of their own: with glibc's allocator on huge
# pages, its large blocks (the audio mixer's voices, the physics pools, the
# engine's tables) take a few page faults instead of thousands. Unless
# ORVEX_JOBS gives the number, two tests per core: many of them spend part of
# their time waiting on a player's frames, a socket or the audio clock. With
# pipefail, ctest's exit code is the pipeline's.
GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$TEST_JOBS" "$@" 2>&1 | tee "$LOGS/tests.log"
phase tests "tests"
CURRENT=tsan

# The threaded areas once more under ThreadSanitizer, in a build folder of
# their own: one build of what their tests need, one test run.
ORVEX_JOBS="$JOBS" bash tools/sanitize.sh thread \
  Threads,Serialize,CommonWebPlugin,AudioKit,ParticleThreads,NetKit,AudioFilterThreads,NetworkRpcThreads,ShaderThreads \
  2>&1 | tee "$LOGS/tsan.log"
phase tsan "ThreadSanitizer step"
CURRENT=

#!/usr/bin/env bash
# Builds the tests with a sanitizer in a build folder of its own and runs them.
#   tools/sanitize.sh thread Threads          one label
#   tools/sanitize.sh thread Threads,Serialize  several labels, one build
#   tools/sanitize.sh address                 every label, one build
#   tools/sanitize.sh address all -R Level    every label, extra ctest arguments
#   tools/sanitize.sh address-pools NetKit    one label, the pools on
# "address" is AddressSanitizer with UndefinedBehaviorSanitizer (UB fatal) and
# the leak checker; the engine's pools hand every block to the heap there.
# "address-pools" is the same with the pools on, poisoning the memory they
# hold (free blocks, their headers, the slack past a request), and no leak
# check.
# The folder is build-<sanitizer> at the repository root unless
# ORVEX_SANITIZE_BUILD_DIR names another. ORVEX_JOBS sets the build and test
# parallelism (default 4). Extra arguments go to ctest.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 thread|address|address-pools [<ctest label>[,<ctest label>...]|all] [ctest arguments...]" >&2
  exit 2
fi
SANITIZER="$1"
LABEL="${2:-all}"
shift $(($# < 2 ? $# : 2))
case "$SANITIZER" in
  thread | address | address-pools) ;;
  *)
    echo "$0: sanitizer must be 'thread', 'address' or 'address-pools', not '$SANITIZER'" >&2
    exit 2
    ;;
esac

cd "$(dirname "$0")/.."
BUILD_DIR="${ORVEX_SANITIZE_BUILD_DIR:-build-$SANITIZER}"
JOBS="${ORVEX_JOBS:-4}"

# Under ThreadSanitizer the data folders are made by the plain build folder's
# data builder (ORVEX_BUILD_DIR, default build) when there is one: the data
# are the same, and the builder starts no threads of its own, so instrumenting
# it would only cost its compile and slower runs. Under AddressSanitizer the
# builder's own runs are checked too, so it is built there.
DATA_BUILDER=
PLAIN_BUILD_DIR="${ORVEX_BUILD_DIR:-build}"
if [ "$SANITIZER" = thread ] && [ -f "$PLAIN_BUILD_DIR/build.ninja" ]; then
  cmake --build "$PLAIN_BUILD_DIR" --target orvex-databuilder -j"$JOBS"
  DATA_BUILDER="$(cd "$PLAIN_BUILD_DIR" && pwd)/tools/DataBuilder/orvex-databuilder"
fi

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEX_SANITIZE="$SANITIZER" -DORVEX_BUILD_TESTS=ON -DORVEX_BUILD_BENCHMARKS=OFF \
  -DORVEX_DATA_BUILDER="$DATA_BUILDER"

# Each label's tests live in the binary Test<label>, which also brings what
# the label's other tests run (the player, data folders); build only those
# when every label has one, so that areas unrelated to the labels need not
# build. Otherwise, and for "all", build everything the tests need.
IFS=, read -r -a LABELS <<<"$LABEL"
TARGETS="$(ninja -C "$BUILD_DIR" -t targets all)"
BUILD_TARGETS=()
for label in "${LABELS[@]}"; do
  if [ "$LABEL" = all ] || ! grep -q "^Test${label}:" <<<"$TARGETS"; then
    BUILD_TARGETS=(orvex-tests)
    break
  fi
  BUILD_TARGETS+=("Test${label}")
done
cmake --build "$BUILD_DIR" --target "${BUILD_TARGETS[@]}" -j"$JOBS"

# halt_on_error: the first report fails the test that caused it.
# allocator_may_return_null: tests that ask for impossible sizes on purpose
# expect a null result, not an abort.
# The ThreadSanitizer suppressions keep to Mono's and OpenAL's own libraries
# (see the file).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1 suppressions=$PWD/tools/tsan-suppressions.txt ${TSAN_OPTIONS:-}"
# Under ThreadSanitizer Mono's default thread suspension deadlocks when a
# thread attaches while another collects; cooperative suspension does not.
if [ "$SANITIZER" = thread ]; then
  export MONO_THREADS_SUSPEND="${MONO_THREADS_SUSPEND:-coop}"
fi
# Leaks are checked when each test process ends; what Mesa and LLVM keep to
# the end is suppressed by their libraries' names (see the file).
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt ${LSAN_OPTIONS:-}"
# The pools' memory would hide leaks from the checker (Runtime/Allocator/LeakCheck.h):
# address-pools leaves leaks to the address build.
DETECT_LEAKS=1
if [ "$SANITIZER" = address-pools ]; then
  DETECT_LEAKS=0
fi
export ASAN_OPTIONS="detect_leaks=$DETECT_LEAKS halt_on_error=1 strict_string_checks=1 detect_stack_use_after_return=1 allocator_may_return_null=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"

if [ "$LABEL" = all ]; then
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS" "$@"
else
  LABEL_REGEX="^($(IFS='|'; echo "${LABELS[*]}"))\$"
  ctest --test-dir "$BUILD_DIR" -L "$LABEL_REGEX" --output-on-failure -j"$JOBS" "$@"
fi

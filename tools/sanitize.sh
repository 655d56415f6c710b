#!/usr/bin/env bash
# Builds the tests of one CTest label with a sanitizer in a build folder of its
# own and runs them.
#   tools/sanitize.sh thread Threads
#   tools/sanitize.sh address Utilities
# The folder is build-<sanitizer> at the repository root unless
# ORVEX_SANITIZE_BUILD_DIR names another. Extra arguments go to ctest.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 thread|address <ctest label> [ctest arguments...]" >&2
  exit 2
fi
SANITIZER="$1"
LABEL="$2"
shift 2
case "$SANITIZER" in
  thread | address) ;;
  *)
    echo "$0: sanitizer must be 'thread' or 'address', not '$SANITIZER'" >&2
    exit 2
    ;;
esac

cd "$(dirname "$0")/.."
BUILD_DIR="${ORVEX_SANITIZE_BUILD_DIR:-build-$SANITIZER}"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEX_SANITIZE="$SANITIZER" -DORVEX_BUILD_TESTS=ON -DORVEX_BUILD_BENCHMARKS=OFF

# Each label's tests live in the binary Test<label>; build only that when it
# exists, so that areas unrelated to the label need not build.
TARGETS="$(ninja -C "$BUILD_DIR" -t targets all)"
if grep -q "^Test${LABEL}:" <<<"$TARGETS"; then
  cmake --build "$BUILD_DIR" --target "Test${LABEL}" -j"$(nproc)"
else
  cmake --build "$BUILD_DIR" -j"$(nproc)"
fi

# halt_on_error: the first report fails the test that caused it.
# allocator_may_return_null: tests that exhaust memory on purpose need the null
# result the platform heap gives, not a sanitizer abort.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1 ${TSAN_OPTIONS:-}"
# Leak checking stays off: Mono, SDL and OpenAL keep memory until exit.
export ASAN_OPTIONS="detect_leaks=0 halt_on_error=1 allocator_may_return_null=1 strict_string_checks=1 detect_stack_use_after_return=1 ${ASAN_OPTIONS:-}"

ctest --test-dir "$BUILD_DIR" -L "$LABEL" --output-on-failure -j"$(nproc)" "$@"

#!/usr/bin/env bash
# Remakes the golden images on purpose: builds the test programs and what
# they run (the target orvex-tests; no benchmark programs), then runs every
# test whose name contains "Golden" with ORVEX_UPDATE_GOLDENS=1, so each
# writes its actual picture over Tests/<Area>/Golden/<name>.png. Look at the
# new pictures before committing them. Extra arguments go to ctest (for
# example -R LitScene to remake one).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ORVEX_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target orvex-tests -j4
ORVEX_UPDATE_GOLDENS=1 ctest --test-dir "$BUILD_DIR" -R Golden --output-on-failure "$@"
git status --short -- 'Tests/*/Golden'

#!/usr/bin/env bash
# Remakes the golden images on purpose: builds the test programs and what
# they run (the target orvex-tests; no benchmark programs), then runs every
# test whose name contains "Golden" with ORVEX_UPDATE_GOLDENS=1. A golden is
# rewritten only when its own comparison fails and its test passes
# otherwise (Tests/Support/GoldenFiles.h): a golden that matches is left as
# it is, and a test that fails keeps its goldens. The script ends by naming
# every golden file the run wrote, whether the tests passed or not, and exits
# with ctest's code. Look at the new pictures before committing them. Extra
# arguments go to ctest (for example -R LitScene to remake one). ORVEX_JOBS
# sets the build's job count (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ORVEX_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target orvex-tests -j"${ORVEX_JOBS:-4}"

# "<digest>  <path>" of every golden file: a line that is new after the run
# is a golden the run wrote.
golden_digests() {
  find Tests -path '*/Golden/*' -type f -print0 | sort -z | xargs -0 -r sha256sum | sort
}
before="$(golden_digests)"
status=0
ORVEX_UPDATE_GOLDENS=1 ctest --test-dir "$BUILD_DIR" -R Golden --output-on-failure "$@" || status=$?
mapfile -t written < <(comm -13 <(echo "$before") <(golden_digests) | cut -c 67-)
echo
if [ ${#written[@]} -eq 0 ]; then
  echo "update-goldens: no golden was written"
else
  echo "update-goldens: ${#written[@]} golden(s) written:"
  printf '  %s\n' "${written[@]}"
fi
[ "$status" -eq 0 ] || echo "update-goldens: ctest failed (exit code $status); a failed test kept its goldens"
exit "$status"

#!/usr/bin/env bash
# Builds the benchmark programs and runs them.
#   tools/bench.sh                      every program
#   tools/bench.sh Loading              the programs whose name contains "Loading" (BenchLoading, ...)
#   tools/bench.sh Threads --benchmark_filter=Pool   extra arguments go to each program
# Programs print their results beside a raw baseline of the same run. The
# build folder is ORVEX_BUILD_DIR (default build), as for tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD_DIR="${ORVEX_BUILD_DIR:-build}"
PATTERN="${1:-}"
shift $(($# < 1 ? $# : 1))
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_BENCHMARKS=ON
cmake --build "$BUILD_DIR" --target orvex-benchmarks -j"$(nproc)"

mapfile -t programs < <(find "$BUILD_DIR/Benchmarks" -type f -executable -name "Bench*${PATTERN}*" | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "$0: no benchmark program matches '$PATTERN'" >&2
  exit 2
fi
for program in "${programs[@]}"; do
  echo "== $(basename "$program")"
  "$program" "$@"
done

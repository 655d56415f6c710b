#!/usr/bin/env bash
# Builds the benchmark programs and runs them.
#   tools/bench.sh                      every program
#   tools/bench.sh Loading              the programs whose name contains "Loading" (BenchLoading, ...)
#   tools/bench.sh Threads --benchmark_filter=Pool   extra arguments go to each program
# Only the programs asked for are built. Programs print their results beside a
# raw baseline of the same run. The build folder is ORVEX_BUILD_DIR (default
# build) and ORVEX_JOBS the build's job count (default: every processor), as
# for tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD_DIR="${ORVEX_BUILD_DIR:-build}"
PATTERN="${1:-}"
shift $(($# < 1 ? $# : 1))
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_BENCHMARKS=ON

# The programs are chosen by their target names, before anything is built, so
# that only they and what they run on are built.
mapfile -t targets < <(ninja -C "$BUILD_DIR" -t targets all | sed -n 's/^\(Bench[^/:]*\): phony$/\1/p' | sort)
programs=()
for target in "${targets[@]}"; do
  # shellcheck disable=SC2053 # the name is a pattern, as find -name took it
  if [[ "$target" == Bench*${PATTERN}* ]]; then programs+=("$target"); fi
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "$0: no benchmark program matches '$PATTERN'" >&2
  exit 2
fi
cmake --build "$BUILD_DIR" --target "${programs[@]}" -j"${ORVEX_JOBS:-$(nproc)}"
for program in "${programs[@]}"; do
  echo "== $program"
  "$(find "$BUILD_DIR/Benchmarks" -type f -executable -name "$program")" "$@"
done

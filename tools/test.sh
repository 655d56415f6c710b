#!/usr/bin/env bash
# Installs what is missing, builds what the tests need and runs every test.
# The benchmark programs are not built here: tools/bench.sh builds and runs
# them (a plain `cmake --build build` builds them too).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD_DIR="${ORVEX_BUILD_DIR:-build}"
JOBS="$(nproc)"
phase() { echo "test.sh: $1 took $((SECONDS - PHASE_START)) s"; PHASE_START=$SECONDS; }
PHASE_START=$SECONDS

# Configure a new build folder only (CI's is always new): Ninja reconfigures
# an existing one by itself when a CMakeLists.txt changes.
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" --target orvex-tests -j"$JOBS"
phase "the build"
# Most tests start a player of their own: with glibc's allocator on huge
# pages, its large blocks (the audio mixer's voices, the physics pools, the
# engine's tables) take a few page faults instead of thousands. Two tests
# per core: many of them spend part of their time waiting on a player's
# frames, a socket or the audio clock.
GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$((2 * JOBS))" "$@"
phase "the tests"

# The threaded areas once more under ThreadSanitizer, in a build folder of
# their own: one build of what their tests need, one test run.
ORVEX_JOBS="$JOBS" bash tools/sanitize.sh thread Threads,Serialize,CommonWebPlugin,AudioKit,ParticleThreads,NetKit,AudioFilterThreads,NetworkRpcThreads,ShaderThreads
phase "the ThreadSanitizer step"

#!/usr/bin/env bash
# Installs what is missing, builds the player and runs it on its default data.
# Without arguments it runs headless for 120 frames: level 0 at start, then
# level 1, which level 0's script loads at frame 30; arguments replace that and
# go to the player (--data DIR, --frames N, --headless, --root DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD_DIR="${ORVEX_BUILD_DIR:-build}"
# Configure a new build folder only: Ninja reconfigures an existing one by
# itself when a CMakeLists.txt changes.
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" -j"$(nproc)" --target orvex-player
if [ "$#" -eq 0 ]; then
  set -- --headless --frames 120
fi
exec "$BUILD_DIR/Classes/orvex-player" "$@"

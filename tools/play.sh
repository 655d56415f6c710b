#!/usr/bin/env bash
# Installs what is missing, builds the player and runs the game on its data
# (<build>/Game/Data). Without arguments: with a display (DISPLAY or
# WAYLAND_DISPLAY) the game in a window until it is closed; without one,
# headless for 120 frames. Arguments replace that and go to the player
# (--data DIR, --frames N, --headless, --root DIR, ...). ORVEX_JOBS sets the
# build's job count (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD_DIR="${ORVEX_BUILD_DIR:-build}"
# Configure a new build folder only: Ninja reconfigures an existing one by
# itself when a CMakeLists.txt changes.
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" -j"${ORVEX_JOBS:-$(nproc)}" --target orvex-player
if [ "$#" -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  set -- --headless --frames 120
fi
exec "$BUILD_DIR/Classes/orvex-player" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds the player and runs it on its default data.
# Extra arguments go to the player (--data DIR, --frames N, --headless, --root DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD_DIR="${ORVEX_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j"$(nproc)" --target orvex-player
exec "$BUILD_DIR/Classes/orvex-player" "$@"

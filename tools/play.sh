#!/usr/bin/env bash
# Installs what is missing, builds the player and runs it on its default data.
# Without arguments it runs headless for 120 frames and loads level 1 at frame
# 30 (as a script's level request would); arguments replace that and go to the
# player (--data DIR, --frames N, --headless, --root DIR, --load-level N
# --at-frame K).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD_DIR="${ORVEX_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j"$(nproc)" --target orvex-player
if [ "$#" -eq 0 ]; then
  set -- --headless --frames 120 --load-level 1 --at-frame 30
fi
exec "$BUILD_DIR/Classes/orvex-player" "$@"

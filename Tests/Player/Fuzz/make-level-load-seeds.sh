#!/usr/bin/env bash
# Makes the seed folder of FuzzLevelLoad: every file of the default data
# folder a build made and every damaged file of Seeds/, each once per load
# mode (the last byte chooses it; bytes past a file's stated size are
# ignored by the reader).
#   Tests/Player/Fuzz/make-level-load-seeds.sh <build folder>/Data <seed folder>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <default data folder> <seed folder>" >&2
  exit 2
fi
DATA="$1"
OUT="$2"
SEEDS="$(cd "$(dirname "$0")" && pwd)/Seeds"
mkdir -p "$OUT"
for file in "$DATA"/* "$SEEDS"/*; do
  [ -f "$file" ] || continue
  name="$(basename "$file")"
  for mode in 0 1 2; do
    { cat "$file"; printf "\\x0$mode"; } > "$OUT/$name.mode$mode"
  done
done
echo "$(ls "$OUT" | wc -l) seeds in $OUT"

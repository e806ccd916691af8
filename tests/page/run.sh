#!/usr/bin/env bash
# Runs the page flows in headless Chromium against the real Linux program.
# Usage: tests/page/run.sh [PROGRAM [FLOW-FILTER]]
# PROGRAM must be built with the linux-e2e preset (its vendor server is the stand-in on
# 127.0.0.1:47811); without it, the program is built here with that preset.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

program=${1:-}
if [ -z "$program" ]; then
  build="$root/build/linux-e2e"
  cmake --preset linux-e2e -S "$root" -B "$build" >/dev/null
  cmake --build "$build" --target velmora-tarsk -j "$(nproc)"
  program="$build/bin/velmora-tarsk"
fi
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

command -v chromium >/dev/null || { echo "chromium not found on PATH (scripts/setup-deps.sh installs it)" >&2; exit 1; }
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --silent)
fi

cd "$here"
exec node flows.mjs "$program" "${2:-}"

#!/usr/bin/env bash
# Builds the Linux program and runs it: it serves its page on 127.0.0.1 and opens it in an app window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release
exec ./build/linux-release/bin/velmora-tarsk

#!/usr/bin/env bash
# Runs the staff page tests in Debian's headless Chromium against a velmora-panel binary.
# Usage: panel/tests/page/run.sh path/to/velmora-panel
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ -d "$here/node_modules/playwright-core" ] || (cd "$here" && npm install --no-audit --no-fund --silent)
VELMORA_PANEL_BIN="$(realpath "$1")" exec node --test --test-reporter=spec "$here/staff.test.mjs"

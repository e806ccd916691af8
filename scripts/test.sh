#!/usr/bin/env bash
# Builds both programs and runs every test: the Linux build natively (ASan + UBSan), the Windows
# build under Wine (with a virtual display for the window tests), then the page tests in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup-deps.sh

jobs=$(nproc)
cmake --preset linux >/dev/null
cmake --preset windows >/dev/null
# The two builds run side by side; each takes half the cores.
half=$(( jobs > 1 ? jobs / 2 : 1 ))
cmake --build --preset linux -j "$half" &
linux_build=$!
cmake --build --preset windows -j "$half" &
windows_build=$!
wait "$linux_build"
wait "$windows_build"

echo "== Linux tests"
ctest --preset linux -j "$jobs"

echo "== Windows tests under Wine"
prefix=$(mktemp -d /tmp/velmora-wine.XXXXXX)
export WINEPREFIX="$prefix/prefix"
cleanup() { WINEPREFIX="$prefix/prefix" wineserver -k 2>/dev/null || true; rm -rf "$prefix"; }
trap cleanup EXIT
WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows -j "$jobs"

if [ -f tests/page/run.sh ]; then
  echo "== Page tests in Chromium"
  bash tests/page/run.sh "$root/build/linux/bin/velmora-tarsk"
fi

#!/usr/bin/env bash
# Builds the benchmarks, makes their inputs, measures the scan engine, the footprint and the loopback
# server, each beside a baseline taken in the same run (grep, find, nginx), and prints one table.
# Load goes to 127.0.0.1 only, a few seconds per figure.
# Usage: bash scripts/bench.sh [--smoke] [LOAD_SECONDS]
# --smoke: every benchmark once, with the fewest repetitions, the shortest load and small inputs
# where the size is a setting (the test command's check that each one builds, starts, measures and
# ends); it fails when a figure is missing. BENCH_BUILD_JOBS caps the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
smoke=0
if [ "${1:-}" = --smoke ]; then
  smoke=1
  shift
fi
load_seconds=${1:-3}
load_rounds=3
# The program ends itself after 20 s without a request, and it idles while nginx is measured.
if ! [[ $load_seconds =~ ^[0-9]+$ ]] || [ "$load_seconds" -lt 1 ] || [ "$load_seconds" -gt 15 ]; then
  echo "usage: bash scripts/bench.sh [LOAD_SECONDS: 1 to 15, default 3]" >&2
  exit 2
fi
# How often each figure is taken; the smoke run takes each once, with a load of 1 s.
repetitions=5
if [ "$smoke" = 1 ]; then
  load_seconds=1
  load_rounds=1
  repetitions=1
fi
build_jobs=${BENCH_BUILD_JOBS:-$(nproc)}

bash scripts/setup-deps.sh

# Own build folders. The report goes to a closed local port, so a scan ends without waiting on a network.
build=$root/build/bench
windows_build=$root/build/bench-windows
cmake --preset linux-release -B "$build" -DVELMORA_BENCH=ON -DBUILD_TESTING=OFF \
  -DVELMORA_SHOP_ORIGIN=http://127.0.0.1:9 >/dev/null
cmake --build "$build" -j "$build_jobs" --target velmora-tarsk bench-inputs velmora-bench fixture-tool velmora-panel-bench velmora-panel-flood-bench \
  velmora-memory-bench velmora-test-game-memory velmora-bench-native
program=$build/bin/velmora-tarsk
fixture_tool=$build/bin/fixture-tool
# The same programs with their tools one after another, for the wait's comparison.
sequential_build=$root/build/bench-sequential
windows_sequential_build=$root/build/bench-windows-sequential
cmake --preset linux-release -B "$sequential_build" -DBUILD_TESTING=OFF -DVELMORA_TOOLS_AT_ONCE=1 \
  -DVELMORA_SHOP_ORIGIN=http://127.0.0.1:9 >/dev/null
cmake --build "$sequential_build" -j "$build_jobs" --target velmora-tarsk
sequential_program=$sequential_build/bin/velmora-tarsk
# A failed Windows build leaves its rows empty rather than stopping the other figures.
windows_exe=$windows_build/bin/velmora-tarsk.exe
windows_fixture_tool=$windows_build/bin/fixture-tool.exe
windows_sequential_exe=$windows_sequential_build/bin/velmora-tarsk.exe
cmake --preset windows -B "$windows_build" -DBUILD_TESTING=OFF -DVELMORA_SHOP_ORIGIN=http://127.0.0.1:9 >/dev/null
cmake --build "$windows_build" -j "$build_jobs" --target velmora-tarsk fixture-tool || windows_exe=""
cmake --preset windows -B "$windows_sequential_build" -DBUILD_TESTING=OFF -DVELMORA_TOOLS_AT_ONCE=1 \
  -DVELMORA_SHOP_ORIGIN=http://127.0.0.1:9 >/dev/null
cmake --build "$windows_sequential_build" -j "$build_jobs" --target velmora-tarsk || windows_sequential_exe=""

inputs=$build/inputs
"$build/bin/bench-inputs" "$inputs"

work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
rows=$work/rows.tsv
program_pid=""
nginx_pid=""
cleanup() {
  [ -z "$program_pid" ] || kill -KILL "$program_pid" 2>/dev/null || true  # process 1 of its own PID namespace
  [ -z "$nginx_pid" ] || kill "$nginx_pid" 2>/dev/null || true
  [ -z "${wine_prefix:-}" ] || WINEPREFIX="$wine_prefix" wineserver -k 2>/dev/null || true
  [ -z "${panel_pg:-}" ] || bash panel/tests/pg/cluster.sh stop "$panel_pg" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source bench/lib.sh
source bench/speed.sh
source bench/footprint.sh
source bench/server.sh
source bench/scan_wait.sh
source bench/panel.sh
source bench/memory.sh

echo "== scan engine (Google Benchmark) beside grep and find"
measure_speed
echo "== the memory probe over a stand-in game of $memory_size_text beside grep -c over the same bytes"
measure_memory_probe
echo "== the player's wait: \"/start\" to \"done\" on a fixture PC with slow tools, Linux and Wine"
measure_wait
echo "== footprint"
measure_memory
measure_exe_size
echo "== loopback server beside nginx (wrk: 2 threads, 64 connections, ${load_seconds} s, best of $load_rounds rounds)"
measure_server
echo "== vendor panel with $(panel_reports_text) reports, SQLite and PostgreSQL (list requests, reports stored while 4 staff pages poll, reports a second)"
measure_panel
echo "== vendor panel under floods from 64 loopback addresses (slow connections, logins with fresh names)"
measure_panel_flood

echo
echo "$(nproc) CPUs, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo); $(grep --version | head -1);" \
  "$(find --version | head -1); $(nginx -v 2>&1 | sed 's/^nginx version: //'); $(wrk -v 2>&1 | head -1 | cut -d' ' -f1-2)"
print_table

# The smoke run fails on a figure that was not taken (a benchmark that did not build, start or end).
if [ "$smoke" = 1 ] && awk -F'\t' '$6 == "?" || $2 ~ /^(missing|no result|not built|no end)/ { bad = 1 } END { exit !bad }' "$rows"; then
  echo "FAIL: the smoke run of the benchmarks left figures untaken (rows marked ? or without a value above)" >&2
  exit 1
fi

#!/usr/bin/env bash
# Builds both programs and runs every test: the Linux build natively (ASan + UBSan), the Windows
# build under Wine (with a virtual display for the window tests), a second, signed build of the
# release that must give the same bytes, the program with a real browser, the page tests in
# Chromium, the end-to-end checks of both executables and of the first command (scripts/run.sh),
# every benchmark once (the smoke run of scripts/bench.sh), the ThreadSanitizer build of the concurrent tests and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup-deps.sh

# Every step below stops the script when it fails (set -e); each one reached its end is counted.
steps=0
passed() { steps=$((steps + 1)); }

# A test that needs something missing fails; it never skips. The only skips allowed are the
# permission tests, which cannot run as root, and the folder-link tests under Wine, which cannot
# make a link; each is named here by its file and its exact reason. Reads a test output
# (GoogleTest prints "FILE:LINE: Skipped" and the reason on the next line).
no_link_under_wine="under Wine: CreateSymbolicLinkW answers success without making a link"
root_permissions="running as root: permission bits do not stop reads"
allowed_skips=(
  "src/app/fault_test.cpp: $no_link_under_wine"
  "src/sys/files_test.cpp: $no_link_under_wine"
  "src/scan/trace_probes_test.cpp: $no_link_under_wine"
  "src/sys/files_test.cpp: $root_permissions"
  "src/scan/trace_probes_test.cpp: $root_permissions"
)
check_skips() {
  local log=$1 where reason file allowed bad=0
  [ -f "$log" ] || { echo "FAIL: no test output at $log" >&2; return 1; }
  while IFS= read -r where && IFS= read -r reason; do
    file=${where%%:*}
    file=${file#"$root"/}
    file=${file#./}  # the Windows build maps the source folder to "."
    allowed=0
    for entry in "${allowed_skips[@]}"; do [ "$entry" = "$file: $reason" ] && allowed=1; done
    if [ "$allowed" = 1 ]; then
      echo "skipped: ${where%: Skipped} ($reason)"
    else
      echo "FAIL: a test skipped: ${where%: Skipped}: $reason" >&2
      bad=1
    fi
  done < <(grep -A1 -E ':[0-9]+: Skipped$' "$log" | grep -v '^--$')
  return "$bad"
}

echo "== Include graph"
bash scripts/check-includes.sh
passed

jobs=$(nproc)
half=$(( jobs > 1 ? jobs / 2 : 1 ))
for preset in linux windows linux-e2e windows-e2e linux-tsan; do cmake --preset "$preset" >/dev/null; done

echo "== Building (Linux and Windows side by side)"
cmake --build --preset linux -j "$half" &
linux_build=$!
cmake --build --preset windows -j "$half" &
windows_build=$!
wait "$linux_build"
wait "$windows_build"
# The programs built against the local test vendor server, for the page and end-to-end tests.
cmake --build --preset linux-e2e -j "$half" --target velmora-tarsk velmora-panel &
linux_e2e=$!
cmake --build --preset windows-e2e -j "$half" --target velmora-tarsk &
windows_e2e=$!
wait "$linux_e2e"
wait "$windows_e2e"

echo "== The release executable"
cmake --build --preset windows --target release
bash tests/e2e/check-exe.sh dist/velmora-tarsk.exe
passed

echo "== The release, built again elsewhere and signed: the same bytes, a signature that verifies"
# The end-to-end program's release (its settings reach the test vendor server), then a second build
# of it in another folder, signed; the signed file is what the end-to-end check below runs.
cmake --build --preset windows-e2e --target release
bash tests/release/check-release.sh build/windows-e2e/dist build/release-check windows-e2e
bash tests/e2e/check-exe.sh build/release-check/velmora-tarsk.exe
passed

echo "== Linux tests"
ctest --preset linux -j "$jobs"
check_skips build/linux/Testing/Temporary/LastTest.log
passed

echo "== Benchmarks, each once: every benchmark target builds, starts, measures and ends"
# The smoke run of scripts/bench.sh (its own builds); it fails on a figure that was not taken.
BENCH_BUILD_JOBS="$half" bash scripts/bench.sh --smoke
passed

echo "== Windows tests under Wine"
prefix=$(mktemp -d /tmp/velmora-wine.XXXXXX)
export WINEPREFIX="$prefix/prefix"
# An HTTPS server whose self-signed certificate Windows does not trust: the Windows link tests
# check that WinHTTP refuses it (the Windows build has no TLS server of its own).
"$root/build/linux/bin/test-vendor-server" --tls --port-file "$prefix/tls-port" >"$prefix/tls-server.log" 2>&1 &
tls_server=$!
cleanup() {
  kill "$tls_server" 2>/dev/null || true
  WINEPREFIX="$prefix/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$prefix/tls-port" ] && break; sleep 0.1; done
tls_port=$(cat "$prefix/tls-port" 2>/dev/null || true)
if ! [[ $tls_port =~ ^[0-9]+$ ]]; then
  echo "FAIL: the HTTPS test server for the certificate test did not start:" >&2
  cat "$prefix/tls-server.log" >&2
  exit 1
fi
export VELMORA_TEST_TLS_PORT=$tls_port
# A fresh prefix; its creation is retried, since a half-made prefix fails every test at once.
for attempt in 1 2 3; do
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
  if [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] &&
     WINEDEBUG=-all wine cmd /c exit 0 >/dev/null 2>&1; then
    break
  fi
  echo "Wine prefix not ready (attempt $attempt); making it again"
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
done
# The check above leaves Wine's desktop running, made without a display, and a desktop without a
# display makes no windows: it ends before the tests start under Xvfb.
wineserver -w
# Wine's server and services start first, on the virtual display and with no output of their own:
# started by a test, they would hold that test's output open until the last Wine process ends, and
# CTest would count the whole run against that one test's time limit.
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  wineserver -p </dev/null >/dev/null 2>&1 && wine cmd /c exit 0 </dev/null >/dev/null 2>&1
  ctest --preset windows -j "$1"
  status=$?
  wineserver -k
  exit "$status"' sh "$jobs"
check_skips build/windows/Testing/Temporary/LastTest.log
passed
unset WINEPREFIX VELMORA_TEST_TLS_PORT

# The remaining steps start whole programs and browsers; each runs alone, since a running program
# takes every browser that starts after it for its own.
echo "== The program with a real browser"
xvfb-run -a bash tests/lifecycle/browser_lifecycle.sh "$root/build/linux/bin/velmora-tarsk"
passed

echo "== Page tests in Chromium"
bash tests/page/run.sh "$root/build/linux-e2e/bin/velmora-tarsk"
passed

echo "== End to end: each executable on a fixture PC of its system (the Windows one signed)"
# In a process namespace of its own: the Linux program reads every process of /proc, and a game that
# another test or build runs beside this one on the machine would be read as the fixture PC's.
# (bash is the namespace's first process, so that it reaps the orphans that the checks leave.)
xvfb-run -a unshare --pid --fork --mount-proc bash -c 'node tests/e2e/e2e.mjs "$@"; exit $?' e2e \
  --linux build/linux-e2e/bin/velmora-tarsk --windows build/release-check/velmora-tarsk.exe \
  --tools-linux build/linux/bin --tools-windows build/windows/bin
passed

echo "== End to end: the program against the vendor panel"
bash panel/tests/page/e2e.sh build/linux-e2e/bin/velmora-tarsk build/linux-e2e/bin/velmora-panel
passed

echo "== The first command: scripts/run.sh brings up the panel and the program"
xvfb-run -a node tests/e2e/run_command.mjs
passed

echo "== ThreadSanitizer build of the concurrent tests"
cmake --build --preset linux-tsan -j "$jobs" --target app_tests core_tests link_tests sys_tests game_tests panel_tests velmora-panel
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
tsan_log=build/linux-tsan/tsan-tests.log
# The program's composition (routes and timers, abuse of the loopback server, the watchdog,
# shutdown, the scan run and its faults); the scan's whole-program test is left to the ASan build.
build/linux-tsan/bin/app_tests --gtest_brief=1 --gtest_filter='-ScanEndToEnd.*' 2>&1 | tee "$tsan_log"
build/linux-tsan/bin/link_tests --gtest_brief=1 2>&1 | tee -a "$tsan_log"
# The jobs that the scan's walks and jar reads share out.
build/linux-tsan/bin/core_tests --gtest_brief=1 --gtest_filter='RunJobs.*' 2>&1 | tee -a "$tsan_log"
# The tool runs started ahead of the scan's probes.
build/linux-tsan/bin/sys_tests --gtest_brief=1 --gtest_filter='ToolRuns.*' 2>&1 | tee -a "$tsan_log"
# The memory probe's reading task beside its search; the jars read side by side.
build/linux-tsan/bin/game_tests --gtest_brief=1 --gtest_filter='ScanGameMemory.*:ScanJars.*' 2>&1 | tee -a "$tsan_log"
# The panel: connection limits and deadlines, parallel logins, its readers and checkpoint beside writes.
# (The store's cases on PostgreSQL need the cluster that CTest starts: they run in the Linux tests.)
build/linux-tsan/bin/panel_tests --gtest_brief=1 --gtest_filter='-*/PostgreSQL' 2>&1 | tee -a "$tsan_log"
check_skips "$tsan_log"
passed
unset TSAN_OPTIONS

echo "== A build without the deep probes (VELMORA_DEEP_CHECKS=OFF)"
# The program builds without them, and neither their code nor their finding texts are in it.
cmake --preset linux-release -B build/linux-nodeep -DVELMORA_DEEP_CHECKS=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/linux-nodeep -j "$jobs" --target velmora-tarsk
# (nm's listing goes to a file first: with pipefail, grep -q ending the pipe early would read as no match.)
nm -C build/linux-nodeep/bin/velmora-tarsk >build/linux-nodeep/symbols.txt
if grep -q "jar içeriği" build/linux-nodeep/bin/velmora-tarsk || grep -q "scanJars\|inflate" build/linux-nodeep/symbols.txt; then
  echo "the build without the deep probes still holds them" >&2
  exit 1
fi
grep -q "jar içeriği" build/linux-e2e/bin/velmora-tarsk
passed

echo "== Fuzz targets, a short run of each"
FUZZ_JOBS="$half" bash fuzz/run.sh 10
passed

echo "steps: $steps passed, 0 failed"

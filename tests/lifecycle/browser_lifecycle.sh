#!/usr/bin/env bash
# The program with a real browser on Linux, under a virtual display: it opens Chromium in app mode
# with its own profile folder; closing that window ends the program within a few watchdog cycles;
# "/quit" ends the program, and on the way out it kills the browsers of its profile while a second
# Chromium with another profile survives.
# Usage: browser_lifecycle.sh PROGRAM   (run under xvfb-run)
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d /tmp/velmora-lifecycle.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  pkill -9 -f "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

chromium=$(command -v chromium) || fail "chromium is not installed"
# Only Chromium is on the program's PATH (plus the tools that the platform layer needs).
mkdir -p "$work/bin"
ln -s "$chromium" "$work/bin/chromium"
export PATH="$work/bin:/usr/bin:/bin"
export LOCALAPPDATA="$work/local"
export HOME="$work/home"
mkdir -p "$HOME"

portOf() {  # the TCP port that process $1 listens on
  local pid=$1 i
  for i in $(seq 1 100); do
    local port
    port=$(ss -Hltnp 2>/dev/null | grep "pid=$pid," | awk '{print $4}' | sed 's/.*://' | head -1)
    [ -n "$port" ] && { echo "$port"; return 0; }
    sleep 0.1
  done
  return 1
}
waitGone() {  # waits up to $2 seconds for process $1 to end
  local pid=$1 limit=$2 i
  for i in $(seq 1 $((limit * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
profileBrowsers() { pgrep -f -- "--user-data-dir=$LOCALAPPDATA/Velmora-Tarsk/profil" || true; }
waitProfileBrowsers() {
  local i
  for i in $(seq 1 300); do
    [ -n "$(profileBrowsers)" ] && return 0
    sleep 0.1
  done
  return 1
}

# A browser of the user's own, with another profile, open during both runs.
root_flag=""
[ "$(id -u)" -eq 0 ] && root_flag="--no-sandbox"
"$chromium" $root_flag --no-first-run --disable-background-networking --disable-component-update \
  --disable-sync --user-data-dir="$work/other-profile" about:blank >/dev/null 2>&1 &
other=$!
pids+=("$other")
disown "$other"
sleep 2

echo "-- closing the app window ends the program"
"$program" >"$work/run1.log" 2>&1 &
prog=$!
pids+=("$prog")
port=$(portOf "$prog") || fail "the program never listened"
waitProfileBrowsers || fail "no app window was started"
[ -d "$LOCALAPPDATA/Velmora-Tarsk/profil" ] || fail "the profile folder was not created"
# Give the watchdog time to find the window's processes, then close the window.
sleep 6
kill -0 "$prog" 2>/dev/null || fail "the program ended while its window was open"
for p in $(profileBrowsers); do kill -9 "$p" 2>/dev/null || true; done
waitGone "$prog" 12 || fail "the program did not end after its window closed"
wait "$prog" || fail "the program's exit code was not 0"

echo "-- /quit kills the profile's browsers and spares the other one"
"$program" >"$work/run2.log" 2>&1 &
prog=$!
pids+=("$prog")
port=$(portOf "$prog") || fail "the program never listened"
waitProfileBrowsers || fail "no app window was started"
sleep 4
answer=$(curl -s -X POST "http://127.0.0.1:$port/quit")
[ "$answer" = "bye" ] || fail "/quit answered '$answer'"
waitGone "$prog" 15 || fail "the program did not end after /quit"
wait "$prog" || fail "the program's exit code was not 0"
sleep 1
[ -z "$(profileBrowsers)" ] || fail "browsers of the program's profile survived: $(profileBrowsers)"
kill -0 "$other" 2>/dev/null || fail "the user's own browser was killed"
echo "browser lifecycle: 2 passed, 0 failed"

# shellcheck shell=bash
# The player's wait, sourced by scripts/bench.sh: the time from "/start" until "/status" shows "done",
# for the Linux program and for the Windows program under Wine, each scanning the fixture PC of
# bench-inputs (pc/: 20,000 entries in every folder read) with fixture tools that answer after the
# latencies below. Each program is measured side by side (the default build) and one after another
# (built with VELMORA_TOOLS_AT_ONCE=1). The floor is what the player cannot avoid: the four pauses or
# the slowest tool, whichever is longer. The scan's own work (what a one-after-another run takes
# beyond its pauses when every tool answers at once) is shown beside it, never counted in it.
# Expects the helpers of bench/lib.sh, $work, $inputs, $program, $sequential_program, $fixture_tool,
# $windows_exe, $windows_sequential_exe and $windows_fixture_tool (the last three may be empty).

# Estimated answer times of these tools on an ordinary Windows 10 PC, in ms.
declare -A tool_latency=([tasklist]=800 [powershell]=1600 [wmic]=1600 [reg]=200 [wevtutil]=300 [sc]=100)
wait_pauses_ms=1800  # four progress steps of 450 ms
wait_rounds=3
[ "$smoke" = 0 ] || wait_rounds=1

# Writes the fixture scripts into DIR, every tool waiting its latency times SCALE (0 or 1) before
# it answers. Only the first case that applies is played, so each case waits on its own.
write_wait_scripts() {
  local dir=$1 scale=$2
  mkdir -p "$dir"
  cp "$inputs/pc/outputs/"* "$dir/"
  wait_of() { printf 'sleep %d\n' $((tool_latency[$1] * scale)); }
  # The game's query finds no Java; the command-line query lists every process. Both end with the
  # run's mark (the closing '…' of the command), as a query that ran to its end does.
  { printf 'case Where-Object\n'; wait_of powershell; printf 'quoted\ncase\n'; wait_of powershell
    printf 'outfile cmdlines.txt\nquoted\n'; } >"$dir/powershell.fixture"
  { wait_of tasklist; printf 'outfile tasklist.txt\n'; } >"$dir/tasklist.fixture"
  { wait_of wmic; printf 'outfile cmdlines.txt\n'; } >"$dir/wmic.fixture"
  { printf 'case MuiCache\n'; wait_of reg; printf 'outfile muicache.txt\n'
    printf 'case RecentDocs\n'; wait_of reg; printf 'outfile recentdocs.txt\n'
    printf 'case\n'; wait_of reg; printf 'out     EnablePrefetcher    REG_DWORD    0x3\\r\\n\n'; } >"$dir/reg.fixture"
  { wait_of wevtutil; printf 'out \\r\\n\n'; } >"$dir/wevtutil.fixture"
  { wait_of sc; printf 'out SERVICE_NAME: EventLog\\r\\n        STATE              : 4  RUNNING\\r\\n\n'; } >"$dir/sc.fixture"
}

# Copies the fixture tool into DIR under every tool's name (with SUFFIX, ".exe" for Windows).
install_wait_tools() {
  local dir=$1 tool=$2 suffix=$3 name
  mkdir -p "$dir"
  for name in "${!tool_latency[@]}"; do cp "$tool" "$dir/$name$suffix"; done
}

# Milliseconds from "/start" until "/status" shows "done" on the program at PORT; empty after 60 s.
time_scan() {
  local base="http://127.0.0.1:$1" start now
  start=$(date +%s%N)
  curl -s -o /dev/null --max-time 5 -d '{"name":"BenchPlayer","code":"123456"}' "$base/start" || return 0
  while :; do
    if curl -s --max-time 5 "$base/status" | grep -q '"state":"done"'; then
      now=$(date +%s%N)
      echo $(((now - start) / 1000000))
      return
    fi
    now=$(date +%s%N)
    [ $(((now - start) / 1000000000)) -lt 60 ] || return 0
    sleep 0.01
  done
}

smaller() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || (b != "" && b + 0 < a + 0)) print b; else print a }'; }

# The best of wait_rounds scans, each by a new start of the Linux program. The Linux edition reads
# its processes from /proc and starts no tool, so the tools' latencies do not reach it; its home
# folder holds the same folders of pc/ where Linux has them (links to them), ~/.minecraft and the
# trash included. With WRAPPER, that script is started in the program's place and starts it (its
# PROGRAM). Usage: linux_wait PROGRAM SCALE [WRAPPER]
linux_wait() {
  local program_file=$1 scale=$2 wrapper=${3:-} pc=$inputs/pc dir best="" ms
  dir=$work/wait-linux-$scale${wrapper:+-wrapped}
  rm -rf "$dir"
  install_wait_tools "$dir/bin" "$fixture_tool" ""
  write_wait_scripts "$dir/fixtures" "$scale"
  mkdir -p "$dir/home/.local"
  ln -s "$pc/home/AppData/Roaming/.minecraft" "$dir/home/.minecraft"
  ln -s "$pc/home/Downloads" "$dir/home/Downloads"
  ln -s "$pc/home/Desktop" "$dir/home/Desktop"
  ln -s "$pc/home/AppData/Local" "$dir/home/.config"
  ln -s "$pc/share" "$dir/home/.local/share"
  for _ in $(seq "$wait_rounds"); do
    start_program_with "${wrapper:-$program_file}" PATH="$dir/bin" HOME="$dir/home" \
      VELMORA_FIXTURE_DIR="$dir/fixtures" ${wrapper:+PROGRAM="$program_file"} || { stop_program; continue; }
    ms=$(time_scan "$program_port")
    stop_program
    best=$(smaller "$best" "$ms")
  done
  echo "$best"
}

# Wine: one prefix for every Windows measurement, its user folders filled from pc/, the fixture tools
# on WINEPATH and in place of the system's own tools.
wine_prefix=""
make_wait_prefix() {
  local pc=$inputs/pc user profile sys folder
  wine_prefix=$work/wine-prefix
  export WINEPREFIX=$wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  for attempt in 1 2 3; do
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w 2>/dev/null || true
    [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] && break
    echo "Wine prefix not ready (attempt $attempt); making it again" >&2
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  done
  user=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 ! -name Public -printf '%f\n' | head -1)
  profile=$WINEPREFIX/drive_c/users/$user
  for folder in Downloads Desktop AppData/Roaming AppData/Local; do
    rm -rf "${profile:?}/$folder"
    mkdir -p "$profile/$folder"
  done
  # The folders' own entries; cp -a keeps the nested ones (Downloads, Desktop, AppData, .minecraft).
  cp -a "$pc/home/." "$profile/"
  mkdir -p "$WINEPREFIX/drive_c/windows/Prefetch" "$WINEPREFIX/drive_c/\$Recycle.Bin"
  cp -a "$pc/windows/Prefetch/." "$WINEPREFIX/drive_c/windows/Prefetch/"
  cp -a "$pc/share/Trash/files/." "$WINEPREFIX/drive_c/\$Recycle.Bin/"
  sys=$WINEPREFIX/drive_c/windows/system32
  for name in tasklist reg sc wevtutil; do cp "$windows_fixture_tool" "$sys/$name.exe"; done
  mkdir -p "$sys/wbem" "$sys/WindowsPowerShell/v1.0"
  cp "$windows_fixture_tool" "$sys/wbem/WMIC.exe"
  cp "$windows_fixture_tool" "$sys/WindowsPowerShell/v1.0/powershell.exe"
}

# The port that the Windows program listens on, empty while it listens on none. Wine's server of
# this prefix holds the program's listening socket, so a port that another program on this machine
# opens meanwhile is never taken for it.
prefix_port() {
  local server inodes hex
  for server in $(pgrep -x wineserver64; pgrep -x wineserver); do
    tr '\0' '\n' 2>/dev/null <"/proc/$server/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    inodes=$(find "/proc/$server/fd" -mindepth 1 -printf '%l\n' 2>/dev/null | sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p' | tr '\n' ' ')
    # Columns: sl local_address rem_address st ... inode (10th); state 0A is LISTEN.
    hex=$(awk -v inodes=" $inodes " '$4 == "0A" && index(inodes, " " $10 " ") { split($2, a, ":"); print a[2]; exit }' \
      /proc/net/tcp)
    if [ -n "$hex" ]; then echo $((16#$hex)); return; fi
  done
}

# The best of wait_rounds scans by new starts of the Windows program. Usage: wine_wait EXE SCALE
wine_wait() {
  local exe=$1 scale=$2 dir best="" ms port pid
  dir=$work/wait-wine-$scale
  rm -rf "$dir"
  install_wait_tools "$dir/bin" "$windows_fixture_tool" .exe
  write_wait_scripts "$dir/fixtures" "$scale"
  # The program gives its tools the system's environment only: the copies in system32 read where
  # their scripts are from this file.
  printf 'VELMORA_FIXTURE_DIR=Z:%s\n' "${dir//\//\\}\\fixtures" >"$wine_prefix/drive_c/windows/system32/velmora-fixture.env"
  for _ in $(seq "$wait_rounds"); do
    # The copies in system32 are started instead of Wine's own tools of those names only when the
    # overrides say native; the opener is switched off, so no browser starts.
    (cd "$dir" && exec env WINEPATH="Z:${dir//\//\\}\\bin" VELMORA_FIXTURE_DIR="Z:${dir//\//\\}\\fixtures" \
      WINEDLLOVERRIDES="$WINEDLLOVERRIDES;tasklist.exe,reg.exe,sc.exe,wevtutil.exe,wmic.exe,powershell.exe=n;winebrowser.exe=d" \
      wine "$exe" >"$dir/program.log" 2>&1) &
    pid=$!
    port=""
    for _ in $(seq 300); do
      port=$(prefix_port)
      [ -z "$port" ] || break
      sleep 0.1
    done
    ms=""
    [ -z "$port" ] || ms=$(time_scan "$port")
    if [ -z "$ms" ]; then
      echo "the Windows program ${port:+on port $port }gave no wait (${port:+no \"done\" in 60 s}${port:-it did not listen in 30 s}); its output:" >&2
      tail -20 "$dir/program.log" >&2
    fi
    best=$(smaller "$best" "$ms")
    curl -s -o /dev/null --max-time 5 -X POST "http://127.0.0.1:$port/quit" || true
    wait "$pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
  done
  echo "$best"
}

# The floor of a wait: the pauses or the slowest tool, whichever is longer. Usage: wait_floor
wait_floor() {
  local slowest=0 name
  for name in "${!tool_latency[@]}"; do [ "${tool_latency[$name]}" -le "$slowest" ] || slowest=${tool_latency[$name]}; done
  echo $((slowest > wait_pauses_ms ? slowest : wait_pauses_ms))
}

# Three rows for one program: side by side against the floor, one after another, and the floor.
wait_rows() {
  local label=$1 parallel=$2 sequential=$3 own_base=$4 own floor
  if [ -z "$parallel" ] || [ -z "$sequential" ] || [ -z "$own_base" ]; then
    row "player's wait, $label, side by side" "no result" - - "<= 1.2x" "?"
    return
  fi
  own=$((own_base > wait_pauses_ms ? own_base - wait_pauses_ms : 0))
  floor=$(wait_floor)
  row_ratio "player's wait, $label, side by side" "$parallel" "$floor" ms le 1.2
  row_compare "  one after another (TOOLS_AT_ONCE=1)" "$sequential" "$floor" ms
  row "  floor: max(pauses, slowest tool)" "$(fmt "$floor") ms" - - - -
  row "  of which own work (tools at once)" "$(fmt "$own") ms" - - - -
}

measure_wait() {
  local parallel sequential own_base
  parallel=$(linux_wait "$program" 1)
  sequential=$(linux_wait "$sequential_program" 1)
  own_base=$(linux_wait "$sequential_program" 0)
  wait_rows Linux "$parallel" "$sequential" "$own_base"
  memory_wait_row
  mods_wait_row

  if [ -z "$windows_exe" ] || [ -z "$windows_sequential_exe" ] || [ -z "$windows_fixture_tool" ]; then
    row "player's wait, Wine, side by side" "not built" - - "<= 1.2x" "?"
    return
  fi
  make_wait_prefix
  parallel=$(wine_wait "$windows_exe" 1)
  sequential=$(wine_wait "$windows_sequential_exe" 1)
  own_base=$(wine_wait "$windows_sequential_exe" 0)
  wineserver -k 2>/dev/null || true
  unset WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
  wait_rows Wine "$parallel" "$sequential" "$own_base"
}

# shellcheck shell=bash
# Footprint, sourced by scripts/bench.sh: resident memory of the Linux program idle after start-up
# and at the end of a scan, and the size of the stripped Windows program without the page and logo.
# Expects the helpers of bench/lib.sh, $windows_exe and $root.

measure_memory() {
  local idle idle_anon idle_pss after="" after_anon base
  start_program
  sleep 1  # start-up done, the version check answered (refused at once in this build)
  idle=$(rss_mib "$program_pid")
  idle_anon=$(rss_mib "$program_pid" RssAnon)
  idle_pss=$(rss_mib "$program_pid" Pss)
  base="http://127.0.0.1:$program_port"
  curl -s -o /dev/null --max-time 5 -d '{"name":"BenchPlayer","code":"123456"}' "$base/start"
  for _ in $(seq 300); do
    if curl -s --max-time 5 "$base/status" | grep -q '"state":"done"'; then
      after=$(rss_mib "$program_pid")
      after_anon=$(rss_mib "$program_pid" RssAnon)
      break
    fi
    sleep 0.2
  done
  stop_program
  row_limit "resident memory, idle after start-up" "$idle" MiB 8
  row "  of which private (heap, stacks)" "$(fmt "$idle_anon") MiB" - - - -
  row "  proportional share (Pss)" "$(fmt "$idle_pss") MiB" - - - -
  if [ -n "$after" ]; then
    row "resident memory, at the end of a scan" "$(fmt "$after") MiB" - - - -
    row "  of which private (heap, stacks)" "$(fmt "$after_anon") MiB" - - - -
  else
    row "resident memory, at the end of a scan" "no end in 60 s" - - - -
  fi
}

measure_exe_size() {
  local copy=$work/velmora-tarsk.exe size ui
  if [ -z "$windows_exe" ]; then
    row "Windows exe, stripped, less page and logo" "not built" - - "< 4 MiB" "?"
    return
  fi
  cp "$windows_exe" "$copy"
  x86_64-w64-mingw32-strip "$copy"
  size=$(stat -c %s "$copy")
  ui=$(($(stat -c %s "$root/ui/index.html") + $(stat -c %s "$root/ui/logo.webp")))
  row "Windows exe, stripped" "$(awk -v b="$size" 'BEGIN { printf "%.2f", b / 1048576 }') MiB" - - - -
  row_limit "Windows exe, stripped, less page and logo" "$(awk -v b="$((size - ui))" 'BEGIN { printf "%.3f", b / 1048576 }')" MiB 4
}

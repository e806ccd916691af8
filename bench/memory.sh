# shellcheck shell=bash
# The memory probe, sourced by scripts/bench.sh: velmora-memory-bench reads a running stand-in game
# (velmora-test-game-memory: 512 MiB of native memory and a 2 GiB heap, the same bytes on every run)
# beside grep -c over the same bytes in a file; and the player's wait on Linux with that game running
# beside the program, against the floor of the wait without it.
# Expects the helpers of bench/lib.sh and bench/scan_wait.sh, $build, $work and $program.

memory_native_mib=512
memory_heap_mib=2048
# A decoy beside it: another stand-in that names the game and holds more native memory than a game
# process's byte budget (4 GiB), listed before the game.
decoy_native_mib=4608
decoy_heap_mib=64
# The smoke run's stand-ins are small: it checks that the probe starts, reads and ends.
if [ "$smoke" = 1 ]; then
  memory_native_mib=32
  memory_heap_mib=128
  decoy_native_mib=64
  decoy_heap_mib=16
fi
memory_size_text="$memory_native_mib MiB + $memory_heap_mib MiB heap"
# What the stand-in holds, and the game's command line after "--" (its -Xmx tells the heap).
stand_in_args=(--native "$memory_native_mib" --heap "$memory_heap_mib")
game_cmdline=("-Xmx${memory_heap_mib}m" -cp game.jar net.minecraft.client.main.Main)

# One field of velmora-memory-bench's line. Usage: memory_field NAME LINE
memory_field() { awk -v name="$1" '{ for (i = 1; i < NF; i += 2) if ($i == name) print $(i + 1) }' <<<"$2"; }

measure_memory_probe() {
  local dump=$work/game-memory.bin signs=$work/signs.txt out=$work/game.out input=$work/game.in pid line held
  local decoy_out=$work/decoy.out decoy_input=$work/decoy.in decoy_pid decoy_held
  local probe_ms grep_ms limited_ms limited_bytes total_bytes decoy_ms decoy_game_bytes
  # The stand-in runs while its input stays open: a pipe that this shell holds.
  mkfifo "$input"
  "$build/bin/velmora-test-game-memory" "${stand_in_args[@]}" --dump "$dump" -- "${game_cmdline[@]}" <"$input" \
    >"$out" 2>&1 &
  pid=$!
  exec {held}>"$input"
  mkfifo "$decoy_input"
  "$build/bin/velmora-test-game-memory" --native "$decoy_native_mib" --heap "$decoy_heap_mib" -- \
    "-Xmx${decoy_heap_mib}m" net.minecraft.client.main.Main <"$decoy_input" >"$decoy_out" 2>&1 &
  decoy_pid=$!
  exec {decoy_held}>"$decoy_input"
  for _ in $(seq 600); do
    grep -q ready "$out" 2>/dev/null && grep -q ready "$decoy_out" 2>/dev/null && break
    sleep 0.1
  done
  line=$("$build/bin/velmora-memory-bench" "$pid" "$memory_heap_mib" "$signs" "$repetitions" "$decoy_pid" \
    "$decoy_heap_mib" || true)
  exec {held}>&- {decoy_held}>&-
  wait "$pid" "$decoy_pid" 2>/dev/null || true
  rm -f "$decoy_input"
  if [ -z "$line" ]; then
    row "memory probe, $memory_size_text" "no result" - - "<= 1.0x" "?"
    rm -f "$dump"
    return
  fi
  # The baseline searches the same bytes for the same texts, byte by byte (grep -c answers 1 when
  # it counts no line).
  grep_ms=$(LC_ALL=C hyperfine_ms "$repetitions" "grep -c -F -f $signs $dump" -N -i 2>/dev/null)
  rm -f "$dump"
  probe_ms=$(memory_field probe_ms "$line")
  limited_ms=$(memory_field limited_ms "$line")
  limited_bytes=$(memory_field limited_bytes "$line")
  total_bytes=$(memory_field bytes "$line")
  row_ratio "memory probe, $memory_size_text" "$probe_ms" "$grep_ms" ms le 1.0
  row "  within its budgets (1.5 s, 4 GiB a process; 3 s in all)" "$(fmt "$limited_ms") ms" - - \
    "$((limited_bytes >> 20)) of $((total_bytes >> 20)) MiB" -
  # The decoy spends its own budget only: the game is still read in full, and the whole reading stays
  # within the total of 3 s.
  decoy_ms=$(memory_field decoy_ms "$line")
  decoy_game_bytes=$(memory_field decoy_game_bytes "$line")
  if [ -z "$decoy_ms" ]; then
    row "  with a decoy of $decoy_native_mib MiB before it" "no result" - - "<= 3000 ms" "?"
  else
    row "  with a decoy of $decoy_native_mib MiB before it" "$(fmt "$decoy_ms") ms" - \
      "$((decoy_game_bytes >> 20)) of $((total_bytes >> 20)) MiB of the game" "<= 3000 ms" \
      "$(awk -v a="$decoy_ms" -v g="$decoy_game_bytes" -v t="$total_bytes" 'BEGIN { print (a <= 3000 && g == t) ? "yes" : "NO" }')"
  fi
}

# The player's wait on Linux (best of wait_rounds) with a stand-in game running in the program's PID
# namespace, named java as a game's runtime is, its command line the game's alone (the stand-in takes
# its options from STAND_IN_OPTIONS). Empty when the program gave no wait.
# Usage: game_wait "STAND-IN OPTIONS" GAME-ARGUMENT...
game_wait() {
  local options=$1 wrapper=$work/with-game-$RANDOM.sh game=$work/game-bin/java
  shift
  mkdir -p "$(dirname "$game")"
  cp "$build/bin/velmora-test-game-memory" "$game"
  # shellcheck disable=SC2016  # the wrapper's own variables, expanded when it runs
  {
    echo '#!/bin/sh'
    echo '# The stand-in game beside the program; its input stays open until the namespace ends.'
    printf '(%q 3600 | STAND_IN_OPTIONS=%q %q' "$(command -v sleep)" "$options" "$game"
    printf ' %q' "$@"
    printf ' >"$HOME/game.out") &\n'
    printf 'until %q -q ready "$HOME/game.out" 2>/dev/null; do %q 0.1; done\n' "$(command -v grep)" "$(command -v sleep)"
    echo 'exec "$PROGRAM"'
  } >"$wrapper"
  chmod +x "$wrapper"
  linux_wait "$program" 1 "$wrapper"
}

# The wait with the memory stand-in as the game, against the floor of the wait without it.
memory_wait_row() {
  local waited
  waited=$(game_wait "${stand_in_args[*]}" "${game_cmdline[@]}")
  if [ -z "$waited" ]; then
    row "player's wait, Linux, game of $memory_size_text open" "no result" - - "<= 1.2x" "?"
    return
  fi
  row_ratio "player's wait, Linux, game of $memory_size_text open" "$waited" "$(wait_floor)" ms le 1.2
}

# The wait with a game of 300 mods open (bench-inputs' game300: its mods, the 60 libraries of its class
# path and its version's jar, every one opened) that has loaded 150 natives: copies of
# velmora-bench-native in a folder the player writes, so that each one's export table is read.
mods_wait_row() {
  local game=$inputs/game300 natives=$work/natives150 load="" classpath="" i waited
  mkdir -p "$natives"
  for i in $(seq 150); do
    cp "$build/bin/libvelmora-bench-native.so" "$natives/liblwjgl$i.so"
    load+=" --load $natives/liblwjgl$i.so"
  done
  for i in $(seq 0 59); do classpath+="$game/libraries/lib$i-1.0.jar:"; done
  classpath+="$game/versions/1.20.1/1.20.1.jar"
  waited=$(game_wait "--native 64 --heap 256$load" -Xmx256m "-Djava.library.path=$natives" -cp "$classpath" \
    net.fabricmc.loader.impl.launch.knot.KnotClient --username Steve --version 1.20.1 --gameDir "$game" \
    --assetsDir "$game/assets")
  if [ -z "$waited" ]; then
    row "player's wait, Linux, game of 300 mods, 150 libraries open" "no result" - - "<= 1.2x" "?"
    return
  fi
  row_ratio "player's wait, Linux, game of 300 mods, 150 libraries open" "$waited" "$(wait_floor)" ms le 1.2
}

#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan + UBSan) and runs every target for TIME seconds.
#   bash fuzz/run.sh TIME [TARGET...]
# FUZZ_JOBS targets run at once (default 2). Working corpora and findings stay under build/fuzz;
# the seed corpora in fuzz/corpus/ are only read. Exits non-zero when a target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
time_s=${1:?usage: fuzz/run.sh TIME [TARGET...]}
shift
jobs=${FUZZ_JOBS:-2}
build=${FUZZ_BUILD:-$root/build/fuzz}

# FUZZ_NO_BUILD=1 runs the targets already built (a long campaign while the tree changes).
if [ -z "${FUZZ_NO_BUILD:-}" ]; then
  if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELMORA_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
  fi
  cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-4}" >/dev/null
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/bin/fuzz_*; do targets+=("$(basename "$bin" | sed 's/^fuzz_//')"); done
fi

run_one() {
  local t=$1 work="$build/work/$1" log="$build/logs/$1.log"
  mkdir -p "$work" "$build/artifacts/$t" "$build/logs"
  local extra=()
  # These targets run an in-process server with a thread per connection: a connection still closing
  # holds its buffers when libFuzzer looks for leaks between inputs, so that check would misfire.
  case "$t" in http_request | version_check) extra+=(-detect_leaks=0 -timeout=60) ;; esac
  set +e
  "$build/bin/fuzz_$t" -max_total_time="$time_s" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t/" "${extra[@]}" "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1
  local rc=$?
  set -e
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    echo "$t: ok, ${runs:-?} executions in ${time_s} s"
  else
    echo "$t: FINDING (exit $rc), see $log and $build/artifacts/$t/"
    return 1
  fi
}

failed=0
pids=()
names=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  names+=("$t")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed

# shellcheck shell=bash
# The loopback server under load, sourced by scripts/bench.sh: wrk against "/status" and "/ping" of
# the Linux program and against nginx serving files of the same sizes, in the same run; then how
# long "/ping" takes while wrk floods "/status". Traffic goes to 127.0.0.1 only.
# Expects the helpers of bench/lib.sh, $load_seconds and $load_rounds.

# Runs wrk (2 threads, 64 connections) on a URL; prints "REQUESTS_PER_S P99_MS".
wrk_run() {
  local out=$work/wrk.txt
  wrk -t2 -c64 -d"${load_seconds}s" --latency "$1" >"$out"
  if grep -q 'Non-2xx' "$out"; then
    echo "wrk: answers other than 2xx from $1:" >&2
    grep 'Non-2xx' "$out" >&2
  fi
  awk '
    /^Requests\/sec:/ { rps = $2 }
    $1 == "99%" { v = $2; ms = v + 0
      if (v ~ /us$/) ms /= 1000; else if (v ~ /ms$/) ms += 0; else if (v ~ /s$/) ms *= 1000 }
    END { printf "%s %.3f\n", rps, ms }' "$out"
}

start_nginx() {
  local dir=$work/nginx
  mkdir -p "$dir/www" "$dir/tmp"
  chmod 755 "$work" "$dir" "$dir/www"  # nginx's workers run as another user when started by root
  cp "$1" "$dir/www/status"
  cp "$2" "$dir/www/ping"
  nginx_port=$(free_port)
  cat >"$dir/nginx.conf" <<EOF
worker_processes auto;
daemon off;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  default_type text/plain;
  client_body_temp_path $dir/tmp/body;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $dir/www;
  }
}
EOF
  nginx -e "$dir/error.log" -p "$dir" -c "$dir/nginx.conf" &
  nginx_pid=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$nginx_port/ping" && return
    sleep 0.1
  done
  echo "nginx did not start:" >&2
  cat "$dir/error.log" >&2
  return 1
}

stop_nginx() {
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
}

# The worst time of 20 "/ping" requests (each on a new connection) while wrk floods "/status".
ping_during_flood() {
  local base=$1 worst=0 answer code seconds
  wrk -t2 -c64 -d"${load_seconds}s" "$base/status" >/dev/null &
  local flood=$!
  sleep 0.5
  for _ in $(seq 20); do
    answer=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' --max-time 5 "$base/ping" || true)
    read -r code seconds <<<"$answer"
    [ "$code" = 200 ] || seconds=9.999
    worst=$(awk -v a="$worst" -v b="$seconds" 'BEGIN { print (b * 1000 > a) ? b * 1000 : a }')
    sleep 0.1
  done
  wait "$flood"
  echo "$worst"
}

measure_server() {
  local base worst path rps p99 ours_rps ours_p99 nginx_rps nginx_p99
  start_program
  base="http://127.0.0.1:$program_port"
  curl -s -o "$work/status.body" "$base/status"
  curl -s -o "$work/ping.body" "$base/ping"
  start_nginx "$work/status.body" "$work/ping.body"

  # Rounds of ours then nginx's, the best of each kept: a shared machine's other work only slows a run down.
  for path in status ping; do
    ours_rps=0 ours_p99=0 nginx_rps=0 nginx_p99=0
    for _ in $(seq "$load_rounds"); do
      read -r rps p99 <<<"$(wrk_run "$base/$path")"
      if awk -v a="$rps" -v b="$ours_rps" 'BEGIN { exit !(a > b) }'; then ours_rps=$rps ours_p99=$p99; fi
      read -r rps p99 <<<"$(wrk_run "http://127.0.0.1:$nginx_port/$path")"
      if awk -v a="$rps" -v b="$nginx_rps" 'BEGIN { exit !(a > b) }'; then nginx_rps=$rps nginx_p99=$p99; fi
    done
    row_ratio "/$path requests/s ($(stat -c %s "$work/$path.body") B answer)" "$ours_rps" "$nginx_rps" req/s ge 0.5
    row "/$path latency p99 under wrk" "$(fmt "$ours_p99") ms" "$(fmt "$nginx_p99") ms" \
      "$(awk -v a="$ours_p99" -v b="$nginx_p99" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }')" - -
  done
  worst=$(ping_during_flood "$base")
  stop_nginx
  stop_program
  row_limit "/ping during a /status flood (worst of 20)" "$worst" ms 100
}

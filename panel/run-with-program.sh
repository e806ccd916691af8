#!/usr/bin/env bash
# Builds the Linux program against a local panel and runs the whole check: the panel on
# 127.0.0.1 with a fresh database and a staff account (panel/run-demo.sh), then the program, whose
# page opens in an app window. Open the staff page, log in, type the code you give the player and
# watch the report arrive.
#
#   VELMORA_PANEL_PASSWORD  the staff password (default: demo-parola; the account is "yetkili")
#   VELMORA_PANEL_PORT      the panel's port (default: 47811, as in the linux-e2e preset)
#   VELMORA_E2E_BUILD       the build folder (default: build/linux-e2e)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
port="${VELMORA_PANEL_PORT:-47811}"
build="${VELMORA_E2E_BUILD:-$root/build/linux-e2e}"

cmake --preset linux-e2e -B "$build" -DVELMORA_SHOP_ORIGIN="http://127.0.0.1:$port" >/dev/null
cmake --build "$build" --target velmora-tarsk velmora-panel

export VELMORA_PANEL_PASSWORD="${VELMORA_PANEL_PASSWORD:-demo-parola}"
export VELMORA_PANEL_PORT="$port"
VELMORA_PANEL_BIN="$build/bin/velmora-panel" bash panel/run-demo.sh &
demo=$!
trap 'kill -TERM "$demo" 2>/dev/null; wait "$demo" 2>/dev/null || true' EXIT

# The program asks the panel for its version as soon as it starts: wait until the panel listens.
until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
  kill -0 "$demo" 2>/dev/null || { echo "run-with-program.sh: the panel did not start" >&2; exit 1; }
  sleep 0.2
done

echo "run-with-program.sh: staff page http://127.0.0.1:$port/ (yetkili / $VELMORA_PANEL_PASSWORD)"
"$build/bin/velmora-tarsk"
echo "run-with-program.sh: the program has ended; the panel runs on until Ctrl-C"
wait "$demo"

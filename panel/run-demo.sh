#!/usr/bin/env bash
# Starts velmora-panel on 127.0.0.1 with a fresh database and one staff account, so that a program
# built with the linux-e2e preset (vendor at http://127.0.0.1:47811, token "e2e-test-token") can
# report to it and the report can be watched arriving in the staff page.
#
#   VELMORA_PANEL_PASSWORD   the staff account's password (required, at least 8 characters)
#   VELMORA_PANEL_STAFF      the staff account's name (default: yetkili)
#   VELMORA_PANEL_PORT       the port (default: 47811)
#   VELMORA_PANEL_BIN        a velmora-panel binary to use instead of building one
#
# The database lives in a temporary folder that is removed when the panel stops (Ctrl-C).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ -z "${VELMORA_PANEL_PASSWORD:-}" ]; then
  echo "run-demo.sh: set VELMORA_PANEL_PASSWORD to the staff password (at least 8 characters)" >&2
  exit 2
fi
staff="${VELMORA_PANEL_STAFF:-yetkili}"
port="${VELMORA_PANEL_PORT:-47811}"

bin="${VELMORA_PANEL_BIN:-}"
if [ -z "$bin" ]; then
  (cd "$root" && cmake --preset linux-release >/dev/null && cmake --build --preset linux-release --target velmora-panel)
  bin="$root/build/linux-release/bin/velmora-panel"
fi

state="$(mktemp -d /tmp/velmora-panel-demo.XXXXXX)"
panel=""
# On Ctrl-C or SIGTERM the panel is stopped and the temporary folder removed.
trap '[ -z "$panel" ] || { kill -TERM "$panel" 2>/dev/null; wait "$panel" 2>/dev/null; }; rm -rf "$state"' EXIT
trap 'exit 0' INT TERM
cat >"$state/panel.conf" <<CONF
listen = 127.0.0.1:$port
database = $state/reports.db
token = e2e-test-token
min_version = 2.1
latest_version = 2.1
download_url = http://127.0.0.1:47812/tarsk/
retention_days = 30
CONF

printf '%s\n%s\n' "$VELMORA_PANEL_PASSWORD" "$VELMORA_PANEL_PASSWORD" | "$bin" --config "$state/panel.conf" add-staff "$staff"
echo "run-demo.sh: staff page at http://127.0.0.1:$port/ (account: $staff); Ctrl-C stops the panel"
"$bin" --config "$state/panel.conf" &
panel=$!
wait "$panel"

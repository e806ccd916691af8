#!/usr/bin/env bash
# Runs a Windows program under Wine with no Mono/Gecko prompts. WINEPREFIX comes from the caller
# (scripts/test.sh gives each test run its own); without one, a prefix beside this script's caller is used.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="${TMPDIR:-/tmp}/velmora-wine-$(id -u)"
fi
exec wine "$@"

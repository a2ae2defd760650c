#!/usr/bin/env bash
# The demo's environment hands the client the map's tile URL as given: the
# built-in one and one the user sets, braces and all.
set -uo pipefail
env_script=$1
failed=0

# expect VALUE_SET EXPECTED: runs the demo's environment with
# KELVORA_MAP_TILE_URL set to VALUE_SET ("-" for unset).
expect() {
  local given=$1 want=$2 out got
  if [ "$given" = - ]; then
    out=$(env -u KELVORA_MAP_TILE_URL bash "$env_script" --print-env) || { echo "FAIL: --print-env failed"; failed=1; return; }
  else
    out=$(KELVORA_MAP_TILE_URL=$given bash "$env_script" --print-env) || { echo "FAIL: --print-env failed"; failed=1; return; }
  fi
  got=$(printf '%s\n' "$out" | sed -n 's/^KELVORA_MAP_TILE_URL=//p')
  if [ "$got" = "$want" ]; then
    echo "ok: ${given} -> ${got}"
  else
    echo "FAIL: given '${given}', the client would get '${got}', expected '${want}'"
    failed=1
  fi
}

expect - 'http://127.0.0.1:18083/{z}/{x}/{y}.png'
expect 'https://tiles.example.org/{z}/{x}/{y}.png' 'https://tiles.example.org/{z}/{x}/{y}.png'
expect 'http://127.0.0.1:9000/t/{z}/{y}/{x}?style={s}}' 'http://127.0.0.1:9000/t/{z}/{y}/{x}?style={s}}'

# The rest of the demo's settings are there too, so run.sh does not lose one
# on the way.
out=$(bash "$env_script" --print-env)
for name in KELVORA_DOCUMENTS KELVORA_RESOURCES VLC_PLUGIN_PATH KELVORA_NMEA_LOG KELVORA_GEOCODER_URL \
            KELVORA_CONTACTS_DIR; do
  if ! grep -q "^${name}=." <<<"$out"; then
    echo "FAIL: ${name} is not set"
    failed=1
  fi
done

[ "$failed" -eq 0 ] && echo "demo environment: all cases passed"
exit "$failed"

#!/usr/bin/env bash
# The environment the demo hands the client. scripts/run.sh sources this file;
# run on its own with --print-env it prints the settings (NAME=value, one a
# line) without building or starting anything, so a test can see exactly what
# the client would be given.
#
# Needs $top (the source tree) and $build (the build folder) when sourced.

demo_env() {
  # The demo keeps its own documents folder so it never touches a real install.
  export KELVORA_DOCUMENTS=${KELVORA_DOCUMENTS:-$top/demo-data/documents}
  export KELVORA_RESOURCES=${KELVORA_RESOURCES:-$top/resources}
  export VLC_PLUGIN_PATH=$build/vlc-plugins/modules
  # The demo's position: a replayed walk along a street of Fuzhou, named by the
  # stand-in reverse geocoder.
  export KELVORA_NMEA_LOG=${KELVORA_NMEA_LOG:-$KELVORA_RESOURCES/location/fuzhou-wusi-road.nmea}
  export KELVORA_GEOCODER_URL=${KELVORA_GEOCODER_URL:-http://127.0.0.1:18082}
  # The map's base tiles: the stand-in draws the sample cities. The default sits
  # in a variable of its own: inside ${...:-...} the shell would end the word at
  # the first "}" of "{z}".
  local tiles='http://127.0.0.1:18083/{z}/{x}/{y}.png'
  export KELVORA_MAP_TILE_URL=${KELVORA_MAP_TILE_URL:-$tiles}
  # Friends to share the download link with, where the desktop has no address book.
  export KELVORA_CONTACTS_DIR=${KELVORA_CONTACTS_DIR:-$top/standin/demo/contacts}
}

demo_env_names=(KELVORA_DOCUMENTS KELVORA_RESOURCES VLC_PLUGIN_PATH KELVORA_NMEA_LOG KELVORA_GEOCODER_URL
                KELVORA_MAP_TILE_URL KELVORA_CONTACTS_DIR)

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  if [ "${1:-}" != --print-env ]; then
    echo "usage: $0 --print-env" >&2
    exit 2
  fi
  top=$(cd "$(dirname "$0")/.." && pwd)
  build=${BUILD_DIR:-$top/build}
  demo_env
  for name in "${demo_env_names[@]}"; do
    printf '%s=%s\n' "$name" "${!name}"
  done
fi

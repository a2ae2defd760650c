#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts the local stand-in
# servers with sample data and opens the client against them.
# Without a display the client runs offscreen (say --screenshot FILE to see it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/build.sh"

# The demo keeps its own documents folder so it never touches a real install.
export KELVORA_DOCUMENTS=${KELVORA_DOCUMENTS:-$top/demo-data/documents}
export KELVORA_RESOURCES=${KELVORA_RESOURCES:-$top/resources}
export VLC_PLUGIN_PATH=$build/vlc-plugins/modules
# The demo's position: a replayed walk along a street of Fuzhou, named by the
# stand-in reverse geocoder.
export KELVORA_NMEA_LOG=${KELVORA_NMEA_LOG:-$KELVORA_RESOURCES/location/fuzhou-wusi-road.nmea}
export KELVORA_GEOCODER_URL=${KELVORA_GEOCODER_URL:-http://127.0.0.1:18082}
mkdir -p "$KELVORA_DOCUMENTS"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -x "$build/standin/kelvora-standin" ]; then
  # A table left by an earlier run must not be taken for this run's.
  rm -f "$top/demo-data/ServerUrl.plist"
  "$build/standin/kelvora-standin" --demo "$top/demo-data" --seed-documents "$KELVORA_DOCUMENTS" &
  pids+=($!)
  # The stand-in writes the URL table that points at it once it listens.
  for _ in $(seq 1 100); do [ -f "$top/demo-data/ServerUrl.plist" ] && break; sleep 0.1; done
  export KELVORA_SERVER_URL_TABLE=$top/demo-data/ServerUrl.plist
fi

# Friends to share the download link with, where the desktop has no address book.
export KELVORA_CONTACTS_DIR=${KELVORA_CONTACTS_DIR:-$top/standin/demo/contacts}

# Every sample camera plays this stream: a generated clip, served over RTSP.
if [ -x "$build/standin/rtsp/kelvora-rtsp-serve" ]; then
  "$build/standin/rtsp/kelvora-rtsp-serve" --port 8554 --seconds 300 --cache "$top/demo-data/clips" &
  pids+=($!)
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: the client runs offscreen. Pass --screenshot FILE to look at it."
  export QT_QPA_PLATFORM=offscreen
fi
"$build/app/kelvora" "$@"

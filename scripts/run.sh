#!/usr/bin/env bash
# The main job: installs what is missing, builds what the demo runs (not the
# tests), starts the local stand-in servers with sample data and opens the
# client against them.
# Without a display the client runs offscreen (say --screenshot FILE to see it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}

# One demo at a time: the stand-ins listen on fixed ports and write their URL
# table into demo-data/, which a second run would take over.
demo_ports=(18080 18081 18082 18083 8091 8097 8554)
mkdir -p "$top/demo-data"
exec 9>"$top/demo-data/.run.lock"
if ! flock -n 9; then
  echo "run.sh: another demo is running from $top; stop it first." >&2
  exit 1
fi
for port in "${demo_ports[@]}"; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "run.sh: port $port on 127.0.0.1 is in use; the demo needs ports ${demo_ports[*]}." \
         "Stop the program that holds it and run again." >&2
    exit 1
  fi
done

# Only what the demo runs; scripts/test.sh builds the tests into the same folder.
"$top/scripts/build.sh" demo

. "$top/scripts/demo-env.sh"
demo_env
mkdir -p "$KELVORA_DOCUMENTS"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -x "$build/standin/kelvora-standin" ]; then
  # A table left by an earlier run must not be taken for this run's.
  rm -f "$top/demo-data/ServerUrl.plist"
  standin_args=(--demo "$top/demo-data" --seed-documents "$KELVORA_DOCUMENTS")
  # KELVORA_DEMO_UPDATE=1 makes the platform name a newer client, so the
  # client offers an update at start.
  [ -n "${KELVORA_DEMO_UPDATE:-}" ] && standin_args+=(--offer-update)
  # The servers do not hold the lock: one still finishing after the demo has
  # ended must not keep the next demo out.
  "$build/standin/kelvora-standin" "${standin_args[@]}" 9>&- &
  standin=$!
  pids+=("$standin")
  # The stand-in writes the URL table that points at it once it listens.
  for _ in $(seq 1 100); do
    [ -f "$top/demo-data/ServerUrl.plist" ] && break
    kill -0 "$standin" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$top/demo-data/ServerUrl.plist" ]; then
    echo "run.sh: the stand-in servers did not start (see above)." >&2
    exit 1
  fi
  export KELVORA_SERVER_URL_TABLE=$top/demo-data/ServerUrl.plist
fi

# The sample cameras that work play this stream: a generated clip, served over RTSP.
if [ -x "$build/standin/rtsp/kelvora-rtsp-serve" ]; then
  "$build/standin/rtsp/kelvora-rtsp-serve" --port 8554 --seconds 300 --cache "$top/demo-data/clips" --recorded 9>&- &
  pids+=($!)
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: the client runs offscreen. Pass --screenshot FILE to look at it."
  export QT_QPA_PLATFORM=offscreen
fi
"$build/app/kelvora" "$@"

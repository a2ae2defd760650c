#!/usr/bin/env bash
# Runs a command on the X display in $DISPLAY under a window manager (openbox),
# started for it and stopped after it; the command runs once the manager has
# taken over the display.
set -u
if ! command -v openbox >/dev/null; then
  echo "with-window-manager.sh: openbox is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
ready=$(mktemp -d)
openbox --sm-disable --startup "touch $ready/up" &
wm=$!
for _ in $(seq 1 600); do
  [ -e "$ready/up" ] && break
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "with-window-manager.sh: openbox did not start" >&2
    rm -rf "$ready"
    exit 1
  fi
  sleep 0.05
done
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
rm -rf "$ready"
exit "$rc"

#!/bin/sh
# Runs a program with a secret service of its own: called under dbus-run-session,
# it starts gnome-keyring's secrets component on that private bus, with a
# throw-away home folder so no keyring of the user is touched.
set -e
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CONFIG_HOME="$home/.config"
mkdir -p "$XDG_DATA_HOME/keyrings"
eval "$(printf 'unlock-for-tests\n' | gnome-keyring-daemon --unlock --components=secrets)"
export KELVORA_REAL_SECRET_SERVICE=1
export KELVORA_SECRET_HOME="$home"
"$@"

#!/bin/sh
# Runs a program in a session bus of its own with a fresh, unlocked keyring in a throw-away home,
# so that the system keyring can be tested headless and leaves nothing behind.
set -u
home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data"
printf '%s' vorla-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"

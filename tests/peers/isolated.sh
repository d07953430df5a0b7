#!/usr/bin/env bash
# Runs one test inside a private D-Bus session with an unlocked gnome-keyring and temporary HOME and XDG
# folders, so no test touches the user's own keyring or files. The test runs as a child so that the
# session, its keyring daemon and the folders are gone afterwards; the test's exit status is kept.
set -uo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nomira-test.XXXXXX")
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkdir -p "$scratch"/{home,data,config,cache,state,runtime,documents}
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_DOCUMENTS_DIR="$scratch/documents"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# The keyring daemon runs in the foreground as a child of the session's shell, which ends it by its PID and
# waits for it before the bus and the folders go: a daemon left to itself outlives the session.
# shellcheck disable=SC2016
dbus-run-session -- bash -c '
  printf %s nomira-test | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  trap "kill $keyring 2>/dev/null; wait $keyring" EXIT
  gdbus wait --session --timeout 30 org.freedesktop.secrets || { echo "isolated.sh: no keyring" >&2; exit 1; }
  "$@"' bash "$@"
status=$?
exit "$status"

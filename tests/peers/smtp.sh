#!/usr/bin/env bash
# Starts or stops the test SMTP server (aiosmtpd: implicit TLS, AUTH PLAIN, port 465 of a free 127.0.0.N).
# Its settings are written to <peers>/smtp.ini; received messages land in <peers>/smtp-spool.
#   smtp.sh start <peers-dir>     (certificates are read from <peers-dir>/certs)
#   smtp.sh stop <peers-dir>
set -euo pipefail
action=${1:?usage: smtp.sh start|stop <peers-dir>}
peers=$(realpath -m "${2:?usage: smtp.sh start|stop <peers-dir>}")
ini="$peers/smtp.ini"
here=$(dirname "$(realpath "$0")")

stop() {
  [ -f "$ini" ] || return 0
  local pid
  pid=$(sed -n 's/^pid=//p' "$ini" | head -n1)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -f "$ini"
}

start() {
  stop
  mkdir -p "$peers"
  rm -rf "$peers/smtp-spool"
  setsid /usr/bin/python3 "$here/smtp_peer.py" --cert "$peers/certs/server.pem" --key "$peers/certs/server.key" \
    --spool "$peers/smtp-spool" --ini "$ini" --user nomira-test --password "smtp-pässword" \
    </dev/null >"$peers/smtp.log" 2>&1 &
  local pid=$!
  for _ in $(seq 1 100); do
    [ -f "$ini" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the SMTP server did not start" >&2
  cat "$peers/smtp.log" >&2
  kill "$pid" 2>/dev/null || true
  return 1
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "unknown action $action" >&2; exit 2 ;;
esac

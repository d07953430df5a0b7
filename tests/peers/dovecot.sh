#!/usr/bin/env bash
# Starts or stops the test Dovecot: implicit TLS on a free high port of 127.0.0.1, one passwd file per user
# (tests add users while it runs), one maildir per user. Its settings are written to <peers>/dovecot.ini.
#   dovecot.sh start <peers-dir>     (certificates are read from <peers-dir>/certs)
#   dovecot.sh stop <peers-dir>
set -euo pipefail
action=${1:?usage: dovecot.sh start|stop <peers-dir>}
peers=$(realpath -m "${2:?usage: dovecot.sh start|stop <peers-dir>}")
ini="$peers/dovecot.ini"

ini_value() { sed -n "s/^$1=//p" "$ini" 2>/dev/null | head -n1; }

stop() {
  [ -f "$ini" ] || return 0
  local root pid
  root=$(ini_value root)
  pid=$(cat "$root/run/master.pid" 2>/dev/null || true)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  case "$root" in /tmp/nomira-dovecot.*) rm -rf "$root" ;; esac
  rm -f "$ini"
}

start() {
  stop
  mkdir -p "$peers"
  local root port pid
  root=$(mktemp -d /tmp/nomira-dovecot.XXXXXX)
  chmod 755 "$root"
  printf '[imap]\nroot=%s\n' "$root" > "$ini"
  mkdir -p "$root/run" "$root/state" "$root/mail"
  chown nobody:nogroup "$root/mail"
  cp "$peers/certs/server.pem" "$peers/certs/server.key" "$root/"
  chmod 600 "$root/server.key"
  # One passwd file per user: Dovecot opens a user's file on first sight, so users added by running tests
  # are found at once (a single shared file is re-read at most once a second).
  mkdir -p "$root/passwd.d"
  chown root:dovecot "$root/passwd.d"
  chmod 750 "$root/passwd.d"
  port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat > "$root/dovecot.conf" <<CONF
base_dir = $root/run
state_dir = $root/state
log_path = $root/dovecot.log
protocols = imap
listen = 127.0.0.1
ssl = required
ssl_cert = <$root/server.pem
ssl_key = <$root/server.key
auth_mechanisms = plain
# A refused login is answered at once instead of after the default two seconds.
auth_failure_delay = 0
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $root/passwd.d/%u
}
userdb {
  driver = static
  args = uid=nobody gid=nogroup home=$root/mail/%u
}
mail_location = maildir:~/Maildir
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = $port
    ssl = yes
  }
}
CONF
  dovecot -c "$root/dovecot.conf" </dev/null >"$root/start.log" 2>&1
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      printf '[imap]\nhost=127.0.0.1\nport=%s\nroot=%s\npasswd=%s\nmail=%s\nca=%s\n' \
        "$port" "$root" "$root/passwd.d" "$root/mail" "$peers/certs/ca.pem" > "$ini.tmp"
      mv "$ini.tmp" "$ini"
      return 0
    fi
    sleep 0.1
  done
  echo "Dovecot did not start listening on port $port" >&2
  cat "$root/start.log" "$root/dovecot.log" >&2 2>/dev/null || true
  pid=$(cat "$root/run/master.pid" 2>/dev/null || true)
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  rm -rf "$root"
  return 1
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "unknown action $action" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Makes a fresh test CA and the certificates the mail peers and tests use, in the folder given:
#   ca.pem                       the test CA that tests trust
#   server.pem / server.key      signed by the CA for localhost and every 127.0.0.N
#   wronghost.pem / wronghost.key  signed by the CA for another name only
#   expired.pem / expired.key    signed by the CA for localhost and 127.0.0.1, already expired
#   stranger.pem / stranger.key  for localhost and 127.0.0.1, signed by another CA that nobody trusts
#   rogue.pem / rogue.key        self-signed for localhost and 127.0.0.1, trusted by nobody
set -euo pipefail
out=${1:?usage: make-certs.sh <dir>}
mkdir -p "$out"
work=$(mktemp -d "$out/.make.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

quiet() { "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; "$@"; exit 1; }; }

quiet openssl req -x509 -newkey rsa:2048 -nodes -days 30 -keyout ca.key -out ca.pem \
  -subj "/CN=Nomira Test CA" -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"

san="DNS:localhost"
for n in $(seq 1 254); do san="$san,IP:127.0.0.$n"; done

quiet openssl req -x509 -newkey rsa:2048 -nodes -days 30 -keyout otherca.key -out otherca.pem \
  -subj "/CN=Nomira Untrusted CA" -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"

issue() { # name subject-alt-names [days; a negative count ends before it starts] [issuing CA]
  quiet openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$1"
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$2" > "$1.ext"
  quiet openssl x509 -req -in "$1.csr" -CA "${4:-ca}.pem" -CAkey "${4:-ca}.key" -CAcreateserial -days "${3:-30}" -out "$1.pem" -extfile "$1.ext"
}
issue server "$san"
issue wronghost "DNS:mail.example.invalid"
issue expired "DNS:localhost,IP:127.0.0.1" -1
issue stranger "DNS:localhost,IP:127.0.0.1" 30 otherca
quiet openssl req -x509 -newkey rsa:2048 -nodes -days 30 -keyout rogue.key -out rogue.pem -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1"

chmod 644 ./*.pem ./*.key
mv -f ca.pem server.pem server.key wronghost.pem wronghost.key expired.pem expired.key stranger.pem stranger.key rogue.pem rogue.key "$out/"

"""An SMTP server for tests: implicit TLS and AUTH PLAIN on 127.0.0.N:465, storing every message it receives.

Each message is kept as <spool>/<n>.eml (the bytes of DATA after the dots were unstuffed) with
<spool>/<n>.json holding the envelope. The first free address of the range given is used; the settings
are written to the ini file once the server answers.
"""
import argparse
import json
import os
import signal
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Spool:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            name = os.path.join(self.folder, "%06d" % self.count)
        with open(name + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        with open(name + ".json.tmp", "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos}, f)
        os.rename(name + ".eml.tmp", name + ".eml")
        os.rename(name + ".json.tmp", name + ".json")
        return "250 2.0.0 Message accepted"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False)
    return check


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--spool", required=True)
    parser.add_argument("--ini", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--first", type=int, default=200)
    parser.add_argument("--last", type=int, default=250)
    args = parser.parse_args()

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    os.makedirs(args.spool, exist_ok=True)

    controller = None
    for n in range(args.first, args.last + 1):
        host = "127.0.0.%d" % n
        candidate = Controller(Spool(args.spool), hostname=host, port=465, ssl_context=context,
                               authenticator=authenticator(args.user, args.password),
                               auth_required=True, auth_require_tls=False)
        try:
            candidate.start()
        except Exception:
            continue
        controller = candidate
        break
    if controller is None:
        raise SystemExit("no free address for the SMTP server")

    with open(args.ini + ".tmp", "w") as f:
        f.write("[smtp]\nhost=%s\nport=465\nuser=%s\npassword=%s\nspool=%s\npid=%d\n"
                % (host, args.user, args.password, args.spool, os.getpid()))
    os.rename(args.ini + ".tmp", args.ini)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()

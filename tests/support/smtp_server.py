#!/usr/bin/python3
"""A local SMTP server for the tests, on 127.0.0.1 and a free port.

Prints the port on its first line, then records every message it accepts as one JSON line in
the --out file: envelope, connection, and the message as Python's own e-mail parser reads it
(decoded headers, and each leaf part's type, decoded text or attachment). Ends when its standard
input closes.
"""
import argparse
import base64
import email
import email.policy
import json
import logging
import socket
import ssl
import sys
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Handler:
    def __init__(self, out, reject, reject_reply, discard):
        self.out = out
        self.reject = set(reject)
        self.reject_reply = reject_reply
        self.discard = discard

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.reject:
            return self.reject_reply
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.discard:
            return "250 Message accepted"
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        parts = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            entry = {"type": part.get_content_type(), "filename": part.get_filename()}
            if part.get_filename():
                entry["data"] = base64.b64encode(part.get_payload(decode=True)).decode()
            else:
                entry["text"] = part.get_content().replace("\r\n", "\n")
            parts.append(entry)
        auth = session.auth_data
        record = {
            "from": envelope.mail_from,
            "rcpt": envelope.rcpt_tos,
            "peer_port": session.peer[1],
            "tls": session.ssl is not None,
            "login": auth.login.decode() if isinstance(auth, LoginPassword) else None,
            "header_names": list(msg.keys()),
            "headers": {k: str(v) for k, v in msg.items()},
            "content_type": msg.get_content_type(),
            "parts": parts,
            "raw": raw.decode("latin-1"),
        }
        with open(self.out, "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")
        return "250 Message accepted"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--auth", help="user:password; login then required")
    ap.add_argument("--auth-reply", help="reply line to a refused login")
    ap.add_argument("--reject", action="append", default=[])
    ap.add_argument("--reject-reply", default="550 5.1.1 Recipient refused", help="reply line to a refused recipient")
    ap.add_argument("--discard", action="store_true", help="accept and record nothing (benchmarks)")
    a = ap.parse_args()
    # Refused handshakes and logins are what some tests expect: keep them off the test output.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.simplefilter("ignore")

    kwargs = {}
    if a.cert:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)
        kwargs.update(tls_context=ctx, require_starttls=True)
    if a.auth:
        user, password = a.auth.split(":", 1)

        def authenticator(server, session, envelope, mechanism, data):
            ok = isinstance(data, LoginPassword) and data.login.decode() == user and data.password.decode() == password
            return AuthResult(
                success=ok, handled=False, auth_data=data if ok else None, message=None if ok else a.auth_reply
            )

        kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=bool(a.cert))

    port = free_port()
    handler = Handler(a.out, a.reject, a.reject_reply, a.discard)
    controller = Controller(handler, hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print(port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()

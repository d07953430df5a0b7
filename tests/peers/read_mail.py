#!/usr/bin/env python3
"""Reads every message of a test Dovecot inbox over IMAP (TLS, the test CA) and prints them as JSON,
decoded by Python's own email package: subject, from, the text body and each attachment's name and bytes.
   read_mail.py <host> <port> <user> <password> <ca.pem>"""
import base64
import email
import email.header
import email.policy
import email.utils
import imaplib
import json
import ssl
import sys

def raw_from(data):
    """The From header as sent, unfolded, encoded words left as they are."""
    legacy = email.message_from_bytes(data, policy=email.policy.compat32)
    return str(legacy["from"]).replace("\r\n", "").replace("\n", "")


host, port, user, password, ca = sys.argv[1:6]
context = ssl.create_default_context(cafile=ca)
imap = imaplib.IMAP4_SSL(host, int(port), ssl_context=context)
imap.login(user, password)
imap.select("INBOX", readonly=True)
_, found = imap.uid("SEARCH", None, "ALL")
messages = []
for uid in found[0].split():
    _, data = imap.uid("FETCH", uid, "(BODY.PEEK[])")
    message = email.message_from_bytes(data[0][1], policy=email.policy.default)
    text = message.get_body(preferencelist=("plain",))
    messages.append({
        "subject": str(message["subject"]),
        "from": str(message["from"]),
        # The classic decoder: the newer one keeps the folding space between encoded words of a name.
        "displayName": str(email.header.make_header(email.header.decode_header(
            email.utils.parseaddr(raw_from(data[0][1]))[0]))),
        "body": text.get_content() if text is not None else None,
        "attachments": [{"name": part.get_filename(),
                         "data": base64.b64encode(part.get_content()).decode()}
                        for part in message.iter_attachments()],
    })
imap.logout()
print(json.dumps(messages))

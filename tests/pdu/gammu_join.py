"""Reads the PDUs of messages with python-gammu, an independent decoder, and joins each
message's parts back into its text.

Input on standard input: one PDU in hexadecimal per line (service-centre part in front), a
blank line after each message. Output: per message one line, the joined text in UTF-8 as
hexadecimal, or "ERROR <reason>". Exit code 77 when python-gammu is not installed.
"""
import sys

try:
    import gammu
except ImportError:
    sys.exit(77)


def join(pdus):
    messages = [[gammu.DecodePDU(bytes.fromhex(pdu), True)] for pdu in pdus]
    linked = gammu.LinkSMS(messages)
    if len(linked) != 1:
        return "ERROR the parts made %d messages" % len(linked)
    decoded = gammu.DecodeSMS(linked[0])
    if decoded is None:
        # A single message has no multipart information; its text is the text.
        if len(linked[0]) != 1:
            return "ERROR no multipart information"
        text = linked[0][0]["Text"]
    else:
        text = "".join(entry["Buffer"] or "" for entry in decoded["Entries"])
    return text.encode("utf-8").hex().upper()


def main():
    group = []
    for line in sys.stdin.read().split("\n"):
        line = line.strip()
        if line:
            group.append(line)
            continue
        if group:
            try:
                print(join(group))
            except Exception as error:  # a PDU python-gammu refuses
                print("ERROR %s" % error)
            group = []


main()

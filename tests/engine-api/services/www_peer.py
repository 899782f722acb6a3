"""Python's standard library reading what the managed web classes wrote.

usage: www_peer.py MODE INPUT OUTPUT, INPUT and OUTPUT JSON files.
  multipart  {"contentType": str, "body": hex} -> [{"name", "filename", "type", "data": hex}]
  quote      {"items": [hex], "safe": str}     -> [quote_plus, hex digits lower-cased]
  unquote    {"items": [str]}                  -> [hex of the UTF-8 of unquote_plus]
  urljoin    {"base": str, "items": [str]}     -> [urljoin(base, item)]
"""
import email.header
import email.parser
import email.policy
import json
import re
import sys
import urllib.parse


def decoded(text):
    if text is None:
        return None
    parts = email.header.decode_header(text)
    return "".join(p.decode(c or "ascii") if isinstance(p, bytes) else p for p, c in parts)


def multipart(request):
    raw = b"Content-Type: " + request["contentType"].encode("ascii") + b"\r\n\r\n" + bytes.fromhex(request["body"])
    message = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(raw)
    if not message.is_multipart():
        raise SystemExit("not multipart")
    out = []
    for part in message.get_payload():
        out.append({
            "name": decoded(part.get_param("name", header="content-disposition")),
            "filename": decoded(part.get_param("filename", header="content-disposition")),
            "type": part.get("Content-Type"),
            "data": part.get_payload(decode=True).hex(),
        })
    return out


def lower_hex(text):
    return re.sub(r"%[0-9A-F]{2}", lambda m: m.group(0).lower(), text)


def main():
    mode, source, target = sys.argv[1:4]
    with open(source, encoding="utf-8") as f:
        request = json.load(f)
    if mode == "multipart":
        result = multipart(request)
    elif mode == "quote":
        result = [lower_hex(urllib.parse.quote_plus(bytes.fromhex(h), safe=request["safe"])) for h in request["items"]]
    elif mode == "unquote":
        result = [urllib.parse.unquote_plus(s, errors="replace").encode("utf-8").hex() for s in request["items"]]
    elif mode == "urljoin":
        result = [urllib.parse.urljoin(request["base"], s) for s in request["items"]]
    else:
        raise SystemExit("unknown mode " + mode)
    with open(target, "w", encoding="utf-8") as f:
        json.dump(result, f)


if __name__ == "__main__":
    main()

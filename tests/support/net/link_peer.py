#!/usr/bin/env python3
"""A scripted match server on 127.0.0.1 for the real-time link's tests.

Prints the port of its control channel on the first line and serves until
standard input closes. A test connects to the control port and sends one
JSON object per line; each gets one line back: "ok", "ok <value>",
"frames <length:flag:seq:type:payload:raw> ..." (hex, maybe empty) or
"error <text>". The game port (where
the client under test connects) is told by {"op": "port"}.

Frames to the client: Int32 little-endian total length, Int32 type id, the
payload; with "encrypt" the payload is a 16-byte IV and the AES-CBC
ciphertext made by `openssl enc`. Frames from the client: UInt16 length,
flag byte, sequence byte, UInt32 type id, payload (decrypted with
`openssl enc -d` when the peer has a decryption key and the payload is not
empty).

Operations:
  port                               -> {"port": P}
  keys   enc=<hex> dec=<hex>         the peer's keys (enc: frames it sends)
  wait_client [timeout]              until a client is connected
  build  frames=[{type, payload, encrypt?, iv?, length?}] -> {"hex": ...}
  write  hex, pieces?=[n, ...]       raw bytes, in pieces with a pause
  send   frames=[...], chunks?, seed? build and write (split at random)
  recv   count, timeout?             -> {"frames": [{length, flag, seq, type, payload, raw}]}
  answer request, reply, count, payload?  in the background: answer each
                                     request frame with one reply frame
  answered timeout?                  -> {"frames": [...]} the answered requests
  connections                        -> {"count": n} clients accepted so far
  close                              close the client's connection
"""
import asyncio
import json
import random
import struct
import subprocess
import sys

state = {"reader": None, "writer": None, "connected": None, "enc": None, "dec": None,
         "accepted": 0, "answer": None}


def cipher_name(key):
    return {16: "aes-128-cbc", 24: "aes-192-cbc", 32: "aes-256-cbc"}[len(key)]


def openssl(data, key, iv, decrypt):
    args = ["openssl", "enc", "-" + cipher_name(key), "-K", key.hex(), "-iv", iv.hex()]
    if decrypt:
        args.append("-d")
    done = subprocess.run(args, input=data, capture_output=True)
    if done.returncode != 0:
        raise ValueError("openssl: " + done.stderr.decode(errors="replace").strip())
    return done.stdout


def build_frame(item):
    payload = bytes.fromhex(item.get("payload", ""))
    if item.get("encrypt") and payload:
        iv = bytes.fromhex(item["iv"]) if "iv" in item else bytes(random.getrandbits(8) for _ in range(16))
        key = bytes.fromhex(item["key"]) if "key" in item else state["enc"]
        payload = iv + openssl(payload, key, iv, False)
    length = item.get("length", 8 + len(payload))
    return struct.pack("<iI", length, item["type"] & 0xFFFFFFFF) + payload


async def write_pieces(data, pieces):
    writer = state["writer"]
    at = 0
    for n in pieces:
        writer.write(data[at:at + n])
        await writer.drain()
        at += n
        await asyncio.sleep(0.002)
    if at < len(data):
        writer.write(data[at:])
        await writer.drain()


async def read_frame():
    reader = state["reader"]
    head = await reader.readexactly(8)
    length, flag, seq, type_id = struct.unpack("<HBBI", head)
    body = await reader.readexactly(max(length - 8, 0))
    payload = body
    if body and state["dec"] is not None:
        payload = openssl(body[16:], state["dec"], body[:16], True)
    return {"length": length, "flag": flag, "seq": seq, "type": type_id,
            "payload": payload.hex(), "raw": (head + body).hex()}


async def answer_loop(request, reply, count, payload):
    done = []
    try:
        while len(done) < count:
            frame = await read_frame()
            if frame["type"] != request:
                continue
            done.append(frame)
            state["writer"].write(build_frame({"type": reply, "payload": payload}))
            await state["writer"].drain()
    except Exception as error:  # noqa: BLE001 - reported to the test
        return {"error": "%s after %d answers" % (error, len(done))}
    return {"frames": done}


async def handle(command):
    op = command["op"]
    if op == "port":
        return {"port": state["game_port"]}
    if op == "keys":
        state["enc"] = bytes.fromhex(command["enc"]) if command.get("enc") else None
        state["dec"] = bytes.fromhex(command["dec"]) if command.get("dec") else None
        return {"ok": True}
    if op == "wait_client":
        await asyncio.wait_for(state["connected"].wait(), command.get("timeout", 5))
        return {"ok": True}
    if op == "connections":
        return {"count": state["accepted"]}
    if op == "build":
        return {"hex": b"".join(build_frame(f) for f in command["frames"]).hex()}
    if op == "write":
        await write_pieces(bytes.fromhex(command["hex"]), command.get("pieces", []))
        return {"ok": True}
    if op == "send":
        data = b"".join(build_frame(f) for f in command["frames"])
        pieces = []
        chunks = command.get("chunks", 1)
        if chunks > 1:
            rng = random.Random(command.get("seed", 1))
            cuts = sorted(rng.sample(range(1, len(data)), min(chunks - 1, len(data) - 1)))
            prev = 0
            for c in cuts:
                pieces.append(c - prev)
                prev = c
        await write_pieces(data, pieces)
        return {"ok": True}
    if op == "recv":
        frames = []
        for _ in range(command.get("count", 1)):
            frames.append(await asyncio.wait_for(read_frame(), command.get("timeout", 5)))
        return {"frames": frames}
    if op == "answer":
        state["answer"] = asyncio.ensure_future(answer_loop(command["request"], command["reply"],
                                                            command["count"], command.get("payload", "")))
        return {"ok": True}
    if op == "answered":
        return await asyncio.wait_for(state["answer"], command.get("timeout", 30))
    if op == "close":
        if state["writer"] is not None:
            state["writer"].close()
            state["writer"] = None
            state["reader"] = None
            state["connected"].clear()
        return {"ok": True}
    return {"error": "unknown op " + op}


def answer_line(answer):
    if "error" in answer:
        return "error " + answer["error"].replace("\n", " ")
    if "frames" in answer:
        parts = ["%d:%d:%d:%d:%s:%s" % (f["length"], f["flag"], f["seq"], f["type"], f["payload"], f["raw"])
                 for f in answer["frames"]]
        return " ".join(["frames"] + parts)
    for key in ("port", "count", "hex"):
        if key in answer:
            return "ok %s" % answer[key]
    return "ok"


async def on_control(reader, writer):
    while True:
        line = await reader.readline()
        if not line:
            break
        try:
            answer = await handle(json.loads(line))
        except Exception as error:  # noqa: BLE001 - reported to the test
            answer = {"error": "%s: %s" % (type(error).__name__, error)}
        writer.write((answer_line(answer) + "\n").encode())
        await writer.drain()
    writer.close()


async def on_game(reader, writer):
    if state["writer"] is not None:
        state["writer"].close()
    state["reader"], state["writer"] = reader, writer
    state["accepted"] += 1
    state["connected"].set()


async def main():
    state["connected"] = asyncio.Event()
    game = await asyncio.start_server(on_game, "127.0.0.1", 0)
    control = await asyncio.start_server(on_control, "127.0.0.1", 0, limit=1 << 26)
    state["game_port"] = game.sockets[0].getsockname()[1]
    print(control.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    stdin_closed = loop.run_in_executor(None, sys.stdin.read)
    await stdin_closed


if __name__ == "__main__":
    asyncio.run(main())

#pragma once

// The client side of the WebSocket protocol without any I/O: the address,
// the opening handshake (request and the checks on the answer) and the
// frames (masked client frames out, server frames read and checked).
// Every check that fails names the close code the link must end with.

#include <cstddef>
#include <cstdint>
#include <string>

enum
{
    kWsOpContinuation = 0x0,
    kWsOpText = 0x1,
    kWsOpBinary = 0x2,
    kWsOpClose = 0x8,
    kWsOpPing = 0x9,
    kWsOpPong = 0xA,

    kWsCloseNormal = 1000,
    kWsCloseGoingAway = 1001,
    kWsCloseProtocolError = 1002,
    kWsCloseNoStatus = 1005,
    kWsCloseAbnormal = 1006,
    kWsCloseInvalidData = 1007,
    kWsCloseTooBig = 1009,
};

struct WebSocketAddress
{
    bool secure = false;
    std::string host;     // without brackets for IPv6 literals
    int port = 0;
    std::string resource; // path and query, "/" at least
    std::string hostHeader;
};

// ws:// or wss:// with a host, an optional port, path and query. Refused:
// other schemes, user info, fragments, bytes that could break the request
// line (controls, spaces, non-ASCII). The message never repeats the query.
bool ParseWebSocketAddress(const std::string& url, WebSocketAddress& out, std::string& error);

std::string WebSocketBase64(const uint8_t* data, size_t length);
// Cryptographically random bytes (the handshake key, the frame masks).
void WebSocketRandomBytes(uint8_t* out, size_t length);
// A fresh Sec-WebSocket-Key: 16 random bytes in base64.
std::string MakeWebSocketKey();
// base64(SHA-1(key + the protocol's GUID)).
std::string WebSocketAcceptFor(const std::string& key);
std::string BuildWebSocketRequest(const WebSocketAddress& address, const std::string& key);

// The answer's head, up to and including the blank line: status 101, an
// Upgrade of "websocket", a Connection naming "upgrade", the matching
// accept value, and no extension or sub-protocol (none was asked for).
bool CheckWebSocketAnswer(const std::string& head, const std::string& key, std::string& error);

// A client frame: FIN set, masked with `mask`.
std::string EncodeWebSocketClientFrame(int opcode, const std::string& payload, const uint8_t mask[4]);
// A close frame's payload: the code and a UTF-8 reason (may be empty).
std::string WebSocketClosePayload(int code, const std::string& reason);

struct WebSocketEvent
{
    enum Kind
    {
        kNone, // more bytes needed
        kText,
        kBinary,
        kPing,
        kPong,
        kClose,
        kFailure,
    };
    Kind kind = kNone;
    std::string payload; // message, ping/pong data, close reason
    int code = 0;        // close: the peer's code (1005 when none); failure: the code to close with
    std::string error;   // failure: what the server did wrong
};

// Reads the server's frames from the bytes as they arrive. A frame or a
// message over `maxMessageBytes` fails before its bytes are kept. After a
// failure or a close, the reader gives nothing more.
class WebSocketFrameReader
{
public:
    explicit WebSocketFrameReader(size_t maxMessageBytes) : m_Max(maxMessageBytes) {}

    void Append(const uint8_t* data, size_t length);
    void Append(const std::string& bytes) { Append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
    WebSocketEvent Next();
    bool Ended() const { return m_Ended; }

private:
    WebSocketEvent Fail(int code, std::string error);

    size_t m_Max;
    std::string m_Buffer;
    size_t m_Pos = 0;
    std::string m_Message;
    int m_MessageOpcode = -1; // the data frame's opcode while fragments arrive
    bool m_Ended = false;
};

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const std::string& bytes);

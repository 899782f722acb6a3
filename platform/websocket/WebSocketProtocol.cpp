/*
 * Turns a ws or wss address into the opening HTTP request, checks the server's answer to it, and
 * then encodes outgoing frames and decodes incoming ones, all on strings and buffers without
 * touching a socket. The key that goes into the request must be kept, because the answer is
 * checked against a hash of it. After the handshake, received bytes go into the frame reader with
 * Append, and Next is called until it has no more events to give. The reader keeps its position,
 * the partly built message and an end flag between calls; a failure or a close frame sets that
 * flag for good.
 */
#include "platform/websocket/WebSocketProtocol.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>

#include "platform/crypto/Digest.h"

namespace
{
// Both ends append this constant of RFC 6455 to the key before hashing, so one changed byte would
// make every handshake fail.
const char kWsGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Folds ASCII letters only, so the result does not depend on the process's locale as tolower
// would.
char WsLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string WsLowered(std::string s)
{
    for (char& c : s)
        c = WsLower(c);
    return s;
}

// Strips spaces and tabs at both ends; a string of nothing else becomes empty.
std::string WsTrimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The close codes a peer may send (RFC 6455 7.4).
bool WsCloseCodeAllowed(int code)
{
    if (code >= 3000 && code <= 4999)
        return true;
    // 1005 and 1006 are for local reporting (no code received, link lost) and must not appear in a
    // frame; 1004 is reserved.
    return code >= 1000 && code <= 1014 && code != 1004 && code != 1005 && code != 1006;
}
} // namespace

// Cuts the address into scheme, authority and rest, then the authority into host and port. The
// output is reset first and filled along the way, so after a false return it may hold some of the
// parts and must not be used.
bool ParseWebSocketAddress(const std::string& url, WebSocketAddress& out, std::string& error)
{
    out = WebSocketAddress();
    for (unsigned char c : url)
    {
        // This keeps CR and LF out of the host and resource, which BuildWebSocketRequest pastes
        // into header lines as they are. The loop variable is unsigned so that bytes from 0x80 up
        // compare as large, not negative.
        if (c <= 0x20 || c >= 0x7F)
        {
            error = "bad address: it holds a space, a control or a non-ASCII byte";
            return false;
        }
    }
    size_t colon = url.find("://");
    // Without "://" the scheme is empty and is refused just below, so the colon + 3 further down
    // never works on npos.
    std::string scheme = colon == std::string::npos ? std::string() : WsLowered(url.substr(0, colon));
    if (scheme != "ws" && scheme != "wss")
    {
        error = "bad address: the scheme is not ws or wss";
        return false;
    }
    out.secure = scheme == "wss";
    size_t start = colon + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string rest = end == std::string::npos ? std::string() : url.substr(end);
    // The authority stops at the first '/', '?' or '#', so a fragment mark can only be in the
    // rest.
    if (rest.find('#') != std::string::npos)
    {
        error = "bad address: a WebSocket address has no fragment";
        return false;
    }
    if (authority.find('@') != std::string::npos)
    {
        error = "bad address: user names are not sent";
        return false;
    }
    std::string portText;
    // An IPv6 literal has colons of its own, so the port is looked for after the closing bracket:
    // "[::1]:8080" gives host "::1" and port 8080.
    if (!authority.empty() && authority[0] == '[')
    {
        size_t close = authority.find(']');
        if (close == std::string::npos)
        {
            error = "bad address: unclosed IPv6 literal";
            return false;
        }
        out.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty())
        {
            if (after[0] != ':')
            {
                error = "bad address: junk after the IPv6 literal";
                return false;
            }
            portText = after.substr(1);
            if (portText.empty())
            {
                error = "bad address: empty port";
                return false;
            }
        }
    }
    else
    {
        // Without brackets the first colon ends the host. A bare "::1" therefore leaves an empty
        // host and is refused below.
        size_t c = authority.find(':');
        out.host = authority.substr(0, c);
        if (c != std::string::npos)
        {
            portText = authority.substr(c + 1);
            if (portText.empty())
            {
                error = "bad address: empty port";
                return false;
            }
        }
    }
    if (out.host.empty())
    {
        error = "bad address: no host";
        return false;
    }
    out.port = out.secure ? 443 : 80;
    if (!portText.empty())
    {
        long port = 0;
        for (char c : portText)
        {
            // Testing the value before it grows keeps it at 655359 or less, so a long run of
            // digits cannot overflow. A last digit may still carry it past the range, as in
            // "70000", which the check after the loop catches.
            if (c < '0' || c > '9' || port > 65535)
            {
                error = "bad address: the port is not a number from 1 to 65535";
                return false;
            }
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535)
        {
            error = "bad address: the port is not a number from 1 to 65535";
            return false;
        }
        out.port = static_cast<int>(port);
    }
    // The request line needs a path, so "?a=1" becomes "/?a=1" and an empty rest becomes "/".
    out.resource = rest.empty() ? "/" : (rest[0] == '?' ? "/" + rest : rest);
    bool literal6 = out.host.find(':') != std::string::npos;
    // The Host header needs the brackets back around an IPv6 literal, and names the port only when
    // it is not the scheme's default.
    out.hostHeader = literal6 ? "[" + out.host + "]" : out.host;
    if (out.port != (out.secure ? 443 : 80))
        out.hostHeader += ":" + std::to_string(out.port);
    return true;
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits, with '=' for digits that
// have no input byte. The two bytes 4D 61 give "TWE="; a 16-byte key gives 24 characters, the last
// two of them '='.
std::string WebSocketBase64(const uint8_t* data, size_t length)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3)
    {
        uint32_t v = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < length)
            v |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < length)
            v |= data[i + 2];
        out.push_back(table[(v >> 18) & 63]);
        out.push_back(table[(v >> 12) & 63]);
        out.push_back(i + 1 < length ? table[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < length ? table[v & 63] : '=');
    }
    return out;
}

void WebSocketRandomBytes(uint8_t* out, size_t length)
{
    size_t done = 0;
    while (done < length)
    {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until the buffer is full. The function returns with all bytes random or does not
        // return.
        ssize_t n = getrandom(out + done, length - done, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // Predictable masks would let a page steer a proxy's cache.
            std::abort();
        }
        done += static_cast<size_t>(n);
    }
}

std::string MakeWebSocketKey()
{
    uint8_t raw[16];
    WebSocketRandomBytes(raw, sizeof raw);
    return WebSocketBase64(raw, sizeof raw);
}

// Hashes the key as the base64 text that was sent, not its 16 decoded bytes, and encodes the raw
// digest, not its hex form.
std::string WebSocketAcceptFor(const std::string& key)
{
    std::string joined = key + kWsGuid;
    uint8_t digest[kSha1DigestLength];
    ComputeSha1(joined.data(), joined.size(), digest);
    return WebSocketBase64(digest, sizeof digest);
}

// Joins its inputs without checking them, so the address must come from a successful
// ParseWebSocketAddress. The same key must later go to CheckWebSocketAnswer. The empty line at the
// end closes the request head.
std::string BuildWebSocketRequest(const WebSocketAddress& address, const std::string& key)
{
    return "GET " + address.resource + " HTTP/1.1\r\n" + "Host: " + address.hostHeader + "\r\n" +
           "Upgrade: websocket\r\n"
           "Connection: Upgrade\r\n"
           "Sec-WebSocket-Key: " +
           key + "\r\n" + "Sec-WebSocket-Version: 13\r\n\r\n";
}

// Checks the status line first, then walks the header lines and collects three findings that must
// all hold. The error text is set only when the result is false.
bool CheckWebSocketAnswer(const std::string& head, const std::string& key, std::string& error)
{
    size_t lineEnd = head.find("\r\n");
    std::string status = head.substr(0, lineEnd);
    // "HTTP/1.1 101 Switching Protocols": the code is the second word.
    size_t sp = status.find(' ');
    // Four characters are taken so that a longer number such as "1010" does not pass as 101. The
    // status "101" may end the line or be followed by a space and a reason.
    std::string code = sp == std::string::npos ? std::string() : status.substr(sp + 1, 4);
    if (status.rfind("HTTP/1.1 ", 0) != 0 || (code != "101" && code != "101 "))
    {
        // The server's text is cut to 80 characters and its unprintable bytes replaced, so it
        // cannot break up the error message.
        std::string shown = status.substr(0, 80);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                c = '?';
        error = "the server did not switch protocols (answer \"" + shown + "\", 101 required)";
        return false;
    }
    bool upgrade = false, connection = false, accepted = false;
    std::string expected = WebSocketAcceptFor(key);
    // A head with no line break has no headers to read; the loop is skipped and the missing
    // Upgrade is reported.
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size())
    {
        size_t next = head.find("\r\n", pos);
        if (next == std::string::npos)
            next = head.size();
        std::string line = head.substr(pos, next - pos);
        // On a last line without CRLF this moves past the end, which stops the loop.
        pos = next + 2;
        if (line.empty())
            break;
        size_t c = line.find(':');
        if (c == std::string::npos)
            continue;
        // Header names are case-insensitive, so they are compared in lower case; the accept value
        // below is base64 and is compared exactly.
        std::string name = WsLowered(WsTrimmed(line.substr(0, c)));
        std::string value = WsTrimmed(line.substr(c + 1));
        // A repeated Upgrade or Sec-WebSocket-Accept line replaces the earlier finding, while a
        // Connection token once found stays found.
        if (name == "upgrade")
            upgrade = WsLowered(value) == "websocket";
        else if (name == "connection")
        {
            // A list of tokens: "keep-alive, Upgrade" names it too.
            std::string lowered = WsLowered(value);
            size_t from = 0;
            while (from <= lowered.size())
            {
                size_t comma = lowered.find(',', from);
                // At the last token comma is npos, and the oversized count makes substr take all
                // that remains.
                if (WsTrimmed(lowered.substr(from, comma - from)) == "upgrade")
                    connection = true;
                if (comma == std::string::npos)
                    break;
                from = comma + 1;
            }
        }
        else if (name == "sec-websocket-accept")
            accepted = value == expected;
        else if ((name == "sec-websocket-extensions" || name == "sec-websocket-protocol") && !value.empty())
        {
            error = "the server chose a WebSocket " +
                    std::string(name == "sec-websocket-extensions" ? "extension" : "sub-protocol") +
                    " the client did not offer";
            return false;
        }
    }
    if (!upgrade)
        error = "the server's answer has no \"Upgrade: websocket\"";
    else if (!connection)
        error = "the server's answer has no \"Connection: Upgrade\"";
    else if (!accepted)
        error = "the server's Sec-WebSocket-Accept does not match the key sent";
    return upgrade && connection && accepted;
}

// Writes the two leading bytes, any longer length, the mask and the masked payload. Control
// payloads must already be within 125 bytes, as the length is not checked against the opcode here.
// The protocol wants a fresh unpredictable mask for each frame.
std::string EncodeWebSocketClientFrame(int opcode, const std::string& payload, const uint8_t mask[4])
{
    std::string out;
    size_t n = payload.size();
    // The longest header is 14 bytes: two leading bytes, eight of length and four of mask.
    out.reserve(n + 14);
    out.push_back(static_cast<char>(0x80 | (opcode & 0x0F)));
    // The shortest length form that fits is used, as the protocol requires. A payload of 300 bytes
    // (0x012C) gives FE 01 2C: the mask bit with the marker 126, then the length with its high
    // byte first.
    if (n < 126)
        out.push_back(static_cast<char>(0x80 | n));
    else if (n <= 0xFFFF)
    {
        out.push_back(static_cast<char>(0x80 | 126));
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(n & 0xFF));
    }
    else
    {
        out.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((static_cast<uint64_t>(n) >> shift) & 0xFF));
    }
    out.append(reinterpret_cast<const char*>(mask), 4);
    // The four mask bytes repeat over the payload; the receiver applies the same XOR to undo it.
    for (size_t i = 0; i < n; ++i)
        out.push_back(static_cast<char>(payload[i] ^ static_cast<char>(mask[i & 3])));
    return out;
}

std::string WebSocketClosePayload(int code, const std::string& reason)
{
    std::string out;
    // The code goes high byte first: 1000 is sent as 03 E8.
    out.push_back(static_cast<char>((code >> 8) & 0xFF));
    out.push_back(static_cast<char>(code & 0xFF));
    // A control frame holds 125 bytes: the reason is cut on a whole character.
    size_t keep = reason.size() < 123 ? reason.size() : 123;
    // reason[keep] is the first byte dropped. While it is a continuation byte the cut is inside a
    // character and moves back: with a two-byte character at 122 and 123, keep goes from 123 to
    // 122 and the whole character is left out.
    while (keep > 0 && keep < reason.size() && (static_cast<unsigned char>(reason[keep]) & 0xC0) == 0x80)
        --keep;
    out.append(reason, 0, keep);
    return out;
}

// Adds bytes for Next to read; once the reader has ended they are dropped.
void WebSocketFrameReader::Append(const uint8_t* data, size_t length)
{
    if (m_Ended || length == 0)
        return;
    // Consumed bytes are removed when nothing else is left or when they exceed 64 KiB, so that a
    // run of small frames does not shift the buffer each time.
    if (m_Pos > 0 && (m_Pos == m_Buffer.size() || m_Pos > 65536))
    {
        m_Buffer.erase(0, m_Pos);
        m_Pos = 0;
    }
    m_Buffer.append(reinterpret_cast<const char*>(data), length);
}

// Ends the reader for good and drops what it held, so no part of a broken message can be delivered
// later.
WebSocketEvent WebSocketFrameReader::Fail(int code, std::string error)
{
    m_Ended = true;
    m_Buffer.clear();
    m_Message.clear();
    m_Pos = 0;
    WebSocketEvent e;
    e.kind = WebSocketEvent::kFailure;
    e.code = code;
    e.error = std::move(error);
    return e;
}

// Returns one event per call, so it must be called until it gives kNone: a single Append may bring
// several frames. An incomplete frame leaves m_Pos alone and its header is read again next time.
// kNone also comes after the end; Ended tells the two apart.
WebSocketEvent WebSocketFrameReader::Next()
{
    while (!m_Ended)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(m_Buffer.data()) + m_Pos;
        size_t have = m_Buffer.size() - m_Pos;
        if (have < 2)
            return {};
        bool fin = (p[0] & 0x80) != 0;
        int rsv = p[0] & 0x70;
        int opcode = p[0] & 0x0F;
        bool masked = (p[1] & 0x80) != 0;
        // Values up to 125 are the length itself; 126 and 127 say that it follows in two or eight
        // bytes.
        uint64_t length = p[1] & 0x7F;
        size_t head = 2;
        if (length == 126)
            head = 4;
        else if (length == 127)
            head = 10;
        // The first two bytes decide the faults that need no length.
        if (rsv != 0)
            return Fail(kWsCloseProtocolError, "the server set a reserved bit of a frame, with no extension agreed");
        bool control = (opcode & 0x08) != 0;
        if (opcode != kWsOpContinuation && opcode != kWsOpText && opcode != kWsOpBinary && opcode != kWsOpClose &&
            opcode != kWsOpPing && opcode != kWsOpPong)
            return Fail(kWsCloseProtocolError, "the server sent a frame of the reserved opcode " + std::to_string(opcode));
        if (masked)
            return Fail(kWsCloseProtocolError, "the server sent a masked frame (a server must not mask its frames)");
        if (control && !fin)
            return Fail(kWsCloseProtocolError, "the server sent a fragmented control frame");
        // The markers 126 and 127 are over 125 too, so a control frame with an extended length
        // fails here before that length is read.
        if (control && length > 125)
            return Fail(kWsCloseProtocolError, "the server sent a control frame longer than 125 bytes");
        if (have < head)
            return {};
        if (head == 4)
            length = (static_cast<uint64_t>(p[2]) << 8) | p[3];
        else if (head == 10)
        {
            length = 0;
            for (int i = 2; i < 10; ++i)
                length = (length << 8) | p[i];
            // The protocol forbids this bit. Refusing it also keeps the sum with the message size
            // below from wrapping round.
            if (length >> 63)
                return Fail(kWsCloseProtocolError, "the server sent a frame length with the top bit set");
        }
        // Control frames may arrive between the fragments of a message, so they skip these checks
        // and leave the message state untouched.
        if (!control)
        {
            if (opcode == kWsOpContinuation && m_MessageOpcode < 0)
                return Fail(kWsCloseProtocolError, "the server sent a continuation frame with no message begun");
            if (opcode != kWsOpContinuation && m_MessageOpcode >= 0)
                return Fail(kWsCloseProtocolError, "the server began a message inside an unfinished one");
        }
        // The announced length is tested before the payload is awaited, and fragments count
        // together: with a limit of 16 MiB and 10 MiB already kept, a 7 MiB fragment fails as a
        // message though it would pass as a frame. Exactly the limit is allowed.
        if (length > m_Max || (!control && m_Message.size() + length > m_Max))
        {
            return Fail(kWsCloseTooBig, "the server sent a " + std::string(length > m_Max ? "frame" : "message") +
                                            " over the limit of " + std::to_string(m_Max) + " bytes");
        }
        // have is at least head here, so the subtraction cannot wrap, while head + length might on
        // a huge length.
        if (have - head < length)
            return {};
        const char* payload = reinterpret_cast<const char*>(p + head);
        size_t n = static_cast<size_t>(length);
        // The frame counts as consumed from here. The payload pointer stays good because m_Buffer
        // is changed only in Append and Fail.
        m_Pos += head + n;
        if (control)
        {
            WebSocketEvent e;
            if (opcode == kWsOpPing || opcode == kWsOpPong)
            {
                e.kind = opcode == kWsOpPing ? WebSocketEvent::kPing : WebSocketEvent::kPong;
                e.payload.assign(payload, n);
                return e;
            }
            e.kind = WebSocketEvent::kClose;
            if (n == 1)
                return Fail(kWsCloseProtocolError, "the server sent a close frame with a one-byte payload");
            // An empty close payload is legal and is reported as 1005, a code that is never read
            // from the wire.
            e.code = kWsCloseNoStatus;
            if (n >= 2)
            {
                e.code = (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]);
                e.payload.assign(payload + 2, n - 2);
                if (!WsCloseCodeAllowed(e.code))
                    return Fail(kWsCloseProtocolError,
                                "the server sent a close frame with the code " + std::to_string(e.code) +
                                    ", which a peer may not send");
                if (!IsValidUtf8(e.payload))
                    return Fail(kWsCloseInvalidData, "the server's close reason is not UTF-8");
            }
            // Nothing may follow a close frame, so bytes still buffered or appended later are
            // ignored.
            m_Ended = true;
            return e;
        }
        // Continuation frames carry no type, so the first frame's opcode is kept to tell text from
        // binary at the end.
        if (opcode != kWsOpContinuation)
            m_MessageOpcode = opcode;
        m_Message.append(payload, n);
        if (!fin)
            continue;
        WebSocketEvent e;
        e.kind = m_MessageOpcode == kWsOpText ? WebSocketEvent::kText : WebSocketEvent::kBinary;
        // The swap hands the message over without copying it. The opcode then goes back to -1,
        // without which the next message would be refused as begun inside an unfinished one.
        e.payload.swap(m_Message);
        m_Message.clear();
        m_MessageOpcode = -1;
        // Checked on the whole message, since a character may be split between two fragments.
        if (e.kind == WebSocketEvent::kText && !IsValidUtf8(e.payload))
            return Fail(kWsCloseInvalidData, "the server sent a text message that is not UTF-8");
        return e;
    }
    return {};
}

// Decodes each character and checks its value as well as its byte pattern. An empty string is
// valid.
bool IsValidUtf8(const std::string& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    while (i < n)
    {
        unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        // C0 and C1 could only begin overlong forms and F5 upwards would pass 0x10FFFF, so they
        // are refused as lead bytes, as is a stray continuation byte.
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3, cp = c & 0x07;
        else
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            // A character cut off by the end of the string is refused too.
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The byte pattern alone lets some bad values through: E0 80 AF decodes to 0x2F, which
        // needs one byte, and ED A0 80 to the surrogate 0xD800.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// The WebSocket protocol layer without sockets: addresses, the handshake's
// checks, client frames and the server-frame reader's rules.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/websocket/WebSocketProtocol.h"

namespace {

// Takes ints so that bytes from 128 up can be written without a narrowing error, and appends them
// one by one so that zero bytes are kept.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// A server frame: unmasked unless told.
std::string ServerFrame(int first, const std::string& payload)
{
    // The caller gives the whole first byte: the final-frame bit 0x80 together with the opcode. So
    // 0x81 is a complete text, 0x01 opens a fragmented one, 0x00 continues it and 0x80 ends it.
    std::string s(1, static_cast<char>(first));
    // The shortest length form is used, high byte first: 125 is one byte, 300 becomes 126, 1, 44
    // (256 + 44), and from 65536 on the marker 127 precedes eight bytes.
    size_t n = payload.size();
    if (n < 126)
        s.push_back(static_cast<char>(n));
    else if (n < 65536)
        s += Bytes({126, static_cast<int>(n >> 8), static_cast<int>(n & 255)});
    else {
        s.push_back(127);
        // Widened to 64 bits first, since a shift by 56 is undefined where size_t has 32. For
        // 70000 the last three bytes are 0x01, 0x11 and 0x70, after five zeros.
        for (int shift = 56; shift >= 0; shift -= 8)
            s.push_back(static_cast<char>((static_cast<uint64_t>(n) >> shift) & 255));
    }
    return s + payload;
}

// Feeds the bytes to a fresh reader and collects its events until it has none left. Byte by byte,
// it drains after every single byte, so the reader has to stop and resume at each point inside
// headers, lengths and payloads.
std::vector<WebSocketEvent> ReadAll(const std::string& bytes, size_t limit = 1 << 20, bool byteByByte = false)
{
    WebSocketFrameReader reader(limit);
    std::vector<WebSocketEvent> out;
    auto drain = [&] {
        for (WebSocketEvent e = reader.Next(); e.kind != WebSocketEvent::kNone; e = reader.Next())
            out.push_back(e);
    };
    if (byteByByte) {
        for (char c : bytes) {
            reader.Append(reinterpret_cast<const uint8_t*>(&c), 1);
            drain();
        }
    } else {
        reader.Append(bytes);
        drain();
    }
    return out;
}

TEST(WebSocketHandshake, AcceptValueAndRequest)
{
    // The protocol's own example.
    EXPECT_EQ(WebSocketAcceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    std::set<std::string> keys;
    for (int i = 0; i < 8; ++i) {
        std::string key = MakeWebSocketKey();
        // Sixteen bytes in base64: five groups of three give 20 characters, and the byte left over
        // gives two more and "==", 24 in all.
        EXPECT_EQ(key.size(), 24u);
        EXPECT_EQ(key.substr(22), "==");
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 8u);

    WebSocketAddress a;
    std::string error;
    ASSERT_TRUE(ParseWebSocketAddress("ws://example.org:8080/push?user=1", a, error));
    // The key is put in as given, so the whole request can be compared, down to the order of the
    // headers and the blank line that ends it.
    std::string request = BuildWebSocketRequest(a, "KEY");
    EXPECT_EQ(request, "GET /push?user=1 HTTP/1.1\r\nHost: example.org:8080\r\nUpgrade: websocket\r\n"
                       "Connection: Upgrade\r\nSec-WebSocket-Key: KEY\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

TEST(WebSocketHandshake, Addresses)
{
    struct Case {
        const char* url;
        bool ok;
        bool secure;
        const char* host;
        int port;
        const char* resource;
        const char* hostHeader;
    };
    // What the accepted addresses show: the scheme's case doesn't matter, while the host keeps its
    // own; the port defaults to 80 or 443, and a default port is left out of the Host header even
    // when written out; a missing path becomes "/", also in front of a query; IPv6 brackets are
    // dropped from the host but kept in the header. Ports 0 and 65536 lie just outside the range.
    for (Case c : {
             Case{"ws://127.0.0.1:9000/push?a=1&b=%20", true, false, "127.0.0.1", 9000, "/push?a=1&b=%20", "127.0.0.1:9000"},
             Case{"WSS://Example.org", true, true, "Example.org", 443, "/", "Example.org"},
             Case{"wss://example.org:443/x", true, true, "example.org", 443, "/x", "example.org"},
             Case{"ws://h?q=1", true, false, "h", 80, "/?q=1", "h"},
             Case{"ws://[::1]:81/p", true, false, "::1", 81, "/p", "[::1]:81"},
             Case{"http://h/", false},
             Case{"ws:///p", false},
             Case{"ws://h:0/", false},
             Case{"ws://h:65536/", false},
             Case{"ws://h:12a/", false},
             Case{"ws://h:/", false},
             Case{"ws://u:pw@h/", false},
             Case{"ws://h/p#frag", false},
             Case{"ws://[::1/p", false},
             Case{"ws://h/p\r\nX-Evil: 1", false},
             Case{"ws://h/p q", false},
             Case{"ws://h/\xC3\xA9", false},
         }) {
        WebSocketAddress a;
        std::string error;
        ASSERT_EQ(ParseWebSocketAddress(c.url, a, error), c.ok) << c.url << " " << error;
        // The refused cases leave their other fields zero or null, so the loop must move on before
        // it compares strings with null pointers.
        if (!c.ok) {
            EXPECT_EQ(error.rfind("bad address: ", 0), 0u) << c.url;
            // The message must not repeat the text after the line break, which would carry a
            // forged header line into whatever prints it.
            EXPECT_EQ(error.find("X-Evil"), std::string::npos);
            continue;
        }
        EXPECT_EQ(a.secure, c.secure) << c.url;
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.resource, c.resource) << c.url;
        EXPECT_EQ(a.hostHeader, c.hostHeader) << c.url;
    }
}

TEST(WebSocketHandshake, AnswerChecks)
{
    // The same key and accept value as in the protocol's example checked above; the two belong
    // together, so changing one breaks the accepted cases.
    const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    const std::string accept = "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";
    const std::string good = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    struct Case {
        std::string head;
        const char* error; // null: accepted
    };
    // The second accepted answer varies what may vary: the reason phrase, the case of names and
    // values, a Connection list with more than one entry, and an extensions header with no value.
    // Status 1010 shows that the code is compared whole, not by its first three digits. A missing
    // accept value fails just as a wrong one does. The request built above offers no extension or
    // sub-protocol, so an answer that picks one is refused.
    for (const Case& c : std::vector<Case>{
             {good + accept + "\r\n", nullptr},
             {"HTTP/1.1 101 OK\r\nupgrade: WebSocket\r\nCONNECTION: keep-alive, upgrade\r\n" + accept +
                  "Sec-WebSocket-Extensions: \r\n\r\n",
              nullptr},
             {"HTTP/1.1 200 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + accept + "\r\n", "101 required"},
             {"HTTP/1.0 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + accept + "\r\n",
              "101 required"},
             {"HTTP/1.1 1010 x\r\n\r\n", "101 required"},
             {"HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n" + accept + "\r\n", "Upgrade: websocket"},
             {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: close\r\n" + accept + "\r\n",
              "Connection: Upgrade"},
             {good + "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo\r\n\r\n", "does not match"},
             {good + "\r\n", "does not match"},
             {good + accept + "Sec-WebSocket-Extensions: permessage-deflate\r\n\r\n", "extension"},
             {good + accept + "Sec-WebSocket-Protocol: chat\r\n\r\n", "sub-protocol"},
         }) {
        std::string error;
        bool ok = CheckWebSocketAnswer(c.head, key, error);
        EXPECT_EQ(ok, c.error == nullptr) << c.head;
        if (c.error != nullptr) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(WebSocketFrames, ClientFramesAreMaskedWithTheirLengthForms)
{
    const uint8_t mask[4] = {0x11, 0x22, 0x33, 0x44};
    struct Case {
        size_t size;
        size_t head;
    };
    // Sizes on both sides of each change of length form. The header is two bytes, then zero, two
    // or eight bytes of length, then the four-byte mask: 6, 8 or 14.
    for (Case c : {Case{0, 6}, Case{125, 6}, Case{126, 8}, Case{65535, 8}, Case{65536, 14}}) {
        std::string payload(c.size, 'q');
        std::string f = EncodeWebSocketClientFrame(kWsOpPong, payload, mask);
        ASSERT_EQ(f.size(), c.head + c.size);
        // The final-frame bit 0x80 with the pong opcode 0xA.
        EXPECT_EQ(static_cast<uint8_t>(f[0]), 0x8A);
        EXPECT_TRUE(static_cast<uint8_t>(f[1]) & 0x80) << "mask bit";
        // The mask is the last part of the header, directly in front of the payload it covers.
        EXPECT_EQ(f.substr(c.head - 4, 4), Bytes({0x11, 0x22, 0x33, 0x44}));
        // Applying the same mask byte again undoes the XOR, and the key repeats every four bytes.
        for (size_t i = 0; i < c.size; ++i)
            ASSERT_EQ(static_cast<char>(f[c.head + i] ^ mask[i & 3]), 'q');
    }
    // The low seven bits hold the marker 126 or 127 in place of a length, next to the mask bit.
    EXPECT_EQ(static_cast<uint8_t>(EncodeWebSocketClientFrame(1, std::string(126, 'x'), mask)[1]), 0x80 | 126);
    EXPECT_EQ(static_cast<uint8_t>(EncodeWebSocketClientFrame(1, std::string(65536, 'x'), mask)[1]), 0x80 | 127);
    // A close reason is cut to fit a control frame, on a whole character.
    std::string reason;
    // 200 bytes of two-byte characters. The code takes two of the 125 bytes allowed, which leaves
    // 123, an odd number, so a cut by bytes alone would split a character.
    for (int i = 0; i < 100; ++i)
        reason += "\xC3\xA9";
    std::string close = WebSocketClosePayload(1002, reason);
    EXPECT_LE(close.size(), 125u);
    // 1002 is 0x03EA, high byte first.
    EXPECT_EQ(close.substr(0, 2), Bytes({0x03, 0xEA}));
    EXPECT_TRUE(IsValidUtf8(close.substr(2)));
}

TEST(WebSocketFrames, ServerFaultsFailWithTheirCodes)
{
    struct Case {
        const char* name;
        std::string bytes;
        int code;
        const char* error;
    };
    const std::string over64 = Bytes({0x81, 127, 0, 0, 1, 0, 0, 0, 0, 0}); // 2^40 bytes declared
    // All cases run with a limit of 1024. The single frame is over it by one byte; the message is
    // made of two frames of 600 that each fit but come to 1200. The close codes are written as two
    // bytes, so 0x03, 0xE7 is 999. 1005 is refused here because it may not appear in a frame.
    for (const Case& c : std::vector<Case>{
             {"masked", Bytes({0x81, 0x82, 1, 2, 3, 4, 'a' ^ 1, 'b' ^ 2}), 1002, "masked"},
             {"rsv1", Bytes({0xC1, 1, 'a'}), 1002, "reserved bit"},
             {"rsv2", Bytes({0xA1, 1, 'a'}), 1002, "reserved bit"},
             {"rsv3", Bytes({0x91, 1, 'a'}), 1002, "reserved bit"},
             {"opcode 3", Bytes({0x83, 0}), 1002, "reserved opcode 3"},
             {"opcode 11", Bytes({0x8B, 0}), 1002, "reserved opcode 11"},
             {"long ping", ServerFrame(0x89, std::string(126, 'p')), 1002, "longer than 125"},
             {"fragmented ping", Bytes({0x09, 0}), 1002, "fragmented control"},
             {"stray continuation", ServerFrame(0x80, "x"), 1002, "no message begun"},
             {"interleaved text", ServerFrame(0x01, "a") + ServerFrame(0x81, "b"), 1002, "inside an unfinished"},
             {"top length bit", Bytes({0x81, 127, 0x80, 0, 0, 0, 0, 0, 0, 1}), 1002, "top bit"},
             {"close of one byte", Bytes({0x88, 1, 3}), 1002, "one-byte"},
             {"close code 999", ServerFrame(0x88, Bytes({0x03, 0xE7})), 1002, "code 999"},
             {"close code 1005", ServerFrame(0x88, Bytes({0x03, 0xED})), 1002, "code 1005"},
             {"close code 2000", ServerFrame(0x88, Bytes({0x07, 0xD0})), 1002, "code 2000"},
             {"close reason not UTF-8", ServerFrame(0x88, Bytes({0x03, 0xE8, 0xFF})), 1007, "reason"},
             {"text not UTF-8", ServerFrame(0x81, "\xC0\xAF"), 1007, "not UTF-8"},
             {"frame over the limit", ServerFrame(0x81, std::string(1025, 'x')), 1009, "frame over the limit of 1024"},
             {"64-bit frame over", over64, 1009, "frame over"},
             {"message over the limit", ServerFrame(0x01, std::string(600, 'x')) + ServerFrame(0x80, std::string(600, 'x')),
              1009, "message over the limit of 1024"},
         }) {
        for (bool byteByByte : {false, true}) {
            std::vector<WebSocketEvent> events = ReadAll(c.bytes, 1024, byteByByte);
            // Exactly one event: nothing is delivered before the failure, not even the first
            // fragment of the interleaved or over-long message, and nothing follows it.
            ASSERT_EQ(events.size(), 1u) << c.name;
            EXPECT_EQ(events[0].kind, WebSocketEvent::kFailure) << c.name;
            EXPECT_EQ(events[0].code, c.code) << c.name;
            EXPECT_NE(events[0].error.find(c.error), std::string::npos) << c.name << ": " << events[0].error;
        }
    }
    // The over-long frame fails on its header, before any payload arrives.
    WebSocketFrameReader reader(1024);
    // Only the ten header bytes are given, so the failure can rest on the declared length alone.
    reader.Append(over64);
    EXPECT_EQ(reader.Next().kind, WebSocketEvent::kFailure);
    // Bytes that arrive after a failure produce no further event, and the reader stays ended.
    reader.Append(std::string(10, 'x'));
    EXPECT_EQ(reader.Next().kind, WebSocketEvent::kNone);
    EXPECT_TRUE(reader.Ended());
}

TEST(WebSocketFrames, MessagesControlsAndCloses)
{
    const std::string big(70000, 'b');
    const std::string mid(300, 'm');
    // A fragmented text with a ping between its fragments, a text split in
    // the middle of a character, 16- and 64-bit lengths, a pong, a close.
    std::string text = "\xC3\xA9\xE2\x82\xAC";
    // The five bytes of text are cut as C3, A9 E2 and 82 AC, so no fragment is valid UTF-8 alone
    // and the check has to cover the whole message. 0x0F, 0xA0 is close code 4000.
    std::string stream = ServerFrame(0x01, "{\"fr") + ServerFrame(0x89, "mid") + ServerFrame(0x00, "ag\":") +
                         ServerFrame(0x80, "1}") + ServerFrame(0x01, text.substr(0, 1)) +
                         ServerFrame(0x00, text.substr(1, 2)) + ServerFrame(0x80, text.substr(3)) +
                         ServerFrame(0x81, mid) + ServerFrame(0x82, big) + ServerFrame(0x8A, "") + ServerFrame(0x81, "") +
                         ServerFrame(0x88, Bytes({0x0F, 0xA0}) + "bye") + ServerFrame(0x81, "after");
    for (bool byteByByte : {false, true}) {
        std::vector<WebSocketEvent> e = ReadAll(stream, 1 << 20, byteByByte);
        // Thirteen frames make eight events: three frames form the first text, three the second,
        // and the text behind the close is dropped. The ping comes first because it is complete
        // before the message around it is.
        ASSERT_EQ(e.size(), 8u);
        EXPECT_EQ(e[0].kind, WebSocketEvent::kPing);
        EXPECT_EQ(e[0].payload, "mid");
        EXPECT_EQ(e[1].kind, WebSocketEvent::kText);
        EXPECT_EQ(e[1].payload, "{\"frag\":1}");
        EXPECT_EQ(e[2].payload, text);
        EXPECT_EQ(e[3].payload, mid);
        EXPECT_EQ(e[4].kind, WebSocketEvent::kBinary);
        EXPECT_EQ(e[4].payload, big);
        EXPECT_EQ(e[5].kind, WebSocketEvent::kPong);
        EXPECT_EQ(e[6].kind, WebSocketEvent::kText);
        EXPECT_EQ(e[6].payload, "");
        EXPECT_EQ(e[7].kind, WebSocketEvent::kClose);
        EXPECT_EQ(e[7].code, 4000);
        EXPECT_EQ(e[7].payload, "bye");
    }
    std::vector<WebSocketEvent> empty = ReadAll(ServerFrame(0x88, ""));
    ASSERT_EQ(empty.size(), 1u);
    // No code in the frame is reported as 1005, although a frame that contains 1005 is a fault.
    EXPECT_EQ(empty[0].code, 1005);
    // Exactly at the limit passes, as a frame and as a message.
    EXPECT_EQ(ReadAll(ServerFrame(0x81, std::string(1024, 'x')), 1024).at(0).kind, WebSocketEvent::kText);
    // 512 + 512 is exactly 1024, so the limit itself is still allowed. Here at(0) throws when
    // there is no event, which fails the test instead of reading past an empty vector.
    EXPECT_EQ(ReadAll(ServerFrame(0x01, std::string(512, 'x')) + ServerFrame(0x80, std::string(512, 'x')), 1024)
                  .at(0)
                  .kind,
              WebSocketEvent::kText);
}

} // namespace

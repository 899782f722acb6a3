// Feeds arbitrary bytes as a server's frames to the client's frame reader,
// whole and in pieces: both must give the same events, within the limit,
// with texts that are UTF-8 and nothing after a close or a failure. The
// same bytes also go to the handshake answer's check.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/websocket/WebSocketProtocol.h"

namespace
{
std::vector<WebSocketEvent> Events(const uint8_t* data, size_t size, size_t piece)
{
    WebSocketFrameReader reader(4096);
    std::vector<WebSocketEvent> out;
    for (size_t at = 0; at < size; at += piece)
    {
        reader.Append(data + at, size - at < piece ? size - at : piece);
        for (WebSocketEvent e = reader.Next(); e.kind != WebSocketEvent::kNone; e = reader.Next())
            out.push_back(e);
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t piece = data[0] % 7 + 1;
    std::vector<WebSocketEvent> whole = Events(data + 1, size - 1, size);
    std::vector<WebSocketEvent> pieces = Events(data + 1, size - 1, piece);
    if (whole.size() != pieces.size())
        __builtin_trap();
    for (size_t i = 0; i < whole.size(); ++i)
    {
        const WebSocketEvent& e = whole[i];
        if (e.kind != pieces[i].kind || e.payload != pieces[i].payload || e.code != pieces[i].code)
            __builtin_trap();
        if (e.payload.size() > 4096 || (e.kind == WebSocketEvent::kText && !IsValidUtf8(e.payload)))
            __builtin_trap();
        bool last = e.kind == WebSocketEvent::kClose || e.kind == WebSocketEvent::kFailure;
        if (last && i + 1 != whole.size())
            __builtin_trap();
    }
    std::string error;
    CheckWebSocketAnswer(std::string(reinterpret_cast<const char*>(data), size), "dGhlIHNhbXBsZSBub25jZQ==", error);
    return 0;
}

/*
 * Reports a failed connect through the error handler, if one is set, and stores the closed state
 * on both connect and close, while the UTF-8 check stands on its own.
 */
#include "platform/websocket/WebSocketClient.h"

#include <cstdint>

struct WebSocketClient::Impl
{
};

WebSocketClient::WebSocketClient(std::string url) : m_Url(std::move(url)) {}
WebSocketClient::~WebSocketClient() = default;

// No network in this build: the connect fails and the socket stays closed.
void WebSocketClient::ConnectAsync()
{
    // The state is stored before the handler runs, so a handler that looks at it already finds the
    // socket closed.
    m_State.store(kClosed, std::memory_order_release);
    if (onError)
        onError("no network in this build");
}

void WebSocketClient::CloseAsync()
{
    m_State.store(kClosed, std::memory_order_release);
}

void SetWebSocketExtraTrustedCertificates(const std::string&) {}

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
        // C0 and C1 could only begin overlong forms, and F5 upwards would pass 0x10FFFF.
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
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // E0 80 80 decodes to 0, under 0x800, so it is overlong; ED A0 80 decodes to 0xD800, a
        // surrogate.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

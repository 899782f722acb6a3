#pragma once

// A WebSocket client on its own service thread. Events (open, error,
// close, text message) are raised on that thread. The server's frames are
// checked as the protocol requires: a masked frame, a reserved bit or
// opcode, a long or fragmented control frame fail the link with 1002, a
// text that is not UTF-8 with 1007, a frame or message over the size limit
// with 1009; each failure raises the error event with what the server did,
// then the close event with that code. Pings are answered. wss checks the
// server's certificate and name against the system store plus any PEM file
// given with SetWebSocketExtraTrustedCertificates.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class WebSocketClient
{
public:
    enum ReadyState
    {
        kConnecting = 0,
        kOpen = 1,
        kClosing = 2,
        kClosed = 3,
    };
    // The default limit on one frame or one whole message.
    static constexpr size_t kMaxMessageBytes = 16u << 20;

    explicit WebSocketClient(std::string url);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    std::function<void()> onOpen;
    std::function<void(const std::string& reason)> onError;
    std::function<void(int code)> onClose;
    std::function<void(const std::string& text)> onMessage;

    // Seconds the connect (handshake included) may take.
    void SetWaitTime(int seconds) { m_WaitSeconds = seconds; }
    // Before ConnectAsync.
    void SetMaxMessageBytes(size_t bytes) { m_MaxMessageBytes = bytes; }
    void ConnectAsync();
    // Open: the close handshake (1000). Still connecting: the connect is
    // given up and the close event reports 1006.
    void CloseAsync();
    ReadyState GetReadyState() const { return m_State.load(std::memory_order_acquire); }
    const std::string& Url() const { return m_Url; }

    struct Impl;

private:
    std::string m_Url;
    int m_WaitSeconds = 5;
    size_t m_MaxMessageBytes = kMaxMessageBytes;
    std::atomic<ReadyState> m_State{kClosed};
    std::unique_ptr<Impl> m_Impl;
};

void SetWebSocketExtraTrustedCertificates(const std::string& pemPath);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const std::string& bytes);

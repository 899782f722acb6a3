#pragma once

// A WebSocket client on its own service thread. Events (open, error,
// close, text message) are raised on that thread. Text messages are
// checked for UTF-8 and for the size cap; a violation closes the link
// (1007, 1009). wss checks the server's certificate against the system
// store plus any PEM file given with SetWebSocketExtraTrustedCertificates.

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
    static constexpr size_t kMaxMessageBytes = 1u << 20;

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
    void ConnectAsync();
    void CloseAsync();
    ReadyState GetReadyState() const { return m_State.load(std::memory_order_acquire); }
    const std::string& Url() const { return m_Url; }

    struct Impl;

private:
    std::string m_Url;
    int m_WaitSeconds = 5;
    std::atomic<ReadyState> m_State{kClosed};
    std::unique_ptr<Impl> m_Impl;
};

void SetWebSocketExtraTrustedCertificates(const std::string& pemPath);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const std::string& bytes);

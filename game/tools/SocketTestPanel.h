#pragma once
// SocketTestPanel: a developer panel that opens and closes the game's
// WebSocket connection by hand: a status button showing the connection's
// state, four connect buttons with different addresses and options, and a
// close button. It opens no listener of its own; the host is loopback and
// the port a setting.
#include <cstdint>
#include <string>

#include "engine-api/MonoBehaviour.h"
#include "game/tools/PanelGui.h"

namespace zz::game
{

// What the panel uses of the connection.
class ISocketPanelTarget
{
public:
    virtual ~ISocketPanelTarget() = default;
    virtual std::string GetStateName() = 0;
    virtual void Connect(const std::string& address, const std::string& channel, const std::string& extra,
                         bool flag) = 0;
    virtual void Close() = 0;
};

class SocketTestPanel : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kStatusLabel = "state: ";
    static constexpr const char* kCaptions[5] = {"connect", "connect (path)", "connect (prefix)",
                                                 "connect (no reconnect)", "close"};
    static constexpr const char* kSeparator = ":";
    static constexpr const char* kAddressSuffix = "/socket";
    static constexpr const char* kAddressPrefix = "ws://127.0.0.1:";
    static constexpr const char* kChannel = "debug";
    static constexpr const char* kHost = "127.0.0.1";
    static constexpr int32_t kDefaultPort = 25003;

    // Null: the game's shared connection (WebSocketConnection.Instance).
    static void SetTarget(ISocketPanelTarget* target);
    static void SetGui(IPanelGui* gui);

    void Start();
    void OnGUI();
    void OnDestroy();

    ISocketPanelTarget* connection = nullptr;
    std::string channel = kChannel;
    std::string host = kHost;
    int32_t port = kDefaultPort;
};

void RegisterSocketPanelClasses(script::ImageBuilder& image);

} // namespace zz::game

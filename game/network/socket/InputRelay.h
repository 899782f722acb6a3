#pragma once
// The battle input relay between the networked tick driver and the match
// client: the driver sends its input frames and polls the frames the server
// relays from the other players, through a transport (the network one over
// the match client, or a local one without a network). The network
// transport keeps link statistics, which a developer overlay shows when
// InputRelay::showOverlay is on. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/network/messages/NetMessages.h"
#include "game/network/socket/LinkStats.h"

namespace zz::game {

class MatchNetClient;
class SocketEnvironment;

struct InputFrame {
    int32_t player = 0;
    int32_t firstTick = 0;
    std::vector<int32_t> inputs;
};

class LinkStats;

class ILinkInfo {
public:
    virtual ~ILinkInfo() = default;
    virtual int32_t State() = 0;
    virtual std::string Name() = 0;
    virtual LinkStats& Stats() = 0;
    virtual void RecordSentTick(int32_t tick) = 0;
    virtual void RecordReceivedTick(int32_t player, int32_t tick) = 0;
};

class IInputTransport {
public:
    using StateHandler = std::function<void(int32_t state)>;
    virtual ~IInputTransport() = default;
    virtual bool Open(StateHandler handler) = 0;
    virtual void Close() = 0;
    virtual void Send(const InputFrame& frame) = 0;
    virtual InputFrame* Poll() = 0;
    virtual ILinkInfo* GetInfo() = 0;
};
// The tick driver's name for the same transport.
using LockstepTransport = IInputTransport;

class NetInputTransport final : public IInputTransport, public ILinkInfo {
public:
    static constexpr const char* kName = "NetInputTransport";

    NetInputTransport(MatchNetClient* client, SocketEnvironment* environment = nullptr);
    ~NetInputTransport() override;
    bool Open(StateHandler handler) override;
    void Close() override;
    void Send(const InputFrame& frame) override;
    InputFrame* Poll() override;
    ILinkInfo* GetInfo() override { return this; }

    int32_t State() override { return state; }
    std::string Name() override { return kName; }
    LinkStats& Stats() override { return stats; }
    void RecordSentTick(int32_t tick) override { stats.sentTick.Add(static_cast<float>(tick)); }
    void RecordReceivedTick(int32_t, int32_t tick) override { stats.receivedTick.Add(static_cast<float>(tick)); }

    void SetState(int32_t value);
    void Enqueue(const Message2529367D& message);
    size_t ReceivedCount() const { return received.size(); }

private:
    SocketEnvironment* environment_;
    LinkStats stats;
    int32_t state = 0;
    StateHandler stateHandler;
    InputFrame frame;
    MatchNetClient* client;
    std::deque<Message2529367D> received;
};

class LocalInputTransport final : public IInputTransport {
public:
    bool Open(StateHandler handler) override;
    void Close() override {}
    void Send(const InputFrame&) override {}
    InputFrame* Poll() override { return nullptr; }
    ILinkInfo* GetInfo() override { return nullptr; }
    void SetState(int32_t value);
    int32_t State() const { return state; }

private:
    int32_t state = 0;
    StateHandler stateHandler;
};

// The immediate-mode GUI the overlay draws with.
class LinkOverlayGui {
public:
    virtual ~LinkOverlayGui() = default;
    virtual void BeginVertical(const char* style) = 0;
    virtual void EndVertical() = 0;
    virtual bool Button(const std::string& caption) = 0;
    virtual void Label(const std::string& text, float width, float height) = 0;
};

// Three battle debug switches of the game flow the overlay flips.
struct BattleDebugSwitches {
    static inline bool showHitBoxes = false;
    static inline bool freezeEnemies = false;
    static inline bool logTicks = false;
};

class LinkOverlay {
public:
    static constexpr const char* kObjectName = "LinkOverlay";
    static constexpr const char* kStyle = "box";

    explicit LinkOverlay(ILinkInfo* info) : info_(info) {}
    // Per frame.
    void Update();
    void OnGui(LinkOverlayGui& gui, int32_t simTick);
    ValueStats first;
    ValueStats second;

private:
    ILinkInfo* info_;
};

// Where the program puts the overlay object: marked to survive scene
// loads, stepped and drawn each frame. None in tests: they step it.
class LinkOverlayHost {
public:
    virtual ~LinkOverlayHost() = default;
    virtual void Attach(LinkOverlay* overlay, const char* objectName) = 0;
    virtual void Detach(LinkOverlay* overlay) = 0;
};

class InputRelay {
public:
    static inline bool showOverlay = false;
    static inline LinkOverlayHost* overlayHost = nullptr;

    InputRelay(std::function<void()> onConnected, std::function<void()> onDisconnected,
               SocketEnvironment* environment = nullptr);
    ~InputRelay();
    void Open(MatchNetClient* client, bool network);
    void Close();
    void Send(const InputFrame& frame);
    InputFrame* Poll();
    void RecordSentTick(int32_t tick);
    void RecordReceivedTick(int32_t player, int32_t tick);
    void OnStateChanged(int32_t state);

    IInputTransport* Transport() { return transport.get(); }
    LinkOverlay* Overlay() { return overlay.get(); }
    ILinkInfo* Info() { return info; }

private:
    void CreateOverlay();
    void DestroyOverlay();

    SocketEnvironment* environment_;
    std::unique_ptr<IInputTransport> transport;
    std::unique_ptr<IInputTransport> retired;
    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    std::unique_ptr<LinkOverlay> overlay;
    ILinkInfo* info = nullptr;
};

} // namespace zz::game

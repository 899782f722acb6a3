// Arbitrary bytes from the server into the socket client's frame reader,
// plain or encrypted (the first byte chooses), in pieces of varying size.
// Whatever comes, the reader never reads outside its buffers, drops or
// refuses what is bad, and dispatches only frames that decode.
#include <cstdint>
#include <string>

#include "game/network/messages/NetMessages.h"
#include "game/network/socket/SocketClient.h"
#include "game/network/socket/SocketEnvironment.h"

using namespace zz::game;

namespace {
class QuietEnvironment final : public SocketEnvironment {
public:
    double RealTime() override { return 0; }
    int32_t Reachability() override { return 2; }
    void LogWarning(const std::string&) override {}
    void LogError(const std::string&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static QuietEnvironment env;
    static bool keys = [] {
        SocketClient::SetKeys("0123456789abcdef", "0123456789abcdef");
        return true;
    }();
    (void)keys;
    MessageDispatcher dispatcher;
    int handled = 0;
    auto count = [&](NetMessage&) {
        ++handled;
        return true;
    };
    dispatcher.Register(Message5F81B0CE::TypeId, &Message5F81B0CE::Create, count);
    dispatcher.Register(Message553092AC::TypeId, &Message553092AC::Create, count);
    dispatcher.Register(Message55742C7F::TypeId, &Message55742C7F::Create, count);
    dispatcher.Register(ClockSyncReply::TypeId, &ClockSyncReply::Create, count);
    SocketClient client(&env);
    client.Init(&dispatcher, (data[0] & 1) != 0);
    size_t at = 1;
    size_t piece = 1 + (data[0] >> 1);
    while (at < size) {
        size_t n = std::min(piece, size - at);
        size_t taken = client.ReceiveBytes(data + at, n);
        if (taken == 0) break; // the ring is full of one frame's worth it cannot use
        at += taken;
        if (client.RingCount() > SocketClient::kRingSize) __builtin_trap();
    }
    return 0;
}

/*
 * Holds the process-wide clock, reachability and log sink that callers reach through Current, with
 * a fallback used until Set binds another.
 */
#include "game/network/socket/SocketEnvironment.h"

#include <atomic>
#include <chrono>

#include "game/network/encoding/KernelLog.h"

namespace zz::game {
namespace {

class DefaultEnvironment final : public SocketEnvironment {
public:
    // Seconds on a monotonic clock, counted from the first call of Current, which builds the
    // fallback even if another environment is set.
    double RealTime() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    int32_t Reachability() override { return 2; }
    void LogWarning(const std::string& text) override { LogKernelWarning(WidenAscii(text)); }
    void LogError(const std::string& text) override { LogKernelWarning(WidenAscii("Error: " + text)); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Not owned: a bound environment must outlive its use through Current.
std::atomic<SocketEnvironment*> g_current{nullptr};

} // namespace

SocketEnvironment& SocketEnvironment::Current() {
    static DefaultEnvironment fallback;
    SocketEnvironment* set = g_current.load();
    return set ? *set : fallback;
}

void SocketEnvironment::Set(SocketEnvironment* environment) { g_current.store(environment); }

} // namespace zz::game

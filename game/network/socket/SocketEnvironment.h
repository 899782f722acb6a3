#pragma once
// What the real-time link asks of the engine: the real time since start-up
// (time-outs and health checks), the network reachability, and the game's
// warning and error logs. The running program binds the engine's; tests
// give a clock and a reachability of their own.
#include <cstdint>
#include <string>

namespace zz::game {

class SocketEnvironment {
public:
    virtual ~SocketEnvironment() = default;
    // Time.realtimeSinceStartup.
    virtual double RealTime() = 0;
    // Application.internetReachability: 0 none, 1 carrier, 2 local network.
    virtual int32_t Reachability() = 0;
    virtual void LogWarning(const std::string& text) = 0;
    virtual void LogError(const std::string& text) = 0;
    // The process-wide environment (a steady clock, reachable, the kernel
    // warning sink) unless one is set; nullptr restores it.
    static SocketEnvironment& Current();
    static void Set(SocketEnvironment* environment);
};

} // namespace zz::game

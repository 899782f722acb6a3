#pragma once
// TuningServer: a small HTTP/1.1 server inside the game through which a
// developer reads and changes tuning values from a browser. It binds
// 127.0.0.1 only, on `port` (a setting, 8080 by default), and only the
// developer switch (off by default) starts it. Requests are answered on
// its own worker thread with one page built from a template; new values
// are only stored as pending there and take effect when the game thread
// calls ApplyPending. A Host other than 127.0.0.1 or localhost at the
// port gets 403, so a page of another site cannot reach it through DNS
// rebinding.
//
// TuningRegistry: the tunable values (a flag, the time scale, one action
// entry); pending and current texts pass between the threads under a mutex.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zz::game
{

using QueryMap = std::map<std::string, std::string>;

struct TuningEntry
{
    std::string key;
    std::string placeholder; // empty: none
    std::function<void(const std::string&)> setter;
    std::function<std::string(const std::string&)> getter;
    std::string pending;
    std::string current;
};

class TuningRegistry
{
public:
    static constexpr const char* kFlagKey = "flag";
    static constexpr const char* kFlagPlaceholder = "{flag}";
    static constexpr const char* kFlagOnText = "checked";
    static constexpr const char* kTimeScaleKey = "timescale";
    static constexpr const char* kTimeScalePlaceholder = "{timescale}";
    static constexpr const char* kActionKey = "trigger";
    static constexpr const char* kTriggerText = "set";

    static inline std::atomic<bool> flag{false};
    // The engine's time scale by default; tests give their own.
    static inline std::function<float()> getTimeScale;
    static inline std::function<void(float)> setTimeScale;
    // Where a dropped value is reported; the game log when empty.
    static inline std::function<void(const std::string&)> warningSink;

    TuningRegistry();
    void SetPending(const QueryMap& values);
    void Trigger(const std::string& key);
    // A value its setter refuses is dropped with a warning, so it cannot
    // block the entries after it on every later apply.
    void ApplyPending();
    std::string Render(const std::string& text) const;
    std::string Pending(const std::string& key) const;
    std::string Current(const std::string& key) const;

private:
    mutable std::mutex m_Lock;
    std::vector<TuningEntry> m_Entries; // registration order
};

class TuningServer
{
public:
    static constexpr const char* kRouteA = "set";
    static constexpr const char* kRouteB = TuningRegistry::kActionKey;
    static constexpr const char* kDefaultTemplate =
        "<html><body><form action=\"/set\">flag <input name=\"flag\" value=\"{flag}\"> "
        "time scale <input name=\"timescale\" value=\"{timescale}\"> <input type=\"submit\"></form>"
        "<a href=\"/trigger\">trigger</a></body></html>";
    static constexpr int32_t kDefaultPort = 8080;

    // Settings: the developer switch and the port, read before the first Start.
    static inline bool developerSwitch = false;
    static inline int32_t port = kDefaultPort;
    // The page template (the default text when none is set).
    static inline std::string templateText;

    static TuningServer& Instance();

    // Set up at once; Instance holds the game's one server.
    TuningServer();
    ~TuningServer();
    // Starts the worker once, and only with the developer switch; false
    // when not started (switch off, already started, or the port is taken).
    bool Start();
    void Stop();
    void ApplyPending() { registry.ApplyPending(); }
    // The port actually bound (for port 0: the one the system gave).
    int32_t BoundPort() const { return m_BoundPort; }
    bool IsRunning() const { return running.load(); }

    void AddRoute(std::vector<std::string> paths, std::function<void(const QueryMap&)> handler);
    static std::string GetRoutePath(const std::string& rawTarget);
    static QueryMap ParseQuery(const std::string& rawTarget);
    std::string RenderPage() const;
    // One request: the route's handler, then the page. The whole answer.
    std::string HandleRequest(const std::string& rawTarget, const std::string& host);

    TuningRegistry registry;
    std::atomic<bool> running{false};

    struct TuningRoute
    {
        std::vector<std::string> paths;
        std::function<void(const QueryMap&)> handler;
    };

private:
    void Setup();
    void Run();
    void Serve(int client);
    bool HostAllowed(const std::string& host) const;

    std::vector<TuningRoute> m_Routes;
    std::string m_Template;
    std::thread m_Thread;
    bool m_Started = false;
    int m_Listener = -1;
    int32_t m_BoundPort = 0;
};

} // namespace zz::game

#include "engine-api/MonoBehaviour.h"

namespace zz::game
{
// Applies the server's pending values once a frame on the main thread.
class TuningServerBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kObjectName = "TuningServer";
    void Update() { TuningServer::Instance().ApplyPending(); }
    // Starts the server when the developer switch is on and adds the
    // per-frame apply; nothing otherwise.
    static void StartIfEnabled();
};
void RegisterTuningClasses(script::ImageBuilder& image);
} // namespace zz::game

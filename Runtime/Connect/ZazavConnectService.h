#pragma once

// The session tracker: turns scene loads, pauses and quits into a player
// session with a 64-bit id, the foreground time it accumulated and when it
// last left the foreground. The three values live in the preferences, so a
// session survives a restart; a stay of more than 30 minutes in the
// background, or a run that never left the foreground, starts a new one.
// Every state change goes to the session-state subscribers (the crash
// reporter among them). Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/Objects/AdsIdListenerList.h"
#include "Runtime/Objects/CallbackArray.h"

enum SessionState : int32_t
{
    kSessionNone = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

constexpr const char* kSessionIdKey = "zazav.player_sessionid";
constexpr const char* kSessionElapsedTimeKey = "zazav.player_session_elapsed_time";
constexpr const char* kSessionBackgroundTimeKey = "zazav.player_session_background_time";
constexpr uint64_t kSessionResumeLimitMs = 1800000;

// The session-state notification: (new state, session id, elapsed ms).
typedef CallbackArrayT<int32_t, uint64_t, uint64_t> SessionStateCallbacks;
SessionStateCallbacks& GetSessionStateCallbacks();

class ZazavConnectService : public IAdsIdListener
{
public:
    // Subscribes to the engine's notifications.
    ZazavConnectService();
    ~ZazavConnectService() override;
    ZazavConnectService(const ZazavConnectService&) = delete;
    ZazavConnectService& operator=(const ZazavConnectService&) = delete;

    void OnAdsIdReceived(const std::string& advertisingId, bool trackingEnabled, const std::string& error);
    // The listener interface's answer, forwarded to OnAdsIdReceived.
    void OnAdvertisingIdentifier(const CoreString& advertisingId, bool trackingEnabled,
                                 const CoreString& error) override;

    void ChangeSessionState(int32_t state);

    int32_t GetSessionState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    uint64_t GetElapsedTimeMs() const { return m_ElapsedTime; }
    uint64_t GetBackgroundTimeMs() const { return m_BackgroundTime; }
    const std::string& GetAdvertisingId() const { return m_AdvertisingId; }

    // The two clocks, replaceable for tests: milliseconds since 1970 (0 when
    // unavailable) and the monotonic clock in nanoseconds.
    typedef uint64_t (*ClockFunction)();
    static void SetClocks(ClockFunction wallMs, ClockFunction monotonicNs);
    // The wall clock above: the time stamp of the events the client queues.
    static uint64_t WallTimeMs();

private:
    static void OnPaused(const void* self, bool paused);
    static void OnQuit(const void* self);
    static void OnUnloadBeforeAwake(const void* self, int scene, class AwakeQueue& queue, int mode);
    static void OnSceneLoaded(const void* self, int scene, class AwakeQueue& queue, int mode);

    bool m_Registered = false;
    bool m_SawFirstScene = false;
    int32_t m_State = kSessionNone;
    uint64_t m_SessionId = 0;
    uint64_t m_ElapsedTime = 0;
    uint64_t m_ResumeTime = 0;
    uint64_t m_BackgroundTime = 0;
    std::string m_AdvertisingId;
    int64_t m_StatisticsPauseTime = 0;
};

// (r AND 0x7FFFFFFF) << 32 | r from the low 32 bits of the monotonic clock;
// the top bit is always 0.
uint64_t GenerateSessionId();
uint64_t GenerateSessionIdFrom(uint32_t n);

// The one tracker, made at engine initialisation (player start-up) and
// destroyed at clean-up.
void CreateZazavConnectService();
void DestroyZazavConnectService();
ZazavConnectService* GetZazavConnectService();

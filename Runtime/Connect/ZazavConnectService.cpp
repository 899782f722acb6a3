/*
 * Measures the player's foreground time from engine callbacks and keeps it as decimal text in the
 * user defaults. The static callbacks recover the object from the pointer they were registered
 * with and report to ChangeSessionState, which loads or saves the stored values, decides whether
 * the old session goes on, and then informs the subscribers. Until a start has been reported,
 * pauses, resumes and quits are dropped. Time is read through replaceable function pointers.
 */
#include "Runtime/Connect/ZazavConnectService.h"

#include <sys/time.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Runtime/Objects/GlobalCallbacks.h"
#include "platform/ios/UserDefaults.h"

namespace
{
uint64_t WallClockMs()
{
    timeval tv;
    if (gettimeofday(&tv, nullptr) != 0)
        return 0;
    return uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u;
}

uint64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// Neither pointer is ever null, because SetClocks puts the real clock in place of a null; callers
// therefore invoke what they load without a check.
std::atomic<ZazavConnectService::ClockFunction> g_Wall{&WallClockMs};
std::atomic<ZazavConnectService::ClockFunction> g_Monotonic{&MonotonicNs};
ZazavConnectService* g_Service = nullptr;

uint64_t ReadPreference(const char* key)
{
    const std::string text = UserDefaultsGetString(key, "0");
    // Anything that is not a whole unsigned number reads as 0.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return 0;
    // The first-character test above is needed because strtoull accepts leading blanks and a minus
    // sign, and would turn "-1" into the largest value. The end pointer then rejects trailing
    // text, so "12x" gives 0.
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0' ? uint64_t(value) : 0;
}

void WritePreference(const char* key, uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    UserDefaultsSetString(key, text);
}
} // namespace

SessionStateCallbacks& GetSessionStateCallbacks()
{
    static SessionStateCallbacks callbacks;
    return callbacks;
}

uint64_t GenerateSessionIdFrom(uint32_t n)
{
    // Unsigned arithmetic wraps modulo 2^32, which the mixing relies on. For n = 0, t is 0 and c
    // is 0x714ACB3F, so r = c ^ (c >> 19) = 0x714AC516 and the id is 0x714AC516714AC516.
    const uint32_t c = n * 1790253981u + 1900727103u;
    const uint32_t t = n ^ (n << 11);
    const uint32_t r = c ^ t ^ (t >> 8) ^ (c >> 19);
    return (uint64_t(r & 0x7FFFFFFFu) << 32) | uint64_t(r);
}

uint64_t GenerateSessionId()
{
    return GenerateSessionIdFrom(uint32_t(g_Monotonic.load()()));
}

uint64_t ZazavConnectService::WallTimeMs()
{
    return g_Wall.load()();
}

void ZazavConnectService::SetClocks(ClockFunction wallMs, ClockFunction monotonicNs)
{
    g_Wall.store(wallMs != nullptr ? wallMs : &WallClockMs);
    g_Monotonic.store(monotonicNs != nullptr ? monotonicNs : &MonotonicNs);
}

ZazavConnectService::ZazavConnectService()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.playerPaused.Register(&OnPaused, this);
    callbacks.playerQuit.Register(&OnQuit, this);
    callbacks.beforeAwakeOfLoadedScene.Register(&OnUnloadBeforeAwake, this);
    callbacks.afterAwakeOfLoadedScene.Register(&OnSceneLoaded, this);
    m_Registered = true;
}

ZazavConnectService::~ZazavConnectService()
{
    if (!m_Registered)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Each pair must match its registration exactly; one left behind would later be called with a
    // pointer to a destroyed object.
    callbacks.playerPaused.Unregister(&OnPaused, this);
    callbacks.playerQuit.Unregister(&OnQuit, this);
    callbacks.beforeAwakeOfLoadedScene.Unregister(&OnUnloadBeforeAwake, this);
    callbacks.afterAwakeOfLoadedScene.Unregister(&OnSceneLoaded, this);
}

void ZazavConnectService::OnAdsIdReceived(const std::string& advertisingId, bool, const std::string&)
{
    m_AdvertisingId = advertisingId;
}

void ZazavConnectService::OnAdvertisingIdentifier(const CoreString& advertisingId, bool trackingEnabled,
                                                  const CoreString& error)
{
    OnAdsIdReceived(std::string(advertisingId.c_str(), advertisingId.size()), trackingEnabled,
                    std::string(error.c_str(), error.size()));
}

void ZazavConnectService::ChangeSessionState(int32_t state)
{
    if (state == m_State || (m_State == kSessionNone && state != kSessionStarted))
        return;
    const uint64_t now = g_Wall.load()();
    // Set before the subscribers run, so one that reports the same state again returns at the
    // check above instead of recursing.
    m_State = state;
    if (state == kSessionStarted)
    {
        m_SessionId = ReadPreference(kSessionIdKey);
        m_ElapsedTime = ReadPreference(kSessionElapsedTimeKey);
        m_BackgroundTime = ReadPreference(kSessionBackgroundTimeKey);
    }
    if (state == kSessionStarted || state == kSessionResumed)
    {
        m_ResumeTime = now;
        // A clock behind the stored time counts as no time away.
        const uint64_t away = now > m_BackgroundTime ? now - m_BackgroundTime : 0;
        // Exactly 30 minutes still continues the session: left at 1000000 and back at 2800000,
        // away is 1800000 and the id stays; one millisecond more starts a new one. An id of 0
        // means that nothing usable was stored.
        if (m_SessionId == 0 || away > kSessionResumeLimitMs || m_ElapsedTime == 0)
        {
            m_ElapsedTime = 0;
            m_SessionId = GenerateSessionId();
            WritePreference(kSessionIdKey, m_SessionId);
            // The stored 0 marks a session that has not yet left the foreground. If the process
            // dies before a pause or quit, the next start reads it and takes a new id.
            WritePreference(kSessionElapsedTimeKey, m_ElapsedTime);
        }
    }
    else
    {
        m_ElapsedTime += now > m_ResumeTime ? now - m_ResumeTime : 0;
        m_BackgroundTime = now;
        WritePreference(kSessionElapsedTimeKey, m_ElapsedTime);
        WritePreference(kSessionBackgroundTimeKey, m_BackgroundTime);
        m_StatisticsPauseTime = int64_t(now / 1000u);
    }
    // Comes last, so subscribers see the members and preferences already updated.
    GetSessionStateCallbacks().Invoke(state, m_SessionId, m_ElapsedTime);
}

void ZazavConnectService::OnPaused(const void* self, bool paused)
{
    static_cast<ZazavConnectService*>(const_cast<void*>(self))->ChangeSessionState(paused ? kSessionPaused
                                                                                          : kSessionResumed);
}

void ZazavConnectService::OnQuit(const void* self)
{
    static_cast<ZazavConnectService*>(const_cast<void*>(self))->ChangeSessionState(kSessionNone);
}

void ZazavConnectService::OnUnloadBeforeAwake(const void* self, int, AwakeQueue&, int mode)
{
    // A single or first-scene load unloads everything before its scene
    // arrives.
    if (mode == 0 || mode == 2)
        static_cast<ZazavConnectService*>(const_cast<void*>(self))->ChangeSessionState(kSessionNone);
}

void ZazavConnectService::OnSceneLoaded(const void* self, int, AwakeQueue&, int mode)
{
    ZazavConnectService* service = static_cast<ZazavConnectService*>(const_cast<void*>(self));
    // The player loads its first scene as a single load (mode 0), not as
    // the start-up load (mode 2): the first scene of the process counts as
    // the start-up load whatever its mode.
    const bool first = !service->m_SawFirstScene;
    // Set on a load of any mode, so an additive first scene also uses up the exception for mode 0.
    service->m_SawFirstScene = true;
    if (mode == 2 || mode == 4 || (first && mode == 0))
        service->ChangeSessionState(kSessionStarted);
}

void CreateZazavConnectService()
{
    if (g_Service == nullptr)
        g_Service = new ZazavConnectService();
}

void DestroyZazavConnectService()
{
    delete g_Service;
    g_Service = nullptr;
}

ZazavConnectService* GetZazavConnectService()
{
    return g_Service;
}

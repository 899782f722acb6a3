#pragma once
// ContextInfo: the server-timed event window the game main behaviour holds:
// whether it is open, when its period started (also the window's primary
// id) and ends. The server tells the times through a request and through
// push messages; while open the window asks again every 30 s of server
// time, and it opens itself when the period's end arrives. Every change is
// posted on the event bus (3301 changed, 3302 opened, 3303 closed). At most
// one scheduled callback exists (server-time callback id 2).
#include <cstdint>
#include <functional>

#include "game/data/JsonValue.h"

namespace zz::game
{
// What the window reaches outside itself (no-ops until the game installs
// its services).
class ContextInfoServices
{
public:
    virtual ~ContextInfoServices() = default;
    virtual int64_t ServerNow();
    virtual void ScheduleAtServerTime(int32_t, int64_t, std::function<void()>) {}
    // The window request; the answer comes back as (failed, answer).
    virtual void SendRequest(std::function<void(bool, const JsonObjectRef&)>) {}
    // The localised window-started text as a floating text.
    virtual void ShowWindowStarted() {}
};

class ContextInfo
{
public:
    static constexpr int32_t kRefreshDelay = 30;
    static constexpr int32_t kCallbackId = 2;
    static constexpr const char16_t* kStartKey = u"start";
    static constexpr const char16_t* kLengthKey = u"length";
    static constexpr const char16_t* kFlagKey = u"pending";
    static constexpr const char16_t* kSecondaryKey = u"secondary";
    static constexpr const char16_t* kValueAKey = u"valueA";
    static constexpr const char16_t* kValueBKey = u"valueB";
    static constexpr const char* kBadPeriodWarning = "ContextInfo: a window needs a positive start and length";
    static constexpr const char* kStartedTextKey = "TextEventWindowStarted";

    // The one window of the game (the game main behaviour's).
    static ContextInfo& Main();
    static void SetServices(ContextInfoServices* services);
    static ContextInfoServices& Services();

    bool IsOpen() const { return isOpen; }
    int64_t PrimaryId() const { return periodStart; }
    int64_t SecondaryId() const { return secondaryId; }
    int64_t GetRemainingSeconds() const;
    void Set(int64_t start, int64_t length, bool open, int64_t secondary);
    void Update(int64_t start, int64_t length, int64_t secondary);
    void OnPeriodEnd();
    void Request();
    void OnAnswer(bool failed, const JsonObject* answer);
    void Clear();

    bool isOpen = false;
    int64_t secondaryId = 0;
    int64_t periodStart = 0;
    int64_t periodEnd = 0;
    int64_t periodLength = 0;
    // The two values of the last answer, for other features.
    static inline int32_t answerValueA = 0;
    static inline int32_t answerValueB = 0;

private:
    void ScheduleRequest();
};

} // namespace zz::game

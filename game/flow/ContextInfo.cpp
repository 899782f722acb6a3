/*
 * Runs the event window as a loop of server-timed callbacks. Set stores a period and schedules
 * either the next request, when open, or OnPeriodEnd, when closed; OnPeriodEnd opens the window
 * and starts the requests, and OnAnswer either feeds a new period back through Update or asks
 * again later. Time, scheduling and sending go through the installed services, and the callbacks
 * act on the object Main returns.
 */
#include "game/flow/ContextInfo.h"

#include <algorithm>

#include "game/data/JsonDict.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"

namespace zz::game
{
namespace
{
ContextInfoServices s_DefaultServices;
ContextInfoServices* s_Services = &s_DefaultServices;

void Post(int32_t id)
{
    EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
}
} // namespace

int64_t ContextInfoServices::ServerNow()
{
    return GameTime::GetServerClock().Now();
}

ContextInfo& ContextInfo::Main()
{
    static ContextInfo info;
    return info;
}

void ContextInfo::SetServices(ContextInfoServices* services)
{
    s_Services = services != nullptr ? services : &s_DefaultServices;
}

ContextInfoServices& ContextInfo::Services()
{
    return *s_Services;
}

int64_t ContextInfo::GetRemainingSeconds() const
{
    return std::max<int64_t>(0, periodEnd - Services().ServerNow());
}

void ContextInfo::Set(int64_t start, int64_t length, bool open, int64_t secondary)
{
    if (start <= 0 || length <= 0) {
        GameDebug::LogWarning(kBadPeriodWarning);
        return;
    }
    periodLength = length;
    periodStart = start;
    periodEnd = start + length;
    // Without a secondary id the previous period's start stands in: start 1000 and length 600 give
    // an end of 1600 and a secondary id of 400.
    secondaryId = secondary != 0 ? secondary : start - length;
    // Compared before isOpen is overwritten below, so 3302 or 3303 goes out only on a real change,
    // while 3301 follows on every accepted call.
    if (open != isOpen)
        Post(open ? 3302 : 3303);
    isOpen = open;
    Post(3301);
    if (open)
        ScheduleRequest();
    else
        Services().ScheduleAtServerTime(kCallbackId, periodEnd, [] { ContextInfo::Main().OnPeriodEnd(); });
}

void ContextInfo::Update(int64_t start, int64_t length, int64_t secondary)
{
    // The text is shown only for a new start seen while closed; an open window had it shown by
    // OnPeriodEnd. This must run before Set replaces periodStart.
    if (start != periodStart && !isOpen)
        Services().ShowWindowStarted();
    Set(start, length, false, secondary);
}

void ContextInfo::OnPeriodEnd()
{
    // The ids move on one period: with end 1600 and length 600 the primary id becomes 1600 and the
    // secondary 1000. The end stays, so the remaining time is 0 until an answer sets a new period.
    periodStart = periodEnd;
    secondaryId = periodEnd - periodLength;
    Post(3301);
    if (!isOpen) {
        Services().ShowWindowStarted();
        isOpen = true;
        Post(3302);
    }
    ScheduleRequest();
}

void ContextInfo::ScheduleRequest()
{
    Services().ScheduleAtServerTime(kCallbackId, Services().ServerNow() + kRefreshDelay,
                                    [] { ContextInfo::Main().Request(); });
}

void ContextInfo::Request()
{
    Services().SendRequest([](bool failed, const JsonObjectRef& answer) { ContextInfo::Main().OnAnswer(failed, answer.get()); });
}

void ContextInfo::OnAnswer(bool failed, const JsonObject* answer)
{
    if (!failed && answer != nullptr) {
        int64_t start = JsonDict::GetLong(answer, kStartKey, 0);
        int64_t length = JsonDict::GetLong(answer, kLengthKey, 0);
        bool flag = JsonDict::GetBool(answer, kFlagKey, false);
        int64_t secondary = JsonDict::GetLong(answer, kSecondaryKey, 0);
        // Both values are stored even when the answer is still pending.
        answerValueA = JsonDict::GetInt(answer, kValueAKey, 0);
        answerValueB = JsonDict::GetInt(answer, kValueBKey, 0);
        // A pending answer falls through to the retry below, like a failed or null one.
        if (!flag) {
            Update(start, length, secondary);
            return;
        }
    }
    ScheduleRequest();
}

void ContextInfo::Clear()
{
    isOpen = false;
    secondaryId = 0;
    periodStart = 0;
    periodEnd = 0;
    periodLength = 0;
}

} // namespace zz::game

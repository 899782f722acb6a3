// The web API's endpoints beyond log-in: each builds its answer adapter,
// sets its flags, fills its parameters in order and queues itself.
#include <stdexcept>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/flow/LockRegistry.h"
#include "game/network/web/ApiEndpoints.h"
#include "game/network/web/NotificationIds.h"

namespace zz::game {

namespace {

using Callback = ApiCall::ResponseCallback;
using namespace ApiKeys;

// Holds the installed services pointer in a function-local static, which is set up on first use
// and so does not depend on the start order of other globals. It returns a reference to the
// pointer, so SetApiAnswerServices writes the same variable that AnswerServices reads.
ApiAnswerServices*& AnswerSlot()
{
    static ApiAnswerServices* services = nullptr;
    return services;
}

// Events the answers post on the bus.
constexpr int32_t kEventBoxUnlocked = 3052;
// Posted by OpenBox after its rewards are shown. The two free-box claims open boxes too but do not
// post it.
constexpr int32_t kEventBoxOpened = 3051;
// Posted at the end of ApplyEntryUpdates. In ClaimTimedEntry it therefore goes out before the
// claimed event.
constexpr int32_t kEventEntriesUpdated = 504;
constexpr int32_t kEventEntryClaimed = 506;
// Goes through PostInterfaceEvent, not PostEvent, because BuyTimedEntry needs the returned bool to
// decide whether to log.
constexpr int32_t kEventInterfaceObject = 515;
// Posted on success by both ClaimTimedEntry and BuyTimedEntry, after the new state has been
// applied.
constexpr int32_t kEventWalletChanged = 702;

// Lock kinds the endpoints take themselves.
constexpr int32_t kLockBoxUnlock = 3;
// Shared by ClaimFreeBoxA, ClaimFreeBoxB and OpenBox, so one of them in flight can hold off the
// other two. They all drive the same reward screen.
constexpr int32_t kLockBoxOpen = 2;
constexpr int32_t kLockTimedEntryBuy = 12;
constexpr int32_t kLockTimedEntryClaim = 13;
constexpr int32_t kLockRedeem = 34;

// Tests the callback when the answer arrives, not when the request is queued, so an endpoint
// called with an empty callback still sends its request. Handlers that hold a lock must release it
// before calling this, because the throw skips the rest of the handler.
void RequireCallback(const Callback& callback, const char* endpoint)
{
    // Raised inside the answer handling: the client records it, the queue goes on.
    if (!callback)
        throw std::invalid_argument(std::string("ApiCall: ") + endpoint + " needs a callback");
}

// Gives the data object, or null when the answer is null, has no data key, or holds something
// other than an object there. For example, data that is a list gives null even though the key is
// present.
JsonObjectRef DataOrNull(const JsonObjectRef& answer)
{
    const JsonValue* data = answer ? answer->Find(KeyData) : nullptr;
    return data && data->Kind() == JsonKind::Object ? data->AsObject() : nullptr;
}

// Counterpart of DataOrNull for handlers that go on reading nested keys. They use the result
// without a null test, so they rely on GetDict giving a usable dictionary when the key is missing.
JsonObjectRef DataOrEmpty(const JsonObjectRef& answer) { return JsonDict::GetDict(answer.get(), KeyData); }

// The answer forms.
Callback Forward(Callback callback)
{
    // The callback is optional here, and it gets the whole answer with whatever code arrived. The
    // other forms insist on a callback and narrow what is passed on.
    return [callback](int32_t code, const JsonObjectRef& answer) {
        if (callback)
            callback(code, answer);
    };
}

// Strict form: the caller is called exactly once, with the data object on success and null on
// failure. The endpoint name is kept as a bare pointer until the answer comes, so it must be a
// string literal or otherwise outlive the request.
Callback DataForm(Callback callback, const char* endpoint)
{
    return [callback, endpoint](int32_t code, const JsonObjectRef& answer) {
        RequireCallback(callback, endpoint);
        if (code != 0) {
            callback(code, nullptr);
            return;
        }
        // Only a missing key counts as a failed read. An answer with code 0 and no data reaches
        // the caller as -3, while data that is present but not an object passes this test and
        // arrives as code 0 with null.
        if (!answer || !answer->Find(KeyData)) {
            // A strict read that fails must still end the caller's wait.
            WebLogWarning(std::string("ApiCall: answer has no data: ") + endpoint);
            callback(-3, nullptr);
            return;
        }
        // A caller must still test the object for null on code 0, since DataOrNull rejects values
        // that are not objects.
        callback(0, DataOrNull(answer));
    };
}

// Lenient form: a missing data key is not reported as an error. The caller gets code 0 with the
// result of DataOrEmpty, and null only goes with a non-zero code.
Callback DataOrEmptyForm(Callback callback, const char* endpoint)
{
    return [callback, endpoint](int32_t code, const JsonObjectRef& answer) {
        RequireCallback(callback, endpoint);
        callback(code, code == 0 ? DataOrEmpty(answer) : nullptr);
    };
}

// Between the other two data forms: missing or non-object data gives null, but the code stays 0
// and is not turned into -3 as in DataForm. The caller must test both the code and the pointer.
Callback DataCheckedForm(Callback callback, const char* endpoint)
{
    return [callback, endpoint](int32_t code, const JsonObjectRef& answer) {
        RequireCallback(callback, endpoint);
        callback(code, code == 0 ? DataOrNull(answer) : nullptr);
    };
}

// Passes the full answer, not just its data part, so the caller can read top-level keys. On
// failure the answer is withheld and only the code gets through.
Callback WholeOnSuccess(Callback callback, const char* endpoint)
{
    return [callback, endpoint](int32_t code, const JsonObjectRef& answer) {
        RequireCallback(callback, endpoint);
        callback(code, code == 0 ? answer : nullptr);
    };
}

// Calls back for code 0 alone. A caller that has to react to a failure, for instance to end a
// wait, needs one of the other forms.
Callback SuccessOnly(Callback callback, const char* endpoint)
{
    return [callback, endpoint](int32_t code, const JsonObjectRef& answer) {
        RequireCallback(callback, endpoint);
        if (code == 0)
            callback(0, answer);
    };
}

// The handlers' shared steps.
void Clock(const JsonObjectRef& whole)
{
    // Without the server time key the clock keeps its present value. Reading the default 0 in that
    // case would set the clock back to zero.
    if (whole && whole->Find(KeyServerTime))
        AnswerServices().SetServerClock(JsonDict::GetLong(whole, KeyServerTime, 0));
}

// Takes the dictionary that directly contains the entries. Depending on the endpoint that is the
// data payload or the whole answer, so the caller picks it.
void Entries(const JsonObjectRef& payload) { AnswerServices().ApplyTimedEntries(payload); }

// Feeds the state part of a payload to the match data first and to the general update second. It
// returns its own reference to the state, so the caller can read further keys from it even after
// the payload is gone.
JsonObjectRef State(const JsonObjectRef& payload)
{
    const JsonObjectRef& state = JsonDict::GetDict(payload.get(), KeyState);
    AnswerServices().ParseMatchServerData(state);
    AnswerServices().ApplyServerUpdate(state);
    return state;
}

// Shows the rewards and then refreshes the counters. Handlers call it after State, so the counters
// are refreshed once the new state is in.
void Rewards(const JsonObjectRef& payload)
{
    AnswerServices().ShowRewards(JsonDict::GetDict(payload.get(), KeyRewards));
    AnswerServices().RefreshCounters();
}

// Starts a parameter list with its first pair; callers add the rest with Set. Since the order of
// parameters matters, the key given here must be the one that goes first.
ApiParams One(JsonKey key, JsonValue value)
{
    ApiParams p;
    p.Set(key, std::move(value));
    return p;
}

// Needed where a JsonValue is expected, as in One. ApiParams::Set accepts a std::string directly,
// so later text parameters are passed without it.
JsonValue Str(const std::string& text) { return JsonValue(FromUtf8(text)); }

// Adds nothing of its own: the fallback runs on the bodies the base class provides, such as the
// lock, event and clock functions below.
class DefaultAnswerServices : public ApiAnswerServices {};

} // namespace

// The game's own neighbours by default.
bool ApiAnswerServices::AcquireLock(int32_t kind, const char*)
{
    // The caller's name is not used by the default and the registry gets null in its place. The
    // parameter is there for replacements of this service that want to know who takes the lock.
    return LockRegistry::Acquire(static_cast<LockKind>(kind), nullptr);
}
void ApiAnswerServices::ReleaseLock(int32_t kind, const char*)
{
    // Must be given the same kind that was acquired, since the kind is all that identifies the
    // lock here.
    LockRegistry::Release(static_cast<LockKind>(kind), nullptr);
}
// Listeners receive just the id with empty arguments, so they have to fetch the changed data
// themselves. That is why handlers apply the new state before they post.
void ApiAnswerServices::PostEvent(int32_t id) { EventBus::get_Instance()->Post(id, EventBus::EmptyArgs()); }
void ApiAnswerServices::SetServerClock(int64_t seconds) { GameTime::GetServerClock().Set(seconds); }
// Reads the same clock that SetServerClock writes. Reminder delays are worked out against it
// because the times in the answers are on the server's clock, not the device's.
int64_t ApiAnswerServices::ServerNow() { return GameTime::GetServerClock().Now(); }
int32_t ApiAnswerServices::IntConstant(const char* key, int32_t defaultValue)
{
    // The table manager may not exist yet, in which case the caller's default is used. RedeemCode
    // passes 6, so without tables its reward screen opens with kind 6.
    DataTableManager* tables = DataTableManager::get_Instance();
    return tables ? tables->GetIntConstant(key, defaultValue) : defaultValue;
}

// Stores the pointer without taking ownership, so the object must stay alive while it is
// installed; null brings the default back. Handlers look the services up again when the answer
// arrives, so swapping them during a request makes the release go to a different object than the
// acquire.
void SetApiAnswerServices(ApiAnswerServices* services) { AnswerSlot() = services; }
ApiAnswerServices& AnswerServices()
{
    // Built on first use and kept for the rest of the run. Callers can therefore use the returned
    // reference without a null test, whether or not a replacement is installed.
    static DefaultAnswerServices fallback;
    return AnswerSlot() ? *AnswerSlot() : fallback;
}

// --- Account and identity

namespace {
// The three keys the external-account endpoints share, in their order.
ApiParams ExternalAccountParams(const std::string& value, const std::string& accountId, const std::string& third)
{
    ApiParams p;
    p.Set(KeyExternalValue, value);
    p.Set(KeyExternalAccount, accountId);
    p.Set(KeyExternalExtra, third);
    return p;
}
} // namespace

void ApiCall::ExternalAccountA(const std::string& value, const std::string& accountId, const std::string& third,
                               Callback callback)
{
    // ExternalAccountA and ExternalAccountB hand the caller the whole answer on success, while
    // ExternalAccountC, with the same parameters, gives only the data object. Their callbacks are
    // not interchangeable.
    QueueRequest(ApiPaths::ExternalAccountA, ExternalAccountParams(value, accountId, third),
                 WholeOnSuccess(std::move(callback), "ExternalAccountA"));
}

void ApiCall::ExternalAccountB(const std::string& value, const std::string& accountId, const std::string& third,
                               Callback callback)
{
    QueueRequest(ApiPaths::ExternalAccountB, ExternalAccountParams(value, accountId, third),
                 WholeOnSuccess(std::move(callback), "ExternalAccountB"));
}

void ApiCall::ExternalAccountC(const std::string& value, const std::string& accountId, const std::string& third,
                               Callback callback)
{
    // Uses the strict form, so an answer without data arrives at the caller as -3 and not as a
    // success.
    QueueRequest(ApiPaths::ExternalAccountC, ExternalAccountParams(value, accountId, third),
                 DataForm(std::move(callback), "ExternalAccountC"));
}

// --- Quiet requests

void ApiCall::QuietFetchA(Callback callback)
{
    // Set before QueueRequest, like the other flags, so that it is already in place when the
    // request is queued.
    quiet = true;
    QueueRequest(ApiPaths::QuietFetchA, ApiParams(), DataForm(std::move(callback), "QuietFetchA"));
}

void ApiCall::QuietFetchB(Callback callback)
{
    quiet = true;
    QueueRequest(ApiPaths::QuietFetchB, ApiParams(), DataForm(std::move(callback), "QuietFetchB"));
}

void ApiCall::QuietFetchC(Callback callback)
{
    quiet = true;
    QueueRequest(ApiPaths::QuietFetchC, ApiParams(), DataForm(std::move(callback), "QuietFetchC"));
}

void ApiCall::SubmitCodeQuietly(const std::string& code, Callback callback)
{
    // Sends the same key as SubmitCode but sets the quiet flag and passes on only the data object.
    // SubmitCode forwards the whole answer with any code.
    quiet = true;
    QueueRequest(ApiPaths::SubmitCodeQuietly, One(KeyCodeText, Str(code)),
                 DataForm(std::move(callback), "SubmitCodeQuietly"));
}

// --- Boxes, codes and rewards

void ApiCall::StartBoxUnlock(int32_t itemId)
{
    static constexpr const char* kName = "ApiCall.StartBoxUnlock";
    // If the lock is refused, nothing is sent and nobody is told; a repeated tap while the first
    // request waits simply does nothing.
    if (!AnswerServices().AcquireLock(kLockBoxUnlock, kName))
        return;
    QueueRequest(ApiPaths::StartBoxUnlock, One(KeyItemId, JsonValue(itemId)),
                 [itemId](int32_t code, const JsonObjectRef& answer) {
                     ApiAnswerServices& s = AnswerServices();
                     // Released before the code is looked at, so a failed request frees the lock
                     // as well. Moving it below the early return would leave box unlocking blocked
                     // after one error.
                     s.ReleaseLock(kLockBoxUnlock, kName);
                     if (code != 0)
                         return;
                     JsonObjectRef payload = DataOrEmpty(answer);
                     const JsonObjectRef& state = JsonDict::GetDict(payload.get(), KeyState);
                     // Does not use the shared State step: only the match data and the box list
                     // are taken over, and ApplyServerUpdate is not called for this answer.
                     s.ParseMatchServerData(state);
                     // Must come before FindOwnedBox, so that the lookup sees the list from this
                     // answer, including the unlock that has just begun, and not the old one.
                     s.SetOwnedBoxes(JsonDict::GetList(state.get(), KeyOwnedBoxes));
                     int64_t remaining = 0;
                     // Fills in the remaining time when it finds the box. If the box is not in the
                     // new list, analytics and the reminder are skipped, but the event below is
                     // still posted.
                     if (s.FindOwnedBox(itemId, remaining)) {
                         s.Analytics("box_unlock", std::to_string(itemId));
                         if (s.IsAtMaxRank())
                             s.ScheduleReminder(NotificationIds::FromKind(itemId), remaining,
                                                ApiTexts::TextReminderBox);
                     }
                     s.PostEvent(kEventBoxUnlocked);
                 });
}

void ApiCall::ClaimFreeBoxA()
{
    static constexpr const char* kName = "ApiCall.ClaimFreeBoxA";
    ApiAnswerServices& s = AnswerServices();
    if (!s.AcquireLock(kLockBoxOpen, kName))
        return;
    // The screen opens before the request goes out, so the player sees it while waiting. In return
    // the failure branch of the handler has to close it again.
    s.OpenRewardScreen(1);
    QueueRequest(ApiPaths::ClaimFreeBoxA, ApiParams(), [](int32_t code, const JsonObjectRef& answer) {
        ApiAnswerServices& s = AnswerServices();
        s.ReleaseLock(kLockBoxOpen, kName);
        if (code != 0) {
            s.CloseRewardScreen();
            return;
        }
        JsonObjectRef payload = DataOrEmpty(answer);
        // The state is applied first and then read once more here for the time of the next free
        // box.
        JsonObjectRef state = State(payload);
        int64_t next = JsonDict::GetLong(state, KeyNextFreeA, 0);
        s.SetFreeBoxA(next);
        // The answer gives a point in time while the reminder wants a delay, hence the
        // subtraction. With a next time of 1,000,000 and a server clock at 996,400 the delay is
        // 3,600.
        s.ScheduleReminder(NotificationIds::First, next - s.ServerNow(), ApiTexts::TextReminderFreeA);
        s.Analytics("free_box_a", "");
        Rewards(payload);
    });
}

void ApiCall::ClaimFreeBoxB()
{
    static constexpr const char* kName = "ApiCall.ClaimFreeBoxB";
    ApiAnswerServices& s = AnswerServices();
    // Takes the same lock kind as ClaimFreeBoxA and OpenBox, so it is turned away while one of
    // those holds it.
    if (!s.AcquireLock(kLockBoxOpen, kName))
        return;
    s.OpenRewardScreen(7);
    QueueRequest(ApiPaths::ClaimFreeBoxB, ApiParams(), [](int32_t code, const JsonObjectRef& answer) {
        ApiAnswerServices& s = AnswerServices();
        s.ReleaseLock(kLockBoxOpen, kName);
        if (code != 0) {
            s.CloseRewardScreen();
            return;
        }
        JsonObjectRef payload = DataOrEmpty(answer);
        JsonObjectRef state = State(payload);
        int32_t first = JsonDict::GetInt(state, KeyNextFreeB1, 0);
        int32_t second = JsonDict::GetInt(state, KeyNextFreeB2, 0);
        // Both times are stored, but only the second one drives the reminder below.
        s.SetFreeBoxB(first, second);
        // The second time is a 32-bit value, but ServerNow returns 64 bits, so the subtraction is
        // done in 64 bits.
        s.ScheduleReminder(NotificationIds::Second, second - s.ServerNow(), ApiTexts::TextReminderFreeB);
        s.Analytics("free_box_b", "");
        Rewards(payload);
    });
}

void ApiCall::OpenBox(int32_t itemId, bool instant, int32_t itemTableIndex)
{
    static constexpr const char* kName = "ApiCall.OpenBox";
    ApiAnswerServices& s = AnswerServices();
    if (!s.AcquireLock(kLockBoxOpen, kName))
        return;
    ApiParams p;
    p.Set(KeyItemId, JsonValue(itemId));
    // The flag travels as the number 1 or 0, not as a JSON boolean. GroupUpdate, in contrast,
    // sends its flag as a real boolean.
    p.Set(KeyInstant, JsonValue(int32_t(instant ? 1 : 0)));
    s.CancelReminder(itemId);
    // The screen kind comes from the item table through the table index, which is a different
    // number from the item id sent to the server. The free boxes use fixed kinds instead.
    s.OpenRewardScreen(s.ItemDisplayKind(itemTableIndex));
    QueueRequest(ApiPaths::OpenBox, std::move(p), [itemId, instant](int32_t code, const JsonObjectRef& answer) {
        ApiAnswerServices& s = AnswerServices();
        s.ReleaseLock(kLockBoxOpen, kName);
        if (code != 0) {
            s.CloseRewardScreen();
            return;
        }
        JsonObjectRef payload = DataOrEmpty(answer);
        const JsonObjectRef& rewards = JsonDict::GetDict(payload.get(), KeyRewards);
        int64_t remaining = 0;
        // Looked up before the box is removed further down, because the result decides whether the
        // opening is logged. The remaining time is required by the call but not used here.
        bool found = s.FindOwnedBox(itemId, remaining);
        const JsonObjectRef& state = JsonDict::GetDict(payload.get(), KeyState);
        s.ParseMatchServerData(state);
        // Sits between the two state steps, which is why the shared State helper is not used. The
        // opened box is taken out after the match data is parsed and before the general update
        // runs.
        s.RemoveOwnedBox(itemId);
        s.ApplyServerUpdate(state);
        // The logged text is the item id, with a suffix for instant opening: item 12 gives "12",
        // or "12 instant" when opened at once.
        if (found)
            s.Analytics("box_open", std::to_string(itemId) + (instant ? " instant" : ""));
        s.ShowRewards(rewards);
        s.PostEvent(kEventBoxOpened);
        s.RefreshCounters();
    });
}

void ApiCall::RedeemCode(const std::string& code)
{
    static constexpr const char* kName = "ApiCall.RedeemCode";
    ApiAnswerServices& s = AnswerServices();
    if (!s.AcquireLock(kLockRedeem, kName))
        return;
    std::string upper = code;
    // Only the ASCII letters a to z change; digits, signs and the bytes of multi-byte UTF-8
    // characters fall outside the range and stay as they are. For example 'b' is 98, and 98 - 97 +
    // 65 gives 66, which is 'B'.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    s.OpenRewardScreen(s.IntConstant(ApiTexts::ConstRedeemRewardKind, 6));
    QueueRequest(ApiPaths::RedeemCode, One(KeyCodeText, Str(upper)), [](int32_t code, const JsonObjectRef& answer) {
        ApiAnswerServices& s = AnswerServices();
        s.ReleaseLock(kLockRedeem, kName);
        if (code != 0) {
            s.CloseRewardScreen();
            // Code 99 is the one failure that is explained to the player. For other codes the
            // reward screen closes without a popup from this handler.
            if (code == 99) {
                Text reason = JsonDict::GetString(answer.get(), KeyReason, u"");
                // Two reasons have their own text; a reason that matches neither is shown as an
                // invalid code.
                const char* key = reason == FromUtf8(ApiTexts::ReasonUsed)      ? ApiTexts::TextRedeemUsed
                                  : reason == FromUtf8(ApiTexts::ReasonExpired) ? ApiTexts::TextRedeemExpired
                                                                                : ApiTexts::TextRedeemInvalid;
                s.ShowErrorPopup(s.Localize(key));
            }
            return;
        }
        // Rewards and state stand at the top of this answer.
        JsonObjectRef whole = answer ? answer : JsonDict::EmptyDict();
        // Before the rewards, so that the counters refreshed at the end of Rewards come after the
        // state update.
        State(whole);
        Rewards(whole);
    });
}

// --- Player groups

namespace {
ApiParams GroupIdParams(const std::string& groupId) { return One(KeyGroupId, Str(groupId)); }
// Puts the group id first and the player key second. The endpoints built on it share that order,
// so a change here alters all their requests.
ApiParams GroupKeyParams(const std::string& groupId, const std::string& playerKey)
{
    ApiParams p = GroupIdParams(groupId);
    p.Set(KeyPlayerKey, playerKey);
    return p;
}
// Order is group, player reference, player key. GroupMemberActionA sends the player reference
// before the group and therefore builds its own list.
ApiParams GroupMemberParams(const std::string& groupId, const std::string& playerRef, const std::string& playerKey)
{
    ApiParams p = GroupIdParams(groupId);
    p.Set(KeyPlayerRef, playerRef);
    p.Set(KeyPlayerKey, playerKey);
    return p;
}
// Here the player reference leads and the group id comes last, the reverse of the other group
// helpers.
ApiParams MemberValueParams(const std::string& playerRef, int32_t value, const std::string& groupId)
{
    ApiParams p = One(KeyPlayerRef, Str(playerRef));
    p.Set(KeyMemberValue, JsonValue(value));
    p.Set(KeyGroupId, groupId);
    return p;
}
} // namespace

void ApiCall::GroupCreate(const std::string& name, const std::string& text, int32_t a, int32_t b, int32_t c,
                          const std::string& secondText, Callback callback)
{
    ApiParams p = One(KeyName, Str(name));
    p.Set(KeyGroupText, text);
    p.Set(KeyGroupValueA, JsonValue(a));
    p.Set(KeyGroupValueB, JsonValue(b));
    p.Set(KeyOption, JsonValue(c));
    p.Set(KeyGroupTextB, secondText);
    // The group endpoints pass the caller's callback to QueueRequest unwrapped. The caller gets
    // the answer unreduced, and no check for an empty callback is made at this level.
    QueueRequest(ApiPaths::GroupCreate, std::move(p), std::move(callback));
}

void ApiCall::GroupGet(const std::string& groupId, Callback callback)
{
    QueueRequest(ApiPaths::GroupGet, GroupIdParams(groupId), std::move(callback));
}

void ApiCall::GroupUpdate(const std::string& groupId, int32_t version, const std::string& text, int32_t a, int32_t b,
                          int32_t c, bool flag, Callback callback)
{
    ApiParams p = GroupIdParams(groupId);
    p.Set(KeyGroupText, text);
    p.Set(KeyGroupValueA, JsonValue(a));
    p.Set(KeyGroupValueB, JsonValue(b));
    p.Set(KeyOption, JsonValue(c));
    // The version is the second argument of the method but is sent after the option value. The
    // order of the Set calls decides, not the order of the arguments.
    p.Set(KeyVersion, JsonValue(version));
    p.Set(KeyGroupFlag, JsonValue(flag));
    QueueRequest(ApiPaths::GroupUpdate, std::move(p), std::move(callback));
}

void ApiCall::GroupSearch(const std::string& name, int32_t lower, int32_t upper, int32_t option, Callback callback)
{
    ApiParams p = One(KeyName, Str(name));
    p.Set(KeyLowerBound, JsonValue(lower));
    p.Set(KeyUpperBound, JsonValue(upper));
    p.Set(KeyOption, JsonValue(option));
    QueueRequest(ApiPaths::GroupSearch, std::move(p), std::move(callback));
}

void ApiCall::GroupRecommend(const std::string& text, int32_t amount, Callback callback)
{
    ApiParams p = One(KeySessionText, Str(text));
    // The text goes first under its own session key, unlike GroupSearch, which starts with a name
    // and adds bounds.
    p.Set(KeyAmount, JsonValue(amount));
    QueueRequest(ApiPaths::GroupRecommend, std::move(p), std::move(callback));
}

void ApiCall::GroupJoin(const std::string& groupId, Callback callback)
{
    QueueRequest(ApiPaths::GroupJoin, GroupIdParams(groupId), std::move(callback));
}

void ApiCall::GroupApply(const std::string& groupId, const std::string& message, Callback callback)
{
    ApiParams p = GroupIdParams(groupId);
    p.Set(KeyMessageText, message);
    QueueRequest(ApiPaths::GroupApply, std::move(p), std::move(callback));
}

void ApiCall::GroupLeave(const std::string& groupId, const std::string& playerKey, Callback callback)
{
    QueueRequest(ApiPaths::GroupLeave, GroupKeyParams(groupId, playerKey), std::move(callback));
}

void ApiCall::GroupAcceptApplicant(const std::string& groupId, const std::string& playerRef,
                                   const std::string& playerKey, Callback callback)
{
    QueueRequest(ApiPaths::GroupAcceptApplicant, GroupMemberParams(groupId, playerRef, playerKey), std::move(callback));
}

void ApiCall::GroupRejectApplicant(const std::string& groupId, const std::string& playerRef,
                                   const std::string& playerKey, Callback callback)
{
    QueueRequest(ApiPaths::GroupRejectApplicant, GroupMemberParams(groupId, playerRef, playerKey), std::move(callback));
}

void ApiCall::GroupSendOwnId(const std::string& groupId, Callback callback)
{
    QueueRequest(ApiPaths::GroupSendOwnId, GroupIdParams(groupId), std::move(callback));
}

void ApiCall::GroupMemberActionA(const std::string& playerRef, const std::string& groupId, Callback callback)
{
    ApiParams p = One(KeyPlayerRef, Str(playerRef));
    p.Set(KeyGroupId, groupId);
    QueueRequest(ApiPaths::GroupMemberActionA, std::move(p), std::move(callback));
}

void ApiCall::GroupMemberValueA(const std::string& playerRef, int32_t value, const std::string& groupId,
                                Callback callback)
{
    QueueRequest(ApiPaths::GroupMemberValueA, MemberValueParams(playerRef, value, groupId), std::move(callback));
}

void ApiCall::GroupMemberValueB(const std::string& playerRef, int32_t value, const std::string& groupId,
                                Callback callback)
{
    QueueRequest(ApiPaths::GroupMemberValueB, MemberValueParams(playerRef, value, groupId), std::move(callback));
}

void ApiCall::GroupPostText(const std::string& text, Callback callback)
{
    QueueRequest(ApiPaths::GroupPostText, One(KeyMessageText, Str(text)), std::move(callback));
}

void ApiCall::GroupPlayerActionA(const std::string& groupId, const std::string& playerKey, Callback callback)
{
    // Sends the same parameters as GroupPlayerActionB and GroupPlayerActionC; besides the path,
    // turning off the wait indicator is what sets it apart.
    showWaitIndicator = false;
    QueueRequest(ApiPaths::GroupPlayerActionA, GroupKeyParams(groupId, playerKey), std::move(callback));
}

void ApiCall::GroupStartPlay(const std::string& groupId, JsonValue message, int32_t a, int32_t b, int32_t c,
                             Callback callback)
{
    ApiParams p = GroupIdParams(groupId);
    // The message is a ready JsonValue and not a string, so the caller may send structured
    // content. It is moved, as the by-value parameter is not needed again.
    p.Set(KeyMessageText, std::move(message));
    // Falls back to version 0 when no endpoint services are installed. The DataVersion helper
    // further down does the same, but it is declared after this point.
    p.Set(KeyDataVersion, JsonValue(GetEndpointServices() ? GetEndpointServices()->DataVersion() : 0));
    p.Set(KeyPlayA, JsonValue(a));
    p.Set(KeyPlayB, JsonValue(b));
    p.Set(KeyOption, JsonValue(c));
    QueueRequest(ApiPaths::GroupStartPlay, std::move(p), std::move(callback));
}

void ApiCall::GroupJoinPlay(const std::string& groupId, const std::string& playerKey, Callback callback)
{
    ApiParams p = GroupKeyParams(groupId, playerKey);
    p.Set(KeyDataVersion, JsonValue(GetEndpointServices() ? GetEndpointServices()->DataVersion() : 0));
    QueueRequest(ApiPaths::GroupJoinPlay, std::move(p), std::move(callback));
}

void ApiCall::GroupPlayerActionB(const std::string& groupId, const std::string& playerKey, Callback callback)
{
    QueueRequest(ApiPaths::GroupPlayerActionB, GroupKeyParams(groupId, playerKey), std::move(callback));
}

void ApiCall::GroupSetSlot(const std::string& groupId, int32_t slot, Callback callback)
{
    ApiParams p = GroupIdParams(groupId);
    // The slot travels under the general id key, and GroupSetSlotForPlayer uses the same key for
    // its first number. The latter adds a value and the player key after it.
    p.Set(KeyId, JsonValue(slot));
    QueueRequest(ApiPaths::GroupSetSlot, std::move(p), std::move(callback));
}

void ApiCall::GroupSetSlotForPlayer(const std::string& groupId, const std::string& playerKey, int32_t a, int32_t b,
                                    Callback callback)
{
    ApiParams p = GroupIdParams(groupId);
    p.Set(KeyId, JsonValue(a));
    p.Set(KeySlotValue, JsonValue(b));
    p.Set(KeyPlayerKey, playerKey);
    QueueRequest(ApiPaths::GroupSetSlotForPlayer, std::move(p), std::move(callback));
}

void ApiCall::GroupPlayerActionC(const std::string& groupId, const std::string& playerKey, Callback callback)
{
    QueueRequest(ApiPaths::GroupPlayerActionC, GroupKeyParams(groupId, playerKey), std::move(callback));
}

void ApiCall::GroupSendMatchText(const std::string& groupId, const std::string& matchRef, const std::string& text,
                                 Callback callback)
{
    ApiParams p = GroupIdParams(groupId);
    p.Set(KeyMatchRef, matchRef);
    p.Set(KeyMessageText, text);
    QueueRequest(ApiPaths::GroupSendMatchText, std::move(p), std::move(callback));
}

// --- Timed entries, catalogue and player data

namespace {
// Success: the payload to the caller, then its timed entries and the clock.
Callback PayloadThenEntries(Callback callback, const char* endpoint)
{
    // The caller runs before the entries and the clock are updated, so inside the callback both
    // still have their old values. If the callback throws, neither update takes place.
    return [callback, endpoint](int32_t code, const JsonObjectRef& answer) {
        RequireCallback(callback, endpoint);
        if (code != 0) {
            callback(code, nullptr);
            return;
        }
        JsonObjectRef payload = DataOrEmpty(answer);
        callback(0, payload);
        Entries(payload);
        // Reads the whole answer, because the server time is expected beside the data part and not
        // within it.
        Clock(answer);
    };
}
} // namespace

void ApiCall::BuyTableItem(int32_t tableItemId, Callback callback)
{
    QueueRequest(ApiPaths::BuyTableItem, One(KeyTableItemId, JsonValue(tableItemId)),
                 PayloadThenEntries(std::move(callback), "BuyTableItem"));
}

void ApiCall::FetchTimedEntries(Callback callback)
{
    showWaitIndicator = false;
    // The list kind is fixed at 0 here; callers have no say in it.
    QueueRequest(ApiPaths::FetchTimedEntries, One(KeyListKind, JsonValue(int32_t(0))),
                 DataForm(std::move(callback), "FetchTimedEntries"));
}

void ApiCall::FetchTimedEntriesB(Callback callback)
{
    QueueRequest(ApiPaths::FetchTimedEntriesB, ApiParams(), [callback](int32_t code, const JsonObjectRef& answer) {
        RequireCallback(callback, "FetchTimedEntriesB");
        // Failures are not passed on, and on success the object may be null if the answer has no
        // data object. The callback check above still runs for every code.
        if (code == 0)
            callback(0, DataOrNull(answer));
    });
}

void ApiCall::ClaimTimedEntry(int32_t idLow, int32_t idHigh, std::function<void()> done)
{
    static constexpr const char* kName = "ApiCall.ClaimTimedEntry";
    if (!AnswerServices().AcquireLock(kLockTimedEntryClaim, kName))
        return;
    ApiParams p = One(KeyTargetId, JsonValue(idLow));
    // The id goes out as two separate numbers, low part first, followed by a fixed count of 1.
    p.Set(KeyHighWord, JsonValue(idHigh));
    p.Set(KeyCount, JsonValue(int32_t(1)));
    QueueRequest(ApiPaths::ClaimTimedEntry, std::move(p),
                 [idLow, done](int32_t code, const JsonObjectRef& answer) {
                     ApiAnswerServices& s = AnswerServices();
                     s.ReleaseLock(kLockTimedEntryClaim, kName);
                     // Read before the code is checked, because an answer with code 99 also
                     // carries data that is used.
                     JsonObjectRef payload = DataOrEmpty(answer);
                     // Code 99 refreshes the entries from the answer's own data instead of
                     // treating it as a plain failure. The done function is not called for this or
                     // any other non-zero code.
                     if (code == 99) {
                         s.RefreshEntries(payload);
                         return;
                     }
                     if (code != 0)
                         return;
                     JsonObjectRef state = State(payload);
                     // Called on the class because the handler does not capture the ApiCall
                     // object. It needs the state that was just applied, and it posts the
                     // entries-updated event itself.
                     ApiCall::ApplyEntryUpdates(state);
                     s.PostEvent(kEventEntryClaimed);
                     // Optional, unlike the callbacks guarded by RequireCallback. It runs after
                     // the state and entry updates but before the rewards are shown.
                     if (done)
                         done();
                     const JsonObjectRef& rewards = JsonDict::GetDict(payload.get(), KeyRewards);
                     // Logs the low id and the number of rewards: id 17 with two rewards gives "17
                     // 2". The reward reference may point into the payload, which stays alive
                     // until the handler ends.
                     s.Analytics("entry_claim", std::to_string(idLow) + " " + std::to_string(rewards->Count()));
                     s.ShowRewards(rewards);
                     s.PostEvent(kEventWalletChanged);
                     s.RefreshCounters();
                     Entries(payload);
                     Clock(answer);
                 });
}

void ApiCall::BuyTimedEntry(const TimedEntryInfo& entry, Callback callback)
{
    static constexpr const char* kName = "ApiCall.BuyTimedEntry";
    ApiAnswerServices& s = AnswerServices();
    ApiParams p = One(KeyEntryKind, JsonValue(entry.kind));
    p.Set(KeyEntryText, entry.idText);
    // Remembers whether a reward screen was opened, so that the handler closes or fills it only
    // for kinds 1 and 4. A new kind with a screen has to be added here and in the branches below.
    bool screen = entry.kind == 1 || entry.kind == 4;
    if (entry.kind == 1)
        s.OpenRewardScreen(entry.itemDisplayKind);
    else if (entry.kind == 4)
        s.OpenRewardScreen(entry.rewardKind);
    // The entry is captured by value, since the caller's reference may be gone by the time the
    // answer arrives.
    QueueRequest(ApiPaths::BuyTimedEntry, std::move(p),
                 [entry, screen, callback](int32_t code, const JsonObjectRef& answer) {
                     ApiAnswerServices& s = AnswerServices();
                     s.ReleaseLock(kLockTimedEntryBuy, kName);
                     RequireCallback(callback, "BuyTimedEntry");
                     if (code != 0) {
                         if (screen)
                             s.CloseRewardScreen();
                         // Only code 99 is passed to the caller. Other failures close the screen,
                         // if one was opened, and end here.
                         if (code == 99)
                             callback(99, nullptr);
                         return;
                     }
                     // The caller gets null when there is no data object, while the steps below
                     // carry on with DataOrEmpty. It is called before the new state is applied.
                     callback(0, DataOrNull(answer));
                     JsonObjectRef payload = DataOrEmpty(answer);
                     State(payload);
                     const JsonObjectRef& rewards = JsonDict::GetDict(payload.get(), KeyRewards);
                     if (entry.kind == 4) {
                         s.Analytics("entry_buy", entry.idText + " " + std::to_string(entry.valueA) + " " +
                                                      std::to_string(entry.valueB));
                     } else if (entry.kind == 2) {
                         // For kind 2 the count is logged only if the interface event reports
                         // true. Kinds other than 1, 2 and 4 are not logged but still get the
                         // wallet, entry and clock updates.
                         if (s.PostInterfaceEvent(kEventInterfaceObject))
                             s.Analytics("entry_buy_count", std::to_string(rewards->Count()));
                     } else if (entry.kind == 1) {
                         s.Analytics("entry_buy_item", "3 " + std::to_string(entry.itemId));
                     }
                     if (screen) {
                         s.ShowRewards(rewards);
                         s.RefreshCounters();
                     }
                     s.PostEvent(kEventWalletChanged);
                     Entries(payload);
                     Clock(answer);
                 });
}

void ApiCall::RefreshTimedEntries(Callback callback)
{
    showWaitIndicator = false;
    QueueRequest(ApiPaths::RefreshTimedEntries, ApiParams(), [callback](int32_t code, const JsonObjectRef& answer) {
        RequireCallback(callback, "RefreshTimedEntries");
        JsonObjectRef payload = DataOrEmpty(answer);
        // Entries and clock are updated before the callback, the opposite of PayloadThenEntries,
        // so the caller already sees the new values. It is also given the payload on failure,
        // where other handlers pass null.
        if (code == 0) {
            Entries(payload);
            Clock(answer);
        }
        callback(code, payload);
    });
}

void ApiCall::SetPlayerName(const std::string& name, Callback callback)
{
    QueueRequest(ApiPaths::SetPlayerName, One(KeyName, Str(name)),
                 [callback](int32_t code, const JsonObjectRef& answer) {
                     RequireCallback(callback, "SetPlayerName");
                     if (code != 0) {
                         callback(code, nullptr);
                         return;
                     }
                     JsonObjectRef data = DataOrNull(answer);
                     callback(0, data);
                     // The caller may be given null, but the entry update always gets a
                     // dictionary; an empty one stands in when the answer has no data object.
                     Entries(data ? data : JsonDict::EmptyDict());
                     Clock(answer);
                 });
}

void ApiCall::FetchSessionData(Callback callback)
{
    QueueRequest(ApiPaths::FetchSessionData, ApiParams(), [callback](int32_t code, const JsonObjectRef& answer) {
        RequireCallback(callback, "FetchSessionData");
        if (code != 0) {
            callback(code, nullptr);
            return;
        }
        JsonObjectRef data = DataOrNull(answer);
        callback(0, data);
        // Without a data object nothing is updated, though the caller has already been told of
        // success with null.
        if (data) {
            Clock(data);
            Entries(answer);
        }
    });
}

void ApiCall::TargetAction(int32_t targetId, int32_t count, Callback callback)
{
    ApiParams p = One(KeyTargetId, JsonValue(targetId));
    p.Set(KeyCount, JsonValue(count));
    // Shares its handler with BuyTableItem, so timed entries and the clock are updated after the
    // callback. TargetPairAction only passes its payload on.
    QueueRequest(ApiPaths::TargetAction, std::move(p), PayloadThenEntries(std::move(callback), "TargetAction"));
}

void ApiCall::TargetPairAction(int32_t targetId, int32_t second, Callback callback)
{
    ApiParams p = One(KeyTargetId, JsonValue(targetId));
    p.Set(KeySecondValue, JsonValue(second));
    QueueRequest(ApiPaths::TargetPairAction, std::move(p), DataOrEmptyForm(std::move(callback), "TargetPairAction"));
}

// Takes the state part of an answer, not the payload. ClaimTimedEntry calls it with the result of
// State.
void ApiCall::ApplyEntryUpdates(const JsonObjectRef& state)
{
    ApiAnswerServices& s = AnswerServices();
    const JsonObjectRef& updates = JsonDict::GetDict(state.get(), KeyEntryUpdates);
    // Written on every call: if the updates or the flag are missing, the flag is set to false and
    // does not keep its old value.
    s.SetEntryFlag(JsonDict::GetBool(updates, KeyEntryFlag, false));
    const JsonObjectRef& list = JsonDict::GetDict(updates.get(), KeyEntryList);
    // The walk copies the values first, so an update that changes the
    // answer cannot upset it; an error stops it and is raised again.
    std::vector<JsonObjectRef> objects;
    // The keys of the list are ignored, since the id is read from inside the object below. Values
    // that are not objects are skipped.
    for (const auto& [key, value] : list->Entries())
        if (value.Kind() == JsonKind::Object)
            objects.push_back(value.AsObject());
    for (const JsonObjectRef& object : objects)
        s.UpdateTimedEntry(JsonDict::GetInt(object, KeyId, 0), object);
    // Posted once after the last update, so listeners see the finished list, and also when the
    // list was empty. An error during an update leaves before this line, and then no event goes
    // out.
    s.PostEvent(kEventEntriesUpdated);
}

// --- Server-data entries and lists

void ApiCall::FetchServerEntries(Callback callback)
{
    // The server entry and list endpoints use Forward: the caller may leave the callback empty and
    // otherwise sees the full answer and each code, including failures.
    QueueRequest(ApiPaths::FetchServerEntries, ApiParams(), Forward(std::move(callback)));
}

void ApiCall::ClaimServerEntry(int32_t entryId, Callback callback)
{
    QueueRequest(ApiPaths::ClaimServerEntry, One(KeyEntryId, JsonValue(entryId)), Forward(std::move(callback)));
}

void ApiCall::ActivateServerEntry(int32_t entryId, Callback callback)
{
    QueueRequest(ApiPaths::ActivateServerEntry, One(KeyEntryId, JsonValue(entryId)), Forward(std::move(callback)));
}

void ApiCall::BuyServerEntryA(int32_t entryId, Callback callback)
{
    QueueRequest(ApiPaths::BuyServerEntryA, One(KeyEntryId, JsonValue(entryId)), Forward(std::move(callback)));
}

void ApiCall::BuyServerEntryB(int32_t entryId, Callback callback)
{
    QueueRequest(ApiPaths::BuyServerEntryB, One(KeyEntryId, JsonValue(entryId)), Forward(std::move(callback)));
}

void ApiCall::FetchListA(Callback callback)
{
    QueueRequest(ApiPaths::FetchListA, ApiParams(), Forward(std::move(callback)));
}

void ApiCall::ClaimListEntry(const std::string& entryTextId, Callback callback)
{
    QueueRequest(ApiPaths::ClaimListEntry, One(KeyListText, Str(entryTextId)), Forward(std::move(callback)));
}

void ApiCall::CheckListEntry(const std::string& entryTextId, Callback callback)
{
    QueueRequest(ApiPaths::CheckListEntry, One(KeyListText, Str(entryTextId)), Forward(std::move(callback)));
}

void ApiCall::FetchRange(int32_t kind, int32_t first, int32_t last, const std::string& text, Callback callback)
{
    // Paged fetches leave the wait indicator off, here and in FetchRangeKindTwo. That one has its
    // own path and sends just the two bounds, without kind or text.
    showWaitIndicator = false;
    ApiParams p = One(KeyRangeKind, JsonValue(kind));
    p.Set(KeyFirst, JsonValue(first));
    p.Set(KeyLast, JsonValue(last));
    p.Set(KeyRangeText, text);
    QueueRequest(ApiPaths::FetchRange, std::move(p), Forward(std::move(callback)));
}

void ApiCall::FetchRangeKindTwo(int32_t first, int32_t last, Callback callback)
{
    showWaitIndicator = false;
    ApiParams p = One(KeyFirst, JsonValue(first));
    p.Set(KeyLast, JsonValue(last));
    QueueRequest(ApiPaths::FetchRangeKindTwo, std::move(p), Forward(std::move(callback)));
}

// --- Teams, units and play

void ApiCall::SetTeam(int32_t teamIndex, int32_t unitA, int32_t unitB, int32_t unitC, Callback callback)
{
    ApiParams p = One(KeyTeamIndex, JsonValue(teamIndex));
    p.Set(KeyUnitA, JsonValue(unitA));
    p.Set(KeyUnitB, JsonValue(unitB));
    p.Set(KeyUnitC, JsonValue(unitC));
    // The strict form turns a reply without data into -3, so the caller does not take the team as
    // saved without having received it.
    QueueRequest(ApiPaths::SetTeam, std::move(p), DataForm(std::move(callback), "SetTeam"));
}

void ApiCall::SelectTeam(int32_t teamIndex, Callback callback)
{
    // The caller hears only of success. An interface that shows the new choice in advance gets no
    // signal from here to take it back.
    QueueRequest(ApiPaths::SelectTeam, One(KeyTeamIndex, JsonValue(teamIndex)),
                 SuccessOnly(std::move(callback), "SelectTeam"));
}

void ApiCall::UnitActionA(int64_t id, int64_t value, Callback callback)
{
    // Id and value are sent as 64-bit numbers, unlike the 32-bit ids of most other endpoints.
    ApiParams p = One(KeyId, JsonValue(id));
    p.Set(KeyUnitValue, JsonValue(value));
    QueueRequest(ApiPaths::UnitActionA, std::move(p), DataOrEmptyForm(std::move(callback), "UnitActionA"));
}

void ApiCall::UnitActionB(int64_t id, Callback callback)
{
    QueueRequest(ApiPaths::UnitActionB, One(KeyId, JsonValue(id)), DataOrEmptyForm(std::move(callback), "UnitActionB"));
}

namespace {
// Gives 0 when no endpoint services are installed, so the play requests can still be built. The
// version goes out as a parameter with each request that starts play.
int32_t DataVersion() { return GetEndpointServices() ? GetEndpointServices()->DataVersion() : 0; }
} // namespace

void ApiCall::StartPlayDefault(Callback callback)
{
    showWaitIndicator = false;
    QueueRequest(ApiPaths::StartPlayDefault, One(KeyDataVersion, JsonValue(DataVersion())),
                 Forward(std::move(callback)));
}

void ApiCall::FetchPlayA(Callback callback)
{
    QueueRequest(ApiPaths::FetchPlayA, ApiParams(), Forward(std::move(callback)));
}

void ApiCall::FetchPlayB(Callback callback)
{
    showWaitIndicator = false;
    QueueRequest(ApiPaths::FetchPlayB, ApiParams(), Forward(std::move(callback)));
}

void ApiCall::ReportPlay(const std::string& matchRef, int32_t count, Callback callback)
{
    ApiParams p = One(KeyMatchRef, Str(matchRef));
    p.Set(KeyReportCount, JsonValue(count));
    QueueRequest(ApiPaths::ReportPlay, std::move(p), [callback](int32_t code, const JsonObjectRef& answer) {
        // The callback may be empty, because the clock and entry updates below have to run in any
        // case.
        if (callback)
            callback(code, answer);
        if (code == 0) {
            Clock(answer);
            // Read from the top of the answer and not from its data part, unlike in
            // PayloadThenEntries. A null answer is replaced by an empty dictionary.
            Entries(answer ? answer : JsonDict::EmptyDict());
        }
    });
}

void ApiCall::StartPlay(int32_t a, bool b, int32_t c, Callback callback)
{
    // Switches the indicator on explicitly, while StartPlayDefault switches it off.
    showWaitIndicator = true;
    ApiParams p = One(KeyDataVersion, JsonValue(DataVersion()));
    p.Set(KeyPlayA, JsonValue(a));
    // The boolean is sent as 1 or 0 under the key for which GroupStartPlay sends a plain number,
    // so both requests have a number there.
    p.Set(KeyPlayB, JsonValue(int32_t(b ? 1 : 0)));
    p.Set(KeyOption, JsonValue(c));
    QueueRequest(ApiPaths::StartPlay, std::move(p), Forward(std::move(callback)));
}

void ApiCall::StartPlayWithCode(const std::string& code, Callback callback)
{
    showWaitIndicator = true;
    // Both flags are set: the wait indicator is on and the request is quiet as well. The code
    // comes before the data version, whereas StartPlay begins with the version.
    quiet = true;
    ApiParams p = One(KeyCodeText, Str(code));
    p.Set(KeyDataVersion, JsonValue(DataVersion()));
    QueueRequest(ApiPaths::StartPlayWithCode, std::move(p), Forward(std::move(callback)));
}

void ApiCall::SubmitCode(const std::string& code, Callback callback)
{
    // The code is sent as typed; only RedeemCode changes letters to upper case.
    QueueRequest(ApiPaths::SubmitCode, One(KeyCodeText, Str(code)), Forward(std::move(callback)));
}

void ApiCall::SendMatchRef(const std::string& matchRef, Callback callback)
{
    QueueRequest(ApiPaths::SendMatchRef, One(KeyMatchRef, Str(matchRef)), Forward(std::move(callback)));
}

void ApiCall::JoinMatch(const std::string& matchRef, Callback callback)
{
    QueueRequest(ApiPaths::JoinMatch, One(KeyMatchRef, Str(matchRef)),
                 [callback](int32_t code, const JsonObjectRef& answer) {
                     RequireCallback(callback, "JoinMatch");
                     if (code != 0) {
                         callback(code, nullptr);
                         return;
                     }
                     JsonObjectRef payload = DataOrEmpty(answer);
                     callback(0, payload);
                     // Runs after the callback, so the caller must take match details from the
                     // payload it was given and not from the stored match data. ApplyServerUpdate
                     // is not part of this handler.
                     AnswerServices().ParseMatchServerData(JsonDict::GetDict(payload.get(), KeyState));
                 });
}

void ApiCall::SendValue(int32_t value, Callback callback)
{
    QueueRequest(ApiPaths::SendValue, One(KeySendValue, JsonValue(value)),
                 DataOrEmptyForm(std::move(callback), "SendValue"));
}

void ApiCall::SendPlayerRef(const std::string& playerRef, Callback callback)
{
    QueueRequest(ApiPaths::SendPlayerRef, One(KeyPlayerRef, Str(playerRef)),
                 DataOrEmptyForm(std::move(callback), "SendPlayerRef"));
}

void ApiCall::LookupPlayer(const std::string& playerRef, Callback callback)
{
    // Code 0 with null means that the answer held no data object, which is how a caller can tell
    // this case from a failed request.
    QueueRequest(ApiPaths::LookupPlayer, One(KeyPlayerRef, Str(playerRef)),
                 DataCheckedForm(std::move(callback), "LookupPlayer"));
}

void ApiCall::FetchStartupData(Callback callback)
{
    // The whole answer is passed because the caller may need keys outside the data part. This
    // handler itself updates neither the clock nor the entries.
    QueueRequest(ApiPaths::StartData, ApiParams(), WholeOnSuccess(std::move(callback), "FetchStartupData"));
}

} // namespace zz::game

/*
 * Gives game code one object per web request, with static members for the address, the identity
 * and the queue that the requests share. Make a call with Create, set its option fields, then
 * start it with an endpoint method or QueueRequest; the result arrives later through the callback.
 * Options must be in place before queueing, since an idle queue sends at once. The shared state
 * has no lock, so calls, setters and completions belong on one thread.
 */
#pragma once
// ApiCall: one web API request. Calls wait in one first-in-first-out queue
// and go out one at a time as a JSON POST to base address + path; the
// answer's result code decides between the callback alone and the callback
// followed by a popup. The neighbours the client reports to (game flow,
// screens, crash reporter, localiser, push channel) are behind ApiServices.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "game/data/JsonValue.h"
#include "game/network/web/WwwRequest.h"

namespace zz::game {

struct TimedEntryInfo;

// Answer keys and common parameter keys; they match the game server.
namespace ApiKeys {
inline constexpr const char16_t* KeyCode = u"code";
inline constexpr const char16_t* KeyData = u"data";
// Travels both ways: AddCommon sends the stored token under this key, and OnResponse takes a new
// one from the answer.
inline constexpr const char16_t* KeyToken = u"token";
inline constexpr const char16_t* KeyMessage = u"message";
// Read only for codes without a case of their own in HandleError, where it is appended to the
// call's address.
inline constexpr const char16_t* KeyDetail = u"detail";
inline constexpr const char16_t* KeyServerTime = u"serverTime";
inline constexpr const char16_t* KeyUserId = u"userId";
inline constexpr const char16_t* KeyDeviceId = u"deviceId";
inline constexpr const char16_t* KeyLaunchKind = u"launchKind";
} // namespace ApiKeys

// Localisation keys of the client's popups.
namespace ApiTexts {
// Narrow strings, unlike the keys above, because ApiServices::Localize takes a char pointer.
inline constexpr const char* TextNetworkError = "TextNetworkError";
inline constexpr const char* TextTimeout = "TextTimeout";
inline constexpr const char* TextSessionExpired = "TextSessionExpired";
inline constexpr const char* TextCode31 = "TextCode31";
inline constexpr const char* TextServerError = "TextServerError";
} // namespace ApiTexts

// Send and OnDone each ask ApiCall::Services for the implementation, so a replacement can take
// effect even for a call already in flight.
class ApiServices {
public:
    virtual ~ApiServices() = default;
    // UiSceneRoot.SetChildActive of the waiting indicator.
    virtual void SetWaitIndicator(bool shown) = 0;
    // GameMain.HandleSessionError; detail may be null.
    virtual void HandleSessionError(bool a, bool b, const Text& message, const Text* detail) = 0;
    // UiScreenManager.ShowNotice.
    virtual void ShowNotice(const Text& message) = 0;
    // WebSocketConnection.DisableAutoReconnect.
    virtual void DisableWebSocketReconnect() = 0;
    // A localisation key's text, and TextLocalizer.Format of a key.
    virtual Text Localize(const char* key) = 0;
    // Given the answer's message, or an empty text when that is not a string. An empty result
    // makes HandleError fall back to a fixed text.
    virtual Text Format(const Text& key) = 0;
    // LaunchConfig.get_AltMode and LaunchContext.GetKindName.
    virtual bool AltMode() = 0;
    // Goes into the body of each call that sends the common parameters.
    virtual Text LaunchKindName() = 0;
    // The crash reporter's breadcrumbs and custom exception records.
    virtual void Breadcrumb(const std::string& line) = 0;
    // ApiCall passes a fixed name, the address with the exception's text as reason, and an empty
    // stack.
    virtual void RecordException(const std::string& name, const std::string& reason, const std::string& stack) = 0;
    virtual double RealTimeSinceStartup() = 0;
};

// Logs breadcrumbs and exceptions as warnings, shows nothing.
class DefaultApiServices : public ApiServices {
public:
    void SetWaitIndicator(bool) override {}
    // Logs the message, then hands it with the detail to SessionErrors; a null detail stays null.
    void HandleSessionError(bool, bool, const Text& message, const Text*) override;
    void ShowNotice(const Text&) override {}
    void DisableWebSocketReconnect() override;
    // Answers the key itself, so an error message is still not empty without a localiser.
    Text Localize(const char* key) override;
    Text Format(const Text& key) override { return key; }
    bool AltMode() override { return false; }
    Text LaunchKindName() override { return u"release"; }
    // Breadcrumbs are dropped here; RecordException is what writes a warning.
    void Breadcrumb(const std::string&) override {}
    void RecordException(const std::string& name, const std::string& reason, const std::string& stack) override;
    double RealTimeSinceStartup() override { return CoroutineHost::Instance().Now(); }
};

// The parameters of one call. It holds a JSON object from construction on, so Set needs no test,
// and Send writes it out as text only when the call's turn comes.
class ApiParams {
public:
    ApiParams() : object_(JsonObject::Make()) {}
    void Set(JsonKey key, JsonValue value) { object_->Set(key, std::move(value)); }
    void Set(JsonKey key, const std::string& utf8);
    // User id, token, device id, launch kind, in this order.
    void AddCommon();
    Text ToString() const;
    const JsonObjectRef& Object() const { return object_; }

private:
    JsonObjectRef object_;
};

// One object stands for one request. QueueRequest overwrites the address, parameters and callback,
// so queueing the same object again while it waits changes the earlier entry too.
class ApiCall : public std::enable_shared_from_this<ApiCall> {
public:
    using ResponseCallback = std::function<void(int32_t code, const JsonObjectRef& response)>;
    // Ends in a slash because QueueRequest appends the path as it is; paths therefore start
    // without one.
    static constexpr const char* kDefaultBaseUrl = "https://api.zazav.invalid/";
    static constexpr const char* kMediaType = "application/json";
    static constexpr float kTimeout = 15.0f;

    // QueueRequest calls shared_from_this, which throws std::bad_weak_ptr for an object no
    // shared_ptr owns, so calls cannot live on the stack or as plain members.
    static std::shared_ptr<ApiCall> Create() { return std::make_shared<ApiCall>(); }

    std::string url;
    // Read when the call is sent; false leaves the identity and launch kind out of the body.
    bool addCommonParams = true;
    ApiParams parameters;
    // Governs showing only: OnDone hides the indicator after any call that has a callback.
    bool showWaitIndicator = true;
    // Silences only the popup for error codes in the answer. Network failures and time-outs still
    // raise one, and code 10 still shows its notice.
    bool quiet = false;
    // May be empty. For codes -1, -2 and -3 the answer is null. An exception it throws is logged
    // by OnDone and does not stop the queue.
    ResponseCallback onComplete;

    void QueueRequest(const std::string& path, ApiParams params, ResponseCallback callback);

    // Endpoints (ApiEndpoints.cpp). A null text is sent as "".
    void Login(const std::string* userId, const std::string* password, const std::string& deviceId,
               ResponseCallback callback);
    void CheckAccountPair(const std::string* firstId, const std::string* firstPassword, const std::string* secondId,
                          const std::string* secondPassword, const std::string& deviceId, ResponseCallback callback);
    void ExternalAccountA(const std::string& value, const std::string& accountId, const std::string& third,
                          ResponseCallback callback);
    void ExternalAccountB(const std::string& value, const std::string& accountId, const std::string& third,
                          ResponseCallback callback);
    void ExternalAccountC(const std::string& value, const std::string& accountId, const std::string& third,
                          ResponseCallback callback);
    // Quiet requests: no session-error popup for error answers.
    void QuietFetchA(ResponseCallback callback);
    void QuietFetchB(ResponseCallback callback);
    void QuietFetchC(ResponseCallback callback);
    void SubmitCodeQuietly(const std::string& code, ResponseCallback callback);
    // Boxes, codes and rewards: the answer handler does the work.
    void StartBoxUnlock(int32_t itemId);
    void ClaimFreeBoxA();
    void ClaimFreeBoxB();
    void OpenBox(int32_t itemId, bool instant, int32_t itemTableIndex);
    void RedeemCode(const std::string& code);
    // Player groups; all pass-through.
    void GroupCreate(const std::string& name, const std::string& text, int32_t a, int32_t b, int32_t c,
                     const std::string& secondText, ResponseCallback callback);
    void GroupGet(const std::string& groupId, ResponseCallback callback);
    void GroupUpdate(const std::string& groupId, int32_t version, const std::string& text, int32_t a, int32_t b,
                     int32_t c, bool flag, ResponseCallback callback);
    void GroupSearch(const std::string& name, int32_t lower, int32_t upper, int32_t option, ResponseCallback callback);
    void GroupRecommend(const std::string& text, int32_t amount, ResponseCallback callback);
    void GroupJoin(const std::string& groupId, ResponseCallback callback);
    void GroupApply(const std::string& groupId, const std::string& message, ResponseCallback callback);
    void GroupLeave(const std::string& groupId, const std::string& playerKey, ResponseCallback callback);
    void GroupAcceptApplicant(const std::string& groupId, const std::string& playerRef, const std::string& playerKey,
                              ResponseCallback callback);
    void GroupRejectApplicant(const std::string& groupId, const std::string& playerRef, const std::string& playerKey,
                              ResponseCallback callback);
    void GroupSendOwnId(const std::string& groupId, ResponseCallback callback);
    void GroupMemberActionA(const std::string& playerRef, const std::string& groupId, ResponseCallback callback);
    void GroupMemberValueA(const std::string& playerRef, int32_t value, const std::string& groupId,
                           ResponseCallback callback);
    void GroupMemberValueB(const std::string& playerRef, int32_t value, const std::string& groupId,
                           ResponseCallback callback);
    void GroupPostText(const std::string& text, ResponseCallback callback);
    void GroupPlayerActionA(const std::string& groupId, const std::string& playerKey, ResponseCallback callback);
    void GroupStartPlay(const std::string& groupId, JsonValue message, int32_t a, int32_t b, int32_t c,
                        ResponseCallback callback);
    void GroupJoinPlay(const std::string& groupId, const std::string& playerKey, ResponseCallback callback);
    void GroupPlayerActionB(const std::string& groupId, const std::string& playerKey, ResponseCallback callback);
    void GroupSetSlot(const std::string& groupId, int32_t slot, ResponseCallback callback);
    void GroupSetSlotForPlayer(const std::string& groupId, const std::string& playerKey, int32_t a, int32_t b,
                               ResponseCallback callback);
    void GroupPlayerActionC(const std::string& groupId, const std::string& playerKey, ResponseCallback callback);
    void GroupSendMatchText(const std::string& groupId, const std::string& matchRef, const std::string& text,
                            ResponseCallback callback);
    // Timed entries, catalogue and player data.
    void BuyTableItem(int32_t tableItemId, ResponseCallback callback);
    void FetchTimedEntries(ResponseCallback callback);
    void FetchTimedEntriesB(ResponseCallback callback);
    // The done function gets neither code nor answer, so it cannot tell the caller how the claim
    // ended.
    void ClaimTimedEntry(int32_t idLow, int32_t idHigh, std::function<void()> done);
    void BuyTimedEntry(const TimedEntryInfo& entry, ResponseCallback callback);
    void RefreshTimedEntries(ResponseCallback callback);
    void SetPlayerName(const std::string& name, ResponseCallback callback);
    void FetchSessionData(ResponseCallback callback);
    void TargetAction(int32_t targetId, int32_t count, ResponseCallback callback);
    void TargetPairAction(int32_t targetId, int32_t second, ResponseCallback callback);
    static void ApplyEntryUpdates(const JsonObjectRef& state);
    // Server-data entries and lists; all forward the whole answer.
    void FetchServerEntries(ResponseCallback callback);
    void ClaimServerEntry(int32_t entryId, ResponseCallback callback);
    void ActivateServerEntry(int32_t entryId, ResponseCallback callback);
    void BuyServerEntryA(int32_t entryId, ResponseCallback callback);
    void BuyServerEntryB(int32_t entryId, ResponseCallback callback);
    void FetchListA(ResponseCallback callback);
    void ClaimListEntry(const std::string& entryTextId, ResponseCallback callback);
    void CheckListEntry(const std::string& entryTextId, ResponseCallback callback);
    void FetchRange(int32_t kind, int32_t first, int32_t last, const std::string& text, ResponseCallback callback);
    void FetchRangeKindTwo(int32_t first, int32_t last, ResponseCallback callback);
    // Teams, units and play.
    void SetTeam(int32_t teamIndex, int32_t unitA, int32_t unitB, int32_t unitC, ResponseCallback callback);
    void SelectTeam(int32_t teamIndex, ResponseCallback callback);
    void UnitActionA(int64_t id, int64_t value, ResponseCallback callback);
    void UnitActionB(int64_t id, ResponseCallback callback);
    void StartPlayDefault(ResponseCallback callback);
    void FetchPlayA(ResponseCallback callback);
    void FetchPlayB(ResponseCallback callback);
    void ReportPlay(const std::string& matchRef, int32_t count, ResponseCallback callback);
    void StartPlay(int32_t a, bool b, int32_t c, ResponseCallback callback);
    void StartPlayWithCode(const std::string& code, ResponseCallback callback);
    void SubmitCode(const std::string& code, ResponseCallback callback);
    void SendMatchRef(const std::string& matchRef, ResponseCallback callback);
    void JoinMatch(const std::string& matchRef, ResponseCallback callback);
    void SendValue(int32_t value, ResponseCallback callback);
    void SendPlayerRef(const std::string& playerRef, ResponseCallback callback);
    void LookupPlayer(const std::string& playerRef, ResponseCallback callback);
    void FetchStartupData(ResponseCallback callback);

    // A scheme-less address gets https, or http for a loopback host.
    static void SetBaseUrl(const std::string& address);
    static const std::string& BaseUrl();
    // The text getters return references into the shared state, which SetIdentity, ClearIdentity
    // or an answer's token may rewrite; copy a value that must last.
    static const std::string& get_UserId();
    static const std::string& get_SessionToken();
    // Tells a missing token from an empty one, which get_SessionToken alone cannot.
    static bool HasSessionToken();
    static const std::string& Password();
    static const std::string& DeviceId();
    // Filled by the log-in handler.
    static void SetIdentity(const std::string& userId, const std::string& token, const std::string& password,
                            const std::string& deviceId);
    // Calls still waiting stay queued and go out without the identity, because it is read at
    // sending; ClearQueue drops them.
    static void ClearIdentity();
    // Does not cancel the call in flight: its callback still runs and a token in its answer is
    // still stored.
    static void ClearQueue();
    // Leaves out the call in flight: three calls queued on an idle client give 2 here and true
    // from IsBusy.
    static size_t PendingCount();
    static bool IsBusy();
    static const std::vector<std::pair<std::string, std::string>>& Headers();

    // The pointer is not owned and must stay valid until replaced; null brings back the default
    // services.
    static void SetServices(ApiServices* services);
    static ApiServices& Services();

private:
    static void SendNext();
    static void Send(const std::shared_ptr<ApiCall>& call);
    void OnDone(int32_t result, WwwTextResponse& response);
    void OnResponse(int32_t code, const JsonObjectRef& answer);
    // Runs the callback itself, so OnResponse must not also call Complete for these codes.
    void HandleError(int32_t code, const JsonObjectRef& answer);
    void Complete(int32_t code, const JsonObjectRef& answer);

    // The shared generation at sending. Sent at 0, with ClearQueue then raising the shared count
    // to 1, this call ends with 0 against 1 and leaves busy to whichever call went out later.
    uint64_t generation_ = 0;
    double sentAt_ = 0;
    bool completed_ = false;
};

} // namespace zz::game

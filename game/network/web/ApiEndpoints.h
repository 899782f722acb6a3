#pragma once
// The endpoints of the web API client: their request keys and paths, and
// the neighbours their answers reach. The account neighbours (settings,
// crash reporter, analytics, account-choice screen) are behind
// EndpointServices, the rest behind ApiAnswerServices.
#include <string>

#include "game/data/TextUtf.h"
#include "game/network/web/ApiCall.h"

namespace zz::game {

namespace ApiKeys {
inline constexpr const char16_t* KeyPassword = u"password";
inline constexpr const char16_t* KeyVersion = u"version";
inline constexpr const char16_t* KeySecondUserId = u"secondUserId";
inline constexpr const char16_t* KeySecondPassword = u"secondPassword";
inline constexpr const char16_t* KeyDeviceModel = u"deviceModel";
inline constexpr const char16_t* KeyDeviceType = u"deviceType";
inline constexpr const char16_t* KeyOperatingSystem = u"os";
inline constexpr const char16_t* KeyMemorySize = u"memory";
inline constexpr const char16_t* KeyLinkSwitch = u"linkSwitch";
inline constexpr const char16_t* KeyGroupId = u"groupId";
inline constexpr const char16_t* KeyPlayerRef = u"playerRef";
inline constexpr const char16_t* KeyPlayerKey = u"playerKey";
inline constexpr const char16_t* KeyName = u"name";
inline constexpr const char16_t* KeyMessageText = u"message_text";
inline constexpr const char16_t* KeyCodeText = u"codeText";
inline constexpr const char16_t* KeyDataVersion = u"dataVersion";
inline constexpr const char16_t* KeyId = u"id";
inline constexpr const char16_t* KeyItemId = u"itemId";
inline constexpr const char16_t* KeyEntryId = u"entryId";
inline constexpr const char16_t* KeyMatchRef = u"matchRef";
inline constexpr const char16_t* KeyOption = u"option";
inline constexpr const char16_t* KeyTargetId = u"targetId";
inline constexpr const char16_t* KeyState = u"state";
inline constexpr const char16_t* KeyRewards = u"rewards";
// Keys of one endpoint family each.
inline constexpr const char16_t* KeyExternalValue = u"externalValue";
inline constexpr const char16_t* KeyExternalAccount = u"externalAccount";
inline constexpr const char16_t* KeyExternalExtra = u"externalExtra";
inline constexpr const char16_t* KeyOwnedBoxes = u"boxes";
inline constexpr const char16_t* KeyInstant = u"instant";
inline constexpr const char16_t* KeyNextFreeA = u"nextFreeA";
inline constexpr const char16_t* KeyNextFreeB1 = u"nextFreeB1";
inline constexpr const char16_t* KeyNextFreeB2 = u"nextFreeB2";
inline constexpr const char16_t* KeyReason = u"reason";
inline constexpr const char16_t* KeyGroupText = u"groupText";
inline constexpr const char16_t* KeyGroupTextB = u"groupTextB";
inline constexpr const char16_t* KeyGroupValueA = u"valueA";
inline constexpr const char16_t* KeyGroupValueB = u"valueB";
inline constexpr const char16_t* KeyGroupFlag = u"flag";
inline constexpr const char16_t* KeyLowerBound = u"lower";
inline constexpr const char16_t* KeyUpperBound = u"upper";
inline constexpr const char16_t* KeySessionText = u"sessionText";
inline constexpr const char16_t* KeyAmount = u"amount";
inline constexpr const char16_t* KeyMemberValue = u"memberValue";
inline constexpr const char16_t* KeySlotValue = u"slotValue";
inline constexpr const char16_t* KeyPlayA = u"playA";
inline constexpr const char16_t* KeyPlayB = u"playB";
inline constexpr const char16_t* KeyTableItemId = u"tableItemId";
inline constexpr const char16_t* KeyListKind = u"listKind";
inline constexpr const char16_t* KeyHighWord = u"high";
inline constexpr const char16_t* KeyCount = u"count";
inline constexpr const char16_t* KeyEntryKind = u"entryKind";
inline constexpr const char16_t* KeyEntryText = u"entryText";
inline constexpr const char16_t* KeySecondValue = u"second";
inline constexpr const char16_t* KeyEntryUpdates = u"entryUpdates";
inline constexpr const char16_t* KeyEntryFlag = u"entryFlag";
inline constexpr const char16_t* KeyEntryList = u"entries";
inline constexpr const char16_t* KeyListText = u"listText";
inline constexpr const char16_t* KeyRangeKind = u"rangeKind";
inline constexpr const char16_t* KeyFirst = u"first";
inline constexpr const char16_t* KeyLast = u"last";
inline constexpr const char16_t* KeyRangeText = u"rangeText";
inline constexpr const char16_t* KeyTeamIndex = u"teamIndex";
inline constexpr const char16_t* KeyUnitA = u"unitA";
inline constexpr const char16_t* KeyUnitB = u"unitB";
inline constexpr const char16_t* KeyUnitC = u"unitC";
inline constexpr const char16_t* KeyUnitValue = u"unitValue";
inline constexpr const char16_t* KeyReportCount = u"reportCount";
inline constexpr const char16_t* KeySendValue = u"sendValue";
} // namespace ApiKeys

namespace ApiPaths {
inline constexpr const char* Login = "user/login";
inline constexpr const char* CheckAccountPair = "user/check_pair";
inline constexpr const char* StartData = "user/start";
inline constexpr const char* ExternalAccountA = "account/external_a";
inline constexpr const char* ExternalAccountB = "account/external_b";
inline constexpr const char* ExternalAccountC = "account/external_c";
inline constexpr const char* QuietFetchA = "quiet/fetch_a";
inline constexpr const char* QuietFetchB = "quiet/fetch_b";
inline constexpr const char* QuietFetchC = "quiet/fetch_c";
inline constexpr const char* SubmitCodeQuietly = "quiet/code";
inline constexpr const char* StartBoxUnlock = "box/unlock";
inline constexpr const char* ClaimFreeBoxA = "box/free_a";
inline constexpr const char* ClaimFreeBoxB = "box/free_b";
inline constexpr const char* OpenBox = "box/open";
inline constexpr const char* RedeemCode = "code/redeem";
inline constexpr const char* GroupCreate = "group/create";
inline constexpr const char* GroupGet = "group/get";
inline constexpr const char* GroupUpdate = "group/update";
inline constexpr const char* GroupSearch = "group/search";
inline constexpr const char* GroupRecommend = "group/recommend";
inline constexpr const char* GroupJoin = "group/join";
inline constexpr const char* GroupApply = "group/apply";
inline constexpr const char* GroupLeave = "group/leave";
inline constexpr const char* GroupAcceptApplicant = "group/accept";
inline constexpr const char* GroupRejectApplicant = "group/reject";
inline constexpr const char* GroupSendOwnId = "group/own_id";
inline constexpr const char* GroupMemberActionA = "group/member_action_a";
inline constexpr const char* GroupMemberValueA = "group/member_value_a";
inline constexpr const char* GroupMemberValueB = "group/member_value_b";
inline constexpr const char* GroupPostText = "group/post";
inline constexpr const char* GroupPlayerActionA = "group/player_action_a";
inline constexpr const char* GroupStartPlay = "group/start_play";
inline constexpr const char* GroupJoinPlay = "group/join_play";
inline constexpr const char* GroupPlayerActionB = "group/player_action_b";
inline constexpr const char* GroupSetSlot = "group/set_slot";
inline constexpr const char* GroupSetSlotForPlayer = "group/set_slot_player";
inline constexpr const char* GroupPlayerActionC = "group/player_action_c";
inline constexpr const char* GroupSendMatchText = "group/match_text";
inline constexpr const char* BuyTableItem = "shop/buy_item";
inline constexpr const char* FetchTimedEntries = "entries/fetch";
inline constexpr const char* FetchTimedEntriesB = "entries/fetch_b";
inline constexpr const char* ClaimTimedEntry = "entries/claim";
inline constexpr const char* BuyTimedEntry = "entries/buy";
inline constexpr const char* RefreshTimedEntries = "entries/refresh";
inline constexpr const char* SetPlayerName = "user/name";
inline constexpr const char* FetchSessionData = "user/session";
inline constexpr const char* TargetAction = "target/action";
inline constexpr const char* TargetPairAction = "target/pair_action";
inline constexpr const char* FetchServerEntries = "server_entries/fetch";
inline constexpr const char* ClaimServerEntry = "server_entries/claim";
inline constexpr const char* ActivateServerEntry = "server_entries/activate";
inline constexpr const char* BuyServerEntryA = "server_entries/buy_a";
inline constexpr const char* BuyServerEntryB = "server_entries/buy_b";
inline constexpr const char* FetchListA = "list/fetch_a";
inline constexpr const char* ClaimListEntry = "list/claim";
inline constexpr const char* CheckListEntry = "list/check";
inline constexpr const char* FetchRange = "list/range";
inline constexpr const char* FetchRangeKindTwo = "list/range_two";
inline constexpr const char* SetTeam = "team/set";
inline constexpr const char* SelectTeam = "team/select";
inline constexpr const char* UnitActionA = "unit/action_a";
inline constexpr const char* UnitActionB = "unit/action_b";
inline constexpr const char* StartPlayDefault = "play/start_default";
inline constexpr const char* FetchPlayA = "play/fetch_a";
inline constexpr const char* FetchPlayB = "play/fetch_b";
inline constexpr const char* ReportPlay = "play/report";
inline constexpr const char* StartPlay = "play/start";
inline constexpr const char* StartPlayWithCode = "play/start_code";
inline constexpr const char* SubmitCode = "play/code";
inline constexpr const char* SendMatchRef = "play/match_ref";
inline constexpr const char* JoinMatch = "play/join";
inline constexpr const char* SendValue = "play/value";
inline constexpr const char* SendPlayerRef = "player/send_ref";
inline constexpr const char* LookupPlayer = "player/lookup";
} // namespace ApiPaths

class EndpointServices {
public:
    virtual ~EndpointServices() = default;
    // AssetPaths.GetConfigText: the client's version text.
    virtual std::string VersionText() = 0;
    // SystemInfo: model, device type, operating system, memory (MB).
    virtual std::string DeviceModel() = 0;
    virtual int32_t DeviceType() = 0;
    virtual std::string OperatingSystem() = 0;
    virtual int32_t SystemMemorySize() = 0;
    // The local-notification service's push token and its kind name.
    virtual std::string PushToken() = 0;
    virtual std::string PushKindName() = 0;
    // GameSettings account values.
    virtual std::string StoredAccountId() = 0;
    virtual void SetAccountId(const std::string& id) = 0;
    virtual void SetPassword(const std::string& password) = 0;
    virtual void SetCrashUserId(const std::string& id) = 0;
    virtual void SetAnalyticsUserId(const std::string& id) = 0;
    virtual void LogAccountPairEvent(const std::string& first, const std::string& second) = 0;
    virtual void SetLinkSwitch(bool on) = 0;
    // AssetPaths.GetDataVersion: the local data version number.
    virtual int32_t DataVersion() { return 0; }
    // Opens the account-choice screen with the pair's data.
    virtual void OpenAccountChoice(const JsonObjectRef& data, const std::string& firstId, const std::string& firstPassword,
                                   const std::string& secondId, const std::string& secondPassword,
                                   const std::string& deviceId, ApiCall::ResponseCallback callback) = 0;
};

// A timed entry of the player's list as the buy endpoint reads it.
struct TimedEntryInfo {
    int32_t kind = 0;
    std::string idText;
    int32_t itemId = 0;
    int32_t itemDisplayKind = 0;
    int32_t rewardKind = 0;
    int32_t valueA = 0;
    int32_t valueB = 0;
};

// The neighbours the endpoints' answers reach: the lock registry, the event
// bus, the server clock and the data tables (the game's own, by default),
// the session manager and its match data, the timed-entry list, the reward
// screen and menu panel, reminders, analytics and the message popup. The
// game's client models install theirs at start-up; what they leave (owned
// boxes, reminders, the reward screen and menu counters, analytics, the
// popup) stays a no-op here.
class ApiAnswerServices {
public:
    virtual ~ApiAnswerServices() = default;
    virtual bool AcquireLock(int32_t kind, const char* requester);
    virtual void ReleaseLock(int32_t kind, const char* requester);
    virtual void PostEvent(int32_t id);
    virtual void SetServerClock(int64_t seconds);
    virtual int64_t ServerNow();
    virtual int32_t IntConstant(const char* key, int32_t defaultValue);
    // ClientSessionState: the timed entries.
    virtual void ApplyTimedEntries(const JsonObjectRef&) {}
    virtual void RefreshEntries(const JsonObjectRef&) {}
    virtual void SetEntryFlag(bool) {}
    // Hands an update to every timed entry of list kind 5 with this id.
    virtual void UpdateTimedEntry(int32_t, const JsonObjectRef&) {}
    // MatchServerData.Parse with its finishing step, and the session manager.
    virtual void ParseMatchServerData(const JsonObjectRef&) {}
    virtual void ApplyServerUpdate(const JsonObjectRef&) {}
    virtual void SetOwnedBoxes(const JsonArrayRef&) {}
    // The owned box's remaining seconds, or false when not owned.
    virtual bool FindOwnedBox(int32_t, int64_t& remaining)
    {
        remaining = 0;
        return false;
    }
    virtual void RemoveOwnedBox(int32_t) {}
    virtual bool IsAtMaxRank() { return false; }
    virtual void SetFreeBoxA(int64_t) {}
    virtual void SetFreeBoxB(int32_t, int32_t) {}
    // GameMain reminders.
    virtual void ScheduleReminder(int32_t, int64_t, const char*) {}
    virtual void CancelReminder(int32_t) {}
    // RewardScreen, RewardList and MenuPanelController.
    virtual void OpenRewardScreen(int32_t) {}
    virtual void ShowRewards(const JsonObjectRef&) {}
    virtual void CloseRewardScreen() {}
    virtual void RefreshCounters() {}
    // The display kind the data tables give for the item at a table index.
    virtual int32_t ItemDisplayKind(int32_t) { return 0; }
    // The named interface object's transform, for event 515; false when absent.
    virtual bool PostInterfaceEvent(int32_t) { return false; }
    virtual void Analytics(const std::string&, const std::string&) {}
    // MessagePopup.ShowError.
    virtual void ShowErrorPopup(const Text&) {}
    virtual Text Localize(const char* key) { return FromUtf8(key); }
};

void SetApiAnswerServices(ApiAnswerServices* services);
ApiAnswerServices& AnswerServices();

// Answer keys the handlers read, and the texts they show.
namespace ApiTexts {
inline constexpr const char* TextRedeemUsed = "TextRedeemUsed";
inline constexpr const char* TextRedeemExpired = "TextRedeemExpired";
inline constexpr const char* TextRedeemInvalid = "TextRedeemInvalid";
inline constexpr const char* TextErrorTitle = "TextErrorTitle";
inline constexpr const char* TextReminderBox = "TextReminderBox";
inline constexpr const char* TextReminderFreeA = "TextReminderFreeA";
inline constexpr const char* TextReminderFreeB = "TextReminderFreeB";
inline constexpr const char* ConstRedeemRewardKind = "RedeemRewardKind";
inline constexpr const char* ReasonUsed = "used";
inline constexpr const char* ReasonExpired = "expired";
} // namespace ApiTexts

// The first installed stays (a second is refused with one warning); null
// puts none back.
void SetEndpointServices(EndpointServices* services);
EndpointServices* GetEndpointServices();

// White space trimmed from both ends.
std::string TrimText(const std::string& text);

} // namespace zz::game

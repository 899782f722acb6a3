#pragma once
// The player's group as the server last reported it: the membership
// (ServerModel) and the group's feed on top of it (ServerFeedModel) with
// its item kinds. Server values are read with the current value, or a
// neutral one, as default, so a partial answer leaves the rest alone.
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/data/JsonValue.h"
#include "game/flow/session/AccountModel.h"

namespace zz::game::models
{
// The gate row of MeetsRequirement: a player level row's level value and
// its second value.
struct LevelGateRow
{
    int32_t Value2 = 0;
    int32_t Value4 = 0;
};

struct Contribution
{
    std::string PlayerId;
    std::string Name;
    int32_t Amount = 0;
};

// Per-contributor totals of a settled group request.
class ContributionSummary
{
public:
    ContributionSummary(int32_t characterIndex, int32_t requested, int32_t received, const JsonArray* contributions);
    int32_t CharacterIndex = 0;
    int32_t Requested = 0;
    int32_t Received = 0;
    // Contributors in first-seen order, amounts summed.
    std::vector<Contribution> Totals;
};

class ServerModel : public IAccountModel
{
public:
    static constexpr const char16_t* kIdKey = u"id";
    static constexpr const char16_t* kTextKey = u"text";
    static constexpr const char16_t* kNumberKey = u"number";
    static constexpr const char16_t* kEmblemKey = u"emblem";
    static constexpr const char16_t* kStateKey = u"state";
    static constexpr const char16_t* kPendingRequestKey = u"pendingRequestId";
    static constexpr const char16_t* kOpenRequestKey = u"openRequestId";
    static constexpr const char16_t* kCooldownStartKey = u"cooldownStart";
    static constexpr const char16_t* kStampTimeKey = u"stampTime";
    static constexpr const char16_t* kThresholdKey = u"threshold";
    static constexpr const char16_t* kLimitKey = u"limit";
    static constexpr const char16_t* kWaiverTimeKey = u"waiverTime";
    static constexpr const char16_t* kServerFlagKey = u"serverFlag";
    static constexpr const char16_t* kRejoinKey = u"rejoinTimes";
    // The contribution answer.
    static constexpr const char* kContributionPath = "group/contributions";
    static constexpr const char16_t* kGroupIdParam = u"groupId";
    static constexpr const char16_t* kRequestIdParam = u"requestId";
    static constexpr const char16_t* kDataKey = u"data";
    static constexpr const char16_t* kReceivedKey = u"received";
    static constexpr const char16_t* kNewAmountKey = u"amount";
    static constexpr const char16_t* kUnitKey = u"unit";
    static constexpr const char16_t* kCharacterIndexKey = u"characterIndex";
    static constexpr const char16_t* kRequestedKey = u"requested";
    static constexpr const char16_t* kContributionsKey = u"contributions";
    // Game constants.
    static constexpr const char* kCooldownConstant = "GroupCooldownSeconds";
    static constexpr int32_t kCooldownDefault = 86400;
    static constexpr const char* kGateKind1Constant = "GroupGateKind1";
    static constexpr const char* kGateKind2Constant = "GroupGateKind2";
    static constexpr const char* kGateKind3Constant = "GroupGateKind3";
    static constexpr int64_t kRejoinWait = 259200;
    static constexpr int32_t kContributionLock = 28;
    static constexpr int32_t kContributionTracker = 7;
    static constexpr int32_t kContributionEvent = 611;
    static constexpr const char* kBadEntryWarning = "ServerModel: entry skipped, wrong kind: ";

    using ContributionCallback = std::function<void(const ContributionSummary*)>;

    ServerModel() = default;
    virtual ~ServerModel() = default;

    const std::string& get_Id() const override { return Id; }
    void set_Id(std::string v) { Id = std::move(v); }
    const std::string& get_Text() const override { return Text; }
    void set_Text(std::string v) { Text = std::move(v); }
    int32_t get_Emblem() const { return Emblem; }
    void set_Emblem(int32_t v) { Emblem = v; }
    int32_t get_Number() const override { return Number; }
    void set_Number(int32_t v) { Number = v; }
    int32_t get_State() const override { return State; }
    void set_State(int32_t v) { State = v; }

    void Parse(const JsonObject* d) override;
    // The account's second integer: the emblem.
    int32_t get_Value() const override { return Emblem; }
    void Reset();
    void SetGate(int32_t threshold, int32_t limit, int64_t waiverTime);
    bool HasNoGroup() const { return Id.empty() && State == 0; }
    bool IsApplicant() const { return !Id.empty() && State == 1; }
    bool IsMember() const { return !Id.empty() && State == 2; }
    bool IsElevatedMember() const { return IsMember() && Number > 2; }
    int64_t GetCooldownRemaining() const;
    bool IsCooldownOver() const { return IsMember() && GetCooldownRemaining() <= 0; }
    bool CanRejoin(const std::string& groupId, int64_t& remaining) const;
    bool MeetsRequirement(const LevelGateRow& row, int32_t kind) const;
    void CollectContributions(ContributionCallback callback);

    std::string Id;
    std::string Text;
    int32_t Emblem = 0;
    int32_t Number = 0;
    int32_t Threshold = 0;
    int32_t Limit = 0;
    int32_t State = 0;
    std::string PendingRequestId;
    std::string OpenRequestId;
    int64_t StampTime = 0;
    int64_t WaiverTime = 0;
    int64_t CooldownStart = 0;
    bool ServerFlag = false;
    bool LocalFlag = false;
    std::map<std::string, int64_t> RejoinTimes;
};

// The seven change flags of applying feed items.
struct FeedChangeFlags
{
    bool OwnItemAdded = false;
    bool ChangedPrimary = false;
    bool ChangedSecondary = false;
    bool CountUnchanged = false;
    bool Flag4 = false;
    bool Flag5 = false;
    bool Refresh = false;
    void Merge(const FeedChangeFlags& o);
};

class ServerFeedModel;

// A feed list row as the items fill it: its object, its direct children and
// its widgets by name.
class FeedRowWidget
{
public:
    virtual ~FeedRowWidget() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetText(const std::string&) {}
    virtual void SetColour(const std::array<float, 4>&) {}
};

class FeedRowView
{
public:
    virtual ~FeedRowView() = default;
    virtual void SetActive(bool active) = 0;
    virtual void Rename(const std::string& name) = 0;
    virtual int32_t ChildCount() const = 0;
    virtual std::string ChildName(int32_t index) const = 0;
    virtual void SetChildActive(int32_t index, bool active) = 0;
    // Null (after one warning) when the row has no such widget.
    virtual FeedRowWidget* FindWidget(const std::string& name) = 0;
};

class FeedItem
{
public:
    static constexpr const char16_t* kIdKey = u"id";
    static constexpr const char16_t* kTimeKey = u"time";
    static constexpr const char16_t* kActiveKey = u"active";
    static constexpr const char16_t* kKindKey = u"kind";
    static constexpr const char16_t* kDataKey = u"data";

    virtual ~FeedItem() = default;
    static std::string IdOf(const JsonObject* d);
    virtual void Parse(const std::string& id, const JsonObject* d);
    virtual FeedChangeFlags GetChangeFlags() { return {}; }
    virtual bool Accepts(const std::string&) const { return false; }
    virtual bool IsPrimaryKind() const { return false; }
    static constexpr const char* kKeptChildName = "Background";
    virtual void SetupView(FeedRowView*) { ViewShown = true; }
    virtual void HideView() { ViewShown = false; }
    // Every kind's view set-up: the row shows, its children but one hide.
    void PrepareView(FeedRowView& view);

    std::string Id;
    int64_t Time = 0;
    int32_t Counter = 0;
    bool IsActive = false;
    bool ViewPrepared = false;
    bool ViewShown = false;
};

// Kind 0: a message of a member.
class FeedMessageItem : public FeedItem
{
public:
    static constexpr const char16_t* kMemberNameKey = u"memberName";
    static constexpr const char16_t* kMemberIdKey = u"memberId";
    static constexpr const char16_t* kMessageKey = u"message";
    static constexpr const char16_t* kValueKey = u"value";
    void Parse(const std::string& id, const JsonObject* d) override;

    std::string MemberName;
    std::string MemberId;
    std::string Message;
    int32_t Value = 0;
};

// Kind 1: a member's contribution request; it accepts its sender.
class FeedContributionItem : public FeedMessageItem
{
public:
    bool Accepts(const std::string& value) const override { return !value.empty() && value == MemberId; }
};

// Kind 2: a join application; it accepts the applicant.
class FeedApplicationItem : public FeedMessageItem
{
public:
    bool Accepts(const std::string& value) const override { return !value.empty() && value == MemberId; }
    bool IsPrimaryKind() const override { return true; }
};

// Kind 5: the answer to the player's own join request, applied once.
class FeedJoinAnswerItem : public FeedMessageItem
{
public:
    static constexpr const char16_t* kAcceptedKey = u"accepted";
    static constexpr const char16_t* kRoleKey = u"role";
    static constexpr const char16_t* kPlayerKey = u"player";
    void Parse(const std::string& id, const JsonObject* d) override;
    FeedChangeFlags GetChangeFlags() override;

    bool Accepted = false;
    int32_t Role = 0;
    JsonObjectRef Player;
    bool Applied = false;
};

// Kind 3: something happened to a member of the player's group.
class MembershipFeedItem : public FeedMessageItem
{
public:
    static constexpr const char16_t* kEventTypeKey = u"eventType";
    static constexpr const char16_t* kRoleKey = u"role";
    static constexpr const char* kLeaveEvent = "group_left";
    static constexpr int32_t kLeaveTracker = 7;
    void Parse(const std::string& id, const JsonObject* d) override;
    FeedChangeFlags GetChangeFlags() override;
    bool IsPrimaryKind() const override { return true; }
    // A null view is the null-reference error.
    void SetupView(FeedRowView* view) override;
    void HideView() override { ViewShown = false; }
    // The row text template of an event type (empty outside 1..6).
    static const char* TemplateKey(int32_t eventType);
    static constexpr const char* kRowName = "MembershipRow";
    static constexpr const char* kIconWidget = "Icon";
    static constexpr const char* kLabelWidget = "Label";
    static constexpr const char* kButtonWidget = "Button";
    static constexpr const char* kFrameWidget = "Frame";
    static constexpr const char* kTimeWidget = "Time";
    static constexpr const char* kMemberArg = "member";
    static constexpr const char* kRemovedArg = "target";
    static constexpr const char* kRoleArg = "role";
    static constexpr std::array<float, 4> kTextColour{224.0f / 255.0f, 224.0f / 255.0f, 112.0f / 255.0f, 1.0f};

    int32_t EventType = 0;
    int32_t Role = 0;
    bool Applied = false;
    FeedRowWidget* TimeWidget = nullptr;
};

class ServerFeedModel : public ServerModel
{
public:
    static constexpr const char* kFeedPath = "group/feed";
    static constexpr const char16_t* kAnchorParam = u"anchorId";
    static constexpr const char16_t* kSenderKey = u"senderId";
    static constexpr const char* kPrefSeparator = "_";
    static constexpr const char* kPrefSuffix = "FeedSeen";

    // The player's feed model (the session's single one).
    static ServerFeedModel& ForPlayer();
    static void ResetForPlayer();

    const std::vector<std::unique_ptr<FeedItem>>& get_Items() const { return Items; }
    void RequestFeed();
    void OnFeedResponse(int32_t code, const JsonObjectRef& response);
    void ApplyItems(const JsonArray* list, bool notify);
    FeedItem* Upsert(const std::string& id, const JsonObject* d);
    static std::unique_ptr<FeedItem> CreateItem(const JsonObject* d);
    int32_t GetActiveCount() const;
    void RemoveItem(const std::string& id);
    bool RemoveFirstAccepting(const std::string& value, const std::string& exceptId);
    std::string SeenKey() const;
    int64_t GetLastSeenTime();
    void SetLastSeenTime(int64_t t);
    int64_t GetNewestTime() const { return Items.empty() ? 0 : Items.back()->Time; }
    bool HasUnseen() { return GetLastSeenTime() < GetNewestTime(); }
    void MarkAllSeen() { SetLastSeenTime(GetNewestTime()); }
    void JoinGroup(int32_t role);
    void Notify(const FeedChangeFlags& flags);
    void LeaveGroup();

    std::vector<std::unique_ptr<FeedItem>> Items;
    std::string AnchorId;
    bool Loaded = false;
    bool Requested = false;
    int64_t LastSeenTime = 0;

private:
    // Items an item's own effect removed while a batch runs, and a new
    // inactive item that is handed back without being stored; both live
    // until the batch ends.
    void RetireAll();
    std::vector<std::unique_ptr<FeedItem>> retired_;
    std::unique_ptr<FeedItem> transient_;
};

} // namespace zz::game::models

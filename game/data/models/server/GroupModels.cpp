/*
 * Keeps the player's group state and feed in step with server replies and pushed entries. A feed
 * entry goes through ApplyItems to Upsert, which updates a stored item or creates one by kind; in
 * notify mode the item then acts on the shared player feed through GetChangeFlags, and the merged
 * flags decide which events Notify posts. Items taken out of the list during a batch wait in
 * retired_ until the batch ends, because one of them may still be running. The contribution call
 * and its per-player summary work beside the feed under a lock of their own.
 */
#include "game/data/models/server/GroupModels.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/models/server/GroupProfile.h"
#include "game/data/models/server/ServerModelServices.h"
#include "game/network/web/ApiCall.h"

namespace zz::game::models
{
namespace
{
std::unique_ptr<ServerFeedModel>& PlayerFeed()
{
    // Held by pointer so that ResetForPlayer can destroy the feed and the next ForPlayer can build
    // an empty one.
    static std::unique_ptr<ServerFeedModel> feed;
    return feed;
}
} // namespace

// ---- ServerModel

void ServerModel::Parse(const JsonObject* d)
{
    // The current value is passed as the fallback, so a partial dictionary changes just the fields
    // it carries.
    Id = ReadText(d, kIdKey, Id);
    Text = ReadText(d, kTextKey, Text);
    Number = JsonDict::GetInt(d, kNumberKey, Number);
    Emblem = JsonDict::GetInt(d, kEmblemKey, Emblem);
    State = JsonDict::GetInt(d, kStateKey, State);
    PendingRequestId = ReadText(d, kPendingRequestKey, PendingRequestId);
    OpenRequestId = ReadText(d, kOpenRequestKey, PendingRequestId);
    CooldownStart = JsonDict::GetLong(d, kCooldownStartKey, CooldownStart);
    StampTime = JsonDict::GetLong(d, kStampTimeKey, StampTime);
    Threshold = JsonDict::GetInt(d, kThresholdKey, Threshold);
    Limit = JsonDict::GetInt(d, kLimitKey, Limit);
    WaiverTime = JsonDict::GetLong(d, kWaiverTimeKey, WaiverTime);
    ServerFlag = JsonDict::GetBool(d, kServerFlagKey, ServerFlag);
    // A wrong-kind entry is skipped so one bad value cannot hide the others.
    for (const auto& [key, value] : JsonDict::GetDict(d, kRejoinKey)->Entries()) {
        if (value.Kind() != JsonKind::Int64) {
            ServerModels().LogWarning(std::string(kBadEntryWarning) + ToUtf8(key) + " " + JsonKindName(value.Kind()));
            continue;
        }
        // Entries merge into the map: a group missing from this dictionary keeps the time stored
        // earlier, until Reset clears them.
        RejoinTimes[ToUtf8(key)] = value.AsInt64();
    }
}

void ServerModel::Reset()
{
    Id.clear();
    Text.clear();
    PendingRequestId.clear();
    OpenRequestId.clear();
    Emblem = Number = Threshold = Limit = State = 0;
    StampTime = WaiverTime = CooldownStart = 0;
    RejoinTimes.clear();
}

void ServerModel::SetGate(int32_t threshold, int32_t limit, int64_t waiverTime)
{
    Threshold = threshold;
    Limit = limit;
    WaiverTime = waiverTime;
}

int64_t ServerModel::GetCooldownRemaining() const
{
    int64_t length = ServerModels().IntConstant(kCooldownConstant, kCooldownDefault);
    // With a start of 1000 and a length of 300, a server time of 1100 leaves 200; at 1300 and
    // later the result is clamped to 0.
    return std::max<int64_t>(0, CooldownStart + length - ServerModels().ServerNow());
}

// A group without a stored time may be rejoined at once. The out parameter is written on both
// paths: the time left on refusal, otherwise 0. The wait ends exactly when the time left reaches
// 0.
bool ServerModel::CanRejoin(const std::string& groupId, int64_t& remaining) const
{
    auto it = RejoinTimes.find(groupId);
    if (it != RejoinTimes.end()) {
        int64_t left = it->second + kRejoinWait - ServerModels().ServerNow();
        if (left > 0) {
            remaining = left;
            return false;
        }
    }
    remaining = 0;
    return true;
}

bool ServerModel::MeetsRequirement(const LevelGateRow& row, int32_t kind) const
{
    ServerModelServices& s = ServerModels();
    // Once the waiver time is reached, the row and the kind no longer matter, so even an unknown
    // kind passes.
    if (s.ServerNow() >= WaiverTime)
        return true;
    switch (kind) {
    // With Threshold 10 and a constant of 4, Value2 must be at least 14. Kind 3 also compares
    // Limit strictly, so Limit equal to Value4 fails.
    case 3: return row.Value2 >= Threshold + s.IntConstant(kGateKind3Constant, 4) && Limit < row.Value4;
    case 2: return row.Value2 >= Threshold + s.IntConstant(kGateKind2Constant, 4);
    case 1: return row.Value2 >= Threshold + s.IntConstant(kGateKind1Constant, 1);
    default: return false;
    }
}

// Asks the server for what was given to the open request. The callback receives null on each path
// that yields nothing: no group or request id, lock refused, error code, or nothing received. On
// success the summary goes to the callback, or to an event when there is none.
void ServerModel::CollectContributions(ContributionCallback callback)
{
    if (Id.empty() || OpenRequestId.empty()) {
        if (callback)
            callback(nullptr);
        return;
    }
    // A refused lock means a collection is running: its reply must not
    // release a lock this call does not hold.
    if (!ServerModels().AcquireLock(kContributionLock)) {
        if (callback)
            callback(nullptr);
        return;
    }
    ApiParams params;
    params.Set(kGroupIdParam, Id);
    params.Set(kRequestIdParam, OpenRequestId);
    ApiCall::Create()->QueueRequest(kContributionPath, std::move(params),
                                    [callback](int32_t code, const JsonObjectRef& response) {
        ServerModelServices& s = ServerModels();
        // Released before the reply is examined, so an error reply or an empty one also frees the
        // lock for the next collection.
        s.ReleaseLock(kContributionLock);
        const JsonObjectRef& data = JsonDict::GetDict(response, kDataKey);
        int32_t received = code == 0 && data->Count() > 0 ? JsonDict::GetInt(data, kReceivedKey, 0) : 0;
        if (received <= 0) {
            if (callback)
                callback(nullptr);
            return;
        }
        int32_t amount = JsonDict::GetInt(data, kNewAmountKey, 0);
        const JsonObjectRef& unit = JsonDict::GetDict(JsonDict::GetDict(data, kUnitKey), kDataKey);
        int32_t index = JsonDict::GetInt(unit, kCharacterIndexKey, 0);
        int32_t requested = JsonDict::GetInt(unit, kRequestedKey, 0);
        s.SetCharacterAmount(index, amount);
        // Shared ownership lets the posted event keep the summary after this handler returns. A
        // callback gets a bare pointer instead, which it must not keep beyond the call.
        auto summary = std::make_shared<ContributionSummary>(index, requested, received,
                                                             JsonDict::GetList(unit, kContributionsKey).get());
        s.Track(kContributionTracker, "group_contributions",
                {{"characterIndex", std::to_string(index)}, {"received", std::to_string(received)}});
        if (callback)
            callback(summary.get());
        else
            s.PostEvent(kContributionEvent, {index, std::shared_ptr<const void>(summary)});
    });
}

// Adds up contributions by player id, in order of first appearance. Entries p1 5, p2 3, p1 2
// become p1 7 and p2 3; the name comes from the player's first entry. Entries without an id share
// one total under the empty id.
ContributionSummary::ContributionSummary(int32_t characterIndex, int32_t requested, int32_t received,
                                         const JsonArray* contributions)
    : CharacterIndex(characterIndex), Requested(requested), Received(received)
{
    if (contributions == nullptr)
        return;
    for (size_t i = 0; i < contributions->Count(); ++i) {
        const JsonObjectRef& c = JsonDict::GetDictAt(contributions, static_cast<int32_t>(i));
        std::string id = ReadText(c.get(), u"playerId", "");
        auto it = std::find_if(Totals.begin(), Totals.end(), [&](const Contribution& t) { return t.PlayerId == id; });
        if (it == Totals.end())
            it = Totals.insert(Totals.end(), {id, ReadText(c.get(), u"name", ""), 0});
        it->Amount += JsonDict::GetInt(c, u"amount", 0);
    }
}

// ---- Feed items

void FeedChangeFlags::Merge(const FeedChangeFlags& o)
{
    OwnItemAdded |= o.OwnItemAdded;
    ChangedPrimary |= o.ChangedPrimary;
    ChangedSecondary |= o.ChangedSecondary;
    CountUnchanged |= o.CountUnchanged;
    Flag4 |= o.Flag4;
    Flag5 |= o.Flag5;
    Refresh |= o.Refresh;
}

std::string FeedItem::IdOf(const JsonObject* d) { return ReadText(d, kIdKey, ""); }

// Unlike ServerModel::Parse, missing values fall back to fixed defaults, so parsing a stored item
// again replaces its old contents instead of merging with them.
void FeedItem::Parse(const std::string& id, const JsonObject* d)
{
    Id = id;
    Time = JsonDict::GetLong(d, kTimeKey, 0);
    IsActive = JsonDict::GetInt(d, kActiveKey, 0) > 0;
    Counter = 0;
}

void FeedMessageItem::Parse(const std::string& id, const JsonObject* d)
{
    FeedItem::Parse(id, d);
    const JsonObjectRef& data = JsonDict::GetDict(d, kDataKey);
    MemberName = ReadText(data.get(), kMemberNameKey, "");
    MemberId = ReadText(data.get(), kMemberIdKey, "");
    Message = ReadText(data.get(), kMessageKey, "");
    Value = JsonDict::GetInt(data, kValueKey, 0);
}

void FeedJoinAnswerItem::Parse(const std::string& id, const JsonObject* d)
{
    // The base parse comes first and fills MemberId, which GetChangeFlags later compares with the
    // player's id.
    FeedMessageItem::Parse(id, d);
    const JsonObjectRef& data = JsonDict::GetDict(d, kDataKey);
    Accepted = JsonDict::GetBool(data, kAcceptedKey, false);
    Role = JsonDict::GetInt(data, kRoleKey, 0);
    Player = JsonDict::GetDict(data, kPlayerKey);
}

FeedChangeFlags FeedJoinAnswerItem::GetChangeFlags()
{
    FeedChangeFlags flags;
    ServerFeedModel& feed = ServerFeedModel::ForPlayer();
    // Applied survives a repeated Parse of the same item, so an answer that arrives twice takes
    // effect once. Answers for other players, or when the feed is not an applicant, change
    // nothing.
    if (Applied || MemberId != ServerModels().PlayerId() || !feed.IsApplicant())
        return flags;
    Applied = true;
    flags.Flag4 = true;
    if (Accepted) {
        if (Player->Count() > 0)
            ServerModels().ParseMatchServerData(Player);
        // JoinGroup retires the stored items, this one possibly among them; it stays alive in
        // retired_ while this method finishes.
        feed.JoinGroup(Role);
        ServerModels().PostEvent(600, {});
        ServerModels().PostEvent(601, {});
        flags.Refresh = true;
    } else {
        feed.LeaveGroup();
    }
    return flags;
}

void MembershipFeedItem::Parse(const std::string& id, const JsonObject* d)
{
    FeedMessageItem::Parse(id, d);
    const JsonObjectRef& data = JsonDict::GetDict(d, kDataKey);
    EventType = JsonDict::GetInt(data, kEventTypeKey, 0);
    Role = JsonDict::GetInt(data, kRoleKey, 0);
}

// Acts once per item. Types 2 and 6 end a membership, 3 and 4 carry a new role, 1 just raises
// Flag5; other types, 5 included, only mark the item as applied.
FeedChangeFlags MembershipFeedItem::GetChangeFlags()
{
    FeedChangeFlags flags;
    if (Applied)
        return flags;
    Applied = true;
    ServerModelServices& s = ServerModels();
    bool own = MemberId == s.PlayerId();
    ServerFeedModel& feed = ServerFeedModel::ForPlayer();
    switch (EventType) {
    case 1:
        flags.Flag5 = true;
        break;
    case 2:
    case 6:
        if (own) {
            // Tracked before LeaveGroup, which clears the group id that the event reports.
            s.Track(kLeaveTracker, kLeaveEvent, {{"groupId", feed.Id}, {"eventType", std::to_string(EventType)}});
            feed.LeaveGroup();
            flags.Flag4 = true;
        } else {
            // The empty second argument means no item is exempt from the search.
            flags.ChangedSecondary = feed.RemoveFirstAccepting(MemberId, "");
        }
        flags.Flag5 = true;
        break;
    case 3:
    case 4:
        if (own) {
            feed.Number = Role;
            flags.Flag4 = true;
        }
        flags.Flag5 = true;
        break;
    default:
        break;
    }
    return flags;
}

void FeedItem::PrepareView(FeedRowView& view)
{
    ViewPrepared = true;
    view.SetActive(true);
    for (int32_t i = 0; i < view.ChildCount(); ++i)
        if (view.ChildName(i) != kKeptChildName)
            view.SetChildActive(i, false);
}

// Fills a feed row for this entry. A null view throws, while a widget the row lacks is skipped.
// PrepareView runs first because it hides the row's children, after which the needed widgets are
// switched on.
void MembershipFeedItem::SetupView(FeedRowView* view)
{
    if (view == nullptr)
        throw std::invalid_argument("MembershipFeedItem::SetupView: null view");
    ViewShown = true;
    PrepareView(*view);
    view->Rename(kRowName);
    FeedRowWidget* icon = view->FindWidget(kIconWidget);
    FeedRowWidget* label = view->FindWidget(kLabelWidget);
    FeedRowWidget* button = view->FindWidget(kButtonWidget);
    FeedRowWidget* frame = view->FindWidget(kFrameWidget);
    TimeWidget = view->FindWidget(kTimeWidget);
    if (EventType >= 1 && EventType <= 6 && label) {
        std::vector<std::pair<std::string, std::string>> args;
        // Type 6 passes the name under its own argument, 3 and 4 add the role text, and 1, 2 and 5
        // need the name alone. The argument names must match the placeholders in the texts chosen
        // by TemplateKey.
        if (EventType == 6)
            args = {{kRemovedArg, MemberName}};
        else if (EventType == 3 || EventType == 4)
            args = {{kMemberArg, MemberName}, {kRoleArg, GroupProfile::RoleText(Role)}};
        else
            args = {{kMemberArg, MemberName}};
        label->SetText(ServerModels().Format(TemplateKey(EventType), args));
    }
    if (icon)
        icon->SetVisible(false);
    if (label) {
        label->SetVisible(true);
        label->SetColour(kTextColour);
    }
    if (button)
        button->SetVisible(false);
    if (TimeWidget)
        TimeWidget->SetVisible(true);
    if (frame)
        frame->SetVisible(true);
}

const char* MembershipFeedItem::TemplateKey(int32_t eventType)
{
    static constexpr const char* keys[6] = {"TextFeedMemberJoined", "TextFeedMemberLeft",  "TextFeedMemberPromoted",
                                            "TextFeedMemberDemoted", "TextFeedMemberNamed", "TextFeedMemberRemoved"};
    // Types count from 1 and the array from 0: type 3 gives keys[2], the promoted text.
    return eventType >= 1 && eventType <= 6 ? keys[eventType - 1] : "";
}

// ---- ServerFeedModel

ServerFeedModel& ServerFeedModel::ForPlayer()
{
    auto& feed = PlayerFeed();
    if (!feed)
        feed = std::make_unique<ServerFeedModel>();
    return *feed;
}

// References obtained from ForPlayer end here and must be fetched again.
void ServerFeedModel::ResetForPlayer() { PlayerFeed().reset(); }

void ServerFeedModel::RequestFeed()
{
    if (!ServerModels().IsWebSocketOpen() || !IsMember())
        return;
    std::string anchor = AnchorId;
    // Requested records that a call was queued; Loaded follows only when a reply brings a usable
    // array.
    Requested = true;
    ApiParams params;
    params.Set(kIdKey, Id);
    params.Set(kAnchorParam, anchor);
    ApiCall::Create()->QueueRequest(kFeedPath, std::move(params),
                                    [this](int32_t code, const JsonObjectRef& response) { OnFeedResponse(code, response); });
}

void ServerFeedModel::OnFeedResponse(int32_t code, const JsonObjectRef& response)
{
    if (code != 0 || !response)
        return;
    const JsonValue* data = response->Find(FeedItem::kDataKey);
    if (data == nullptr || data->Kind() != JsonKind::Array)
        return;
    // Loaded in bulk without notification, so old join and leave entries are listed but not acted
    // on again. An empty array still counts as loaded.
    ApplyItems(data->AsArray().get(), false);
    Loaded = true;
}

std::unique_ptr<FeedItem> ServerFeedModel::CreateItem(const JsonObject* d)
{
    // A missing kind reads as 0 and gives a message item. Unlisted kinds, 4 included, give null,
    // which Upsert passes on and ApplyItems skips.
    switch (JsonDict::GetInt(d, FeedItem::kKindKey, 0)) {
    case 0: return std::make_unique<FeedMessageItem>();
    case 1: return std::make_unique<FeedContributionItem>();
    case 2: return std::make_unique<FeedApplicationItem>();
    case 3: return std::make_unique<MembershipFeedItem>();
    case 5: return std::make_unique<FeedJoinAnswerItem>();
    default: return nullptr;
    }
}

FeedItem* ServerFeedModel::Upsert(const std::string& id, const JsonObject* d)
{
    for (auto& item : Items) {
        if (item->Id == id) {
            // Updated in place, so the item keeps its type and Applied mark. One that turns
            // inactive stays in the list but drops out of the active count.
            item->Parse(id, d);
            return item.get();
        }
    }
    std::unique_ptr<FeedItem> item = CreateItem(d);
    if (!item)
        return nullptr;
    // The first entry created while the list is empty becomes the anchor that RequestFeed sends;
    // this happens before the active check, so an inactive entry can set it too.
    if (Items.empty())
        AnchorId = id;
    item->Parse(id, d);
    if (!item->IsActive) {
        // Not stored: kept alive until the next batch so the caller may read it.
        transient_ = std::move(item);
        return transient_.get();
    }
    Items.push_back(std::move(item));
    return Items.back().get();
}

void ServerFeedModel::ApplyItems(const JsonArray* list, bool notify)
{
    ServerModelServices& s = ServerModels();
    FeedChangeFlags flags;
    size_t count = list ? list->Count() : 0;
    for (size_t i = 0; i < count; ++i) {
        const JsonObjectRef& d = JsonDict::GetDictAt(list, static_cast<int32_t>(i));
        if (!notify) {
            Upsert(FeedItem::IdOf(d.get()), d.get());
            continue;
        }
        // Counted before Upsert and again after GetChangeFlags, so the difference covers both.
        // With 4 active items, a new active leave entry that also removes an active application
        // ends at 4: CountUnchanged is set beside the ChangedSecondary from the item itself.
        int32_t before = GetActiveCount();
        FeedItem* item = Upsert(FeedItem::IdOf(d.get()), d.get());
        if (item == nullptr)
            continue;
        bool primary = item->IsPrimaryKind();
        flags.Merge(item->GetChangeFlags());
        int32_t after = GetActiveCount();
        if (before == after) {
            flags.CountUnchanged = true;
        } else {
            (primary ? flags.ChangedPrimary : flags.ChangedSecondary) = true;
            // Only growth counts as an own item added; an own item turning inactive changes the
            // count downward and sets just the changed flag.
            if (after > before &&
                ReadText(JsonDict::GetDict(d, FeedItem::kDataKey).get(), kSenderKey, "") == s.PlayerId())
                flags.OwnItemAdded = true;
        }
    }
    // Only now are removed and unstored items destroyed, since the loop no longer holds pointers
    // to them.
    transient_.reset();
    retired_.clear();
    s.LogWarning(std::string("ServerFeedModel: primary ") + (flags.ChangedPrimary ? "1" : "0") + " secondary " +
                 (flags.ChangedSecondary ? "1" : "0") + " unchanged " + (flags.CountUnchanged ? "1" : "0"));
    if (notify)
        Notify(flags);
    else
        s.PostEvent(602, {});
    if (s.IsFeedNoticeOn())
        s.PostEvent(514, {});
}

int32_t ServerFeedModel::GetActiveCount() const
{
    return static_cast<int32_t>(
        std::count_if(Items.begin(), Items.end(), [](const auto& item) { return item->IsActive; }));
}

void ServerFeedModel::RemoveItem(const std::string& id)
{
    auto it = std::find_if(Items.begin(), Items.end(), [&](const auto& item) { return item->Id == id; });
    if (it != Items.end()) {
        // Ownership moves out before the erase, so the item outlives its place in the list until
        // the next ApplyItems ends.
        retired_.push_back(std::move(*it));
        Items.erase(it);
    }
}

bool ServerFeedModel::RemoveFirstAccepting(const std::string& value, const std::string& exceptId)
{
    for (auto it = Items.begin(); it != Items.end(); ++it) {
        if (!exceptId.empty() && (*it)->Id == exceptId)
            continue;
        if ((*it)->Accepts(value)) {
            retired_.push_back(std::move(*it));
            Items.erase(it);
            // Returning at once limits the removal to one item and avoids using the iterator that
            // erase has invalidated.
            return true;
        }
    }
    return false;
}

std::string ServerFeedModel::SeenKey() const
{
    return ServerModels().PlayerId() + kPrefSeparator + Id + kPrefSeparator + kPrefSuffix;
}

int64_t ServerFeedModel::GetLastSeenTime()
{
    // Zero means not read yet. Empty text, trailing characters as in "12x", or a stored 0 all
    // become 1, so the preference is parsed once and then served from the field.
    if (LastSeenTime != 0)
        return LastSeenTime;
    std::string text = ServerModels().GetPrefString(SeenKey(), "");
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0)
        value = 1;
    LastSeenTime = value;
    return value;
}

void ServerFeedModel::SetLastSeenTime(int64_t t)
{
    LastSeenTime = t;
    ServerModels().SetPrefString(SeenKey(), std::to_string(t));
    // Posted after both the field and the preference are written, so listeners see the new time.
    ServerModels().PostEvent(604, {});
}

// Keeps Id, which RequestFeed sends, but drops the items and anchor from before the join so that
// the next request starts from an empty feed.
void ServerFeedModel::JoinGroup(int32_t role)
{
    Number = role;
    State = 2;
    PendingRequestId.clear();
    RetireAll();
    AnchorId.clear();
    Loaded = Requested = false;
}

void ServerFeedModel::RetireAll()
{
    for (auto& item : Items)
        retired_.push_back(std::move(item));
    Items.clear();
}

void ServerFeedModel::Notify(const FeedChangeFlags& flags)
{
    ServerModelServices& s = ServerModels();
    // A refresh replaces the other events; when its reply is applied, ApplyItems posts 602
    // instead.
    if (flags.Refresh) {
        RequestFeed();
        return;
    }
    if (flags.ChangedPrimary) {
        s.PostEvent(608, {});
        if (flags.OwnItemAdded)
            s.PostEvent(613, {});
    }
    if (flags.ChangedSecondary) {
        s.PostEvent(609, {});
        if (flags.OwnItemAdded)
            s.PostEvent(614, {});
    } else if (flags.CountUnchanged) {
        s.PostEvent(610, {});
    }
    if (flags.Flag4)
        s.PostEvent(600, {});
    if (flags.Flag5)
        s.PostEvent(607, {});
    s.PostEvent(603, {});
}

// Clears the group's id as well, so a caller that still needs it must read it first. Items are
// retired, not destroyed, because the call can come from one of them.
void ServerFeedModel::LeaveGroup()
{
    Id.clear();
    Text.clear();
    PendingRequestId.clear();
    AnchorId.clear();
    Emblem = Number = State = 0;
    RetireAll();
    Loaded = Requested = false;
}

} // namespace zz::game::models

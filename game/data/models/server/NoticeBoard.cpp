/*
 * Keeps the list of notices that apply to this client and region, and carries out marking as seen,
 * claiming and deleting. Request fetches the list, OnListResponse passes its data to Load, and
 * Load replaces Notices and schedules the next Request for the earliest end time. Seen marks live
 * in the preferences, so they survive a reload. Claim and Delete share one lock from queueing
 * until the answer, and then look the notice up by id, since a reload may have replaced the
 * objects meanwhile. Events 3401 to 3405 announce the changes.
 */
#include "game/data/models/server/NoticeBoard.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/models/server/ServerModelServices.h"
#include "game/network/web/ApiCall.h"

namespace zz::game::models
{
namespace
{
// Returns the owning slot itself, so that ResetInstance can empty it and get_Instance can fill it
// again.
std::unique_ptr<NoticeBoard>& Board()
{
    static std::unique_ptr<NoticeBoard> board;
    return board;
}

// The text of one language, else that of language 0.
std::string LocalText(const JsonObject* texts, JsonKey block, const std::string& lang, const std::string& fallback)
{
    const JsonObjectRef& sub = JsonDict::GetDict(texts, block);
    std::string text = ReadText(sub.get(), FromUtf8(lang).c_str());
    // An empty text counts as missing, so a language present with "" also falls back.
    return text.empty() ? ReadText(sub.get(), FromUtf8(fallback).c_str()) : text;
}

void SetClockFrom(const JsonObjectRef& response)
{
    // Without this check an answer lacking the time would set the clock to the default 0.
    if (response && response->Contains(NoticeBoard::kServerTimeKey))
        ServerModels().SetServerClock(JsonDict::GetLong(response, NoticeBoard::kServerTimeKey, 0));
}
} // namespace

NoticeAttachment::NoticeAttachment(const JsonObject* d, const std::string& caption) : Caption(caption)
{
    Kind = JsonDict::GetInt(d, kKindKey, 0);
    // Runs before the reference is read, because Kind picks its form: an unknown kind 7 becomes 0
    // and takes the text branch.
    if (Kind < 0 || Kind > 4)
        Kind = 0;
    Amount = JsonDict::GetInt(d, kAmountKey, 0);
    if (Kind == 1) {
        RefNumber = ReadIntFlexible(d, kRefKey, 0);
    } else {
        // A numeric reference is taken as its decimal text.
        const JsonValue* ref = d ? d->Find(kRefKey) : nullptr;
        if (ref && ref->Kind() == JsonKind::Int64)
            RefText = std::to_string(ref->AsInt64());
        else if (ref && ref->Kind() == JsonKind::Int32)
            RefText = std::to_string(ref->AsInt32());
        else if (ref && ref->Kind() == JsonKind::String)
            RefText = ToUtf8(ref->AsString());
        // Marks that the reference, if there is one, is in RefText; only kind 1 uses the number.
        RefNumber = -1;
    }
}

// The client list and the region list must both admit the notice. An absent or empty list sets no
// restriction, so a notice with neither applies everywhere.
bool Notice::IsApplicable(const JsonObject* d)
{
    ServerModelServices& s = ServerModels();
    const JsonArrayRef& clients = JsonDict::GetList(d, kClientsKey);
    if (clients->Count() > 0) {
        std::string kind = LowerAscii(s.LaunchKindName());
        bool listed = false;
        for (size_t i = 0; i < clients->Count() && !listed; ++i) {
            const JsonValue& v = (*clients)[i];
            listed = v.Kind() == JsonKind::String && ToUtf8(v.AsString()) == kind;
        }
        if (!listed)
            return false;
    }
    const JsonArrayRef& regions = JsonDict::GetList(d, kRegionsKey);
    if (regions->Count() == 0)
        return true;
    std::string region = LowerAscii(s.RegionCode());
    for (size_t i = 0; i < regions->Count(); ++i) {
        const JsonValue& v = (*regions)[i];
        // A wrong-kind element is skipped; one bad entry must not drop the list.
        if (v.Kind() != JsonKind::String) {
            s.LogWarning(std::string(kBadRegionWarning) + "regions " + JsonKindName(v.Kind()));
            continue;
        }
        std::string element = LowerAscii(ToUtf8(v.AsString()));
        if (element == region || element == kRegionWildcard)
            return true;
    }
    // No entry matched; a list holding only wrong-kind entries ends here too and hides the notice.
    return false;
}

Notice::Notice(const JsonObject* d)
{
    ServerModelServices& s = ServerModels();
    Id = ReadText(d, kIdKey);
    // Needs Id, which is part of the preference key, so it must follow the line above.
    Seen = NoticeBoard::IsSeenStored(Id);
    Name = ReadText(d, kNameKey);
    StartTime = JsonDict::GetLong(d, kStartKey, 0);
    EndTime = JsonDict::GetLong(d, kEndKey, 0);
    Order = JsonDict::GetInt(d, kOrderKey, 0);
    Link = ReadText(d, kLinkKey);
    std::string lang = s.LanguageName();
    std::string fallback = s.FallbackLanguageName();
    const JsonObjectRef& texts = JsonDict::GetDict(d, kTextsKey);
    Title = LocalText(texts.get(), kTitleKey, lang, fallback);
    Body = LocalText(texts.get(), kBodyKey, lang, fallback);
    // Read before the attachments are built, as each of them is given this caption.
    AttachmentCaption = LocalText(texts.get(), kAttachmentsKey, lang, fallback);
    ExtraText = LocalText(texts.get(), kExtraKey, lang, fallback);
    const JsonArrayRef& list = JsonDict::GetList(d, kAttachmentsKey);
    for (size_t i = 0; i < list->Count(); ++i)
        Attachments.emplace_back(JsonDict::GetDictAt(list, static_cast<int32_t>(i)).get(), AttachmentCaption);
    // 0 means nothing attached, 1 unclaimed and 2 claimed. Claim accepts only 1 and Delete refuses
    // it; the claimed flag is ignored when there are no attachments.
    State = Attachments.empty() ? 0 : JsonDict::GetBool(d, kClaimedKey, false) ? 2 : 1;
    DisplayStyle = JsonDict::GetInt(JsonDict::GetDict(d, kDisplayKey), kStyleKey, 1);
}

NoticeBoard* NoticeBoard::get_Instance()
{
    auto& board = Board();
    if (!board)
        board = std::make_unique<NoticeBoard>();
    return board.get();
}

// The next get_Instance starts with a new board.
void NoticeBoard::ResetInstance() { Board().reset(); }

void NoticeBoard::Request()
{
    // The callback fetches the board anew instead of capturing this, so an answer arriving after
    // ResetInstance doesn't reach a destroyed object.
    ApiCall::Create()->QueueRequest(kListPath, ApiParams(), [](int32_t code, const JsonObjectRef& response) {
        NoticeBoard::get_Instance()->OnListResponse(code, response);
    });
}

void NoticeBoard::OnListResponse(int32_t code, const JsonObjectRef& response)
{
    // A failed request leaves the current list and its timer as they were.
    if (code != 0)
        return;
    Load(JsonDict::GetDict(response, kDataKey).get());
    // Follows the 3401 that Load posts, so the new list is in place for both events.
    ServerModels().PostEvent(3402, {});
}

void NoticeBoard::Load(const JsonObject* data)
{
    ServerModelServices& s = ServerModels();
    HasUnseen = false;
    std::vector<std::unique_ptr<Notice>> list;
    // Starts at the largest value so that any end time replaces it: ends of 500, 300 and 900 give
    // 300. It stays there if no notice applies.
    int64_t earliest = std::numeric_limits<int64_t>::max();
    const JsonArrayRef& notices = JsonDict::GetList(data, kNoticesKey);
    for (size_t i = 0; i < notices->Count(); ++i) {
        const JsonObjectRef& d = JsonDict::GetDictAt(notices, static_cast<int32_t>(i));
        if (!Notice::IsApplicable(d.get()))
            continue;
        auto notice = std::make_unique<Notice>(d.get());
        if (!notice->Seen)
            HasUnseen = true;
        earliest = std::min(earliest, notice->EndTime);
        list.push_back(std::move(notice));
    }
    s.ScheduleAt(kTimerSlot, earliest, [] { NoticeBoard::get_Instance()->Request(); });
    // Destroys the previous notices, so a Notice pointer obtained before a Load must not be used
    // after it.
    Notices = std::move(list);
    s.PostEvent(3401, {});
}

// The board keeps ownership; the pointer is good until the notice is removed or the list is
// reloaded or reset. Null if the id is unknown.
Notice* NoticeBoard::Find(const std::string& id)
{
    for (auto& n : Notices)
        if (n->Id == id)
            return n.get();
    return nullptr;
}

// Includes the player id, so players sharing a device keep separate seen marks.
std::string NoticeBoard::SeenKey(const std::string& id) { return kSeenPrefix + ServerModels().PlayerId() + id; }

// An unset preference reads as -1 and so counts as unseen.
bool NoticeBoard::IsSeenStored(const std::string& id) { return ServerModels().GetPrefInt(SeenKey(id), -1) == 1; }

void NoticeBoard::MarkSeen(Notice* notice)
{
    // A notice already seen causes no second save and no repeated events.
    if (notice == nullptr || notice->Seen)
        return;
    ServerModelServices& s = ServerModels();
    s.SetPrefInt(SeenKey(notice->Id), 1);
    s.SavePrefs();
    notice->Seen = true;
    s.PostEvent(3405, {notice->Id});
    // Must come after Seen is set, or this notice would still count as unseen; the 3401 below then
    // finds the final value.
    HasUnseen = std::any_of(Notices.begin(), Notices.end(), [](const auto& n) { return !n->Seen; });
    s.PostEvent(3401, {});
}

// Returns 0 when the request is queued, 1 for null, 2 when the lock is taken and 4 when nothing is
// left to claim. A 0 doesn't mean the claim succeeded; event 3403 reports that.
int32_t NoticeBoard::Claim(Notice* notice)
{
    if (notice == nullptr)
        return 1;
    if (notice->State != 1)
        return 4;
    ServerModelServices& s = ServerModels();
    if (!s.AcquireLock(kLock))
        return 2;
    s.OpenRewardScreen(notice->DisplayStyle);
    ApiParams params;
    params.Set(kNoticeIdParam, notice->Id);
    ApiCall::Create()->QueueRequest(kClaimPath, std::move(params), [](int32_t code, const JsonObjectRef& response) {
        ServerModelServices& s = ServerModels();
        // Released before the code is checked, so a failed claim also frees the lock for the next
        // Claim or Delete.
        s.ReleaseLock(kLock);
        if (code != 0)
            return;
        const JsonObjectRef& data = JsonDict::GetDict(response, kDataKey);
        const JsonObjectRef& player = JsonDict::GetDict(data, kPlayerKey);
        s.ParseMatchServerData(player);
        s.ApplyServerUpdate(player);
        // Shared, because the event below carries the bundle on as an untyped pointer that still
        // deletes it correctly.
        auto rewards = std::make_shared<RewardBundle>();
        rewards->Fill(JsonDict::GetDict(data, kRewardsKey));
        std::string id = ReadText(data.get(), Notice::kIdKey);
        // Done before event 3403 is posted, and does nothing if the notice has left the list by
        // now.
        NoticeBoard::get_Instance()->SetClaimed(id);
        s.ShowRewards(*rewards);
        RefreshMenuCounters();
        SetClockFrom(response);
        s.PostEvent(3403, {id, std::shared_ptr<const void>(rewards)});
    });
    return 0;
}

int32_t NoticeBoard::Delete(Notice* notice)
{
    if (notice == nullptr)
        return 1;
    // A notice with unclaimed attachments can't be deleted; it has to be claimed first. The other
    // results match those of Claim.
    if (notice->State == 1)
        return 3;
    ServerModelServices& s = ServerModels();
    if (!s.AcquireLock(kLock))
        return 2;
    ApiParams params;
    params.Set(kNoticeIdParam, notice->Id);
    ApiCall::Create()->QueueRequest(kDeletePath, std::move(params), [](int32_t code, const JsonObjectRef& response) {
        ServerModelServices& s = ServerModels();
        s.ReleaseLock(kLock);
        if (code != 0)
            return;
        // The id is at the top level of this answer, not in the data block as for Claim.
        std::string id = ReadText(response.get(), Notice::kIdKey);
        // Destroys the notice, so event 3404 carries only its id.
        NoticeBoard::get_Instance()->Remove(id);
        SetClockFrom(response);
        s.PostEvent(3404, {id});
    });
    return 0;
}

// Returns the notice it marked, or null if the id isn't on the board.
Notice* NoticeBoard::SetClaimed(const std::string& id)
{
    Notice* notice = Find(id);
    if (notice)
        notice->SetClaimed();
    return notice;
}

void NoticeBoard::Remove(const std::string& id)
{
    auto it = std::find_if(Notices.begin(), Notices.end(), [&](const auto& n) { return n->Id == id; });
    // An unknown id is ignored, as erasing the end iterator would be undefined.
    if (it != Notices.end())
        Notices.erase(it);
}

} // namespace zz::game::models

/*
 * Declares the notice list's data types and the calls that work on them. A NoticeBoard owns its
 * Notice objects through unique_ptr, and each Notice holds its NoticeAttachment entries by value.
 * Both are constructed from JSON objects, with the UTF-16 constants as key names. SetClaimed and
 * MarkSeenLocally on a Notice change that object alone, so the server and the preferences have to
 * be dealt with separately.
 */
#pragma once
// The server's notices addressed to this player: filtered by client kind
// and region, texts in the player's language, attachments to claim and a
// per-player seen marker in the preferences. Claim and delete run under
// lock kind 32. A lazily created singleton; main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/data/JsonValue.h"

namespace zz::game::models
{
class NoticeAttachment
{
public:
    static constexpr const char16_t* kKindKey = u"kind";
    static constexpr const char16_t* kAmountKey = u"amount";
    static constexpr const char16_t* kRefKey = u"ref";

    // The caption is passed beside the JSON object because it does not belong to a single
    // attachment's entry.
    NoticeAttachment(const JsonObject* d, const std::string& caption);

    int32_t Kind = 0;
    int32_t Amount = 0;
    // Starts at -1 rather than 0, so a reference number of 0 can be told from the untouched
    // default.
    int32_t RefNumber = -1;
    std::string RefText;
    std::string Caption;
};

class Notice
{
public:
    static constexpr const char16_t* kIdKey = u"id";
    static constexpr const char16_t* kNameKey = u"name";
    static constexpr const char16_t* kStartKey = u"startTime";
    static constexpr const char16_t* kEndKey = u"endTime";
    static constexpr const char16_t* kOrderKey = u"order";
    static constexpr const char16_t* kLinkKey = u"link";
    static constexpr const char16_t* kTextsKey = u"texts";
    static constexpr const char16_t* kTitleKey = u"title";
    static constexpr const char16_t* kBodyKey = u"body";
    // The caption's texts and the attachment list share one key.
    static constexpr const char16_t* kAttachmentsKey = u"attachments";
    static constexpr const char16_t* kExtraKey = u"extra";
    static constexpr const char16_t* kClaimedKey = u"claimed";
    static constexpr const char16_t* kDisplayKey = u"display";
    static constexpr const char16_t* kStyleKey = u"style";
    static constexpr const char16_t* kClientsKey = u"clients";
    static constexpr const char16_t* kRegionsKey = u"regions";
    static constexpr const char* kRegionWildcard = "all";
    static constexpr const char* kBadRegionWarning = "Notice: region entry skipped, wrong kind: ";

    explicit Notice(const JsonObject* d);
    // Static, so an entry can be judged from its JSON before a Notice is built from it.
    static bool IsApplicable(const JsonObject* d);
    // Touches memory only: State becomes 2 and no request is sent. Repeating the call changes
    // nothing more.
    void SetClaimed() { State = 2; }
    // Sets the flag without writing a preference, so the mark alone lasts no longer than this
    // object.
    void MarkSeenLocally() { Seen = true; }

    std::string Id;
    bool Seen = false;
    std::array<float, 4> Tint{1.0f, 1.0f, 1.0f, 1.0f};
    std::string Name;
    std::string Title;
    std::string Body;
    int64_t StartTime = 0;
    int64_t EndTime = 0;
    std::vector<NoticeAttachment> Attachments;
    std::string AttachmentCaption;
    int32_t State = 0;
    int32_t Mark = 0;
    int32_t DisplayStyle = 1;
    int32_t Order = 0;
    std::string ExtraText;
    std::string Link;
};

class NoticeBoard
{
public:
    static constexpr const char* kListPath = "notice/list";
    static constexpr const char* kClaimPath = "notice/claim";
    static constexpr const char* kDeletePath = "notice/delete";
    static constexpr const char16_t* kNoticeIdParam = u"noticeId";
    static constexpr const char16_t* kDataKey = u"data";
    static constexpr const char16_t* kNoticesKey = u"notices";
    static constexpr const char16_t* kPlayerKey = u"player";
    static constexpr const char16_t* kRewardsKey = u"rewards";
    static constexpr const char16_t* kServerTimeKey = u"serverTime";
    static constexpr const char* kSeenPrefix = "NoticeSeen_";
    // The services cast this number to LockKind, so a model that uses the same number competes for
    // the same lock.
    static constexpr int32_t kLock = 32;
    // ScheduleAt keeps one timer per slot, so scheduling on slot 3 from elsewhere would replace a
    // timer set for this board.
    static constexpr int32_t kTimerSlot = 3;

    static NoticeBoard* get_Instance();
    static void ResetInstance();

    void Request();
    void OnListResponse(int32_t code, const JsonObjectRef& response);
    void Load(const JsonObject* data);
    Notice* Find(const std::string& id);
    void MarkSeen(Notice* notice);
    static bool IsSeenStored(const std::string& id);
    static std::string SeenKey(const std::string& id);
    int32_t Claim(Notice* notice);
    int32_t Delete(Notice* notice);
    Notice* SetClaimed(const std::string& id);
    void Remove(const std::string& id);

    // Each notice has its own heap allocation, so a raw Notice pointer survives growth of the
    // vector but dangles once its element is erased.
    std::vector<std::unique_ptr<Notice>> Notices;
    bool HasUnseen = false;
};

} // namespace zz::game::models

#pragma once
// GroupApplicantEntry: one join application of a player group: a member
// entry plus the application's state. Officers accept or reject it through
// the web API (one request at a time, under lock kind 21); the local
// player's own application applies its outcome to the account once.
#include <cstdint>
#include <functional>
#include <string>

#include "game/data/JsonValue.h"

namespace zz::game {

namespace GroupKeys {
inline constexpr const char16_t* KeyMember = u"member";
inline constexpr const char16_t* KeyPlayerRef = u"playerRef";
inline constexpr const char16_t* KeyName = u"name";
inline constexpr const char16_t* KeyText = u"text";
inline constexpr const char16_t* KeyNumber = u"number";
inline constexpr const char16_t* KeyApplication = u"application";
inline constexpr const char16_t* KeyState = u"state";
inline constexpr const char16_t* KeyValue = u"value";
inline constexpr const char16_t* KeyOwnData = u"group";
} // namespace GroupKeys

// The neighbours: session and account models, analytics, the event bus,
// the lock registry and the localiser.
class GroupServices {
public:
    virtual ~GroupServices() = default;
    virtual std::string LocalPlayerId() = 0;
    virtual std::string AccountId() = 0;
    virtual std::string AccountKey() = 0;
    virtual int32_t RoleLevel() = 0;
    virtual bool InGroup() = 0;
    virtual void ClearGroup() = 0;
    virtual void ParseServerData(const JsonObjectRef& data) = 0;
    virtual void JoinGroup(int32_t roleLevel) = 0;
    virtual void LogGroupJoin() = 0;
    virtual void LogGroupJoinExtra() = 0;
    virtual void PostEvent(int32_t id) = 0;
    virtual bool AcquireLock(int32_t kind, const char* requester) = 0;
    virtual void ReleaseLock(int32_t kind, const char* requester) = 0;
    virtual std::string Localize(const char* key) = 0;
};

// The row of the group screen the entry fills.
class ApplicantRowView {
public:
    virtual ~ApplicantRowView() = default;
    virtual void SetName(const std::string& name) = 0;
    virtual void SetContentActive(bool active) = 0;
    virtual void SetTitle(const std::string& text) = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetStatus(bool shown, const std::string* text) = 0;
    virtual void SetButtons(bool shown, std::function<void()> onAccept, std::function<void()> onReject) = 0;
};

class GroupMemberEntry {
public:
    virtual ~GroupMemberEntry() = default;
    void Init(const std::string& userId, const JsonObjectRef& entry);

    std::string userId;
    std::string playerRef;
    std::string displayName;
    std::string secondText;
    int32_t number = 0;
    bool viewBound = false;
};

class GroupApplicantEntry : public GroupMemberEntry {
public:
    static constexpr int32_t kLockKind = 21;
    static constexpr const char* kRowName = "ApplicantRow";
    static constexpr const char* kAcceptRequester = "GroupApplicantEntry.Accept";
    static constexpr const char* kRejectRequester = "GroupApplicantEntry.Reject";

    struct Outcome {
        bool concerned = false;
        bool joined = false;
    };

    explicit GroupApplicantEntry(GroupServices& services) : services_(services) {}
    void Init(const std::string& userId, const JsonObjectRef& entry);
    void BindView(ApplicantRowView& view);
    void Unbind() { viewBound = false; }
    void Accept();
    void Reject();
    Outcome ApplyOutcome();
    int32_t Query() const { return 0; }

    int32_t state = 0;
    int32_t value = 0;
    bool processed = false;
    JsonObjectRef ownData;

private:
    bool IsLocalPlayer();
    GroupServices& services_;
};

} // namespace zz::game

#pragma once
// The meta-game's lists of timed items from the server: TimedListItem (the
// entry's owner, its server time and the elapsed seconds), the factory by
// item type (type 5 is a match), and MatchListItem: an open match to join
// (state 0), a running one (1) or a finished one to watch (2), bound to a
// row view that the game's UI provides. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/data/JsonValue.h"
#include "game/flow/match/RunningMatch.h"

namespace zz::game
{
// A list row as the item drives it: named parts shown or hidden, labels,
// buttons (shown, enabled, click) and per participant row its name,
// highlight, icons and click.
class IMatchRowView
{
public:
    virtual ~IMatchRowView() = default;
    virtual void SetShown(bool) {}
    virtual void SetObjectName(const std::string&) {}
    virtual void ShowPart(const std::string&, bool) {}
    virtual void SetLabel(const std::string&, const std::string&) {}
    virtual void SetButton(const std::string&, bool shown, std::function<void()> click) {}
    virtual void SetButtonEnabled(const std::string&, bool) {}
    virtual void SetRowName(int32_t, const std::string&) {}
    virtual void SetRowHighlight(int32_t, bool) {}
    virtual void SetRowIcon(int32_t, int32_t, const std::string&) {}
    virtual void SetRowClick(int32_t, std::function<void()>) {}
};

class TimedListItem
{
public:
    static constexpr const char16_t* kTimeKey = u"time";
    static constexpr const char16_t* kTextsKey = u"texts";
    static constexpr const char16_t* kValueKey = u"value";

    virtual ~TimedListItem() = default;
    virtual void Init(const std::string& owner, const JsonObject* entry);
    virtual void Update();
    bool IsActive() const { return active; }
    bool IsBound() const { return bound; }
    const std::string& GetOwnerId() const { return ownerId; }
    int64_t GetEntryTime() const { return entryTime; }
    // Seconds since the entry's server time, by the server clock.
    int64_t Elapsed() const;

    std::string ownerId;
    int64_t entryTime = 0;
    bool bound = false;
    bool active = true;
    std::array<std::string, 3> texts;
    int32_t value = 0;
    IMatchRowView* timerView = nullptr;
};

// "12s", "5m", "3h", "2d": the largest whole unit.
std::string FormatDurationCoarse(int64_t seconds);

struct ListItemFactory
{
    // Type 5: a match; other types belong to their own lists (none here).
    static std::unique_ptr<TimedListItem> Create(int32_t type);
};

// One participant row of a running or finished match.
class ParticipantRow
{
public:
    ParticipantRow(IMatchRowView* view, int32_t row) : view(view), row(row), nameLabel("Name" + std::to_string(row)) {}
    void Fill(const MatchParticipant* participant, bool highlighted);
    void OnClicked() const;

    IMatchRowView* view;
    int32_t row;
    std::string nameLabel;
    std::string participantId;
};

class MatchListItem final : public TimedListItem
{
public:
    static constexpr int32_t kRunningLimitSeconds = 600;
    static constexpr const char* kOpenLimitKey = "OpenMatchSeconds";
    static constexpr const char* kRowName = "MatchListItem";
    static constexpr const char* kTitleKey = "TextMatchOpenTitle";
    static constexpr const char* kJoinFailedKey = "TextMatchJoinFailed";
    static constexpr const char* kJoinClosedKey = "TextMatchJoinClosed";
    static constexpr const char* kJoinPath = "match/join";
    static constexpr const char* kLogPath = "match/log";
    static constexpr const char16_t* kDataKey = u"data";
    // The client's version: a finished match of an older one cannot be watched.
    static inline int32_t clientVersion = 1;

    void Init(const std::string& owner, const JsonObject* entry) override;
    void Bind(IMatchRowView* row);
    void Refresh();
    void Update() override;
    void Unbind();
    void OnWatchClicked();
    void OnWatchResponse(bool cancelled, const JsonObjectRef& response);
    void OnJoinClicked();
    void OnJoinResponse(int32_t code, const JsonObjectRef& response);
    void CheckExpiry();

    int32_t GetState() const { return state; }
    const RunningMatchInfo& GetMatch() const { return match; }

    IMatchRowView* view = nullptr;
    // The row's controls in use (empty: none).
    std::string countdownLabel;
    std::string joinButton;
    std::string watchButton;
    std::vector<ParticipantRow> rows;

private:
    // Answers arriving after the item is gone see it expired.
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
    int32_t state = 0;
    int32_t rewardCount = 0;
    bool extraShown = false;
    int32_t level = 0;
    RunningMatchInfo match;
};

} // namespace zz::game

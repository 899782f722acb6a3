/*
 * Describes the task board from the inside out: a handler owns the task entries, and each entry
 * holds its theme by value. The four action methods take a pointer to an entry and return a code
 * at once, while the server's answer arrives later through a private callback. That callback is
 * given the task's id and not its pointer, because the list may have been loaded again in the
 * meantime.
 */
#pragma once
// The client side of the server's task board: a short list of timed tasks
// with their states, progress, deadlines, prices, rewards and colours.
// Claim, replace, unlock and renew are requests under lock kind 33; each
// returns a code the screens turn into messages. A lazily created
// singleton; main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/data/JsonValue.h"
#include "game/data/models/server/ServerModelServices.h"

namespace zz::game::models
{
using Colour = std::array<float, 4>;

// A name and five colours. A theme made without data has an empty name and is white throughout.
class TaskTheme
{
public:
    static constexpr const char16_t* kThemeKey = u"theme";
    static constexpr const char16_t* kColourKeys[5] = {u"colour1", u"colour2", u"colour3", u"colour4", u"colour5"};
    // The same white as the members' initial 1, 1, 1, 1.
    static constexpr const char* kDefaultColour = "FFFFFF";

    TaskTheme() = default;
    explicit TaskTheme(const JsonObject* d);
    // Six hexadecimal digits; any other character counts as 15.
    static Colour ParseColour(const std::string& text);

    std::string ThemeName;
    Colour Colour1{1, 1, 1, 1};
    Colour Colour2{1, 1, 1, 1};
    Colour Colour3{1, 1, 1, 1};
    Colour Colour4{1, 1, 1, 1};
    Colour Colour5{1, 1, 1, 1};
};

// One task as the screens see it. There is no default constructor, so a new entry has to be built
// through a JsonObject pointer.
class TaskEntry
{
public:
    static constexpr const char16_t* kStateKey = u"state";
    static constexpr const char16_t* kIdKey = u"id";
    static constexpr const char16_t* kTitleKey = u"title";
    static constexpr const char16_t* kDescriptionKey = u"description";
    static constexpr const char16_t* kProgressKey = u"progress";
    static constexpr const char16_t* kTargetKey = u"target";
    static constexpr const char16_t* kIconKey = u"icon";
    static constexpr const char16_t* kRewardKey = u"reward";
    static constexpr const char16_t* kRewardNameKey = u"name";
    static constexpr const char16_t* kUnlockPriceKey = u"unlockPrice";
    static constexpr const char16_t* kRenewPriceKey = u"renewPrice";
    static constexpr const char16_t* kMarkerKey = u"marker";
    static constexpr const char16_t* kDeadlineFinishedKey = u"deadlineFinished";
    static constexpr const char16_t* kDeadlineLockedKey = u"deadlineLocked";
    static constexpr const char16_t* kDeadlineActiveKey = u"deadlineActive";
    static constexpr const char16_t* kSortOrderKey = u"sortOrder";
    static constexpr const char* kFixedMarker = "fixed";
    // Shared by icon and theme names.
    static constexpr const char* kNamePrefix = "task_";

    explicit TaskEntry(const JsonObject* d);
    // Reaching the target is not enough, the state must be 1 as well. With Target 5, a Progress of
    // 5 or 7 passes in state 1, and neither passes in state 0.
    bool IsCompletable() const { return State == 1 && Progress >= Target; }
    int64_t GetDeadline() const;

    int32_t State = 0;
    int32_t Id = 0;
    std::string Title;
    std::string Description;
    int32_t Progress = 0;
    // Starts at 1 and not 0, so that an entry with no progress does not already meet its target.
    int32_t Target = 1;
    bool IsNew = false;
    int32_t SeenProgress = 0;
    bool IsFixed = false;
    TaskTheme Theme;
    // The three deadlines start at -1, the value of ServerDataHandler::NoDeadline, so 0 remains a
    // real time.
    int64_t DeadlineFinished = -1;
    int64_t DeadlineLocked = -1;
    int64_t DeadlineActive = -1;
    int32_t UnlockPrice = 0;
    int32_t RenewPrice = 0;
    TaskReward Reward;
    std::string IconName;
    std::string RewardText;
    int32_t SortOrder = 0;
};

// Holds the list together with the times and the attention flag that go with it.
class ServerDataHandler
{
public:
    // Narrower than the 64-bit deadline fields, but comparing them is sound: widening keeps the
    // sign, so -1 stays -1.
    static constexpr int32_t NoDeadline = -1;
    static constexpr const char* kListPath = "task/list";
    static constexpr const char* kClaimPath = "task/claim";
    static constexpr const char* kReplacePath = "task/replace";
    static constexpr const char* kUnlockPath = "task/unlock";
    static constexpr const char* kRenewPath = "task/renew";
    static constexpr const char16_t* kTaskIdParam = u"taskId";
    static constexpr const char16_t* kDataKey = u"data";
    static constexpr const char16_t* kTasksKey = u"tasks";
    static constexpr const char16_t* kListKey = u"list";
    static constexpr const char16_t* kNextActionKey = u"nextActionTime";
    static constexpr const char16_t* kPlayerKey = u"player";
    static constexpr const char16_t* kRewardsKey = u"rewards";
    static constexpr const char16_t* kServerTimeKey = u"serverTime";
    static constexpr int32_t kLock = 33;
    static constexpr int32_t kTimerSlot = 4;
    static constexpr int64_t kMinRefreshDelay = 30;
    static constexpr int32_t kTaskTracker = 9;
    static constexpr const char* kProgressEvent = "task_progress";
    static constexpr int32_t kBoardChanged = 99;

    static ServerDataHandler* get_Instance();
    static void ResetInstance();

    void Request();
    void OnListResponse(int32_t code, const JsonObjectRef& response);
    void Load(const JsonObject* d);
    // A player update: the task list inside it, when it carries one.
    void ReadUpdate(const JsonObject* response);
    void UpdateProgress(const JsonObject* d);
    void MarkProgressSeen();
    // Lowers the flag alone; the tasks and their seen progress stay as they are.
    void ClearAttention() { NeedsAttention = false; }
    bool IsActionReady() const;
    void FillPlaceholders();
    int32_t Claim(TaskEntry* task);
    int32_t Replace(TaskEntry* task);
    int32_t Unlock(TaskEntry* task);
    int32_t Renew(TaskEntry* task);

    // Entries are held by pointer, so a TaskEntry* given to a caller survives growth of the
    // vector. It ends when its entry is removed or the list is cleared.
    std::vector<std::unique_ptr<TaskEntry>> Tasks;
    bool NeedsAttention = false;
    int64_t NextActionTime = 0;
    int64_t RequestedAt = 0;

private:
    // Tells the four requests apart, so one send and one response method can serve them all.
    enum class Action { Claim, Replace, Unlock, Renew };
    // Takes the entry by reference, so a null task has to be dealt with before this call.
    int32_t Send(Action action, const TaskEntry& task);
    void OnActionResponse(Action action, int32_t taskId, int32_t code, const JsonObjectRef& response);
    static void ReportProgress(const TaskEntry& task);
};

} // namespace zz::game::models

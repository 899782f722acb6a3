/*
 * Keeps the player's task list in step with the server and sends the claim, replace, unlock and
 * renew actions. Request leads through OnListResponse to Load, which rebuilds the list and
 * schedules the next Request, so each successful load sets up its own refresh. The actions check
 * their conditions locally and return a non-zero code on refusal; otherwise Send takes the lock
 * and OnActionResponse releases it. Callbacks fetch the singleton again instead of capturing it,
 * so they survive a ResetInstance. Load destroys the old TaskEntry objects, so pointers to them
 * must not be kept across it.
 */
#include "game/data/models/server/TaskBoard.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/network/web/ApiCall.h"

namespace zz::game::models
{
namespace
{
// Returned by reference so that get_Instance can fill the holder and ResetInstance can empty it.
// The static is built on first use, which avoids depending on the initialisation order of other
// files.
std::unique_ptr<ServerDataHandler>& Handler()
{
    static std::unique_ptr<ServerDataHandler> handler;
    return handler;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Anything that is not a hex digit counts as F, so a bad text still gives a colour instead of
    // an error.
    return 15;
}
} // namespace

// ---- TaskTheme

Colour TaskTheme::ParseColour(const std::string& text)
{
    // Positions past the end also read as F, which makes missing channels full: "FF80" gives red
    // 1.0, green 128/255 or about 0.5, and blue 255/255 = 1.0. Characters after the sixth are
    // ignored and alpha is fixed at 1. A leading # is not skipped; it would count as a digit and
    // shift the rest.
    auto digit = [&](size_t i) { return i < text.size() ? HexDigit(text[i]) : 15; };
    auto byte = [&](size_t i) { return static_cast<float>(digit(i) * 16 + digit(i + 1)) / 255.0f; };
    return {byte(0), byte(2), byte(4), 1.0f};
}

TaskTheme::TaskTheme(const JsonObject* d)
{
    std::string name = ReadText(d, kThemeKey);
    // The prefix is added only to a real name, so an empty ThemeName still means that no theme was
    // given.
    ThemeName = name.empty() ? std::string() : TaskEntry::kNamePrefix + name;
    // Pairs each member with the key at the same index in kColourKeys, so the two orders must stay
    // equal. A missing colour falls back to kDefaultColour.
    Colour* colours[5] = {&Colour1, &Colour2, &Colour3, &Colour4, &Colour5};
    for (int i = 0; i < 5; ++i)
        *colours[i] = ParseColour(ReadText(d, kColourKeys[i], kDefaultColour));
}

// ---- TaskEntry

TaskEntry::TaskEntry(const JsonObject* d)
{
    // The object may be null: Load passes null for an element that is not an object, and
    // FillPlaceholders does so for each entry. State is read first because it decides which fields
    // follow.
    State = JsonDict::GetInt(d, kStateKey, 0);
    SeenProgress = 0;
    Id = ReadIntFlexible(d, kIdKey, 0);
    // Above state 1 the texts, progress, target and reward are not read and keep their member
    // defaults, so code handling such a task must not rely on them.
    if (State <= 1) {
        ServerModelServices& s = ServerModels();
        Title = s.Localize(ReadText(d, kTitleKey));
        Description = s.Localize(ReadText(d, kDescriptionKey));
        Progress = JsonDict::GetInt(d, kProgressKey, 0);
        // The default is 1, not 0, so a task without progress and target reads as 0 of 1 and not
        // as completed.
        Target = JsonDict::GetInt(d, kTargetKey, 1);
        std::string icon = ReadText(d, kIconKey);
        IconName = icon.empty() ? std::string() : kNamePrefix + icon;
        const JsonObjectRef& reward = JsonDict::GetDict(d, kRewardKey);
        Reward = TaskReward(reward.get());
        RewardText = ReadText(reward.get(), kRewardNameKey);
    }
    UnlockPrice = ReadIntFlexible(d, kUnlockPriceKey, 0);
    RenewPrice = ReadIntFlexible(d, kRenewPriceKey, 0);
    // The text is lower-cased before comparing, so upper and lower case both match, provided
    // kFixedMarker itself is lower-case.
    IsFixed = LowerAscii(ReadText(d, kMarkerKey)) == kFixedMarker;
    Theme = TaskTheme(d);
    DeadlineFinished = JsonDict::GetLong(d, kDeadlineFinishedKey, ServerDataHandler::NoDeadline);
    DeadlineLocked = JsonDict::GetLong(d, kDeadlineLockedKey, ServerDataHandler::NoDeadline);
    DeadlineActive = JsonDict::GetLong(d, kDeadlineActiveKey, ServerDataHandler::NoDeadline);
    SortOrder = JsonDict::GetInt(d, kSortOrderKey, 0);
}

// Picks the one deadline that matters in the current state. In state 1 a task at 3 of 5 returns
// DeadlineActive, while one at 5 of 5 has none, since it can no longer run out unfinished. State 0
// uses DeadlineLocked and the remaining states DeadlineFinished.
int64_t TaskEntry::GetDeadline() const
{
    if (State == 1)
        return Progress < Target ? DeadlineActive : ServerDataHandler::NoDeadline;
    if (State == 0)
        return DeadlineLocked;
    return DeadlineFinished;
}

// ---- ServerDataHandler

ServerDataHandler* ServerDataHandler::get_Instance()
{
    auto& handler = Handler();
    if (!handler)
        handler = std::make_unique<ServerDataHandler>();
    return handler.get();
}

void ServerDataHandler::ResetInstance() { Handler().reset(); }

void ServerDataHandler::Request()
{
    // Stamped when the request is made, not when it is answered; Load measures the minimum refresh
    // delay from here.
    RequestedAt = ServerModels().ServerNow();
    ApiCall::Create()->QueueRequest(kListPath, ApiParams(), [](int32_t code, const JsonObjectRef& response) {
        ServerDataHandler::get_Instance()->OnListResponse(code, response);
    });
}

void ServerDataHandler::OnListResponse(int32_t code, const JsonObjectRef& response)
{
    // A failed request leaves the current tasks untouched.
    if (code != 0)
        return;
    Load(JsonDict::GetDict(JsonDict::GetDict(response, kDataKey), kTasksKey).get());
}

void ServerDataHandler::ReadUpdate(const JsonObject* response)
{
    // The tasks object sits directly in this response, without the data level that OnListResponse
    // unwraps first.
    if (response != nullptr)
        Load(JsonDict::GetDict(response, kTasksKey).get());
}

void ServerDataHandler::Load(const JsonObject* d)
{
    // A missing list key keeps the current tasks, whereas a list that is present but empty goes on
    // and clears them.
    if (d == nullptr || !d->Contains(kListKey))
        return;
    ServerModelServices& s = ServerModels();
    NextActionTime = JsonDict::GetLong(d, kNextActionKey, 0);
    NeedsAttention = false;
    int64_t now = s.ServerNow();
    // Only a future action time can trigger a refresh. The largest value stands for no time found
    // yet, so the first deadline below it wins.
    int64_t next = NextActionTime > now ? NextActionTime : std::numeric_limits<int64_t>::max();
    bool newTask = false;
    std::vector<std::unique_ptr<TaskEntry>> list;
    const JsonArrayRef& tasks = JsonDict::GetList(d, kListKey);
    for (size_t i = 0; i < tasks->Count(); ++i) {
        const JsonValue& element = (*tasks)[i];
        // An element of the wrong kind still becomes an entry, built from null, so the list keeps
        // its length.
        auto t = std::make_unique<TaskEntry>(element.Kind() == JsonKind::Object ? element.AsObject().get() : nullptr);
        int64_t deadline = t->GetDeadline();
        // A deadline already past is accepted too; the minimum delay applied below turns it into a
        // prompt refresh.
        if (deadline > NoDeadline && deadline < next)
            next = deadline;
        // Tasks still holds the previous list here, as the new one is collected separately. That
        // allows a comparison by Id before the old entries go.
        auto old = std::find_if(Tasks.begin(), Tasks.end(), [&](const auto& o) { return o && o->Id == t->Id; });
        if (old != Tasks.end()) {
            // These two fields live only on the client, so they have to be carried over or each
            // reload would forget what the player has seen.
            t->SeenProgress = (*old)->SeenProgress;
            t->IsNew = (*old)->IsNew;
            // Only a rise is reported; equal or lower progress is taken over silently.
            if ((*old)->Progress < t->Progress)
                ReportProgress(*t);
        } else {
            // Progress made before the task first appeared counts as seen, so it does not show up
            // as a fresh gain.
            t->SeenProgress = t->Progress;
            // While Tasks is empty there is nothing to compare with, so the tasks of a first load
            // are not marked as new.
            t->IsNew = !Tasks.empty();
            newTask |= t->IsNew;
        }
        list.push_back(std::move(t));
    }
    // Overflow-safe: RequestedAt + 30 never passes the largest time.
    int64_t earliest = RequestedAt > std::numeric_limits<int64_t>::max() - kMinRefreshDelay
                           ? std::numeric_limits<int64_t>::max()
                           : RequestedAt + kMinRefreshDelay;
    // The later of the two times wins, so a deadline in the past cannot cause back-to-back
    // requests. With RequestedAt 1000 and a deadline of 990 the next request is due at 1030; with
    // a deadline of 1200 it is due at 1200.
    s.ScheduleAt(kTimerSlot, std::max(next, earliest), [] { ServerDataHandler::get_Instance()->Request(); });
    // Highest SortOrder first. The sort is stable, so tasks with equal values keep the order in
    // which the server sent them.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->SortOrder > b->SortOrder; });
    // Frees the previous entries; any TaskEntry pointer obtained earlier is invalid from here on.
    Tasks = std::move(list);
    // Counts tasks that are new in this load or can be completed. An IsNew flag carried over from
    // an earlier load does not raise it again.
    NeedsAttention = newTask || std::any_of(Tasks.begin(), Tasks.end(), [](const auto& t) { return t->IsCompletable(); });
    // Posted after the list and the flag are final, so a handler that reads them gets the new
    // state.
    s.PostEvent(516, {});
    s.PostEvent(3501, {});
}

// Applies a partial update in place: d maps a task's id, written as decimal text, to an object
// with its progress. Entries are changed, not replaced, so pointers to them stay valid.
void ServerDataHandler::UpdateProgress(const JsonObject* d)
{
    if (d == nullptr || d->Count() == 0)
        return;
    NeedsAttention = false;
    for (auto& task : Tasks) {
        const JsonObjectRef& p = JsonDict::GetDict(d, FromUtf8(std::to_string(task->Id)).c_str());
        if (p->Count() == 0)
            continue;
        // The current value is the default, so an object without a progress key changes nothing
        // and is not taken for a rise.
        int32_t progress = JsonDict::GetInt(p, TaskEntry::kProgressKey, task->Progress);
        bool rose = progress > task->Progress;
        // Stored before the report, because ReportProgress reads the progress from the task.
        task->Progress = progress;
        if (rose)
            ReportProgress(*task);
        NeedsAttention |= task->IsCompletable();
    }
    ServerModels().PostEvent(516, {});
    ServerModels().PostEvent(3501, {});
}

// Closes the gap between seen and actual progress for the whole list; Load then carries the seen
// value over.
void ServerDataHandler::MarkProgressSeen()
{
    for (auto& task : Tasks)
        task->SeenProgress = task->Progress;
}

// Strictly less, so with an action time of 500 the answer is false at 500 and true at 501. The
// default of 0 means ready.
bool ServerDataHandler::IsActionReady() const { return NextActionTime < ServerModels().ServerNow(); }

void ServerDataHandler::FillPlaceholders()
{
    Tasks.clear();
    for (int i = 0; i < 3; ++i)
        Tasks.push_back(std::make_unique<TaskEntry>(nullptr));
}

// Sends the task's present values, each turned into text because the properties are a string map.
// The caller must have updated Progress first, or the completed flag would lag behind.
void ServerDataHandler::ReportProgress(const TaskEntry& task)
{
    ServerModelServices& s = ServerModels();
    s.Track(kTaskTracker, kProgressEvent,
            {{"taskId", std::to_string(task.Id)},
             {"playerId", s.PlayerId()},
             {"kind", task.UnlockPrice > 0 ? "paid" : "free"},
             {"price", std::to_string(task.UnlockPrice)},
             {"reward", task.RewardText},
             {"time", std::to_string(s.ServerNow())},
             {"progress", std::to_string(task.Progress)},
             {"target", std::to_string(task.Target)},
             {"completed", task.Progress >= task.Target ? "true" : "false"}});
}

int32_t ServerDataHandler::Claim(TaskEntry* task)
{
    if (task == nullptr)
        return 1;
    if (task->State != 1)
        return 4;
    if (task->Progress < task->Target)
        return 3;
    // Tested before the reward screen opens, so a claim that Send would refuse does not leave a
    // screen up. Send still acquires the lock itself.
    if (ServerModels().IsLocked(kLock))
        return 2;
    ServerModels().OpenRewardScreen(task->Reward.Number);
    return Send(Action::Claim, *task);
}

int32_t ServerDataHandler::Replace(TaskEntry* task)
{
    if (task == nullptr)
        return 1;
    // A fixed task is refused before its state or the waiting time is looked at, so the caller
    // gets the lasting reason, 7, first.
    if (task->IsFixed)
        return 7;
    if (task->State != 1)
        return 6;
    if (!IsActionReady())
        return 5;
    return Send(Action::Replace, *task);
}

int32_t ServerDataHandler::Unlock(TaskEntry* task)
{
    if (task == nullptr)
        return 1;
    if (task->State != 0)
        return 8;
    if (task->UnlockPrice <= 0)
        return 9;
    // A balance equal to the price is enough: 50 against 50 passes, 49 gives 10. Only the local
    // balance is tested here; nothing is deducted.
    if (ServerModels().SecondBalance() < task->UnlockPrice)
        return 10;
    return Send(Action::Unlock, *task);
}

int32_t ServerDataHandler::Renew(TaskEntry* task)
{
    if (task == nullptr)
        return 1;
    // Renewal is for tasks in state 2 or 3, whereas Unlock takes state 0 only. The codes 8, 9 and
    // 10 mean the same in both.
    if (task->State != 2 && task->State != 3)
        return 8;
    if (task->RenewPrice <= 0)
        return 9;
    if (ServerModels().SecondBalance() < task->RenewPrice)
        return 10;
    return Send(Action::Renew, *task);
}

int32_t ServerDataHandler::Send(Action action, const TaskEntry& task)
{
    // Held until OnActionResponse runs, so a second action gets 2 while one is under way.
    if (!ServerModels().AcquireLock(kLock))
        return 2;
    // Indexed by the numeric value of Action, so the order here must match the enumerators.
    static constexpr const char* paths[4] = {kClaimPath, kReplacePath, kUnlockPath, kRenewPath};
    ApiParams params;
    params.Set(kTaskIdParam, JsonValue(task.Id));
    // The callback captures the id and not the task, because a Load before the answer arrives
    // would destroy the entry.
    int32_t id = task.Id;
    ApiCall::Create()->QueueRequest(paths[static_cast<int>(action)], std::move(params),
                                    [action, id](int32_t code, const JsonObjectRef& response) {
        ServerDataHandler::get_Instance()->OnActionResponse(action, id, code, response);
    });
    return 0;
}

void ServerDataHandler::OnActionResponse(Action action, int32_t taskId, int32_t code, const JsonObjectRef& response)
{
    ServerModelServices& s = ServerModels();
    // Comes before the early return, so a failed action frees the lock too and the player can try
    // again.
    s.ReleaseLock(kLock);
    // kBoardChanged is the one non-zero code whose response is still used, as it carries a new
    // task list.
    if (code != 0 && code != kBoardChanged)
        return;
    const JsonObjectRef& data = JsonDict::GetDict(response, kDataKey);
    const JsonObjectRef& player = JsonDict::GetDict(data, kPlayerKey);
    if (code == kBoardChanged) {
        // The claim did not go through, so the reward screen that Claim opened beforehand is
        // closed.
        if (action == Action::Claim)
            s.DismissRewardScreen();
        if (action == Action::Unlock || action == Action::Renew) {
            s.ApplyWalletUpdate(data);
            s.ApplyProfileUpdate(data);
        }
        // The list lies directly in data here, without the tasks level that a list response has.
        Load(data.get());
    } else {
        s.ParseMatchServerData(player);
        s.ApplyServerUpdate(player);
        if (action == Action::Claim) {
            auto rewards = std::make_shared<RewardBundle>();
            rewards->Fill(JsonDict::GetDict(data, kRewardsKey));
            s.ShowRewards(*rewards);
            RefreshMenuCounters();
            s.PostEvent(3502, {taskId, std::shared_ptr<const void>(rewards)});
        } else if (action == Action::Replace) {
            s.PostEvent(3503, {taskId});
        }
    }
    // The key is checked first, since the default of 0 would otherwise set the server clock back
    // to zero.
    if (response && response->Contains(kServerTimeKey))
        s.SetServerClock(JsonDict::GetLong(response, kServerTimeKey, 0));
    // These actions spend currency, and both branches above apply player data for them, so the
    // counters are refreshed in either case. A claim does this in its own branch.
    if (action == Action::Unlock || action == Action::Renew)
        RefreshMenuCounters();
}

} // namespace zz::game::models

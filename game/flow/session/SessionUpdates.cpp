// The session manager's server updates, timed rewards, the saving of the
// current selection, the refresh job and the guided-progress actions.
#include <algorithm>

#include "game/data/JsonDict.h"
#include "game/data/models/CharacterData.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/LockRegistry.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/encoding/KernelErrors.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
void Warn(const std::string& text)
{
    GameDebug::LogWarning(text.c_str());
}

// The action of each guided-progress step 0..17 (entry - 2).
constexpr int32_t kStepActions[18] = {2, 2, 3, 4, 4, 3, 4, 5, 5, 6, 6, 2, 4, 7, 7, 7, 7, 7};

// Callers get a reference to one shared callable that does nothing. It is not an empty
// std::function, so OnRefreshed sees it as set and calls it harmlessly.
const std::function<void()>& CachedRefreshCallback()
{
    static const std::function<void()> empty = [] {};
    return empty;
}
} // namespace

// The three outputs are written only when the row exists, so callers have to test the result
// before using them. CheckLevelRow ignores the values and uses the call purely as an existence
// test.
bool SessionManagerServices::LevelRewards(int32_t level, int32_t& record0, int32_t& record1, int32_t& goal)
{
    // The player-level rows: value 1 and 2 name the two reward records,
    // value 3 the goal count.
    const PlayerLevelRecord* row = IndexedRowTable::get_Instance()->GetPlayerLevelRow(level);
    if (row == nullptr)
        return false;
    record0 = row->get_Value1();
    record1 = row->get_Value2();
    goal = row->get_Value3();
    return true;
}

void SessionManager::PostEvent(int32_t id)
{
    EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
}

int32_t SessionManager::CountUpgradableCharacters() const
{
    // The record test comes before CanLevelUp, so a character without a record is passed over
    // without that call.
    int32_t n = 0;
    for (const auto& c : characters)
        if (c->IsOwned() && c->get_Record() != nullptr && c->CanLevelUp())
            ++n;
    return n;
}

// Looks up the level named in the answer's profile, or the current level when none is named. It
// changes no session state, so a refusal leaves everything as it was.
bool SessionManager::CheckLevelRow(const JsonObject* response) const
{
    const JsonObjectRef& profile = JsonDict::GetDict(response, kProfileKey);
    int32_t next = JsonDict::GetInt(profile, kLevelKey, level);
    int32_t a = 0, b = 0, goal = 0;
    if (Services().LevelRewards(next, a, b, goal))
        return true;
    Warn(std::string(kRefusedAnswerWarning) + "no level row for level " + std::to_string(next));
    return false;
}

// Several steps depend on this order. The countdown setters read the level field and throw when it
// has no row, so the row check and ParseProfile both come before them.
void SessionManager::ApplyFullUpdate(const JsonObject* response)
{
    if (response == nullptr)
        throw NullReferenceError("SessionManager.ApplyFullUpdate: no response");
    // The countdowns need the answer's level row: without one the answer is
    // refused whole rather than half applied.
    if (!CheckLevelRow(response))
        return;
    ParseProfile(response);
    // The current value is passed as the default, so an answer without the key leaves the stamp
    // alone. The sync time works the same way.
    stamp = JsonDict::GetLong(response, kStampKey, stamp);
    syncTime = JsonDict::GetLong(response, kSyncTimeKey, syncTime);
    ParseCounters(JsonDict::GetDict(response, kCountersKey).get());
    if (IAccountModel& a = GetAccount(); a.IsLinked() && a.get_Number() <= 0) {
        accountNotice = true;
        PostEvent(514);
    }
    Services().ClientStateRead(response);
    // The slots and both countdowns are set with posting switched off, so listeners get a single
    // 3050 once all three are in place. Event 3054 is not posted here.
    ParseSlots(ArrayOrNull(response, kSlotsKey), false);
    int64_t end0 = JsonDict::GetLong(response, kLevelEndKey, 0);
    int32_t progress = JsonDict::GetInt(response, kTargetProgressKey, 0);
    int64_t end1 = JsonDict::GetLong(response, kTargetEndKey, 0);
    SetLevelCountdown(end0, false);
    SetTargetCountdown(progress, end1, false);
    PostEvent(3050);
    Services().RefreshAnalytics();
}

void SessionManager::ApplyServerUpdate(const JsonObject* response)
{
    if (response == nullptr)
        throw NullReferenceError("SessionManager.ApplyServerUpdate: no response");
    ParseWallet(response);
    ParseValues(response);
    // The count has to be taken before ParseCharacterList runs, because a newly owned character
    // only shows as a rise between the two counts.
    int32_t before = CountOwnedCharacters();
    // A rise in owned characters is not required. With 5 owned before and after, one character
    // that can level up is still enough to raise the notice and post 512.
    if (ParseCharacterList(JsonDict::GetDict(response, kCharactersKey).get()) &&
        (CountOwnedCharacters() > before || CountUpgradableCharacters() > 0)) {
        characterNotice = true;
        PostEvent(512);
    }
    ParseCounters(JsonDict::GetDict(response, kCountersKey).get());
    Services().ServerDataHandlerRead(response);
}

// Applies the same notice rule as ApplyServerUpdate to a single character. The owned count is
// again taken before the change, so that a newly owned character can be noticed.
void SessionManager::SetCharacterPieces(int32_t id, int32_t pieces)
{
    int32_t before = CountOwnedCharacters();
    GetCharacter(id).set_Count(pieces);
    if (CountOwnedCharacters() > before || CountUpgradableCharacters() > 0) {
        characterNotice = true;
        PostEvent(512);
    }
}

// Rebuilds the level countdown from the row of the current level, so the level field must be up to
// date. A record of 0 means this level has no such reward, and the countdown is removed. The first
// constructor argument separates the kinds: 0 here, 1 for the target countdown, 2 for slots.
void SessionManager::SetLevelCountdown(int64_t end, bool post)
{
    int32_t record0 = 0, record1 = 0, goal = 0;
    if (!Services().LevelRewards(level, record0, record1, goal))
        throw NullReferenceError("SessionManager.SetLevelCountdown: no level row for level " + std::to_string(level));
    if (record0 != 0)
        levelCountdown.emplace(0, record0, end, -1, -1, 0, level);
    else
        levelCountdown.reset();
    if (post)
        PostEvent(3050);
}

void SessionManager::SetTargetCountdown(int32_t progress, int64_t end, bool post)
{
    targetProgress = progress;
    int32_t record0 = 0, record1 = 0, goal = 0;
    if (!Services().LevelRewards(level, record0, record1, goal))
        throw NullReferenceError("SessionManager.SetTargetCountdown: no level row for level " + std::to_string(level));
    // The goal is stored even when the row names no second reward record. In that case only the
    // countdown is dropped.
    targetGoal = goal;
    if (record1 != 0)
        targetCountdown.emplace(1, record1, end, -1, -1, 0, level);
    else
        targetCountdown.reset();
    if (post)
        PostEvent(3050);
}

void SessionManager::RebuildLevelCountdowns()
{
    // Both times are read before either setter runs, since the setters replace the countdowns. A
    // countdown that does not exist passes on 0.
    int64_t end0 = levelCountdown ? levelCountdown->time : 0;
    int64_t end1 = targetCountdown ? targetCountdown->time : 0;
    SetLevelCountdown(end0, false);
    SetTargetCountdown(targetProgress, end1, false);
    PostEvent(3050);
}

// Setting the level it already has does nothing and posts nothing. A new level needs a row in the
// level table once a countdown exists, because the rebuild throws without one.
void SessionManager::ChangeLevel(int32_t v)
{
    if (v == level)
        return;
    level = v;
    // Before the first full update there is nothing to rebuild (the
    // original faults there).
    if (levelCountdown || targetCountdown)
        RebuildLevelCountdowns();
}

// A null list leaves the slots untouched, while an empty list clears them. When posting is on,
// 3050 and 3054 follow, the same pair RemoveSlot sends.
void SessionManager::ParseSlots(const JsonArray* list, bool post)
{
    if (list == nullptr)
        return;
    slots.clear();
    // The position in the list becomes the slot index, and positions from kSlotCount on are
    // ignored. Skipped elements leave gaps: records 7, 0 and 9 produce two countdowns with slot
    // indexes 0 and 2.
    for (size_t i = 0; i < list->Count() && i < static_cast<size_t>(kSlotCount); ++i) {
        const JsonValue& element = (*list)[i];
        if (element.Kind() != JsonKind::Object)
            continue;
        const JsonObject* e = element.AsObject().get();
        int32_t record = JsonDict::GetInt(e, kSlotRecordKey, 0);
        if (record == 0)
            continue;
        slots.emplace_back(2, record, JsonDict::GetLong(e, kSlotStartKey, 0), static_cast<int32_t>(i),
                           JsonDict::GetInt(e, kSlotDurationKey, 0), JsonDict::GetInt(e, kSlotValueKey, 0),
                           JsonDict::GetInt(e, kSlotLevelKey, 0));
    }
    if (post) {
        PostEvent(3050);
        PostEvent(3054);
    }
}

// A record of 0 adds nothing and returns null before the battle rewards are touched. No event is
// posted here. The returned pointer refers to an element inside slots, so it must not be kept
// across a later ParseSlots, which clears the container.
Countdown* SessionManager::AddSlot(int32_t record, int64_t start, int32_t slotIndex, int32_t duration, int32_t x,
                                   int32_t y)
{
    if (record == 0)
        return nullptr;
    if (battleRewards)
        battleRewards->slotIndex = slotIndex;
    slots.emplace_back(2, record, start, slotIndex, duration, x, y);
    return &slots.back();
}

// Compares the stored slot index, not the position in the container, because the two differ once
// there are gaps. With indexes 0 and 2 present, asking for 2 finds the second element and asking
// for 1 gives null.
Countdown* SessionManager::FindSlot(int32_t slotIndex)
{
    for (Countdown& c : slots)
        if (c.slotIndex == slotIndex)
            return &c;
    return nullptr;
}

// An index that is not in use ends quietly, without events.
void SessionManager::RemoveSlot(int32_t slotIndex)
{
    auto it = std::find_if(slots.begin(), slots.end(), [&](const Countdown& c) { return c.slotIndex == slotIndex; });
    if (it == slots.end())
        return;
    slots.erase(it);
    PostEvent(3050);
    PostEvent(3054);
}

int32_t SessionManager::CountUnlockingSlots(int64_t t) const
{
    int32_t n = 0;
    for (const Countdown& c : slots) {
        // GetCountdownStatus needs somewhere to put the remaining time, but only the status
        // matters for this count.
        int64_t remaining = 0;
        if (GetCountdownStatus(c, t, remaining) == Countdown::kStatusRunning)
            ++n;
    }
    return n;
}

// Having kSlotCount countdowns is not enough: one without a reward record still makes the answer
// false.
bool SessionManager::AreSlotsFull() const
{
    if (slots.size() != static_cast<size_t>(kSlotCount))
        return false;
    return std::all_of(slots.begin(), slots.end(), [](const Countdown& c) { return c.HasRewardRecord(); });
}

// Takes the balance from before the wallet changed, so the caller has to save it first. With 1200
// before and 1350 now, the gain is 150; a fallen balance gives a negative number. Without battle
// rewards nothing is stored.
void SessionManager::SetCurrencyGained(int64_t previousFirstBalance)
{
    if (battleRewards)
        battleRewards->currencyGained = static_cast<int32_t>(wallet.GetFirstBalance() - previousFirstBalance);
}

// The lock keeps a second save from starting while one is under way, and false means nothing was
// sent. True only says that the request was handed over; the outcome arrives in OnEntrySaved,
// which releases the lock.
bool SessionManager::SendCurrentEntry()
{
    if (!LockRegistry::Acquire(LockKind::EntrySend, nullptr))
        return false;
    Services().SendEntryRequest(currentEntryIndex, selection.ids,
                                [this](bool error, const JsonObjectRef& r) { OnEntrySaved(error, r); });
    return true;
}

void SessionManager::OnEntrySaved(bool error, const JsonObjectRef& response)
{
    // Released before any early return, so that a failed or refused answer does not block later
    // saves.
    LockRegistry::Release(LockKind::EntrySend, nullptr);
    if (error)
        return;
    const JsonArray* list = ArrayOrNull(response.get(), kEntriesKey);
    // A missing entry list would fault half-way; the answer is refused and
    // the entries stay as they were.
    if (list == nullptr) {
        Warn(std::string(kRefusedAnswerWarning) + "no entry list");
        return;
    }
    // The ids are copied before ParseEntries can replace the entries. Zeros stand in when there is
    // no current entry, before or after.
    std::array<int32_t, 3> old{0, 0, 0};
    if (const SessionEntry* current = GetCurrentEntry())
        old = current->ids;
    ParseEntries(list, currentEntryIndex);
    std::array<int32_t, 3> now{0, 0, 0};
    if (const SessionEntry* current = GetCurrentEntry())
        now = current->ids;
    // Each flag marks whether the id at that position changed. Old ids 3, 8, 5 and new ids 3, 9, 5
    // give 0, 1, 0.
    auto changed = script::ArrayOf<int32_t>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        changed[i] = now[static_cast<size_t>(i)] != old[static_cast<size_t>(i)] ? 1 : 0;
    // Event 9406 carries the flag array as its single argument, and 9400 follows without
    // arguments.
    auto args = script::ArrayOf<script::Object*>::New(1);
    args[0] = changed.Get();
    EventBus::get_Instance()->Post(9406, args);
    PostEvent(9400);
}

void SessionManager::StartRefresh(RefreshCallback callback)
{
    // The job's one step: lock kind 0 (sent even when taken), the request.
    Services().StartRefreshJob([this, callback] {
        LockRegistry::Acquire(LockKind::PlayerRefresh, nullptr);
        Services().SendRefreshRequest(
            [this, callback](bool error, const JsonObjectRef& r) { OnRefreshed(error, r, callback); });
    });
}

// On an error or an empty answer the lock is released, but neither the callback nor event 500
// follows. On success the callback runs before 500 is posted.
void SessionManager::OnRefreshed(bool error, const JsonObjectRef& response, const RefreshCallback& callback)
{
    LockRegistry::Release(LockKind::PlayerRefresh, nullptr);
    if (error || !response)
        return;
    ApplyFullUpdate(response.get());
    Services().ReportProgressStep(progressStep, false);
    if (IsAtMaxRank()) {
        if (levelCountdown) {
            int64_t remaining = 0;
            GetCountdownStatus(*levelCountdown, Services().ServerNow(), remaining);
            // A notification is only scheduled while time is left on the level countdown; a
            // finished one has nothing to announce.
            if (remaining > 0)
                Services().ScheduleLevelNotification(remaining);
        }
        Services().ReportProgressStep(progressStep, true);
    }
    if (callback)
        callback();
    PostEvent(500);
}

// Shows the overlay without asking TakeGuidePending. Steps 0, 1 and 11 are those for which
// ResumeProgress starts a local battle; 13 and 14 are two of the steps with action 7.
void SessionManager::RefreshProgressHints()
{
    switch (progressStep) {
    case 0:
    case 1:
    case 11:
    case 13:
    case 14:
        Services().ShowGuideOverlay();
        break;
    default:
        break;
    }
}

void SessionManager::ResumeProgress()
{
    // The step indexes an 18-entry table below, so anything outside 0 to 17 must leave here.
    if (progressStep < 0 || progressStep > 17)
        return;
    SessionManagerServices& services = Services();
    // Table actions run from 2 to 7, so subtracting 2 gives cases 0 to 5. Step 5 has action 3 and
    // lands in case 1, the refresh; step 7 has action 5 and lands in case 3.
    switch (kStepActions[progressStep] - 2) {
    case 0: {
        services.StoreScreenDefault();
        // The selection takes the ids of the current entry before the battle starts. Without a
        // current entry it stays as it is.
        if (const SessionEntry* entry = GetCurrentEntry())
            selection.ids = entry->ids;
        services.StartLocalBattle();
        break;
    }
    case 1:
        StartRefresh(CachedRefreshCallback());
        break;
    case 2:
        services.ShowGuideOverlay();
        break;
    case 3:
        if (services.TakeGuidePending()) {
            // The id indexes the character list directly, so the list must hold kCharacterCount
            // entries. Only characters with pieces, a record and a clear kind bit are shown.
            for (int32_t id = 0; id < kCharacterCount; ++id) {
                const CharacterData& c = *characters[static_cast<size_t>(id)];
                const UnitRecord* record = c.get_Record();
                if (c.get_Count() > 0 && record != nullptr && !record->get_KindBit())
                    services.ShowCharacterState(c.GetProgressValue(), c.get_PackedHigh());
            }
        }
        break;
    case 4:
        if (services.TakeGuidePending())
            services.ShowEntryState();
        break;
    case 5:
        if (services.TakeGuidePending()) {
            services.ShowGuideOverlay();
        } else {
            for (const GuideStepRecord& row : AsyncRowTable::get_Instance()->GetGuideSteps()) {
                // The first row at or past the current step wins, in table order, so the rows need
                // ascending step numbers for this to be the nearest one. Event 511 carries the
                // step id and then the count; if no row reaches the step, nothing is posted.
                if (row.get_StepNumber() >= progressStep) {
                    auto args = script::ArrayOf<script::Object*>::New(2);
                    int32_t id = row.get_StepId();
                    int32_t count = row.get_ProgressCount();
                    args[0] = script::Box(script::ClassOf<int32_t>(), &id);
                    args[1] = script::Box(script::ClassOf<int32_t>(), &count);
                    EventBus::get_Instance()->Post(511, args);
                    break;
                }
            }
        }
        break;
    default:
        break;
    }
}

} // namespace zz::game

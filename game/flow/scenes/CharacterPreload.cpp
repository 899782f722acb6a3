/*
 * Loads the assets of battle characters and reports once nothing is pending. An item keeps the
 * names it still waits for; a completion strikes its name off and calls OnAssetLoaded, which for
 * the group's items leads to UpdateProgress. There the group adds up its items and two shared
 * loads, publishes the progress and runs the completion callback. An item needs one of its Init
 * methods before StartLoading, since these fill the names and clear the done flags.
 */
#include "game/flow/scenes/CharacterPreload.h"

#include <algorithm>
#include <stdexcept>

namespace zz::game
{

// ---------------------------------------------------------------------------
// CharacterPreloadItem

CharacterPreloadItem::~CharacterPreloadItem()
{
    *alive_ = false;
}

// Erases the first match only, so a name listed twice needs two completions: {a, a, b} becomes {a,
// b} after the first a. When no entry is left it returns false and the caller reports nothing.
bool CharacterPreloadItem::Take(std::vector<std::string>& list, const std::string& name)
{
    auto it = std::find(list.begin(), list.end(), name);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void CharacterPreloadItem::Reset()
{
    modelDone = false;
    secondDone = false;
    optionalDone = false;
    effectSetA.clear();
    effectSetB.clear();
    effectSetC.clear();
}

void CharacterPreloadItem::CopyNames(const CharacterAssetNames& names)
{
    Reset();
    modelName = names.modelName;
    secondBundleName = names.secondBundleName;
    optionalBundleName = names.optionalBundleName;
    soundName = names.soundName;
    effectName = names.effectName;
    extraEffectName = names.extraEffectName;
}

// A row without firstKind adds its name to set B and, if it has a second name, that one to set C,
// so it can stand for two loads. One owner key serves the whole item: the last row with a name
// decides it.
void CharacterPreloadItem::AddRows(const std::vector<CharacterEffectRow>& rows)
{
    for (const CharacterEffectRow& row : rows)
    {
        if (row.name.empty())
            continue;
        if (row.firstKind)
            effectSetA.push_back(row.name);
        else
        {
            effectSetB.push_back(row.name);
            if (!row.secondName.empty())
                effectSetC.push_back(row.secondName);
        }
        effectOwnerKey = row.ownerKey;
    }
}

void CharacterPreloadItem::InitFromNames(const CharacterAssetNames& names)
{
    CopyNames(names);
    AddRows(PreloadServices().GetEffectRows(names.effectSetKey));
}

void CharacterPreloadItem::InitFromEffectSet(const CharacterAssetNames& names, const CharacterEffectSet& effectSet)
{
    CopyNames(names);
    AddRows(effectSet.rows);
    // Has to follow AddRows, which overwrites effectOwnerKey with the key of a row.
    effectOwnerKey = effectSet.ownerKey;
}

// Both bundles share this handler, so the name decides which flag is set. A name matching neither
// reports nothing.
void CharacterPreloadItem::OnBundleDone(const std::string& name)
{
    if (name == secondBundleName)
        secondDone = true;
    else if (name == optionalBundleName)
        optionalDone = true;
    else
        return;
    OnAssetLoaded();
}

// The pending lists are filled before the first request, so a load that completes at once sees the
// rest still outstanding and PendingCount cannot reach zero early.
void CharacterPreloadItem::StartLoading()
{
    IPreloadServices& services = PreloadServices();
    std::weak_ptr<bool> token = alive_;
    // Completions after the item is gone change nothing.
    auto guard = [this, token](auto body)
    {
        return [this, token, body](const std::string& name)
        {
            if (auto live = token.lock(); live && *live)
                (this->*body)(name);
        };
    };
    auto removeFrom = [this, token](std::vector<std::string> CharacterPreloadItem::*list)
    {
        return [this, token, list](const std::string& name)
        {
            if (auto live = token.lock(); !live || !*live)
                return;
            if (Take(this->*list, name))
                OnAssetLoaded();
        };
    };

    loadingStarted = true;
    soundsPending.clear();
    effectsPending.clear();
    extraEffectsPending.clear();
    if (!soundName.empty())
        soundsPending.push_back(soundName);
    if (!effectName.empty())
        effectsPending.push_back(effectName);
    if (!extraEffectName.empty())
        extraEffectsPending.push_back(extraEffectName);
    // Walks a copy because a completion may arrive inside the call and erase from the live list,
    // which would invalidate the iteration. The loops below do the same.
    for (const std::string& name : std::vector<std::string>(soundsPending))
        services.LoadSound(name, false, removeFrom(&CharacterPreloadItem::soundsPending));
    for (const std::string& name : std::vector<std::string>(effectsPending))
        services.LoadEffect(name, 0, removeFrom(&CharacterPreloadItem::effectsPending));
    for (const std::string& name : std::vector<std::string>(extraEffectsPending))
        services.LoadSecondEffect(name, removeFrom(&CharacterPreloadItem::extraEffectsPending));

    // Decided before any bundle is asked for: a load completing at once must
    // already see an absent optional bundle as done.
    optionalDone = optionalBundleName.empty();
    services.LoadCharacterBundle(modelName,
                                 [this, token](const std::string& name)
                                 {
                                     if (auto live = token.lock(); !live || !*live)
                                         return;
                                     // The item may have been given a new model name since the
                                     // request; a late answer for the old one is then ignored.
                                     if (name != modelName)
                                         return;
                                     modelDone = true;
                                     OnAssetLoaded();
                                 });
    services.LoadCharacterBundle(secondBundleName, guard(&CharacterPreloadItem::OnBundleDone));
    if (!optionalBundleName.empty())
        services.LoadCharacterBundle(optionalBundleName, guard(&CharacterPreloadItem::OnBundleDone));

    for (const std::string& name : std::vector<std::string>(effectSetA))
        services.LoadEffectSetA(name, effectOwnerKey, removeFrom(&CharacterPreloadItem::effectSetA));
    for (const std::string& name : std::vector<std::string>(effectSetB))
        services.LoadEffectSetB(name, effectOwnerKey, removeFrom(&CharacterPreloadItem::effectSetB));
    for (const std::string& name : std::vector<std::string>(effectSetC))
        services.LoadEffectSetC(name, effectOwnerKey, removeFrom(&CharacterPreloadItem::effectSetC));
}

// Each open bundle and each list entry counts as one. With only the second bundle, one sound and
// two set B names left, the result is 1 + 1 + 2 = 4.
int32_t CharacterPreloadItem::PendingCount() const
{
    auto n = [](const std::vector<std::string>& list) { return static_cast<int32_t>(list.size()); };
    return (modelDone ? 0 : 1) + (secondDone ? 0 : 1) + (optionalDone ? 0 : 1) + n(soundsPending) + n(effectsPending) +
           n(extraEffectsPending) + n(effectSetB) + n(effectSetC) + n(effectSetA);
}

// ---------------------------------------------------------------------------
// CharacterPreloadGroup

CharacterPreloadGroup::~CharacterPreloadGroup()
{
    *alive_ = false;
}

// Throws when the id has no names. In Start this happens before any load is requested.
CharacterAssetNames CharacterPreloadGroup::BuildAssetNames(int32_t characterId, bool useFirstModel)
{
    std::optional<CharacterAssetNames> names = PreloadServices().GetCharacterNames(characterId, useFirstModel);
    if (!names)
        throw std::runtime_error("CharacterPreloadGroup: no character record or art row for id " +
                                 std::to_string(characterId));
    return *names;
}

std::vector<std::shared_ptr<GroupPreloadItem>>
CharacterPreloadGroup::CreateItems(std::function<void()> progress, const std::vector<CharacterAssetNames>& names)
{
    std::vector<std::shared_ptr<GroupPreloadItem>> made;
    made.reserve(names.size());
    for (const CharacterAssetNames& value : names)
    {
        auto item = std::make_shared<GroupPreloadItem>();
        item->onProgress = progress;
        item->InitFromNames(value);
        made.push_back(std::move(item));
    }
    return made;
}

int32_t CharacterPreloadGroup::PendingCount() const
{
    int32_t pending = sharedPendingA + sharedPendingB;
    for (const auto& item : items)
        pending += item->PendingCount();
    return pending;
}

// A group serves one Start: completed_ and timedOut_ are never cleared once set, and onComplete
// runs only while both are false.
void CharacterPreloadGroup::Start(const std::vector<int64_t>& keys, std::function<void()> completion)
{
    IPreloadServices& services = PreloadServices();
    onComplete = std::move(completion);
    services.SetLoadingProgress(groupProgressStart);
    std::vector<CharacterAssetNames> names;
    names.reserve(keys.size());
    // Only the low 32 bits of a key form the character id: 0x0000000200000065 gives 101.
    for (int64_t key : keys)
        names.push_back(BuildAssetNames(static_cast<int32_t>(static_cast<uint32_t>(key & 0xffffffff)), true));

    std::weak_ptr<bool> token = alive_;
    auto guarded = [this, token](void (CharacterPreloadGroup::*f)())
    {
        return [this, token, f]
        {
            if (auto live = token.lock(); live && *live)
                (this->*f)();
        };
    };
    items = CreateItems(guarded(&CharacterPreloadGroup::OnItemProgress), names);
    sharedPendingA = 1;
    sharedPendingB = 1;

    // While this is set, UpdateProgress holds the completion back. Otherwise loads finishing at
    // once could run onComplete inside the loop over items, where the callback might change that
    // very list. The update after the loop delivers it instead.
    isStarting = true;
    initialPending = PendingCount();
    auto sharedA = guarded(&CharacterPreloadGroup::OnSharedLoadA);
    auto sharedB = guarded(&CharacterPreloadGroup::OnSharedLoadB);
    services.LoadEffect(kSharedEffect, 0, [sharedA](const std::string&) { sharedA(); });
    services.LoadSound(kSharedSound, true, [sharedB](const std::string&) { sharedB(); });
    for (const auto& item : items)
        item->StartLoading();
    isStarting = false;
    UpdateProgress();

    // The clock starts after the requests went out, and no watch is added if they have all
    // finished by then.
    if (!completed_ && timeLimitSeconds > 0.0f)
    {
        startMicroseconds_ = services.NowMicroseconds();
        services.AddFrameWatch(
            [this, token]
            {
                auto live = token.lock();
                return live && *live && CheckTimeLimit(PreloadServices().NowMicroseconds());
            });
    }
}

// Does nothing after a timeout, so late loads neither move the progress nor run the completion.
void CharacterPreloadGroup::UpdateProgress()
{
    if (timedOut_)
        return;
    int32_t pending = PendingCount();
    float progress = groupProgressEnd;
    if (initialPending != 0)
    {
        // With initialPending 20 and pending 5 the fraction is 0.75 and the progress 0.5 + 0.4 *
        // 0.75 = 0.8. The cap on the fraction holds the progress at 0.86, even with nothing
        // pending.
        float fraction = 1.0f - static_cast<float>(pending) / static_cast<float>(initialPending);
        progress = groupProgressStart + groupProgressRange * std::min(0.9f, fraction);
    }
    PreloadServices().SetLoadingProgress(progress);
    if (pending == 0 && !isStarting && !completed_)
    {
        // Set before the callback runs, so an update triggered from inside it cannot call it
        // again.
        completed_ = true;
        if (onComplete)
            onComplete();
    }
}

void CharacterPreloadGroup::OnSharedLoadA()
{
    // A second completion of the same load must not count twice.
    if (sharedPendingA > 0)
        --sharedPendingA;
    UpdateProgress();
}

void CharacterPreloadGroup::OnSharedLoadB()
{
    if (sharedPendingB > 0)
        --sharedPendingB;
    UpdateProgress();
}

// A limit of 60 seconds is compared as 60,000,000 microseconds, and reaching it exactly is still
// in time. A limit of 0 or below keeps the watch going without a timeout.
bool CharacterPreloadGroup::CheckTimeLimit(int64_t nowMicroseconds)
{
    if (completed_ || timedOut_)
        return false;
    if (timeLimitSeconds <= 0.0f ||
        static_cast<double>(nowMicroseconds - startMicroseconds_) <= static_cast<double>(timeLimitSeconds) * 1e6)
        return true;
    // Set before the error flow starts, so UpdateProgress already ignores loads that finish during
    // it.
    timedOut_ = true;
    PreloadServices().LogError(kTimedOut);
    PreloadServices().HandleSessionError(kTimedOut);
    return false;
}

void CharacterPreloadGroup::ReleaseCachedCharacters()
{
    PreloadServices().ReleaseCachedCharacters();
}

const void* CharacterPreloadGroup::GetItemModel(const CharacterPreloadItem& item)
{
    return PreloadServices().FindCachedModel(item.modelName, item.secondBundleName, item.optionalBundleName);
}

} // namespace zz::game

#pragma once
// The assets of the characters of a battle: one item per character with its
// bundles, single sounds and effects and effect-set names, and the group
// that issues them all at once, reports progress from 0.5 to 0.9 and calls
// its completion once nothing is pending. A group still pending after its
// time limit ends the load through the session-error flow instead of
// leaving the player on the loading view. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/scenes/PreloadServices.h"

namespace zz::game
{

class CharacterPreloadItem
{
public:
    virtual ~CharacterPreloadItem();

    std::string effectOwnerKey;
    std::string modelName;
    std::string secondBundleName;
    std::string optionalBundleName;
    std::string soundName;
    std::string effectName;
    std::string extraEffectName;
    bool modelDone = false;
    bool secondDone = false;
    bool optionalDone = false;
    std::vector<std::string> effectSetA;
    std::vector<std::string> effectSetB;
    std::vector<std::string> effectSetC;
    std::vector<std::string> soundsPending;
    std::vector<std::string> effectsPending;
    std::vector<std::string> extraEffectsPending;
    bool loadingStarted = false;

    void Reset();
    void InitFromNames(const CharacterAssetNames& names);
    void InitFromEffectSet(const CharacterAssetNames& names, const CharacterEffectSet& effectSet);
    void StartLoading();
    int32_t PendingCount() const;
    virtual void OnAssetLoaded() {}

private:
    void CopyNames(const CharacterAssetNames& names);
    void AddRows(const std::vector<CharacterEffectRow>& rows);
    void OnBundleDone(const std::string& name);
    // Removes name from list; true when it was there.
    static bool Take(std::vector<std::string>& list, const std::string& name);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class GroupPreloadItem : public CharacterPreloadItem
{
public:
    std::function<void()> onProgress;
    void OnAssetLoaded() override
    {
        if (onProgress)
            onProgress();
    }
};

class CharacterPreloadGroup
{
public:
    static constexpr float groupProgressStart = 0.5f;
    static constexpr float groupProgressEnd = 0.9f;
    static constexpr float groupProgressRange = 0.4f;
    static constexpr const char* kSharedEffect = "fx_hit_common";
    static constexpr const char* kSharedSound = "se_battle_common";
    static constexpr const char* kTimedOut = "CharacterPreloadGroup: character assets did not arrive in time";

    ~CharacterPreloadGroup();

    std::vector<std::shared_ptr<GroupPreloadItem>> items;
    int32_t sharedPendingA = 0;
    int32_t sharedPendingB = 0;
    int32_t initialPending = 0;
    bool isStarting = false;
    std::function<void()> onComplete;
    // Seconds the loads may take (from the data; 0 or below: no limit).
    float timeLimitSeconds = 60.0f;

    void Start(const std::vector<int64_t>& keys, std::function<void()> completion);
    static CharacterAssetNames BuildAssetNames(int32_t characterId, bool useFirstModel);
    std::vector<std::shared_ptr<GroupPreloadItem>> CreateItems(std::function<void()> progress,
                                                               const std::vector<CharacterAssetNames>& names);
    int32_t PendingCount() const;
    void UpdateProgress();
    void OnSharedLoadA();
    void OnSharedLoadB();
    void OnItemProgress() { UpdateProgress(); }
    bool IsCompleted() const { return completed_; }
    bool HasTimedOut() const { return timedOut_; }
    // True while the time-limit watch should go on.
    bool CheckTimeLimit(int64_t nowMicroseconds);

    static void ReleaseCachedCharacters();
    static const void* GetItemModel(const CharacterPreloadItem& item);

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool completed_ = false;
    bool timedOut_ = false;
    int64_t startMicroseconds_ = 0;
};

} // namespace zz::game

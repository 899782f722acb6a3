/*
 * Prepares a battle's assets over several frames with two routines whose MoveNext does one slice
 * of work and returns true while more is left. The outer routine gathers names from the units'
 * abilities into the preloader's lists, exposes the warm-up as its nested routine, then loads the
 * shared effects and sounds. The warm-up reads those lists, so gathering must come first. Both
 * routines hold a reference to the preloader, which must outlive them, and the static flags
 * preloading and warming show which work is under way.
 */
#include "game/flow/scenes/BattlePreloader.h"

#include <algorithm>
#include <exception>

namespace zz::game
{
namespace
{
// Linear search that keeps first-seen order, which is also the order the warm-up loads in; a name
// shared by several abilities is listed once.
void AddAbsent(std::vector<std::string>& list, const std::string& name)
{
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(name);
}

class WarmUpRoutineImpl final : public SceneRoutine
{
public:
    explicit WarmUpRoutineImpl(BattlePreloader& owner) : owner_(owner) {}

    bool MoveNext() override
    {
        if (finished)
            return false;
        IPreloadServices& services = PreloadServices();
        current = nullptr;
        switch (step_)
        {
        case 0:
            // The first call only yields, so the loading work starts on the next one.
            step_ = 1;
            return true;
        case 1:
            // Taken anew on each entry to this step, so time spent between frames does not count
            // against the effects' budget.
            mark_ = services.NowMicroseconds();
            BattlePreloader::warming = true;
            while (index_ < owner_.effectNames.size())
            {
                // The index moves on before the load, so after a yield the loop resumes with the
                // next name and a refused effect is not tried again.
                const std::string& name = owner_.effectNames[index_++];
                if (!services.PreloadEffect(name))
                    services.LogWarning(std::string(BattlePreloader::kRefused) + name);
                // This return leaves warming set, so the flag stays up between frames until the
                // whole effect list is done.
                if (OverBudget(services))
                    return true;
            }
            BattlePreloader::warming = false;
            // Walks a copy, so the loop stays valid even if the owner's list changes during a
            // call. There is no budget test here: all these names load within one call.
            for (const std::string& name : std::vector<std::string>(owner_.extraEffectNames))
                if (!services.PreloadSecondEffect(name))
                    services.LogWarning(std::string(BattlePreloader::kRefused) + name);
            step_ = 3;
            // The index is shared by both lists and must restart at 0 for the table rows.
            index_ = 0;
            return true;
        case 3:
            // The index is 0 only on the first entry, because at least one row is handled before a
            // yield; the setup therefore runs once.
            if (index_ == 0)
            {
                mark_ = services.NowMicroseconds();
                services.EnsureSceneService();
            }
            while (index_ < owner_.tableRowNames.size())
            {
                const std::string& name = owner_.tableRowNames[index_++];
                BattlePreloader::warming = true;
                services.WarmTableRow(name);
                BattlePreloader::warming = false;
                // The second condition avoids an extra frame after the last row: with three rows,
                // a slow third one finishes the routine in this same call.
                if (OverBudget(services) && index_ < owner_.tableRowNames.size())
                    return true;
            }
            finished = true;
            return false;
        default:
            finished = true;
            return false;
        }
    }

private:
    // Past the budget: a new mark, and the caller yields for a frame.
    bool OverBudget(IPreloadServices& services)
    {
        int64_t now = services.NowMicroseconds();
        // Time exactly equal to the budget still counts as within it.
        if (now - mark_ <= BattlePreloader::kBudgetMicroseconds)
            return false;
        mark_ = now;
        return true;
    }

    BattlePreloader& owner_;
    int32_t step_ = 0;
    size_t index_ = 0;
    int64_t mark_ = 0;
};

class PreloadRoutineImpl final : public SceneRoutine
{
public:
    explicit PreloadRoutineImpl(BattlePreloader& owner) : owner_(owner) {}

    bool MoveNext() override
    {
        if (finished)
            return false;
        try
        {
            return Step();
        }
        catch (const std::exception& e)
        {
            // Bad ability data ends the routine where it stood.
            BattlePreloader::preloading = false;
            // The warm-up can throw while it is advanced from Step, between raising and lowering
            // its flag, so both flags are lowered here.
            BattlePreloader::warming = false;
            PreloadServices().LogError(std::string(BattlePreloader::kFailed) + e.what());
            finished = true;
            return false;
        }
    }

private:
    bool Step()
    {
        IPreloadServices& services = PreloadServices();
        current = nullptr;
        switch (step_)
        {
        case 0:
        {
            const float start = BattlePreloader::battleProgressStart;
            const float end = BattlePreloader::battleProgressEnd;
            const float range = end - start;
            services.SetLoadingProgress(start);
            BattlePreloader::preloading = true;
            int32_t counter = 0;
            int32_t total = services.GetParticipantCount();
            // The lists belong to the preloader, not the routine, so they are emptied here to keep
            // a second run from adding to the names of the first.
            owner_.effectFlags.clear();
            owner_.effectNames.clear();
            owner_.extraEffectNames.clear();
            owner_.tableRowNames.clear();
            owner_.effectNames.push_back(BattlePreloader::kFirstEffect);
            units_ = services.GetUnits();
            for (const PreloadUnit& unit : units_)
            {
                owner_.CollectAbilityAssets(unit.firstAbilities, unit.skipped);
                if (unit.hasSecondAbilities)
                    owner_.CollectAbilityAssets(unit.secondAbilities, unit.skipped);
                // The flag picks the source of the effect names: every key in the unit's list, or
                // just its record name.
                if (unit.dataFlag)
                {
                    for (const std::string& key : unit.abilityKeys)
                        for (const std::string& effect : services.GetAbilityEffects(key))
                            AddAbsent(owner_.effectNames, effect);
                }
                else
                {
                    for (const std::string& effect : services.GetAbilityEffects(unit.recordName))
                        AddAbsent(owner_.effectNames, effect);
                }
                // No participants: the units' share counts as complete.
                float fraction = total > 0 ? static_cast<float>(counter) / static_cast<float>(total) : 1.0f;
                // The counter rises after the report, so with start 0.5, end 0.9 and four
                // participants the units report 0.5, 0.6, 0.7 and 0.8. The min matters when units
                // outnumber participants: a sixth unit would give 5/4 and pass the end.
                services.SetLoadingProgress(std::min(end, start + range * fraction));
                ++counter;
            }
            step_ = 1;
            return true;
        }
        case 1:
            warmUp_ = owner_.WarmUpRoutine();
            // Publishing the warm-up as current lets a host that supports nesting run it before it
            // calls this routine again.
            current = warmUp_.get();
            step_ = 2;
            return true;
        case 2:
            // A host that does not run nested routines still gets the warm-up.
            while (warmUp_ && !warmUp_->IsFinished() && warmUp_->MoveNext())
            {
                // The body returns at once, so each call advances the warm-up by one step. If the
                // host has already run it to its end, the loop is skipped and the final loads
                // below start right away.
                current = warmUp_.get();
                return true;
            }
            services.EnsureTables();
            // Keys without a prefab are passed over, and unlike in the warm-up a refused effect is
            // not logged.
            for (const char* key : BattlePreloader::kWarmUpKeys)
                if (std::optional<std::string> prefab = services.GetEffectPrefab(key))
                    services.PreloadEffect(*prefab);
            for (const std::string& effect : services.GetHitEffects())
                services.PreloadEffect(effect);
            for (const std::string& set : services.GetMoverSoundSets())
                services.PreloadSoundSet(set);
            BattlePreloader::preloading = false;
            services.SetLoadingProgress(BattlePreloader::battleProgressEnd);
            finished = true;
            return false;
        default:
            finished = true;
            return false;
        }
    }

    BattlePreloader& owner_;
    int32_t step_ = 0;
    std::vector<PreloadUnit> units_;
    std::shared_ptr<SceneRoutine> warmUp_;
};
} // namespace

std::shared_ptr<SceneRoutine> BattlePreloader::PreloadRoutine()
{
    return std::make_shared<PreloadRoutineImpl>(*this);
}

std::shared_ptr<SceneRoutine> BattlePreloader::WarmUpRoutine()
{
    return std::make_shared<WarmUpRoutineImpl>(*this);
}

// Skipping compares addresses, not contents, so an equal ability stored as a separate object is
// still collected.
void BattlePreloader::CollectAbilityAssets(const std::vector<const PreloadAbility*>& abilities,
                                           const std::vector<const PreloadAbility*>& skip)
{
    for (const PreloadAbility* ability : abilities)
        if (ability != nullptr && std::find(skip.begin(), skip.end(), ability) == skip.end())
            CollectEffectAssets(*ability);
}

// Sorts one ability's entries by kind into the owner's lists; other kinds are ignored. The data
// must hold exactly the type its kind implies: a mismatch makes any_cast throw std::bad_any_cast,
// which the preload routine catches, logs and ends on.
void BattlePreloader::CollectEffectAssets(const PreloadAbility& ability)
{
    IPreloadServices& services = PreloadServices();
    for (const AbilityEffectEntry& entry : ability.effects)
    {
        if (entry.kind == kKindPrefabs)
        {
            const auto& list = std::any_cast<const EffectNameList&>(entry.data);
            // The first flag seen for a name wins; a later list naming it again with another flag
            // changes nothing.
            for (const std::string& name : list.names)
                if (!name.empty() && effectFlags.find(name) == effectFlags.end())
                    effectFlags.emplace(name, list.flag);
        }
        else if (entry.kind == kKindEffect)
        {
            const auto& name = std::any_cast<const std::string&>(entry.data);
            if (name.empty())
                services.LogWarning(std::string(kNoEffectName) + ability.name);
            else
                AddAbsent(effectNames, name);
        }
        else if (entry.kind == kKindExtraEffect)
        {
            const auto& name = std::any_cast<const std::string&>(entry.data);
            if (!name.empty())
                AddAbsent(extraEffectNames, name);
        }
        else if (entry.kind == kKindTableRow)
        {
            const auto& name = std::any_cast<const std::string&>(entry.data);
            if (name.empty())
                services.LogWarning(std::string(kNoRowName) + ability.name);
            else
                AddAbsent(tableRowNames, name);
        }
        else if (entry.kind == kKindSound)
        {
            const auto& name = std::any_cast<const std::string&>(entry.data);
            // Sounds are requested immediately instead of being listed, so they fall outside the
            // warm-up's frame budget.
            if (!name.empty())
                services.PreloadSound(name);
        }
    }
}

void BattlePreloader::ReleaseResources()
{
    for (const ResourceEntryPtr& entry : heldResources)
        if (entry)
            AssetManager::GetAssetManager()->ReleaseResource(entry);
    // Clearing drops these references and makes a second call release nothing.
    heldResources.clear();
}

} // namespace zz::game

/*
 * Gives the preloading services their fallback behaviour: each load hands the requested name
 * straight to its callback, while progress, clock, logging and session errors are passed on to the
 * game's own classes. PreloadServices() chooses between the installed object and this fallback on
 * every call. Frame watches share one static list: AddFrameWatch appends to it and hooks
 * RunFrameWatches into GameMain when the list is empty, and RunFrameWatches takes the hook out
 * once no watch is left.
 */
#include "game/flow/scenes/PreloadServices.h"

#include <algorithm>

#include "game/flow/EpochClock.h"
#include "game/flow/GameDebug.h"
#include "game/flow/ServiceSlot.h"
#include "game/flow/SessionErrors.h"
#include "game/flow/app/AppState.h"
#include "game/flow/main/GameMain.h"

namespace zz::game
{
namespace
{
IPreloadServices defaultServices;
ServiceSlot<IPreloadServices> installed("SetPreloadServices");

std::vector<std::function<bool()>>& frameWatches()
{
    static std::vector<std::function<bool()>> watches;
    return watches;
}

void RunFrameWatches()
{
    // A step may add watches; run over a copy.
    std::vector<std::function<bool()>> current;
    // The swap leaves the shared list empty while the steps run, so a watch added by a step lands
    // there and is not run in this pass.
    current.swap(frameWatches());
    std::vector<std::function<bool()>> kept;
    for (auto& step : current)
        if (step())
            kept.push_back(std::move(step));
    // Survivors keep their order and added watches follow them: if A answers false and B answers
    // true after adding C, the list becomes B, C.
    for (auto& added : frameWatches())
        kept.push_back(std::move(added));
    frameWatches() = std::move(kept);
    if (frameWatches().empty())
        GameMain::RemoveFrameCallbackStatic(&RunFrameWatches);
}
} // namespace

// done runs before this returns, so a caller counting outstanding loads has to raise its count
// before it calls.
void IPreloadServices::LoadEffect(const std::string& name, int32_t, NameDone done)
{
    if (done)
        done(name);
}
void IPreloadServices::LoadSecondEffect(const std::string& name, NameDone done)
{
    if (done)
        done(name);
}
void IPreloadServices::LoadSound(const std::string& name, bool, NameDone done)
{
    if (done)
        done(name);
}
void IPreloadServices::LoadCharacterBundle(const std::string& name, NameDone done)
{
    if (done)
        done(name);
}
void IPreloadServices::LoadEffectSetA(const std::string& name, const std::string&, NameDone done)
{
    if (done)
        done(name);
}
void IPreloadServices::LoadEffectSetB(const std::string& name, const std::string&, NameDone done)
{
    if (done)
        done(name);
}
void IPreloadServices::LoadEffectSetC(const std::string& name, const std::string&, NameDone done)
{
    if (done)
        done(name);
}

// Eight empty names are not the same answer as nullopt, which stands for a missing record.
std::optional<CharacterAssetNames> IPreloadServices::GetCharacterNames(int32_t, bool)
{
    // No character table yet: a character with nothing to load.
    return CharacterAssetNames{};
}

void IPreloadServices::SetLoadingProgress(float progress)
{
    AppState::SetLoadingProgress(progress);
}
int64_t IPreloadServices::NowMicroseconds()
{
    return EpochClock::NowMicroseconds();
}
void IPreloadServices::LogWarning(const std::string& message)
{
    GameDebug::LogWarning(message.c_str());
}
void IPreloadServices::LogError(const std::string& message)
{
    GameDebug::LogError(message.c_str());
}
void IPreloadServices::HandleSessionError(const std::string& message)
{
    SessionErrors::Report(true, true, message);
}

void IPreloadServices::AddFrameWatch(std::function<bool()> step)
{
    // Without the main behaviour no frames run: nothing to watch with.
    if (!step || GameMain::get_Instance() == nullptr)
        return;
    if (frameWatches().empty())
        GameMain::AddFrameCallbackStatic(&RunFrameWatches);
    frameWatches().push_back(std::move(step));
}

void SetPreloadServices(IPreloadServices* services)
{
    installed.Install(services);
}
IPreloadServices& PreloadServices()
{
    return installed.Get() != nullptr ? *installed.Get() : defaultServices;
}

} // namespace zz::game

/*
 * Lets a recorded battle run without a server by taking over two hooks of the game: the root's
 * services, which answer the login, and the battle's quit call. Begin installs them before the
 * player boots, BeforeFrame and AfterFrame run around each frame, and Finish turns the flags
 * gathered on the way into a result. Both hooks point into the BattleReplayGame object, so End has
 * to clear them before it goes away; the destructor sees to that.
 */
#include "game/tools/battle/BattleReplay.h"

#include <cstdio>
#include <cstdlib>

#include "engine-api/EngineApi.h"
#include "game/combat/projectiles/BattleProjectileWorld.h"
#include "game/flow/root/DirectStart.h"
#include "game/flow/root/RunBattle.h"
#include "game/flow/root/RunSwitches.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "game/shared/ComponentLookup.h"

namespace zz::game
{

void ReplayRootServices::Login(LoginCallback callback)
{
    pending = std::move(callback);
}

bool ReplayRootServices::Answer()
{
    if (!pending)
        return false;
    // The request is taken out and cleared before it is handled, so a Login made during the
    // handling is kept for a later Answer. The explicit nullptr is needed because a moved-from
    // std::function has no specified state.
    LoginCallback callback = std::move(pending);
    pending = nullptr;
    // Set before the handling, so a login whose handling raises still counts as taken in Finish.
    loggedIn = true;
    // What the run's login handed over, in the order its answer does: the
    // start data (current entry, profile), then the callback without error.
    try
    {
        StartServices().LoadPlayerData(start.startData);
        callback(false);
    }
    catch (const script::ManagedException& e)
    {
        script::String* message = e.object != nullptr ? script::ExceptionGetMessage(e.object) : nullptr;
        std::fprintf(stderr, "%s%s\n", kAnswerError,
                     message != nullptr ? lookup_detail::Utf8(message).c_str() : "a managed exception");
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s%s\n", kAnswerError, e.what());
    }
    return true;
}

void SetReplaySwitches(const StartFile& file, const std::string& hashFile)
{
    // Without a recorded seed the variable is removed, so that one inherited from the environment
    // cannot steer the replay.
    if (file.seed)
        setenv(RunSwitches::kSeedVariable, std::to_string(*file.seed).c_str(), 1);
    else
        unsetenv(RunSwitches::kSeedVariable);
    if (!hashFile.empty())
        setenv(RunSwitches::kHashFileVariable, hashFile.c_str(), 1);
    else
        unsetenv(RunSwitches::kHashFileVariable);
    // The replay writes no start file of its own.
    unsetenv(RunSwitches::kStartFileVariable);
}

void BattleReplayGame::Begin(const std::string& hashFile)
{
    SetReplaySwitches(file, hashFile);
    GameRoot::SetServices(&services);
    // The battle's end quits the run; here it ends the frames.
    RunBattle::quit = [this] { ended = true; };
    begun = true;
    engine_api::AddEngineApiImageRegistrar();
    AddSampleGameImageRegistrar();
    AddGameImageRegistrar();
}

bool BattleReplayGame::AfterFrame()
{
    // Latched, so the battle still counts as started if its session is gone on a later frame.
    if (GameRoot::GetBattleSession() != nullptr)
        started = true;
    return ended;
}

void BattleReplayGame::Finish(BattleReplayResult& result) const
{
    // Checked in the order of the stages, so the error names the first one that was not reached.
    if (!services.LoggedIn())
        result.error = BattleReplayResult::kNoLogin;
    else if (!started)
        result.error = BattleReplayResult::kNoBattle;
    else if (!ended)
        result.error = BattleReplayResult::kNoEnd;
    else
    {
        result.line = RunBattle::lastLine;
        result.hits[0] = BattleProjectileWorld::hitsLanded[0];
        result.hits[1] = BattleProjectileWorld::hitsLanded[1];
        result.ok = true;
    }
}

void BattleReplayGame::End()
{
    // Makes a second End harmless, such as the destructor's after an explicit call, and keeps an
    // object that never began from clearing hooks it did not set.
    if (!begun)
        return;
    begun = false;
    GameRoot::SetServices(nullptr);
    RunBattle::quit = nullptr;
}

} // namespace zz::game

/*
 * Keeps one replaceable pointer for each outside service the battle loop calls, starting at a
 * static default object. A null setter argument puts that default back, so the getters can
 * dereference without a check. The pointers own nothing: whoever installs an object must keep it
 * alive until it is replaced or reset. The presentation alone resists replacement, through
 * SetPresentation and WrapPresentation.
 */
#include "game/flow/battle/BattleFlowHooks.h"

#include "engine-api/TimeScreen.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/GameDebug.h"
#include "game/scene/MoverPool.h"

namespace zz::game
{
namespace
{
// The battle's movers are the mover pool's: stepped inside each tick after
// the units, presented once per frame.
class PoolMovers final : public IBattleMovers
{
public:
    void Step(int32_t ticks) override { MoverPool::StepAll(ticks); }
    void Present(float alpha) override { MoverPool::PresentAll(alpha); }
};

// No game main behaviour: OnTick runs nothing.
class NoMainHooks final : public IGameMainHooks
{
public:
    // True holds only because this class leaves OnTick empty; StepLocal then keeps the step image
    // instead of dropping it.
    bool TickRoutinesIdle() const override { return true; }
};

IBattleScene s_DefaultScene;
PoolMovers s_DefaultMovers;
IBattlePresentation s_DefaultPresentation;
IMatchRoad s_DefaultRoad;
NoMainHooks s_DefaultMain;
IBattleScene* s_Scene = &s_DefaultScene;
IBattleMovers* s_Movers = &s_DefaultMovers;
IBattlePresentation* s_Presentation = &s_DefaultPresentation;
IMatchRoad* s_Road = &s_DefaultRoad;
IGameMainHooks* s_Main = &s_DefaultMain;
} // namespace

void IBattleScene::LoadBattle(const BattleStartRecord& record, BattleSession&)
{
    if (!record.loadScene)
        GameDebug::LogWarning(script::StringNew(std::string(BattleSession::kNoSceneLoadWarning).c_str()));
}

float IGameMainHooks::GetFrameDeltaTime()
{
    return ZazavEngine::Time::get_deltaTime();
}

IBattleScene& BattleFlowHooks::Scene() { return *s_Scene; }
IBattleMovers& BattleFlowHooks::Movers() { return *s_Movers; }
IBattlePresentation& BattleFlowHooks::Presentation() { return *s_Presentation; }
IMatchRoad& BattleFlowHooks::Road() { return *s_Road; }
IGameMainHooks& BattleFlowHooks::Main() { return *s_Main; }

void BattleFlowHooks::SetScene(IBattleScene* value) { s_Scene = value != nullptr ? value : &s_DefaultScene; }
void BattleFlowHooks::SetMovers(IBattleMovers* value) { s_Movers = value != nullptr ? value : &s_DefaultMovers; }
void BattleFlowHooks::SetPresentation(IBattlePresentation* value)
{
    static bool warned = false;
    // With A installed, setting B leaves A in place; setting null and then B installs B.
    if (value == nullptr || s_Presentation == &s_DefaultPresentation || s_Presentation == value)
    {
        s_Presentation = value != nullptr ? value : &s_DefaultPresentation;
        return;
    }
    if (!warned)
    {
        warned = true;
        GameDebug::LogWarning(script::StringNew(kSecondPresentationWarning));
    }
}

bool BattleFlowHooks::WrapPresentation(IBattlePresentation* wrapper, IBattlePresentation* wrapped)
{
    // The stored pointer is never null, so a null wrapped always fails here. The default object,
    // reached through Presentation(), can be wrapped too.
    if (wrapper == nullptr || wrapped != s_Presentation)
        return false;
    s_Presentation = wrapper;
    return true;
}
void BattleFlowHooks::SetRoad(IMatchRoad* value) { s_Road = value != nullptr ? value : &s_DefaultRoad; }
void BattleFlowHooks::SetMain(IGameMainHooks* value) { s_Main = value != nullptr ? value : &s_DefaultMain; }

void BattleFlowHooks::ResetAll()
{
    SetScene(nullptr);
    SetMovers(nullptr);
    SetPresentation(nullptr);
    SetRoad(nullptr);
    SetMain(nullptr);
    // The default road stores what SetAppState gave it, so putting the pointer back is not enough
    // to clear the old state.
    s_DefaultRoad.appState = 0;
}

} // namespace zz::game

/*
 * Answers the automatic input's questions about the battle from the live services, with a fixed
 * fallback where a side, the scene or the game root is absent. Callers reach it through Get, which
 * returns the installed object or the default one held here, so Install changes the answers for
 * the whole program. No answer is cached, and CollectLevelObjects walks every transform it is
 * given on each call.
 */
#include "game/combat/autoinput/AutoInputWorld.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine-api/GameObject.h"
#include "engine-api/LayerMask.h"
#include "engine-api/Resources.h"
#include "engine-api/Transform.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/GameTime.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/flow/battle/BattleFlowHooks.h"
#include "game/scene/BattleServices.h"
#include "game/scene/FixedTransform.h"
#include "game/scene/SceneQuery.h"
#include "game/simulation/collision/QueryColliders.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game::combat
{
namespace
{
IAutoInputWorld g_Default;
IAutoInputWorld* g_World = &g_Default;

// ASCII units are copied and each other UTF-16 unit becomes one '?', so a character stored as a
// surrogate pair gives two. That is enough to match an ASCII keyword. Null or an empty string
// gives an empty result.
std::string Utf8(script::String* s)
{
    std::string out;
    int32_t n = s != nullptr ? script::StringLength(s) : 0;
    const char16_t* c = n > 0 ? script::StringChars(s) : nullptr;
    for (int32_t i = 0; i < n; ++i)
        out += c[i] < 0x80 ? static_cast<char>(c[i]) : '?';
    return out;
}

bool ContainsIgnoringCase(const std::string& text, const std::string& part)
{
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char may hold.
    auto lower = [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); };
    std::string a(text.size(), ' '), b(part.size(), ' ');
    std::transform(text.begin(), text.end(), a.begin(), lower);
    std::transform(part.begin(), part.end(), b.begin(), lower);
    return a.find(b) != std::string::npos;
}
} // namespace

IAutoInputWorld& IAutoInputWorld::Get()
{
    return *g_World;
}

void IAutoInputWorld::Install(IAutoInputWorld* world)
{
    g_World = world != nullptr ? world : &g_Default;
}

int32_t IAutoInputWorld::GetBattleKind()
{
    // The battle session's kind, not the match's: a local match (kind 0)
    // plays a battle of kind 1, whose opponent is on the roster.
    return BattleServices::Get().GetSessionBattleKind();
}

int32_t IAutoInputWorld::GetLocalSide()
{
    // A negative side becomes 0 here and 1 in GetSecondSide, so the two still differ when the road
    // knows neither.
    int32_t side = BattleFlowHooks::Road().GetLocalSide();
    return side >= 0 ? side : 0;
}

int32_t IAutoInputWorld::GetSecondSide()
{
    int32_t side = BattleFlowHooks::Road().GetRemoteSide();
    return side >= 0 ? side : 1;
}

Unit* IAutoInputWorld::GetRosterUnit(int32_t side)
{
    UnitRegistry* registry = UnitRegistry::get_Instance();
    // The cast also passes a missing team on as null, so an absent side and a team of another type
    // both give no unit.
    auto* team = dynamic_cast<Team*>(registry->GetTeam(side));
    return team != nullptr ? team->GetActiveUnit() : nullptr;
}

bool IAutoInputWorld::IsFighting()
{
    SceneQuery* scene = SceneQuery::InstanceIfExists();
    return scene != nullptr && scene->GetState() == SceneQuery::kRoundRunning;
}

bool IAutoInputWorld::IsHeld()
{
    IGameRootView* root = GameRootAccess::root;
    return (root != nullptr && root->IsHeld()) || GameTime::GetSimTime().IsPaused();
}

int32_t IAutoInputWorld::GetTick()
{
    return GameTime::GetSimTime().GetTick();
}

float IAutoInputWorld::GetDeltaTime()
{
    return BattleFlowHooks::Main().GetFrameDeltaTime();
}

Float3 IAutoInputWorld::GetLevelDirection()
{
    ZazavEngine::Vector3 d = SceneQuery::GetDirectionFromAngle();
    return {d.x, d.y, d.z};
}

int32_t IAutoInputWorld::GetBattleMode()
{
    IGameRootView* root = GameRootAccess::root;
    return root != nullptr ? root->GetBattleMode() : 0;
}

BoxCollisionBody* IAutoInputWorld::FindReachBody(Unit* unit, BoxCollisionBody* ownBody)
{
    if (unit == nullptr)
        return nullptr;
    auto bodies = unit->get_gameObject()->GetComponentsInChildren(engine_api::TypeOfArgument<BoxCollisionBody>(), true);
    for (int32_t i = 0; i < bodies.Length(); ++i)
    {
        auto* body = dynamic_cast<BoxCollisionBody*>(bodies[i]);
        // The first box body other than ownBody wins, so the engine's component order decides
        // between several. With ownBody null the first body found is returned.
        if (body != nullptr && body != ownBody)
            return body;
    }
    return nullptr;
}

int32_t IAutoInputWorld::GetChaseLimitRaw()
{
    return DataTableManager::get_Instance()->GetIntConstant(kChaseLimitKey, 0);
}

// Appends to out without clearing it, so a caller that refreshes its list must empty it first.
// position and fixed are filled only for markers and point only for waypoints; an object that is
// both still gives one entry.
void IAutoInputWorld::CollectLevelObjects(std::vector<LevelObject>& out)
{
    script::String* tag = script::StringNew(kMarkerTag);
    int32_t layer = ZazavEngine::LayerMask::NameToLayer(script::StringNew(kWaypointKeyword));
    auto all = ZazavEngine::Resources::FindObjectsOfTypeAll<ZazavEngine::Transform>();
    for (int32_t i = 0; i < all.Length(); ++i)
    {
        ZazavEngine::Transform* t = all[i];
        if (t == nullptr)
            continue;
        ZazavEngine::GameObject* go = t->get_gameObject();
        LevelObject o;
        if (go->CompareTag(tag))
        {
            ZazavEngine::Vector3 p = t->get_position();
            o.marker = true;
            o.position = {p.x, p.y, p.z};
            o.fixed = go->GetComponent<FixedTransform>();
        }
        // Name and layer must both match, and an object that passes but carries neither query
        // collider is still not a waypoint.
        if (ContainsIgnoringCase(Utf8(t->get_name()), kWaypointKeyword) && go->get_layer() == layer)
        {
            if (auto* box = go->GetComponent<QueryBoxCollider>())
            {
                o.waypoint = true;
                o.point = FixedVector3::ToVector3(box->GetBounds().centre);
            }
            else if (auto* oriented = go->GetComponent<QueryOrientedBoxCollider>())
            {
                FixedOrientedBox& shape = oriented->GetShape();
                // All-zero half extents are taken as a shape not computed yet, so it is updated
                // before its centre is read; otherwise the waypoint could get a stale centre.
                if (shape.halfExtents == FixedVector3{})
                    oriented->UpdateShape();
                o.waypoint = true;
                o.point = FixedVector3::ToVector3(oriented->GetShape().center);
            }
        }
        if (o.marker || o.waypoint)
            out.push_back(o);
    }
}

} // namespace zz::game::combat

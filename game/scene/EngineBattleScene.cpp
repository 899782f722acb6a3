/*
 * Answers the battle's questions about the loaded scene by searching the engine's objects by type
 * and copying what it needs into plain records. Nothing is cached: each query searches again and
 * shows the scene as it is at that moment.
 */
#include "game/scene/EngineBattleScene.h"

#include "engine-api/GameObject.h"
#include "engine-api/LayerMask.h"
#include "engine-api/TypedObjects.h"
#include "game/scene/FixedAnchor.h"
#include "game/scene/FixedBoxVolume.h"
#include "game/scene/SceneQuery.h"
#include "game/shared/ComponentLookup.h"

namespace zz::game
{

namespace
{
// Collects the objects of type T that the engine still counts as alive; a pointer alone doesn't
// tell, hence the test through op_Implicit. The downcast is unchecked and relies on the search
// having been made for T itself.
template <class T> std::vector<T*> Live()
{
    std::vector<T*> out;
    script::ArrayOf<ZazavEngine::Object*> found =
        ZazavEngine::Object::FindObjectsOfType(engine_api::TypeOfArgument<T>());
    for (int32_t i = 0; i < found.Length(); ++i)
        if (ZazavEngine::Object::op_Implicit(found[i]))
            out.push_back(static_cast<T*>(static_cast<script::Object*>(found[i])));
    return out;
}
} // namespace

EngineBattleScene& EngineBattleScene::Instance()
{
    static EngineBattleScene scene;
    return scene;
}

std::vector<SceneSpawnPoint> EngineBattleScene::FindSpawnPoints()
{
    std::vector<SceneSpawnPoint> points;
    for (FixedAnchor* anchor : Live<FixedAnchor>())
    {
        ZazavEngine::GameObject* go = anchor->get_gameObject();
        // Anchors on inactive objects give no spawn point, so switching one off in the scene takes
        // it out of the list.
        if (!ZazavEngine::Object::op_Implicit(go) || !go->get_activeInHierarchy())
            continue;
        points.push_back({lookup_detail::Utf8(go->get_name()), anchor->GetWorldPosition(), anchor->GetFacing()});
    }
    return points;
}

void EngineBattleScene::WakeBattleBehaviours()
{
    // The list is complete before the first call, so a behaviour created by one of these calls
    // isn't woken in this pass.
    for (BattleSceneBehaviour* b : Live<BattleSceneBehaviour>())
        b->OnBattleSetUp();
}

int32_t EngineBattleScene::NameToLayer(const std::string& name)
{
    return ZazavEngine::LayerMask::NameToLayer(script::StringNew(name.c_str()));
}

std::vector<SceneSurfaceObject> EngineBattleScene::FindSurfaceObjects()
{
    std::vector<SceneSurfaceObject> out;
    script::String* tag = script::StringNew(SceneQuery::kSurfaceLayer);
    for (FixedBoxVolume* volume : Live<FixedBoxVolume>())
    {
        ZazavEngine::GameObject* go = volume->get_gameObject();
        SceneSurfaceObject o;
        o.object = go;
        // A volume whose object is gone is still listed, with the remaining object fields at their
        // defaults, so readers must look at alive before using the object pointer.
        o.alive = ZazavEngine::Object::op_Implicit(go);
        if (o.alive)
        {
            o.activeInHierarchy = go->get_activeInHierarchy();
            o.layer = go->get_layer();
            // Only the surface tag is recorded; an object with a different tag gets an empty text.
            o.tag = go->CompareTag(tag) ? SceneQuery::kSurfaceLayer : "";
        }
        o.volume = volume;
        out.push_back(std::move(o));
    }
    return out;
}

void EngineBattleScene::HideSceneMarkers()
{
    // Switches off the whole game object, so other components on it go inactive along with the
    // marker.
    for (SceneMarker* marker : Live<SceneMarker>())
        if (ZazavEngine::GameObject* go = marker->get_gameObject(); ZazavEngine::Object::op_Implicit(go))
            go->SetActive(false);
}

} // namespace zz::game

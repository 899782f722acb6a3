/*
 * Creates the prefab holder on demand and picks camera views out of it. Get tries the resource at
 * most once: the outcome, good or bad, stays in two statics that Set overwrites and Reset clears,
 * so a failed load is not repeated by each caller.
 */
#include "game/flow/root/GlobalPrefabs.h"

#include "engine-api/GameObject.h"
#include "engine-api/Resources.h"
#include "game/effects/CameraControl.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
GlobalPrefabs* GlobalPrefabs::Get()
{
    if (s_Loaded)
        return ZazavEngine::Object::op_Implicit(s_Instance) ? s_Instance : nullptr;
    // Raised before the load, so the early returns below also count as the one attempt, and later
    // calls answer null without loading again.
    s_Loaded = true;
    ZazavEngine::GameObject* prefab = nullptr;
    try {
        prefab = ZazavEngine::Resources::Load<ZazavEngine::GameObject>(script::StringNew(kResourcePath));
    } catch (const script::ManagedException&) {
        // A world without the resources' bindings has no holder either.
        return nullptr;
    }
    if (!ZazavEngine::Object::op_Implicit(prefab))
        return nullptr;
    auto* copy = dynamic_cast<ZazavEngine::GameObject*>(ZazavEngine::Object::Instantiate(prefab));
    if (!ZazavEngine::Object::op_Implicit(copy))
        return nullptr;
    ZazavEngine::Object::DontDestroyOnLoad(copy);
    s_Instance = copy->GetComponent<GlobalPrefabs>();
    // The engine's own object test is used instead of a pointer comparison, here and on later
    // calls, so a holder the engine no longer counts as existing comes back as null.
    return ZazavEngine::Object::op_Implicit(s_Instance) ? s_Instance : nullptr;
}

CameraControl* GlobalPrefabs::GetView(bool networked, int32_t index) const
{
    if (networked) {
        const std::array<CameraControl*, kNetworkedViews> views{networkedView0, networkedView1, networkedView2};
        // The range test comes before the cast: -1 as a size_t would be a huge index.
        return index >= 0 && index < kNetworkedViews ? views[static_cast<size_t>(index)] : nullptr;
    }
    const std::array<CameraControl*, kLocalViews> views{localView0, localView1};
    return index >= 0 && index < kLocalViews ? views[static_cast<size_t>(index)] : nullptr;
}

void RegisterGlobalPrefabsClass(script::ImageBuilder& image)
{
    using G = GlobalPrefabs;
    image.Class<G>("", "GlobalPrefabs")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("cameraManager", &G::cameraManager)
        .Field("localView0", &G::localView0)
        .Field("localView1", &G::localView1)
        .Field("networkedView0", &G::networkedView0)
        .Field("networkedView1", &G::networkedView1)
        .Field("networkedView2", &G::networkedView2);
}

} // namespace zz::game

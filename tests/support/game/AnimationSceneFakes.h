#pragma once
// What the animation suites add to the fake unit scene: ordered children
// (child count, child by index) and local positions, so a player finds its
// root object and attachment targets and pins the root.
#include <map>
#include <string>
#include <vector>

#include "engine-api/Transform.h"
#include "tests/support/game/FakeUnitScene.h"

namespace game_test
{

struct AnimationSceneFakes
{
    using GameObject = ZazavEngine::GameObject;
    using Transform = ZazavEngine::Transform;

    static inline std::map<Transform*, std::vector<Transform*>> ordered;
    static inline std::map<Transform*, ZazavEngine::Vector3> localPositions;

    // A child in creation order under parent.
    static GameObject* Child(GameObject* parent, const std::string& name)
    {
        GameObject* go = FakeUnitScene::Child(parent, name);
        ordered[FakeUnitScene::transformOf[parent]].push_back(FakeUnitScene::transformOf[go]);
        return go;
    }
    static Transform* TransformOf(GameObject* go) { return FakeUnitScene::transformOf[go]; }

    static int32_t ChildCount(Transform* t) { return static_cast<int32_t>(ordered[t].size()); }
    static Transform* GetChild(Transform* t, int32_t i) { return ordered[t].at(static_cast<size_t>(i)); }
    static void SetLocalPosition(Transform* t, ZazavEngine::Vector3* v) { localPositions[t] = *v; }
    static void GetLocalPosition(Transform* t, ZazavEngine::Vector3* v) { *v = localPositions[t]; }

    static void Install()
    {
        ordered.clear();
        localPositions.clear();
        script::AddInternalCall("ZazavEngine.Transform::get_childCount()", &ChildCount);
        script::AddInternalCall("ZazavEngine.Transform::GetChild(System.Int32)", &GetChild);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localPosition(ZazavEngine.Vector3&)",
                                &SetLocalPosition);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localPosition(ZazavEngine.Vector3&)",
                                &GetLocalPosition);
    }
};

} // namespace game_test

#pragma once
// The toolkit test world over the fake unit scene, with the transform maths
// the layout routines reach: positions serve as both local and world
// positions (parents sit at the origin), points map by position and scale
// (rotations are stored, not applied), behaviours are enabled unless told
// otherwise (kept with the event suites' flags), and a camera projects world points at 100 pixels a unit.
#include <map>

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "tests/support/game/FakeUnitScene.h"
#include "tests/ui-toolkit/ToolkitWorld.h"

namespace ui_test
{
class LayoutWorld : public ToolkitWorld
{
protected:
    using Scene = game_test::FakeUnitScene;
    void SetUp() override;
    // A widget of type T on a new object (its constructor run), optionally under a parent.
    template <class T> T* Widget(const char* name, ZazavEngine::GameObject* parent = nullptr)
    {
        ZazavEngine::GameObject* go = parent != nullptr ? Scene::Child(parent, name) : Scene::NewObject(name);
        T* w = Scene::Add<T>(go);
        w->Construct();
        return w;
    }
    static ZazavEngine::Vector3& Position(ZazavEngine::Component* c) { return Scene::positions[Scene::transformOf[c]]; }
};
} // namespace ui_test

#pragma once
// The controls world with what the drag components reach besides:
// reparenting that keeps the children's order (grids lay out what they
// hold), colliders switched on and off, copies of an object with its
// drag-and-drop item, destruction, a camera whose screen points are world
// points over the whole viewport, and the log.
#include <map>
#include <string>
#include <vector>

#include "engine-api/Physics.h"
#include "tests/ui-toolkit/controls/ControlsWorld.h"
#include "ui-toolkit/UICamera.h"

namespace ui_test
{
struct DragFakes
{
    static inline std::map<script::Object*, bool> colliders;
    static inline std::vector<std::string> errors;
    static inline int copies = 0;
};

class DragWorld : public ControlsWorld
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The event camera's current touch (id 1) at a screen point, pressed on
    // a world point.
    zz::ui::TouchRecord* Touch(ZazavEngine::Vector2 at = {0, 0});
    bool ColliderOn(ZazavEngine::Collider* c) const
    {
        auto it = DragFakes::colliders.find(c);
        return it == DragFakes::colliders.end() || it->second;
    }
    ZazavEngine::Transform* ParentOf(ZazavEngine::GameObject* go)
    {
        return Scene::parents[Scene::transformOf[go]];
    }
    ZazavEngine::Transform* TransformOf(ZazavEngine::GameObject* go) { return Scene::transformOf[go]; }
    zz::ui::TouchRecord* touch = nullptr;
};
} // namespace ui_test

#pragma once

// ZazavEngine.EventSystems.Physics2DRaycaster: reports the 2D colliders
// under a pointer, in the order the 2D query gives them, each with its
// renderer's sorting layer and order.

#include "engine-api/UI/PhysicsRaycaster.h"

namespace ZazavEngine::EventSystems
{
class Physics2DRaycaster : public PhysicsRaycaster
{
public:
    void Raycast(PointerEventData* eventData, script::List<RaycastResult>* resultAppendList) override;
};

void RegisterPhysics2DRaycaster(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems

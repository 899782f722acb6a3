#pragma once

// ZazavEngine.EventSystems.PhysicsRaycaster: reports the 3D colliders under
// a pointer, through its camera (or the main one), nearest first.

#include <cstdint>

#include "engine-api/LayerMask.h"
#include "engine-api/UI/BaseRaycaster.h"

namespace ZazavEngine::EventSystems
{
class PhysicsRaycaster : public BaseRaycaster
{
public:
    static constexpr int32_t kNoEventMaskSet = -1;
    LayerMask m_EventMask{kNoEventMaskSet};
    Camera* m_EventCamera = nullptr; // this object's camera, cached

    // This object's camera, else the main camera.
    Camera* get_eventCamera() override;
    // The camera's depth, truncated; 0xFFFFFF without a camera.
    virtual int32_t get_depth();
    // The camera's culling mask within the event mask; -1 without a camera.
    int32_t get_finalEventMask();
    LayerMask get_eventMask() const { return m_EventMask; }
    void set_eventMask(LayerMask mask) { m_EventMask = mask; }
    void Raycast(PointerEventData* eventData, script::List<RaycastResult>* resultAppendList) override;
};

void RegisterPhysicsRaycaster(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems

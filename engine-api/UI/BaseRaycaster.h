#pragma once

// ZazavEngine.EventSystems.BaseRaycaster: a component that reports what of
// its kind lies under a pointer. It is listed with RaycasterManager exactly
// while enabled; the event system asks every listed one.

#include <cstdint>

#include "engine-api/UI/RaycastResult.h"
#include "engine-api/UI/UIBehaviour.h"
#include "platform/scriptruntime/ScriptList.h"

namespace ZazavEngine
{
class Camera;
}

namespace ZazavEngine::EventSystems
{
class PointerEventData;

class BaseRaycaster : public UIBehaviour
{
public:
    // Appends this raycaster's hits at the event's position.
    virtual void Raycast(PointerEventData* eventData, script::List<RaycastResult>* resultAppendList) = 0;
    virtual Camera* get_eventCamera() = 0;
    virtual int32_t get_priority() { return 0; } // obsolete, read by nothing
    virtual int32_t get_sortOrderPriority() { return INT32_MIN; }
    virtual int32_t get_renderOrderPriority() { return INT32_MIN; }

    void OnEnable() override;
    void OnDisable() override;
    script::String* ToString() override;
};

// The raycasters in registration order; the list lives while the runtime
// runs (a static of the class).
class RaycasterManager
{
public:
    static void AddRaycaster(BaseRaycaster* raycaster);
    static void RemoveRaycaster(BaseRaycaster* raycaster);
    static script::List<BaseRaycaster*>* GetRaycasters();
};

// Also the raycast record and the pointer data, which name the raycaster.
void RegisterBaseRaycaster(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems

#pragma once

// ZazavEngine.CanvasGroup: fades and gates a subtree of canvas UI. All but
// the raycast filter are internal calls into the canvas module.

#include <cstdint>

#include "engine-api/Behaviour.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Vector2.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Camera;
class CanvasGroup;

// clang-format off
#define ZZ_CANVASGROUP_INTERNAL_CALLS(ICALL)                                                                           \
    ICALL(s_get_alpha, "ZazavEngine.CanvasGroup::get_alpha()", float(CanvasGroup*))                                    \
    ICALL(s_set_alpha, "ZazavEngine.CanvasGroup::set_alpha(System.Single)", void(CanvasGroup*, float))                 \
    ICALL(s_get_interactable, "ZazavEngine.CanvasGroup::get_interactable()", int32_t(CanvasGroup*))                    \
    ICALL(s_get_blocksRaycasts, "ZazavEngine.CanvasGroup::get_blocksRaycasts()", int32_t(CanvasGroup*))                \
    ICALL(s_get_ignoreParentGroups, "ZazavEngine.CanvasGroup::get_ignoreParentGroups()", int32_t(CanvasGroup*))
// clang-format on

class CanvasGroup : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_CANVASGROUP_INTERNAL_CALLS)

    float get_alpha() { return s_get_alpha(this); }
    void set_alpha(float value) { s_set_alpha(this, value); }
    bool get_interactable() { return s_get_interactable(this) != 0; }
    bool get_blocksRaycasts() { return s_get_blocksRaycasts(this) != 0; }
    bool get_ignoreParentGroups() { return s_get_ignoreParentGroups(this) != 0; }
    // The same answer for every point: only whether the group blocks.
    bool IsRaycastLocationAccepted(Vector2 screenPoint, Camera* camera)
    {
        (void)screenPoint;
        (void)camera;
        return get_blocksRaycasts();
    }
};

void RegisterCanvasGroup(script::ImageBuilder& image);
} // namespace ZazavEngine

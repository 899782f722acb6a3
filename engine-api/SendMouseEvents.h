#pragma once

// ZazavEngine.SendMouseEvents: the engine's per-frame mouse dispatch. It hit
// tests the mouse through every camera on three layers (0 GUI elements, 1 3D
// physics, 2 2D physics) and turns the hits and button 0 into OnMouseDown,
// OnMouseUpAsButton, OnMouseUp, OnMouseDrag, OnMouseEnter, OnMouseOver and
// OnMouseExit messages to the objects under the pointer. All on the main
// thread; the static state is not locked.

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class SendMouseEvents : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // The object hit and the camera whose test found it.
    struct HitInfo
    {
        GameObject* target = nullptr;
        Camera* camera = nullptr;

        // Both still compare unequal to null (destroyed counts as null).
        static bool op_Implicit(HitInfo hit)
        {
            return ZazavEngine::Object::op_Inequality(hit.target, nullptr) && ZazavEngine::Object::op_Inequality(hit.camera, nullptr);
        }
        static bool Compare(HitInfo a, HitInfo b)
        {
            return ZazavEngine::Object::op_Equality(a.target, b.target) && ZazavEngine::Object::op_Equality(a.camera, b.camera);
        }
        // Option 1: a target without the method is no error. A null target
        // reference raises NullReferenceException.
        void SendMessage(script::String* name);
    };

    enum Layer : int32_t
    {
        kGUILayer = 0,
        kPhysicsLayer = 1,
        kPhysics2DLayer = 2,
        kLayerCount = 3,
    };

    static inline bool mouseUsedThisFrame = false;
    static inline script::ArrayOf<HitInfo> lastHits;
    static inline script::ArrayOf<HitInfo> downHits;
    static inline script::ArrayOf<HitInfo> currentHits;
    static inline script::ArrayOf<Camera*> cameraBuffer;
    // The seven message names, made once so a dispatch allocates nothing.
    static inline script::ArrayOf<script::String*> messageNames;

    static void SetMouseMoved() { mouseUsedThisFrame = true; }
    // Non-zero skip: cameras that render into a texture take no part.
    static void DoSendMouseEvents(int32_t skipRTCameras);
    static void SendEvents(int32_t i, HitInfo hit);

    static void StaticConstruct();
};

// A hit has no marshalled form (its fields are references): both directions
// raise MarshalDirectiveException and copy nothing.
struct HitInfoNative;
[[noreturn]] void HitInfoToNative(const SendMouseEvents::HitInfo& managed, HitInfoNative* native);
[[noreturn]] void HitInfoFromNative(const HitInfoNative* native, SendMouseEvents::HitInfo& managed);

void RegisterSendMouseEvents(script::ImageBuilder& image);
} // namespace ZazavEngine

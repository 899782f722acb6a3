/*
 * Finds what lies under the mouse and tells those objects about button 0 and the pointer coming
 * and going. StaticConstruct has to run first, as it makes the per-layer arrays and the message
 * names. DoSendMouseEvents then clears the current hits, lets the cameras fill them unless the
 * mouse was already used this frame, and hands the layers to SendEvents one by one. SendEvents
 * compares a hit with two remembered ones, the object pressed and the object last pointed at, to
 * choose the messages. Those memories stay in static arrays between calls.
 */
#include "engine-api/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "engine-api/GUILayer.h"
#include "engine-api/Input.h"
#include "engine-api/Texture.h"
#include "engine-api/MathUtil.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// The values index messageNames, so their order has to match kMessageNames; kMessageCount comes
// out as 7 and sizes both arrays.
enum Message : int32_t
{
    kOnMouseDown,
    kOnMouseUpAsButton,
    kOnMouseUp,
    kOnMouseDrag,
    kOnMouseEnter,
    kOnMouseOver,
    kOnMouseExit,
    kMessageCount,
};
const char* const kMessageNames[kMessageCount] = {"OnMouseDown",  "OnMouseUpAsButton", "OnMouseUp",  "OnMouseDrag",
                                                  "OnMouseEnter", "OnMouseOver",       "OnMouseExit"};

using HitInfo = SendMouseEvents::HitInfo;

// A handler may destroy its object at once; every send tests the hit again
// so a dead target is skipped instead of raising out of the dispatch.
void Send(HitInfo hit, Message message)
{
    if (HitInfo::op_Implicit(hit))
        hit.SendMessage(SendMouseEvents::messageNames[message]);
}

// Called when a camera's raycast misses. With clear flags 1 or 2 the hit left by an earlier camera
// is dropped; with other flags it stays.
void ClearCameraClearingHit(HitInfo& entry, Camera* camera)
{
    const int32_t clearFlags = camera->get_clearFlags();
    if (clearFlags == 1 || clearFlags == 2)
        entry = HitInfo{};
}
} // namespace

namespace
{
constexpr const char* kHitNotMarshallable =
    "Cannot marshal field 'target' of type 'HitInfo': Reference type field marshaling is not supported.";
}

void HitInfoToNative(const SendMouseEvents::HitInfo&, HitInfoNative*)
{
    script::RaiseMarshalDirective(kHitNotMarshallable);
}

void HitInfoFromNative(const HitInfoNative*, SendMouseEvents::HitInfo&)
{
    script::RaiseMarshalDirective(kHitNotMarshallable);
}

void SendMouseEvents::HitInfo::SendMessage(script::String* name)
{
    // A plain reference test, so it catches a null target but not a destroyed one; Send filters
    // out both through op_Implicit before it gets here.
    if (target == nullptr)
        script::RaiseNullReference("");
    target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

void SendMouseEvents::StaticConstruct()
{
    mouseUsedThisFrame = false;
    lastHits = script::ArrayOf<HitInfo>::New(kLayerCount);
    downHits = script::ArrayOf<HitInfo>::New(kLayerCount);
    currentHits = script::ArrayOf<HitInfo>::New(kLayerCount);
    // Left without an array on purpose: DoSendMouseEvents makes one as soon as it knows the number
    // of cameras.
    cameraBuffer = script::ArrayOf<Camera*>();
    messageNames = script::ArrayOf<script::String*>::New(kMessageCount);
    for (int32_t i = 0; i < kMessageCount; ++i)
        messageNames[i] = script::StringNew(kMessageNames[i]);
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    const Vector3 mouse = Input::get_mousePosition();
    const int32_t count = Camera::get_allCamerasCount();
    // The array is kept while the number of cameras stays the same, so a usual frame allocates
    // none.
    if (!cameraBuffer || cameraBuffer.Length() != count)
        cameraBuffer = script::ArrayOf<Camera*>::New(count);
    Camera::GetAllCameras(cameraBuffer);
    // Hits outlive the call, so without this a layer that no camera fills would repeat the hit of
    // the frame before. It also means a used mouse sends OnMouseExit to what was under it.
    for (int32_t i = 0; i < currentHits.Length(); ++i)
        currentHits[i] = HitInfo{};

    if (!mouseUsedThisFrame)
    {
        const script::ArrayOf<Camera*> cameras = cameraBuffer;
        for (int32_t c = 0; c < cameras.Length(); ++c)
        {
            Camera* camera = cameras[c];
            if (ZazavEngine::Object::op_Equality(camera, nullptr))
                continue;
            if (skipRTCameras != 0 && ZazavEngine::Object::op_Inequality(camera->get_targetTexture(), nullptr))
                continue;
            const Rect rect = camera->get_pixelRect();
            // The right and top edges are excluded: with a left edge of 0 and a width of 100, x =
            // 0 is inside and x = 100 is not.
            if (!(rect.m_XMin <= mouse.x && mouse.x < rect.m_XMin + rect.m_Width && rect.m_YMin <= mouse.y &&
                  mouse.y < rect.m_YMin + rect.m_Height))
                continue;

            GUILayer* guiLayer = camera->GetComponent<GUILayer>();
            if (ZazavEngine::Object::op_Implicit(guiLayer))
            {
                GUIElement* element = guiLayer->HitTest(mouse);
                // Written on a miss too, so the last camera with a GUI layer under the mouse
                // decides this entry.
                currentHits[kGUILayer] =
                    ZazavEngine::Object::op_Implicit(element) ? HitInfo{element->get_gameObject(), camera} : HitInfo{};
            }

            // An event mask of 0 skips the physics tests only; the GUI test above has already been
            // made.
            if (camera->get_eventMask() == 0)
                continue;

            const Ray ray = camera->ScreenPointToRay(mouse);
            const float dz = ray.m_Direction.z;
            // Stretches the depth between the clip planes along a slanted ray: planes at 1 and 101
            // with a z direction of 0.5 give 200. A z near 0 would divide by almost nothing, so
            // the ray gets no limit.
            const float distance = MathUtil::ApproxEqual(0.0f, dz)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);

            int32_t mask = camera->get_cullingMask() & camera->get_eventMask();
            GameObject* hit = camera->RaycastTry(ray, distance, mask);
            // A later camera's hit replaces an earlier one, so the order of the cameras in the
            // buffer matters.
            if (ZazavEngine::Object::op_Inequality(hit, nullptr))
                currentHits[kPhysicsLayer] = HitInfo{hit, camera};
            else
                ClearCameraClearingHit(currentHits[kPhysicsLayer], camera);

            mask = camera->get_cullingMask() & camera->get_eventMask();
            GameObject* hit2D = camera->RaycastTry2D(ray, distance, mask);
            if (ZazavEngine::Object::op_Inequality(hit2D, nullptr))
                currentHits[kPhysics2DLayer] = HitInfo{hit2D, camera};
            else
                ClearCameraClearingHit(currentHits[kPhysics2DLayer], camera);
        }
    }

    for (int32_t i = 0; i < currentHits.Length(); ++i)
        SendEvents(i, currentHits[i]);
    // The flag holds for one dispatch; SetMouseMoved has to set it again for the next.
    mouseUsedThisFrame = false;
}

void SendMouseEvents::SendEvents(int32_t i, HitInfo hit)
{
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    // A new press is handled before the held test. If the button is already up again, the release
    // is sent by a later call.
    if (down)
    {
        if (HitInfo::op_Implicit(hit))
        {
            downHits[i] = hit;
            Send(downHits[i], kOnMouseDown);
        }
    }
    else if (!held)
    {
        if (HitInfo::op_Implicit(downHits[i]))
        {
            // Press on A and release over B gives A an OnMouseUp alone; OnMouseUpAsButton needs
            // the same target and camera as the press.
            if (HitInfo::Compare(hit, downHits[i]))
                Send(downHits[i], kOnMouseUpAsButton);
            Send(downHits[i], kOnMouseUp);
            downHits[i] = HitInfo{};
        }
    }
    else if (HitInfo::op_Implicit(downHits[i]))
    {
        Send(downHits[i], kOnMouseDrag);
    }

    // Two empty hits also compare equal; Send then skips the empty target.
    if (HitInfo::Compare(hit, lastHits[i]))
    {
        Send(hit, kOnMouseOver);
    }
    else
    {
        Send(lastHits[i], kOnMouseExit);
        Send(hit, kOnMouseEnter);
        Send(hit, kOnMouseOver);
    }
    // Stored last, because OnMouseExit above still needs the previous hit.
    lastHits[i] = hit;
}

namespace
{
void RegisterHitInfo(script::ImageBuilder& image)
{
    using H = SendMouseEvents::HitInfo;
    image.ValueType<H>("ZazavEngine", "SendMouseEvents/HitInfo")
        .Field("target", &H::target)
        .Field("camera", &H::camera)
        .Method("SendMessage", &H::SendMessage)
        .Method("op_Implicit", &H::op_Implicit, script::kMethodPublic | script::kMethodStatic)
        .Method("Compare", &H::Compare, script::kMethodPublic | script::kMethodStatic);
}
} // namespace

void RegisterSendMouseEvents(script::ImageBuilder& image)
{
    using S = SendMouseEvents;
    constexpr uint32_t kState = script::kFieldPrivate | script::kFieldStatic;
    script::ClassBuilder events = image.Class<S>("ZazavEngine", "SendMouseEvents");
    // HitInfo is registered before the static fields are added, since three of them are arrays of
    // it.
    RegisterHitInfo(image);
    events.Sealed()
        .Static("mouseUsedThisFrame", &S::mouseUsedThisFrame, kState)
        .Static("lastHits", &S::lastHits, kState)
        .Static("downHits", &S::downHits, kState)
        .Static("currentHits", &S::currentHits, kState)
        .Static("cameraBuffer", &S::cameraBuffer, kState)
        .Static("messageNames", &S::messageNames, kState)
        .Method("SetMouseMoved", &S::SetMouseMoved, script::kMethodPrivate)
        .Method("DoSendMouseEvents", &S::DoSendMouseEvents, script::kMethodPrivate)
        .Method("SendEvents", &S::SendEvents, script::kMethodPrivate)
        .StaticConstructor(&S::StaticConstruct);
}
} // namespace ZazavEngine

/*
 * Implements the life cycle shared by camera views, and the view that blends towards another one.
 * Set-up disables the view's own camera and zeroes its use count; shutdown takes the view off the
 * manager's stack. FollowView holds one use of its source from SetSource until the source is
 * replaced or the view is destroyed, and each UpdateView moves it closer. Fog settings and prefab
 * copies go through library hooks that may be unset.
 */
#include "game/effects/CameraControl.h"

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/effects/SceneCameraManager.h"
#include "game/flow/GameTime.h"
#include "game/shared/ComponentLookup.h"
#include "game/shared/TextWriter.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::Object;

void CameraControl::SetTargets(const std::vector<ZazavEngine::Transform*>& targets)
{
    if (targets.empty())
        script::RaiseIndexOutOfRange();
    SetTarget(targets[0]);
}

float CameraControl::GetFieldOfView()
{
    // The component is looked up again whenever the stored camera does not convert to true.
    if (!Object::op_Implicit(camera))
        camera = GetComponent<ZazavEngine::Camera>();
    // Without a camera the fixed fallback is returned, so a blend that reads this view still has a
    // number to work with.
    if (!Object::op_Implicit(camera))
        return kNoCameraFieldOfView;
    return camera->get_fieldOfView();
}

void CameraControl::SetFieldOfView(float degrees)
{
    // Unlike the getter, this does not look for a camera: with none stored the value is dropped.
    // FollowView::UpdateView calls the getter first, which fills the field.
    if (Object::op_Implicit(camera))
        camera->set_fieldOfView(degrees);
}

void CameraControl::DisableCamera()
{
    // Uses already counted are forgotten here, so set-up has to run before the first Acquire.
    refCount = 0;
    camera = GetComponent<ZazavEngine::Camera>();
    if (!Object::op_Implicit(camera))
        camera = get_gameObject()->AddComponent<ZazavEngine::Camera>();
    if (Object::op_Implicit(camera))
        camera->set_enabled(false);
    setUpTick = GameTime::GetSimTime().GetTick();
}

void CameraControl::Shutdown()
{
    ZazavEngine::Transform* t = get_transform();
    if (Object::op_Implicit(t) && Object::op_Implicit(t->get_parent()))
        t->set_parent(nullptr);
    // Skipped when this object is the manager itself.
    if (SceneCameraManager* manager = SceneCameraManager::get_Instance(); manager != nullptr && manager != this)
    {
        // Unused views are cleared out only when RemoveView reports true.
        if (manager->RemoveView(this, false))
            manager->DestroyUnusedViews();
    }
    // The largest int32 marks the view as shut down; running DisableCamera again would overwrite
    // it with a real tick.
    setUpTick = kShutDownTick;
}

const AreaParams& CameraControl::GetFog()
{
    const AreaParams* own = GetArea();
    return own != nullptr ? *own : GetDefaultArea();
}

const AreaParams& CameraControl::GetDefaultArea()
{
    // An unset hook and a hook that returns null both lead to the built-in default.
    const AreaParams* library = ViewShaderLibrary::getArea != nullptr ? ViewShaderLibrary::getArea() : nullptr;
    return library != nullptr ? *library : AreaParams::get_Default();
}

CameraControl* CameraControl::InstantiatePrefab(CameraControl* prefab)
{
    if (!Object::op_Implicit(prefab))
        script::RaiseNullReference("CameraControl.InstantiatePrefab: no prefab");
    auto* copy = dynamic_cast<ZazavEngine::GameObject*>(Object::Instantiate(prefab->get_gameObject()));
    if (copy == nullptr)
        return nullptr;
    if (ViewShaderLibrary::refreshShaders != nullptr)
        ViewShaderLibrary::refreshShaders(copy);
    // The copy's component of the prefab's class.
    script::ArrayOf<CameraControl*> views = copy->GetComponents<CameraControl>();
    // The object may carry several views, and GetComponents also returns derived classes, so the
    // exact class is compared. A FollowView prefab whose object also has a FixedView must yield
    // the copied FollowView, whichever comes first.
    for (int32_t i = 0; i < views.Length(); ++i)
        if (script::ObjectGetClass(views[i]) == script::ObjectGetClass(prefab))
            return views[i];
    return nullptr;
}

void CameraControl::Dump(std::string& text, int32_t depth)
{
    text += StringUtil::Indent(depth);
    text += kDumpLabel;
    text += script::ClassGetName(script::ObjectGetClass(this));
    text += kDumpSeparator;
    text += lookup_detail::Utf8(get_gameObject() != nullptr ? get_gameObject()->get_name() : nullptr);
    text += "\n";
}

void FollowView::SetSource(CameraControl* view, float seconds)
{
    // The old source is released before the new one is acquired. Setting the same source again
    // takes its count from 1 to 0 and back to 1, which is harmless because Release itself destroys
    // nothing.
    if (Object::op_Implicit(source))
        source->Release();
    source = view;
    if (source != nullptr)
        source->Acquire();
    followTime = seconds;
    elapsed = 0.0f;
}

void FollowView::UpdateView()
{
    CameraControl::UpdateView();
    if (!Object::op_Implicit(source))
        return;
    elapsed += GameTime::GetGameClock().GetDeltaTime();
    // A follow time of zero or less snaps to the source at once and avoids the division.
    float t = followTime > 0.0f ? elapsed / followTime : 1.0f;
    if (t > 1.0f)
        t = 1.0f;
    ZazavEngine::Transform* own = get_transform();
    ZazavEngine::Transform* from = source->get_transform();
    // The blend starts from the current pose, not a remembered start, so the steps compound. With
    // a follow time of 4 seconds, one-second frames and a still source, t is 0.25, 0.5, 0.75 and
    // 1, and the distance left is 0.75, 0.375, 0.094 and 0 of the original. Later updates keep t
    // at 1 and copy the source's pose.
    own->set_position(ZazavEngine::Vector3::Lerp(own->get_position(), from->get_position(), t));
    own->set_rotation(ZazavEngine::Quaternion::Slerp(own->get_rotation(), from->get_rotation(), t));
    float fov = GetFieldOfView();
    SetFieldOfView(fov + (source->GetFieldOfView() - fov) * t);
    if (t >= 1.0f && pushSourceOnEnd)
    {
        // Cleared before the push so that later updates, where t stays at 1, do not push the
        // source again. SetSource does not set it back.
        pushSourceOnEnd = false;
        if (SceneCameraManager* manager = SceneCameraManager::get_Instance())
            manager->PushView(source, false);
    }
}

void FollowView::OnDestroy()
{
    if (Object::op_Implicit(source))
        source->Release();
    // Clearing the pointer keeps a second call from releasing the same use twice.
    source = nullptr;
    // This method hides the base's OnDestroy, which is not virtual, so the shared shutdown has to
    // be called here.
    Shutdown();
}

void RegisterCameraControlClasses(script::ImageBuilder& image)
{
    using C = CameraControl;
    image.Class<C>("", "CameraControl")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("refCount", &C::refCount, script::kFieldPrivate)
        .Field("setUpTick", &C::setUpTick, script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, persistent))
        .Field(ZZ_MEMBER(C, cutOnPop))
        .Field("camera", &C::camera, script::kFieldPrivate)
        .Method(ZZ_MEMBER(C, Awake))
        .Method(ZZ_MEMBER(C, OnDestroy))
        .Method(ZZ_MEMBER(C, GetRefCount))
        .Method(ZZ_MEMBER(C, AddRef))
        .Method(ZZ_MEMBER(C, Release))
        .Method(ZZ_MEMBER(C, IsTransient))
        .Method(ZZ_MEMBER(C, MakePersistent))
        .Method(ZZ_MEMBER(C, GetSetUpTick))
        .Method(ZZ_MEMBER(C, GetFieldOfView))
        .Method(ZZ_MEMBER(C, SetFieldOfView))
        .Method(ZZ_MEMBER(C, DisableCamera))
        .Method(ZZ_MEMBER(C, Shutdown));
    image.Class<FixedView>("", "FixedView").Parent<CameraControl>();
    // FollowView registers its own OnDestroy because the inherited entry is bound to the base
    // method, which would not release the source.
    image.Class<FollowView>("", "FollowView").Parent<CameraControl>().Method(ZZ_MEMBER(FollowView, OnDestroy));
}
} // namespace zz::game

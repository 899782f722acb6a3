/*
 * Gives scripts and C++ one camera class whose instance methods forward to engine slots with this
 * as first argument. Plain numbers, booleans and object pointers go directly, while colours,
 * rectangles, matrices, vectors and rays go by address, with results written into a local that is
 * then returned. No setting is cached, so a read reflects what the engine answers at that moment.
 * The state kept here is the three static handler chains: the FireOn methods take the current
 * chain and pass it to Fire, which is defined in the source file.
 */
#pragma once

// ZazavEngine.Camera: the managed face of the engine's camera component:
// its settings, conversions between world, screen and viewport space,
// picking rays, the camera lists, rendering by hand, and the three entry
// points the engine calls around culling and rendering, which run the
// handler chains of their lists. ZazavEngine.QueryTriggerInteraction says
// whether a physics query hits triggers.

#include "engine-api/Behaviour.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Color.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/Rect.h"
#include "engine-api/Vector3.h"

namespace script
{
// A declaration is enough, as the register functions take the builder by reference.
class ImageBuilder;
}

namespace ZazavEngine
{
class Camera;
// This class and the next two appear here just as pointers, so their full headers are left to the
// source file.
class GameObject;
class RenderTexture;
class Shader;

// 0 the physics setting decides, 1 never hit triggers, 2 hit them.
enum class QueryTriggerInteraction : int32_t
{
    // The value RaycastTry passes. The numbers cross into the engine as they are, so renumbering
    // the enumerators would change what a query asks for.
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};

// clang-format off
#define ZZ_CAMERA_INTERNAL_CALLS(ICALL) \
    ICALL(s_get_fieldOfView, "ZazavEngine.Camera::get_fieldOfView()", float(Camera*)) \
    ICALL(s_set_fieldOfView, "ZazavEngine.Camera::set_fieldOfView(System.Single)", void(Camera*, float)) \
    ICALL(s_get_nearClipPlane, "ZazavEngine.Camera::get_nearClipPlane()", float(Camera*)) \
    ICALL(s_set_nearClipPlane, "ZazavEngine.Camera::set_nearClipPlane(System.Single)", void(Camera*, float)) \
    ICALL(s_get_farClipPlane, "ZazavEngine.Camera::get_farClipPlane()", float(Camera*)) \
    ICALL(s_set_farClipPlane, "ZazavEngine.Camera::set_farClipPlane(System.Single)", void(Camera*, float)) \
    ICALL(s_get_orthographicSize, "ZazavEngine.Camera::get_orthographicSize()", float(Camera*)) \
    ICALL(s_set_orthographicSize, "ZazavEngine.Camera::set_orthographicSize(System.Single)", void(Camera*, float)) \
    ICALL(s_get_depth, "ZazavEngine.Camera::get_depth()", float(Camera*)) \
    ICALL(s_set_depth, "ZazavEngine.Camera::set_depth(System.Single)", void(Camera*, float)) \
    ICALL(s_get_aspect, "ZazavEngine.Camera::get_aspect()", float(Camera*)) \
    ICALL(s_get_hdr, "ZazavEngine.Camera::get_hdr()", int32_t(Camera*)) \
    ICALL(s_set_hdr, "ZazavEngine.Camera::set_hdr(System.Boolean)", void(Camera*, int32_t)) \
    ICALL(s_get_orthographic, "ZazavEngine.Camera::get_orthographic()", int32_t(Camera*)) \
    ICALL(s_set_orthographic, "ZazavEngine.Camera::set_orthographic(System.Boolean)", void(Camera*, int32_t)) \
    ICALL(s_set_useOcclusionCulling, "ZazavEngine.Camera::set_useOcclusionCulling(System.Boolean)", void(Camera*, int32_t)) \
    ICALL(s_get_cullingMask, "ZazavEngine.Camera::get_cullingMask()", int32_t(Camera*)) \
    ICALL(s_set_cullingMask, "ZazavEngine.Camera::set_cullingMask(System.Int32)", void(Camera*, int32_t)) \
    ICALL(s_get_eventMask, "ZazavEngine.Camera::get_eventMask()", int32_t(Camera*)) \
    ICALL(s_set_eventMask, "ZazavEngine.Camera::set_eventMask(System.Int32)", void(Camera*, int32_t)) \
    ICALL(s_get_clearFlags, "ZazavEngine.Camera::get_clearFlags()", int32_t(Camera*)) \
    ICALL(s_set_clearFlags, "ZazavEngine.Camera::set_clearFlags(System.Int32)", void(Camera*, int32_t)) \
    ICALL(s_get_depthTextureMode, "ZazavEngine.Camera::get_depthTextureMode()", int32_t(Camera*)) \
    ICALL(s_set_depthTextureMode, "ZazavEngine.Camera::set_depthTextureMode(System.Int32)", void(Camera*, int32_t)) \
    ICALL(s_set_renderingPath, "ZazavEngine.Camera::set_renderingPath(System.Int32)", void(Camera*, int32_t)) \
    ICALL(s_set_transparencySortMode, "ZazavEngine.Camera::set_transparencySortMode(System.Int32)", void(Camera*, int32_t)) \
    ICALL(s_get_targetTexture, "ZazavEngine.Camera::get_targetTexture()", RenderTexture*(Camera*)) \
    ICALL(s_set_targetTexture, "ZazavEngine.Camera::set_targetTexture(ZazavEngine.RenderTexture)", void(Camera*, RenderTexture*)) \
    ICALL(s_INTERNAL_set_backgroundColor, "ZazavEngine.Camera::INTERNAL_set_backgroundColor(ZazavEngine.Color&)", void(Camera*, Color*)) \
    ICALL(s_INTERNAL_get_rect, "ZazavEngine.Camera::INTERNAL_get_rect(ZazavEngine.Rect&)", void(Camera*, Rect*)) \
    ICALL(s_INTERNAL_set_rect, "ZazavEngine.Camera::INTERNAL_set_rect(ZazavEngine.Rect&)", void(Camera*, Rect*)) \
    ICALL(s_INTERNAL_get_pixelRect, "ZazavEngine.Camera::INTERNAL_get_pixelRect(ZazavEngine.Rect&)", void(Camera*, Rect*)) \
    ICALL(s_INTERNAL_get_worldToCameraMatrix, "ZazavEngine.Camera::INTERNAL_get_worldToCameraMatrix(ZazavEngine.Matrix4x4&)", void(Camera*, Matrix4x4*)) \
    ICALL(s_INTERNAL_get_projectionMatrix, "ZazavEngine.Camera::INTERNAL_get_projectionMatrix(ZazavEngine.Matrix4x4&)", void(Camera*, Matrix4x4*)) \
    ICALL(s_INTERNAL_CALL_WorldToScreenPoint, "ZazavEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Vector3&)", void(Camera*, Vector3*, Vector3*)) \
    ICALL(s_INTERNAL_CALL_WorldToViewportPoint, "ZazavEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Vector3&)", void(Camera*, Vector3*, Vector3*)) \
    ICALL(s_INTERNAL_CALL_ViewportToWorldPoint, "ZazavEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Vector3&)", void(Camera*, Vector3*, Vector3*)) \
    ICALL(s_INTERNAL_CALL_ScreenToWorldPoint, "ZazavEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Vector3&)", void(Camera*, Vector3*, Vector3*)) \
    ICALL(s_INTERNAL_CALL_ScreenToViewportPoint, "ZazavEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Vector3&)", void(Camera*, Vector3*, Vector3*)) \
    ICALL(s_INTERNAL_CALL_ViewportPointToRay, "ZazavEngine.Camera::INTERNAL_CALL_ViewportPointToRay(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Ray&)", void(Camera*, Vector3*, Ray*)) \
    ICALL(s_INTERNAL_CALL_ScreenPointToRay, "ZazavEngine.Camera::INTERNAL_CALL_ScreenPointToRay(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Ray&)", void(Camera*, Vector3*, Ray*)) \
    ICALL(s_get_main, "ZazavEngine.Camera::get_main()", Camera*()) \
    ICALL(s_get_allCamerasCount, "ZazavEngine.Camera::get_allCamerasCount()", int32_t()) \
    ICALL(s_get_allCameras, "ZazavEngine.Camera::get_allCameras()", script::ArrayOf<Camera*>()) \
    ICALL(s_GetAllCameras, "ZazavEngine.Camera::GetAllCameras(ZazavEngine.Camera[])", int32_t(script::ArrayOf<Camera*>)) \
    ICALL(s_Render, "ZazavEngine.Camera::Render()", void(Camera*)) \
    ICALL(s_RenderWithShader, "ZazavEngine.Camera::RenderWithShader(ZazavEngine.Shader,System.String)", void(Camera*, Shader*, script::String*)) \
    ICALL(s_CopyFrom, "ZazavEngine.Camera::CopyFrom(ZazavEngine.Camera)", void(Camera*, Camera*)) \
    ICALL(s_INTERNAL_CALL_RaycastTry, "ZazavEngine.Camera::INTERNAL_CALL_RaycastTry(ZazavEngine.Camera,ZazavEngine.Ray&,System.Single,System.Int32,ZazavEngine.QueryTriggerInteraction)", GameObject*(Camera*, Ray*, float, int32_t, QueryTriggerInteraction)) \
    ICALL(s_INTERNAL_CALL_RaycastTry2D, "ZazavEngine.Camera::INTERNAL_CALL_RaycastTry2D(ZazavEngine.Camera,ZazavEngine.Ray&,System.Single,System.Int32)", GameObject*(Camera*, Ray*, float, int32_t))
// clang-format on

class Camera : public Behaviour
{
public:
    // Makes the slots members of the class. They are called without an object, so an instance
    // method has to pass this itself, and static ones such as get_main can use them too.
    ZZ_INTERNAL_CALLS(ZZ_CAMERA_INTERNAL_CALLS)

    float get_fieldOfView() { return s_get_fieldOfView(this); }
    // Passed on as given, with no range check on this side; the same goes for the clip planes, the
    // orthographic size and the depth.
    void set_fieldOfView(float value) { s_set_fieldOfView(this, value); }
    float get_nearClipPlane() { return s_get_nearClipPlane(this); }
    void set_nearClipPlane(float value) { s_set_nearClipPlane(this, value); }
    float get_farClipPlane() { return s_get_farClipPlane(this); }
    void set_farClipPlane(float value) { s_set_farClipPlane(this, value); }
    float get_orthographicSize() { return s_get_orthographicSize(this); }
    void set_orthographicSize(float value) { s_set_orthographicSize(this, value); }
    float get_depth() { return s_get_depth(this); }
    void set_depth(float value) { s_set_depth(this, value); }
    // Has no setter in the list, so the aspect ratio can be read here but not assigned.
    float get_aspect() { return s_get_aspect(this); }
    // The slot answers with an int32_t, and any nonzero value is taken as true.
    bool get_hdr() { return s_get_hdr(this) != 0; }
    // The reverse conversion sends exactly 1 or 0, as the other boolean setters do.
    void set_hdr(bool value) { s_set_hdr(this, value ? 1 : 0); }
    bool get_orthographic() { return s_get_orthographic(this) != 0; }
    void set_orthographic(bool value) { s_set_orthographic(this, value ? 1 : 0); }
    // Write-only: there is no matching getter, so a caller that needs the value later must
    // remember it.
    void set_useOcclusionCulling(bool value) { s_set_useOcclusionCulling(this, value ? 1 : 0); }
    int32_t get_cullingMask() { return s_get_cullingMask(this); }
    // All 32 bits pass through unchanged in a signed int, so a value with every bit set reads as
    // -1.
    void set_cullingMask(int32_t value) { s_set_cullingMask(this, value); }
    int32_t get_eventMask() { return s_get_eventMask(this); }
    void set_eventMask(int32_t value) { s_set_eventMask(this, value); }
    // A plain int, not an enum, so the compiler does not stop a number without a meaning from
    // being passed.
    int32_t get_clearFlags() { return s_get_clearFlags(this); }
    void set_clearFlags(int32_t value) { s_set_clearFlags(this, value); }
    int32_t get_depthTextureMode() { return s_get_depthTextureMode(this); }
    void set_depthTextureMode(int32_t value) { s_set_depthTextureMode(this, value); }
    // This and the next setter have no getter, so the current value cannot be saved and restored
    // through this class.
    void set_renderingPath(int32_t value) { s_set_renderingPath(this, value); }
    void set_transparencySortMode(int32_t value) { s_set_transparencySortMode(this, value); }
    RenderTexture* get_targetTexture() { return s_get_targetTexture(this); }
    // The pointer goes on unchecked, null included.
    void set_targetTexture(RenderTexture* value) { s_set_targetTexture(this, value); }

    // Value types go by the address of a local; the argument stays as given.
    void set_backgroundColor(Color value) { s_INTERNAL_set_backgroundColor(this, &value); }
    // The slot returns void and fills the rectangle through a pointer. The local is initialised
    // first, so it holds defined values even before the engine writes to it.
    Rect get_rect()
    {
        Rect result{};
        s_INTERNAL_get_rect(this, &result);
        return result;
    }
    // The address is that of the by-value parameter, so it is valid just until the call returns
    // and the caller's own rectangle cannot be changed.
    void set_rect(Rect value) { s_INTERNAL_set_rect(this, &value); }
    // Read-only here, unlike rect: neither the list nor the class has a setter for it.
    Rect get_pixelRect()
    {
        Rect result{};
        s_INTERNAL_get_pixelRect(this, &result);
        return result;
    }
    // Returns a copy, so editing the matrix has no effect on the camera. This one and the
    // projection matrix have no setter.
    Matrix4x4 get_worldToCameraMatrix()
    {
        Matrix4x4 result{};
        s_INTERNAL_get_worldToCameraMatrix(this, &result);
        return result;
    }
    Matrix4x4 get_projectionMatrix()
    {
        Matrix4x4 result{};
        s_INTERNAL_get_projectionMatrix(this, &result);
        return result;
    }
    // The input address comes before the output address. Both are Vector3*, so swapping them would
    // compile and return the initial local in place of the answer. The four vector conversions
    // below follow the same order.
    Vector3 WorldToScreenPoint(Vector3 position)
    {
        Vector3 result{};
        s_INTERNAL_CALL_WorldToScreenPoint(this, &position, &result);
        return result;
    }
    Vector3 WorldToViewportPoint(Vector3 position)
    {
        Vector3 result{};
        s_INTERNAL_CALL_WorldToViewportPoint(this, &position, &result);
        return result;
    }
    // Takes all three components of the position, so z matters to the call as well as x and y.
    Vector3 ViewportToWorldPoint(Vector3 position)
    {
        Vector3 result{};
        s_INTERNAL_CALL_ViewportToWorldPoint(this, &position, &result);
        return result;
    }
    Vector3 ScreenToWorldPoint(Vector3 position)
    {
        Vector3 result{};
        s_INTERNAL_CALL_ScreenToWorldPoint(this, &position, &result);
        return result;
    }
    // Still an instance call, although neither end is in world space: the camera is passed along
    // as in the other conversions.
    Vector3 ScreenToViewportPoint(Vector3 position)
    {
        Vector3 result{};
        s_INTERNAL_CALL_ScreenToViewportPoint(this, &position, &result);
        return result;
    }
    // The output is a Ray* here, so mixing up the two addresses would not compile, unlike in the
    // vector conversions.
    Ray ViewportPointToRay(Vector3 position)
    {
        Ray result{};
        s_INTERNAL_CALL_ViewportPointToRay(this, &position, &result);
        return result;
    }
    // Differs from ViewportPointToRay in the slot alone. The argument types are identical, so the
    // compiler cannot tell a viewport position from a screen position.
    Ray ScreenPointToRay(Vector3 position)
    {
        Ray result{};
        s_INTERNAL_CALL_ScreenPointToRay(this, &position, &result);
        return result;
    }

    // Static and without a cached pointer: each use is a call into the engine, so keep the result
    // in a local when it is needed several times.
    static Camera* get_main() { return s_get_main(); }
    static int32_t get_allCamerasCount() { return s_get_allCamerasCount(); }
    // The array comes from the engine, whereas GetAllCameras works on one the caller supplies and
    // can use again.
    static script::ArrayOf<Camera*> get_allCameras() { return s_get_allCameras(); }
    // The number of cameras; the array holds them, then nulls.
    static int32_t GetAllCameras(script::ArrayOf<Camera*> cameras) { return s_GetAllCameras(cameras); }
    void Render() { s_Render(this); }
    // The tag is a runtime string and is passed without conversion, so C++ callers have to supply
    // a script::String, not a character pointer.
    void RenderWithShader(Shader* shader, script::String* replacementTag)
    {
        s_RenderWithShader(this, shader, replacementTag);
    }
    // Both arguments are Camera*, so a swap would go unnoticed by the compiler; the receiver goes
    // first, as in the other calls.
    void CopyFrom(Camera* other) { s_CopyFrom(this, other); }

    // The mouse-event sender's picking: triggers follow the global setting.
    GameObject* RaycastTry(Ray ray, float distance, int32_t layerMask)
    {
        // The ray goes by the address of the parameter copy. The trigger mode is fixed here and
        // cannot be chosen by the caller.
        return s_INTERNAL_CALL_RaycastTry(this, &ray, distance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    // The 2D slot has no trigger argument, so the two picking calls are not interchangeable
    // despite their equal parameters.
    GameObject* RaycastTry2D(Ray ray, float distance, int32_t layerMask)
    {
        return s_INTERNAL_CALL_RaycastTry2D(this, &ray, distance, layerMask);
    }


    // Chains of Camera/CameraEventHandler, null when empty. A handler that
    // raises ends its invocation; the exception goes on to the engine.
    static inline script::Delegate* preCullHandlers = nullptr;
    // Being inline, the three chains are defined right here and shared by all source files that
    // include the header, with no separate definition needed.
    static inline script::Delegate* preRenderHandlers = nullptr;
    static inline script::Delegate* postRenderHandlers = nullptr;
    // The chain pointer is copied when Fire is called. A handler that assigns a new chain to the
    // field during the event therefore changes the next event, not which chain Fire was handed for
    // this one.
    static void FireOnPreCull(Camera* camera) { Fire(preCullHandlers, camera); }
    static void FireOnPreRender(Camera* camera) { Fire(preRenderHandlers, camera); }
    // The three entry points differ just in the chain they pass, so the null test and the passing
    // on of exceptions stay in one place.
    static void FireOnPostRender(Camera* camera) { Fire(postRenderHandlers, camera); }

private:
    // Static, with the camera as an ordinary argument: it reads nothing from the camera and just
    // hands it to the handlers.
    static void Fire(script::Delegate* handlers, Camera* camera);
};

// Registers the class together with its nested handler type; the enum has a function of its own
// below.
void RegisterCamera(script::ImageBuilder& image);
void RegisterQueryTriggerInteraction(script::ImageBuilder& image);
} // namespace ZazavEngine

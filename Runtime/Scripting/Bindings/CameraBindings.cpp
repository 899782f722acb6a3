// Native side of ZazavEngine.Camera: its settings, the conversions between
// world, screen and viewport space, picking rays, the camera lists, explicit
// rendering, copying, and the two ray queries of the mouse-event dispatch.

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Physics2D/Physics2DInterface.h"
#include "Runtime/Player/RaycastInterface.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Each entry takes a managed object, or pointers to managed structs, turns them into engine types,
// calls the native Camera and writes the answer back through an out pointer or a return value.
// Viewport conversions go through screen space, using the pixel rect that PixelRect reads from the
// camera. The camera lists come from the render manager, and the two ray queries share
// PrepareQuery and QueryMask before they go to the 3D or 2D physics interface. The table at the
// end ties the managed method names to these functions. The matrix getters copy raw bytes, which
// is why the matrix size is fixed here.
static_assert(sizeof(Matrix4x4f) == 64, "managed Matrix4x4 layout");

// This is written straight into memory that the managed caller supplies, so the field order has to
// stay origin first, then direction, as on the managed side.
struct ManagedRay
{
    ManagedVector3 origin;
    ManagedVector3 direction;
};

// Instance entries reach their engine camera through this one cast; the static ones, such as
// get_main and the camera lists, have no self and go to the engine's camera lookups instead.
Camera* Self(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Camera>(self);
}

// The engine object behind an optional argument: none for null or destroyed.
template <class T> T* NativeOrNull(ScriptingObjectPtr managed)
{
    // The reference itself is tested first, because the cached pointer is read out of the managed
    // object.
    if (managed == nullptr)
        return nullptr;
    // The cached pointer is untyped and is read back as Object before the step down to T. Casting
    // straight from void to T would skip the base-class adjustment. The step down is a static
    // cast, so the caller's T has to match what the managed signature allows; a null pointer stays
    // null through both casts.
    return static_cast<T*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(managed)));
}

// The managed and native vectors are separate types, so values are copied by component and not by
// reinterpreting the pointer.
Vector3f ToVector(const ManagedVector3* v)
{
    return Vector3f(v->x, v->y, v->z);
}
void Write(ManagedVector3* out, const Vector3f& v)
{
    *out = ManagedVector3{v.x, v.y, v.z};
}
// This overload lets the ray entries use the same call form as the point entries; the two halves
// go through the vector overload.
void Write(ManagedRay* out, const CameraRay& ray)
{
    Write(&out->origin, ray.origin);
    Write(&out->direction, ray.direction);
}

// The four floats arrive as x, y, width, height in pixels. The viewport conversions and
// get_pixelRect share this one source, so a script that does the same sum with pixelRect gets
// matching numbers.
ManagedRect PixelRect(Camera& camera)
{
    float r[4];
    camera.GetCameraTargetRect(r);
    return ManagedRect{r[0], r[1], r[2], r[3]};
}

// ---- properties ----
float Camera_get_fieldOfView(ScriptingObjectPtr self)
{
    return Self(self)->GetFov();
}
void Camera_set_fieldOfView(ScriptingObjectPtr self, float value)
{
    Self(self)->SetFov(value);
}
float Camera_get_nearClipPlane(ScriptingObjectPtr self)
{
    return Self(self)->GetNear();
}
void Camera_set_nearClipPlane(ScriptingObjectPtr self, float value)
{
    Self(self)->SetNear(value);
}
float Camera_get_farClipPlane(ScriptingObjectPtr self)
{
    return Self(self)->GetFar();
}
void Camera_set_farClipPlane(ScriptingObjectPtr self, float value)
{
    Self(self)->SetFar(value);
}
float Camera_get_orthographicSize(ScriptingObjectPtr self)
{
    return Self(self)->GetOrthographicSize();
}
void Camera_set_orthographicSize(ScriptingObjectPtr self, float value)
{
    Self(self)->SetOrthographicSize(value);
}
// Booleans cross the boundary as ScriptingBool and are converted in both directions, so neither
// side depends on how the other stores a bool.
ScriptingBool Camera_get_orthographic(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(Self(self)->GetOrthographic());
}
void Camera_set_orthographic(ScriptingObjectPtr self, ScriptingBool value)
{
    Self(self)->SetOrthographic(ScriptingBoolToNative(value));
}
float Camera_get_depth(ScriptingObjectPtr self)
{
    return Self(self)->GetDepth();
}
// The engine re-registers an active, enabled camera so the order follows.
void Camera_set_depth(ScriptingObjectPtr self, float value)
{
    Self(self)->SetDepth(value);
}
float Camera_get_aspect(ScriptingObjectPtr self)
{
    return Self(self)->GetAspect();
}
// The engine keeps masks unsigned while scripts see a signed int. The cast keeps the bits: a mask
// of 0xFFFFFFFF reads as -1 in a script, and setting -1 gives 0xFFFFFFFF back.
int32_t Camera_get_cullingMask(ScriptingObjectPtr self)
{
    return int32_t(Self(self)->GetCullingMask());
}
void Camera_set_cullingMask(ScriptingObjectPtr self, int32_t value)
{
    Self(self)->SetCullingMask(uint32_t(value));
}
// This mask is separate from the culling mask. QueryMask joins the two, so a layer has to be in
// both before the mouse ray queries can hit it.
int32_t Camera_get_eventMask(ScriptingObjectPtr self)
{
    return int32_t(Self(self)->GetEventMask());
}
void Camera_set_eventMask(ScriptingObjectPtr self, int32_t value)
{
    Self(self)->SetEventMask(uint32_t(value));
}
int32_t Camera_get_clearFlags(ScriptingObjectPtr self)
{
    return int32_t(Self(self)->GetClearFlags());
}
void Camera_set_clearFlags(ScriptingObjectPtr self, int32_t value)
{
    Self(self)->SetClearFlags(uint32_t(value));
}
void Camera_set_renderingPath(ScriptingObjectPtr self, int32_t value)
{
    Self(self)->SetRenderingPath(value);
}
void Camera_set_transparencySortMode(ScriptingObjectPtr self, int32_t value)
{
    Self(self)->SetTransparencySortMode(value);
}
// What the camera really does: its flag and what the device supports.
ScriptingBool Camera_get_hdr(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(Self(self)->CalculateUsingHDR());
}
// This stores the camera's wish, while get_hdr reports the computed result, so a script may write
// true and still read false.
void Camera_set_hdr(ScriptingObjectPtr self, ScriptingBool value)
{
    Self(self)->SetHDR(ScriptingBoolToNative(value));
}
void Camera_set_useOcclusionCulling(ScriptingObjectPtr self, ScriptingBool value)
{
    Self(self)->SetOcclusionCulling(ScriptingBoolToNative(value));
}
int32_t Camera_get_depthTextureMode(ScriptingObjectPtr self)
{
    return int32_t(Self(self)->GetDepthTextureMode());
}
void Camera_set_depthTextureMode(ScriptingObjectPtr self, int32_t value)
{
    Self(self)->SetDepthTextureMode(uint32_t(value));
}
// Struct values such as colours, rects and points are passed by pointer in the INTERNAL entries,
// and are unpacked here into the engine's own type.
void Camera_INTERNAL_set_backgroundColor(ScriptingObjectPtr self, const ManagedColor* value)
{
    Camera* camera = Self(self);
    camera->SetBackgroundColor(ColorRGBAf(value->r, value->g, value->b, value->a));
}
// This is the normalised rect, the counterpart of get_pixelRect, which answers in pixels.
void Camera_INTERNAL_get_rect(ScriptingObjectPtr self, ManagedRect* out)
{
    const CameraRect& r = Self(self)->GetNormalizedViewportRect();
    *out = ManagedRect{r.x, r.y, r.width, r.height};
}
// The rect is built up completely before the one setter call, so the engine sees the four values
// change together and not one after another.
void Camera_INTERNAL_set_rect(ScriptingObjectPtr self, const ManagedRect* value)
{
    Camera* camera = Self(self);
    CameraRect r;
    r.x = value->x;
    r.y = value->y;
    r.width = value->width;
    r.height = value->height;
    camera->SetNormalizedViewportRect(r);
}
void Camera_INTERNAL_get_pixelRect(ScriptingObjectPtr self, ManagedRect* out)
{
    *out = PixelRect(*Self(self));
}
// The engine's pointer goes back as its managed wrapper, so scripts deal with the texture object
// and not with an address.
ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(Self(self)->GetTargetTexture());
}
// Null or a destroyed texture: the camera draws to the screen.
void Camera_set_targetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    Camera* camera = Self(self);
    // NativeOrNull folds a null reference and a destroyed texture into the same null pointer, so
    // the engine has one case to handle.
    camera->SetTargetTexture(NativeOrNull<RenderTexture>(texture));
}
void Camera_INTERNAL_get_worldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    const Matrix4x4f& m = Self(self)->GetWorldToCameraMatrix();
    // m is a reference, so sizeof gives the 64 bytes of the matrix and not the size of a pointer.
    // The assertion at the top keeps this copy within the managed struct.
    std::memcpy(out, &m, sizeof m);
}
void Camera_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    const Matrix4x4f& m = Self(self)->GetProjectionMatrix();
    std::memcpy(out, &m, sizeof m);
}

// ---- conversions ----
void Camera_INTERNAL_CALL_WorldToScreenPoint(ScriptingObjectPtr self, const ManagedVector3* p, ManagedVector3* out)
{
    Camera* camera = Self(self);
    // The engine fills this through a reference; starting from zeros means that out receives
    // defined values in any case.
    Vector3f screen(0, 0, 0);
    camera->WorldToScreenPoint(ToVector(p), screen);
    Write(out, screen);
}
// The point first goes to screen space, then the camera's pixel rect is taken off. With a rect at
// x 100 and width 800, screen x 500 gives (500 - 100) / 800 = 0.5. The z from WorldToScreenPoint
// passes through unscaled.
void Camera_INTERNAL_CALL_WorldToViewportPoint(ScriptingObjectPtr self, const ManagedVector3* p, ManagedVector3* out)
{
    Camera* camera = Self(self);
    Vector3f screen(0, 0, 0);
    camera->WorldToScreenPoint(ToVector(p), screen);
    const ManagedRect r = PixelRect(*camera);
    Write(out, Vector3f((screen.x - r.x) / r.width, (screen.y - r.y) / r.height, screen.z));
}
// This is the second half of WorldToViewportPoint on its own: x and y are shifted and scaled by
// the pixel rect, and z is handed back as it came.
void Camera_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, const ManagedVector3* p, ManagedVector3* out)
{
    Camera* camera = Self(self);
    const ManagedRect r = PixelRect(*camera);
    Write(out, Vector3f((p->x - r.x) / r.width, (p->y - r.y) / r.height, p->z));
}
// The inverse of the viewport division. With a rect at x 100 and width 800, viewport x 0.5 gives
// 100 + 0.5 * 800 = 500. Values outside 0 to 1 are not clamped, so they land outside the camera's
// rect. The z is kept, since ViewportToWorldPoint needs it.
Vector3f ViewportToScreen(Camera& camera, const ManagedVector3* v)
{
    const ManagedRect r = PixelRect(camera);
    return Vector3f(r.x + v->x * r.width, r.y + v->y * r.height, v->z);
}
// There is no direct viewport route in use here: the point becomes a screen point and then takes
// the same engine call as ScreenToWorldPoint, so both entries agree for matching points.
void Camera_INTERNAL_CALL_ViewportToWorldPoint(ScriptingObjectPtr self, const ManagedVector3* p, ManagedVector3* out)
{
    Camera* camera = Self(self);
    Write(out, camera->ScreenToWorldPoint(ViewportToScreen(*camera, p)));
}
void Camera_INTERNAL_CALL_ScreenToWorldPoint(ScriptingObjectPtr self, const ManagedVector3* p, ManagedVector3* out)
{
    Camera* camera = Self(self);
    Write(out, camera->ScreenToWorldPoint(ToVector(p)));
}
// Only x and y take part.
void Camera_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, const ManagedVector3* p, ManagedRay* out)
{
    Camera* camera = Self(self);
    Write(out, camera->ScreenPointToRay(Vector3f(p->x, p->y, 0)));
}
void Camera_INTERNAL_CALL_ViewportPointToRay(ScriptingObjectPtr self, const ManagedVector3* p, ManagedRay* out)
{
    Camera* camera = Self(self);
    Vector3f screen = ViewportToScreen(*camera, p);
    // ViewportToScreen carries the caller's z along; it is cleared so that this ray equals the one
    // ScreenPointToRay gives for the same pixel.
    screen.z = 0;
    Write(out, camera->ScreenPointToRay(screen));
}

// ---- camera lists ----
ScriptingObjectPtr Camera_get_main()
{
    return ScriptingWrapperOf(FindMainCamera());
}
// Before a render manager exists the count is 0, which makes get_allCameras return an empty array
// and not null.
int32_t Camera_get_allCamerasCount()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCameraCount() : 0;
}
// On-screen cameras, then off-screen ones, then nulls to the end.
int32_t FillCameras(ScriptingArrayPtr array, int32_t length)
{
    RenderManager* manager = GetRenderManagerPtr();
    const int32_t count = manager != nullptr ? manager->GetCameraCount() : 0;
    // The per-frame mouse dispatch fills a small array: no heap use then.
    constexpr int32_t kOnStack = 16;
    // The slots start as null, and so do those of the heap buffer, because the loop below wraps
    // all of them. Slots that the manager leaves alone become null elements in the managed array.
    Camera* onStack[kOnStack] = {};
    dynamic_array<Camera*> onHeap(kMemTempAlloc);
    Camera** cameras = onStack;
    // A length of 16 still fits the stack buffer; 17 is the first that moves to temporary memory.
    // The choice follows the array's length and not the number of cameras, since one slot is
    // needed for each element written.
    if (length > kOnStack)
    {
        onHeap.resize_initialized(size_t(length), nullptr);
        cameras = onHeap.data();
    }
    // The length tells the manager how much room the buffer has. With no manager the buffer stays
    // null and the array is simply cleared.
    if (manager != nullptr && length > 0)
        manager->GetAllCameras(cameras, length);
    for (int32_t i = 0; i < length; ++i)
        ScriptingArraySetElement(array, i, ScriptingWrapperOf(cameras[i]));
    // The number of cameras is returned, not the array length: with 3 cameras and an array of 5,
    // the result is 3 and elements 3 and 4 are null.
    return count;
}
ScriptingArrayPtr Camera_get_allCameras()
{
    const int32_t count = Camera_get_allCamerasCount();
    // The 8 is the size in bytes of one element, here an object reference in a 64-bit process. The
    // array is sized to the count, so FillCameras leaves no null tail.
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().camera, 8, count);
    FillCameras(array, count);
    return array;
}
// The caller owns and may reuse the array. A longer one is accepted, and its tail is overwritten
// with null, so cameras from an earlier call do not linger. A shorter one raises before anything
// is written.
int32_t Camera_GetAllCameras(ScriptingArrayPtr cameras)
{
    RequireNotNull(cameras);
    const int32_t length = ScriptingArrayLength(cameras);
    if (length < Camera_get_allCamerasCount())
        // clang-format off
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.");
    // clang-format on
    return FillCameras(cameras, length);
}

// ---- rendering and copying ----
constexpr uint32_t kScriptRenderFlags = 4;

// No replacement shader is passed, so this differs from RenderWithShader in the shader and tag
// arguments; the flags are the same for both.
void Camera_Render(ScriptingObjectPtr self)
{
    Self(self)->StandaloneRender(kScriptRenderFlags, nullptr, std::string());
}
void Camera_RenderWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr replacementTag)
{
    ManagedStringArg tag(replacementTag);
    Camera* camera = Self(self);
    // The managed text is converted to UTF-8 and then copied by pointer and length into the
    // std::string that the engine call takes.
    const CoreString text = tag.ToUTF8();
    camera->StandaloneRender(kScriptRenderFlags, NativeOrNull<Shader>(shader), std::string(text.c_str(), text.size()));
}
// A null or destroyed source is logged by the engine; nothing changes.
void Camera_CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    Camera* camera = Self(self);
    camera->CopyFrom(NativeOrNull<Camera>(other));
}

// ---- ray queries ----
constexpr float kMinimumDistance = 1.1920929e-7f;
// This is a bit value and not a layer index: 4 is 1 << 2, the bit of layer 2.
constexpr int32_t kIgnoreRaycastLayerBit = 4;

// The normalised ray, or false when no query should run. NaN distances and
// NaN or infinite direction lengths give no ray either.
bool PrepareQuery(const ManagedRay& managed, float distance, Ray& ray)
{
    // The comparison is written in the negative so that NaN fails it as well: a plain distance <
    // minimum would let NaN through. Zero and negative distances stop here too, while an infinite
    // distance passes.
    if (!(distance >= kMinimumDistance))
        return false;
    const Vector3f direction = ToVector(&managed.direction);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A length of 1e-5 or less is too short to give a direction. Huge components overflow when
    // squared: 1e20 squared exceeds the float range, the length becomes infinite and the query is
    // dropped.
    if (!(length > 1e-5f) || !std::isfinite(length))
        return false;
    ray.origin = ToVector(&managed.origin);
    // The distance is measured along a unit direction, so (0, 3, 4) with length 5 becomes (0, 0.6,
    // 0.8). The ray is written once the tests have passed; on false it is left untouched.
    ray.direction = direction / length;
    return true;
}

// A layer has to be both drawn and open to events, and the ignore-raycast layer is taken out
// whatever the masks say. With both masks at 0xFFFFFFFF the result is 0xFFFFFFFB, which is -5 as a
// signed int.
int32_t QueryMask(Camera& camera)
{
    return int32_t(camera.GetCullingMask() & camera.GetEventMask()) & ~kIgnoreRaycastLayerBit;
}

// The layer-mask argument is not used: the camera's own masks decide.
ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry(ScriptingObjectPtr self, const ManagedRay* managedRay, float distance,
                                                   int32_t /*layerMask*/, int32_t queryTriggerInteraction)
{
    Camera* camera = Self(self);
    IRaycast* raycast = GetIRaycast();
    Ray ray;
    // The interface is tested first, so without 3D physics the ray is not even prepared. A missing
    // module, an unusable ray and a miss look the same to the script: null.
    if (raycast == nullptr || !PrepareQuery(*managedRay, distance, ray))
        return nullptr;
    RaycastHit hit;
    if (!raycast->Raycast(ray, QueryMask(*camera), queryTriggerInteraction, hit, distance))
        return nullptr;
    return ScriptingWrapperOf(raycast->GetHitGameObject(hit));
}

// The 2D module's first ray intersection, under the camera's own masks as
// the 3D test; null while 2D physics is absent.
ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry2D(ScriptingObjectPtr self, const ManagedRay* managedRay,
                                                     float distance, int32_t /*layerMask*/)
{
    Camera* camera = Self(self);
    IPhysics2D* physics2D = GetIPhysics2D();
    Ray ray;
    if (physics2D == nullptr || !PrepareQuery(*managedRay, distance, ray))
        return nullptr;
    // The 2D interface takes its own ray type, so the normalised ray is copied over. The distance
    // therefore means the same length as in the 3D query.
    Ray3D query;
    query.origin = ray.origin;
    query.direction = ray.direction;
    RaycastHit2D hit;
    if (!physics2D->GetRayIntersectionFirst(query, QueryMask(*camera), hit, distance))
        return nullptr;
    return ScriptingWrapperOf(physics2D->GetHitGameObject(hit));
}
} // namespace

// clang-format off
#define ZZ_CAMERA_BINDINGS(ROW)                                                                                        \
    ROW("ZazavEngine.Camera::get_fieldOfView", Camera_get_fieldOfView)                                                 \
    ROW("ZazavEngine.Camera::set_fieldOfView", Camera_set_fieldOfView)                                                 \
    ROW("ZazavEngine.Camera::get_nearClipPlane", Camera_get_nearClipPlane)                                             \
    ROW("ZazavEngine.Camera::set_nearClipPlane", Camera_set_nearClipPlane)                                             \
    ROW("ZazavEngine.Camera::get_farClipPlane", Camera_get_farClipPlane)                                               \
    ROW("ZazavEngine.Camera::set_farClipPlane", Camera_set_farClipPlane)                                               \
    ROW("ZazavEngine.Camera::get_orthographicSize", Camera_get_orthographicSize)                                       \
    ROW("ZazavEngine.Camera::set_orthographicSize", Camera_set_orthographicSize)                                       \
    ROW("ZazavEngine.Camera::get_orthographic", Camera_get_orthographic)                                               \
    ROW("ZazavEngine.Camera::set_orthographic", Camera_set_orthographic)                                               \
    ROW("ZazavEngine.Camera::get_depth", Camera_get_depth)                                                             \
    ROW("ZazavEngine.Camera::set_depth", Camera_set_depth)                                                             \
    ROW("ZazavEngine.Camera::get_aspect", Camera_get_aspect)                                                           \
    ROW("ZazavEngine.Camera::get_cullingMask", Camera_get_cullingMask)                                                 \
    ROW("ZazavEngine.Camera::set_cullingMask", Camera_set_cullingMask)                                                 \
    ROW("ZazavEngine.Camera::get_eventMask", Camera_get_eventMask)                                                     \
    ROW("ZazavEngine.Camera::set_eventMask", Camera_set_eventMask)                                                     \
    ROW("ZazavEngine.Camera::get_clearFlags", Camera_get_clearFlags)                                                   \
    ROW("ZazavEngine.Camera::set_clearFlags", Camera_set_clearFlags)                                                   \
    ROW("ZazavEngine.Camera::set_renderingPath", Camera_set_renderingPath)                                             \
    ROW("ZazavEngine.Camera::set_transparencySortMode", Camera_set_transparencySortMode)                               \
    ROW("ZazavEngine.Camera::get_hdr", Camera_get_hdr)                                                                 \
    ROW("ZazavEngine.Camera::set_hdr", Camera_set_hdr)                                                                 \
    ROW("ZazavEngine.Camera::set_useOcclusionCulling", Camera_set_useOcclusionCulling)                                 \
    ROW("ZazavEngine.Camera::get_depthTextureMode", Camera_get_depthTextureMode)                                       \
    ROW("ZazavEngine.Camera::set_depthTextureMode", Camera_set_depthTextureMode)                                       \
    ROW("ZazavEngine.Camera::INTERNAL_set_backgroundColor", Camera_INTERNAL_set_backgroundColor)                       \
    ROW("ZazavEngine.Camera::INTERNAL_get_rect", Camera_INTERNAL_get_rect)                                             \
    ROW("ZazavEngine.Camera::INTERNAL_set_rect", Camera_INTERNAL_set_rect)                                             \
    ROW("ZazavEngine.Camera::INTERNAL_get_pixelRect", Camera_INTERNAL_get_pixelRect)                                   \
    ROW("ZazavEngine.Camera::get_targetTexture", Camera_get_targetTexture)                                             \
    ROW("ZazavEngine.Camera::set_targetTexture", Camera_set_targetTexture)                                             \
    ROW("ZazavEngine.Camera::INTERNAL_get_worldToCameraMatrix", Camera_INTERNAL_get_worldToCameraMatrix)               \
    ROW("ZazavEngine.Camera::INTERNAL_get_projectionMatrix", Camera_INTERNAL_get_projectionMatrix)                     \
    ROW("ZazavEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", Camera_INTERNAL_CALL_WorldToScreenPoint)               \
    ROW("ZazavEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", Camera_INTERNAL_CALL_WorldToViewportPoint)           \
    ROW("ZazavEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", Camera_INTERNAL_CALL_ScreenToViewportPoint)         \
    ROW("ZazavEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint", Camera_INTERNAL_CALL_ViewportToWorldPoint)           \
    ROW("ZazavEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", Camera_INTERNAL_CALL_ScreenToWorldPoint)               \
    ROW("ZazavEngine.Camera::INTERNAL_CALL_ScreenPointToRay", Camera_INTERNAL_CALL_ScreenPointToRay)                   \
    ROW("ZazavEngine.Camera::INTERNAL_CALL_ViewportPointToRay", Camera_INTERNAL_CALL_ViewportPointToRay)               \
    ROW("ZazavEngine.Camera::get_main", Camera_get_main)                                                               \
    ROW("ZazavEngine.Camera::get_allCamerasCount", Camera_get_allCamerasCount)                                         \
    ROW("ZazavEngine.Camera::get_allCameras", Camera_get_allCameras)                                                   \
    ROW("ZazavEngine.Camera::GetAllCameras", Camera_GetAllCameras)                                                     \
    ROW("ZazavEngine.Camera::Render", Camera_Render)                                                                   \
    ROW("ZazavEngine.Camera::RenderWithShader", Camera_RenderWithShader)                                               \
    ROW("ZazavEngine.Camera::CopyFrom", Camera_CopyFrom)                                                               \
    ROW("ZazavEngine.Camera::INTERNAL_CALL_RaycastTry", Camera_INTERNAL_CALL_RaycastTry)                               \
    ROW("ZazavEngine.Camera::INTERNAL_CALL_RaycastTry2D", Camera_INTERNAL_CALL_RaycastTry2D)
// clang-format on

ZZ_DEFINE_BINDING_TABLE(GetCameraBindings, ZZ_CAMERA_BINDINGS)

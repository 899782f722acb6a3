/*
 * Describes Camera and QueryTriggerInteraction to the script runtime and runs the camera's handler
 * chains. The three FireOn methods in the header each pass their own static chain to Fire, which
 * invokes it with the camera as sole argument and raises again whatever a handler raised. The
 * chains are also registered as public static fields, so scripts reach the same pointers that Fire
 * is given.
 */
#include "engine-api/Camera.h"

#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Texture.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void Camera::Fire(script::Delegate* handlers, Camera* camera)
{
    // An empty chain is a null pointer, so a camera event without handlers ends here.
    if (handlers == nullptr)
        return;
    // One entry per delegate parameter, to match the void(C*) signature registered for
    // CameraEventHandler. The entry is the object pointer itself, not the address of the variable.
    void* args[] = {camera};
    // Has to start as null, since the test after the call takes any other value for a raised
    // exception.
    script::Object* exception = nullptr;
    script::DelegateInvoke(handlers, args, &exception);
    // The invocation reports an exception through the out pointer, so without this step it would
    // be lost and the caller would carry on as if the handlers had succeeded.
    if (exception != nullptr)
        script::Raise(exception);
}

// Settings with both accessors become properties, those with just a setter are registered as plain
// set_ methods. The picking and FireOn methods are public in C++ but marked private for scripts.
void RegisterCamera(script::ImageBuilder& image)
{
    using C = Camera;
    constexpr uint32_t kHandlers = script::kFieldPublic | script::kFieldStatic;
    // Kept in a local because the nested delegate type is declared before the members of the class
    // are filled in.
    script::ClassBuilder camera = image.Class<C>("ZazavEngine", "Camera");
    image.Delegate<void(C*)>("ZazavEngine", "Camera/CameraEventHandler");
    camera.Parent<Behaviour>()
        .Sealed()
        .Static("preCullHandlers", &C::preCullHandlers, kHandlers)
        .Static("preRenderHandlers", &C::preRenderHandlers, kHandlers)
        .Static("postRenderHandlers", &C::postRenderHandlers, kHandlers)
        .Property("fieldOfView", &C::get_fieldOfView, &C::set_fieldOfView)
        .Property("nearClipPlane", &C::get_nearClipPlane, &C::set_nearClipPlane)
        .Property("farClipPlane", &C::get_farClipPlane, &C::set_farClipPlane)
        .Property("orthographicSize", &C::get_orthographicSize, &C::set_orthographicSize)
        .Property("orthographic", &C::get_orthographic, &C::set_orthographic)
        .Property("depth", &C::get_depth, &C::set_depth)
        .Property("aspect", &C::get_aspect)
        .Property("cullingMask", &C::get_cullingMask, &C::set_cullingMask)
        .Property("eventMask", &C::get_eventMask, &C::set_eventMask)
        .Property("clearFlags", &C::get_clearFlags, &C::set_clearFlags)
        .Property("hdr", &C::get_hdr, &C::set_hdr)
        .Property("depthTextureMode", &C::get_depthTextureMode, &C::set_depthTextureMode)
        .Method("set_renderingPath", &C::set_renderingPath)
        .Method("set_transparencySortMode", &C::set_transparencySortMode)
        .Method("set_useOcclusionCulling", &C::set_useOcclusionCulling)
        .Method("set_backgroundColor", &C::set_backgroundColor)
        .Property("rect", &C::get_rect, &C::set_rect)
        .Property("pixelRect", &C::get_pixelRect)
        .Property("targetTexture", &C::get_targetTexture, &C::set_targetTexture)
        .Property("worldToCameraMatrix", &C::get_worldToCameraMatrix)
        .Property("projectionMatrix", &C::get_projectionMatrix)
        .Method("WorldToScreenPoint", &C::WorldToScreenPoint)
        .Method("WorldToViewportPoint", &C::WorldToViewportPoint)
        .Method("ViewportToWorldPoint", &C::ViewportToWorldPoint)
        .Method("ScreenToWorldPoint", &C::ScreenToWorldPoint)
        .Method("ScreenToViewportPoint", &C::ScreenToViewportPoint)
        .Method("ViewportPointToRay", &C::ViewportPointToRay)
        .Method("ScreenPointToRay", &C::ScreenPointToRay)
        .Property("main", &C::get_main)
        .Property("allCamerasCount", &C::get_allCamerasCount)
        .Property("allCameras", &C::get_allCameras)
        .Method("GetAllCameras", &C::GetAllCameras)
        .Method("Render", &C::Render)
        .Method("RenderWithShader", &C::RenderWithShader)
        .Method("CopyFrom", &C::CopyFrom)
        .Method("RaycastTry", &C::RaycastTry, script::kMethodPrivate)
        .Method("RaycastTry2D", &C::RaycastTry2D, script::kMethodPrivate)
        .Method("FireOnPreCull", &C::FireOnPreCull, script::kMethodPrivate)
        .Method("FireOnPreRender", &C::FireOnPreRender, script::kMethodPrivate)
        .Method("FireOnPostRender", &C::FireOnPostRender, script::kMethodPrivate)
        .StaticConstructor(+[] {
            // The C++ initialisers run once per process. Clearing the chains here as well means
            // that running the class constructor again starts without handlers from before.
            C::preCullHandlers = nullptr;
            C::preRenderHandlers = nullptr;
            C::postRenderHandlers = nullptr;
        });
}

void RegisterQueryTriggerInteraction(script::ImageBuilder& image)
{
    // The enumerators have fixed int32_t values, and RaycastTry passes one of them to the engine
    // by value.
    image.Enum<QueryTriggerInteraction>("ZazavEngine", "QueryTriggerInteraction");
}
} // namespace ZazavEngine

#include "engine-api/Camera.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void Camera::Fire(script::Delegate* handlers, Camera* camera)
{
    if (handlers == nullptr)
        return;
    void* args[] = {camera};
    script::Object* exception = nullptr;
    script::DelegateInvoke(handlers, args, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}

void RegisterCamera(script::ImageBuilder& image)
{
    using C = Camera;
    constexpr uint32_t kHandlers = script::kFieldPublic | script::kFieldStatic;
    script::ClassBuilder camera = image.Class<C>("ZazavEngine", "Camera");
    image.Delegate<void(C*)>("ZazavEngine", "Camera/CameraEventHandler");
    camera.Parent<Behaviour>()
        .Sealed()
        .Static("preCullHandlers", &C::preCullHandlers, kHandlers)
        .Static("preRenderHandlers", &C::preRenderHandlers, kHandlers)
        .Static("postRenderHandlers", &C::postRenderHandlers, kHandlers)
        .Property("worldToCameraMatrix", &C::get_worldToCameraMatrix)
        .Property("projectionMatrix", &C::get_projectionMatrix)
        .Method("FireOnPreCull", &C::FireOnPreCull, script::kMethodPrivate)
        .Method("FireOnPreRender", &C::FireOnPreRender, script::kMethodPrivate)
        .Method("FireOnPostRender", &C::FireOnPostRender, script::kMethodPrivate)
        .StaticConstructor(+[] {
            C::preCullHandlers = nullptr;
            C::preRenderHandlers = nullptr;
            C::postRenderHandlers = nullptr;
        });
}
} // namespace ZazavEngine

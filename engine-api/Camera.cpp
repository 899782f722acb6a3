#include "engine-api/Camera.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterCamera(script::ImageBuilder& image)
{
    image.Class<Camera>("ZazavEngine", "Camera")
        .Parent<Behaviour>()
        .Sealed()
        .Property("worldToCameraMatrix", &Camera::get_worldToCameraMatrix)
        .Property("projectionMatrix", &Camera::get_projectionMatrix);
}
} // namespace ZazavEngine

/*
 * Registers the immediate-mode drawing class with the script runtime, so that scripts can call its
 * static methods by name.
 */
#include "engine-api/GL.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterGL(script::ImageBuilder& image)
{
    using G = GL;
    // Both Clear overloads share one script name, and the casts choose which function each row
    // means, since the address of an overloaded name is ambiguous. BeginInternal and
    // Internal_Clear are registered as private, leaving Begin and Clear as the way in.
    image.Class<G>("ZazavEngine", "GL")
        .Sealed()
        .Method("Vertex3", &G::Vertex3)
        .Method("TexCoord2", &G::TexCoord2)
        .Method("MultiTexCoord2", &G::MultiTexCoord2)
        .Method("BeginInternal", &G::BeginInternal, script::kMethodPrivate)
        .Method("Begin", &G::Begin)
        .Method("End", &G::End)
        .Method("LoadOrtho", &G::LoadOrtho)
        .Method("LoadProjectionMatrix", &G::LoadProjectionMatrix)
        .Method("LoadIdentity", &G::LoadIdentity)
        .Method("PushMatrix", &G::PushMatrix)
        .Method("PopMatrix", &G::PopMatrix)
        .Method("GetGPUProjectionMatrix", &G::GetGPUProjectionMatrix)
        .Method("Clear", static_cast<void (*)(bool, bool, Color)>(&G::Clear))
        .Method("Clear", static_cast<void (*)(bool, bool, Color, float)>(&G::Clear))
        .Method("Internal_Clear", &G::Internal_Clear, script::kMethodPrivate)
        .Method("ClearWithSkybox", &G::ClearWithSkybox);
}
} // namespace ZazavEngine

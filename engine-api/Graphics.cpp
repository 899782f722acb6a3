/*
 * Runs the mesh draws and blits by forwarding each to an internal call, after making sure the
 * class's static constructor has run. That constructor stores the engine's instance limit in a
 * static field, which the getter then returns. The registration at the end names the C++ members
 * to the script runtime, including that constructor.
 */
#include "engine-api/Graphics.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
int32_t Graphics::kMaxDrawMeshInstanceCount = 0;

namespace
{
// A plain C++ call doesn't trigger a managed static constructor, so the methods below ask the
// runtime for it first.
void EnsureClassInitialised()
{
    script::ClassInit(script::detail::ClassOfImpl<Graphics>());
}
} // namespace

void Graphics::StaticConstruct()
{
    // Calls the slot directly; going through get_maxDrawMeshInstanceCount would ask for class
    // initialisation from inside it.
    kMaxDrawMeshInstanceCount = s_Internal_GetMaxDrawMeshInstanceCount();
}

void Graphics::DrawMeshNow(ZazavEngine::Object* mesh, Matrix4x4 matrix, int32_t materialIndex)
{
    EnsureClassInitialised();
    // The matrix crosses by reference: this is the address of the by-value parameter, valid until
    // the call returns.
    s_INTERNAL_CALL_Internal_DrawMeshNow2(mesh, &matrix, materialIndex);
}

void Graphics::Blit(ZazavEngine::Object* source, ZazavEngine::Object* destination)
{
    EnsureClassInitialised();
    s_Blit(source, destination);
}

void Graphics::Blit(ZazavEngine::Object* source, ZazavEngine::Object* destination, ZazavEngine::Object* material,
                    int32_t pass)
{
    EnsureClassInitialised();
    s_Internal_BlitMaterial(source, destination, material, pass, 1);
}

void Graphics::BlitMultiTap(ZazavEngine::Object* source, ZazavEngine::Object* destination,
                            ZazavEngine::Object* material, script::ArrayOf<Vector2> offsets)
{
    EnsureClassInitialised();
    s_Internal_BlitMultiTap(source, destination, material, offsets);
}

int32_t Graphics::get_maxDrawMeshInstanceCount()
{
    EnsureClassInitialised();
    // Read only after the initialisation above; before it the field still holds 0.
    return kMaxDrawMeshInstanceCount;
}

void RegisterGraphics(script::ImageBuilder& image)
{
    using G = Graphics;
    // DrawMeshNow and Blit are overloaded, so a cast picks the member for each row.
    image.Class<G>("ZazavEngine", "Graphics")
        .Sealed()
        .Static("kMaxDrawMeshInstanceCount", &G::kMaxDrawMeshInstanceCount,
                script::kFieldPrivate | script::kFieldStatic)
        .Method("DrawMeshNow", static_cast<void (*)(ZazavEngine::Object*, Matrix4x4)>(&G::DrawMeshNow))
        .Method("DrawMeshNow", static_cast<void (*)(ZazavEngine::Object*, Matrix4x4, int32_t)>(&G::DrawMeshNow))
        .Method("Blit", static_cast<void (*)(ZazavEngine::Object*, ZazavEngine::Object*)>(&G::Blit))
        .Method("Blit",
                static_cast<void (*)(ZazavEngine::Object*, ZazavEngine::Object*, ZazavEngine::Object*)>(&G::Blit))
        .Method(
            "Blit",
            static_cast<void (*)(ZazavEngine::Object*, ZazavEngine::Object*, ZazavEngine::Object*, int32_t)>(&G::Blit))
        .Method("BlitMultiTap", &G::BlitMultiTap)
        .StaticConstructor(&G::StaticConstruct);
}
} // namespace ZazavEngine

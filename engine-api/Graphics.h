/*
 * Declares the drawing class as thin static wrappers over five internal-call slots. A short
 * overload calls the longer one with a default filled in, and the longer one, defined in the
 * source file, initialises the class and calls the slot. The plain two-argument blit has a slot of
 * its own and involves no material or pass. The only state held here is the cached instance limit.
 */
#pragma once

// ZazavEngine.Graphics: immediate mesh drawing and blits. The shorter
// overloads fill their defaults here (material index -1, blit pass -1 with
// the render target set). The largest instance count of one instanced draw
// is read from the engine once, when the class is first used; every static
// method makes sure that has run.

#include "engine-api/InternalCallSlots.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Object.h"
#include "engine-api/Vector2.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
// Meshes, textures and materials are all typed as Object* here; their real types appear only in
// the full names. The compiler therefore won't notice a swapped source and destination. Matrix4x4&
// crosses as a pointer and System.Boolean as int32_t.
#define ZZ_GRAPHICS_INTERNAL_CALLS(ICALL)                                                                              \
    ICALL(s_INTERNAL_CALL_Internal_DrawMeshNow2,                                                                       \
          "ZazavEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(ZazavEngine.Mesh,ZazavEngine.Matrix4x4&,"         \
          "System.Int32)",                                                                                             \
          void(ZazavEngine::Object*, const Matrix4x4*, int32_t))                                                       \
    ICALL(s_Internal_GetMaxDrawMeshInstanceCount, "ZazavEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()",      \
          int32_t())                                                                                                   \
    ICALL(s_Blit, "ZazavEngine.Graphics::Blit(ZazavEngine.Texture,ZazavEngine.RenderTexture)",                         \
          void(ZazavEngine::Object*, ZazavEngine::Object*))                                                            \
    ICALL(s_Internal_BlitMaterial,                                                                                     \
          "ZazavEngine.Graphics::Internal_BlitMaterial(ZazavEngine.Texture,ZazavEngine.RenderTexture,"                 \
          "ZazavEngine.Material,System.Int32,System.Boolean)",                                                         \
          void(ZazavEngine::Object*, ZazavEngine::Object*, ZazavEngine::Object*, int32_t, int32_t))                    \
    ICALL(s_Internal_BlitMultiTap,                                                                                     \
          "ZazavEngine.Graphics::Internal_BlitMultiTap(ZazavEngine.Texture,ZazavEngine.RenderTexture,"                 \
          "ZazavEngine.Material,ZazavEngine.Vector2[])",                                                               \
          void(ZazavEngine::Object*, ZazavEngine::Object*, ZazavEngine::Object*, script::ArrayOf<Vector2>))

class Graphics : public script::Object
{
public:
    // Makes the five rows above into static slots and an InternalCalls() list. The array has six
    // entries with its null terminator, and the count reported is 6 - 1 = 5.
    ZZ_INTERNAL_CALLS(ZZ_GRAPHICS_INTERNAL_CALLS)

    static int32_t kMaxDrawMeshInstanceCount;

    // The third argument selects the overload below, so this one needs no class initialisation of
    // its own: DrawMeshNow(m, x) becomes DrawMeshNow(m, x, -1).
    static void DrawMeshNow(ZazavEngine::Object* mesh, Matrix4x4 matrix) { DrawMeshNow(mesh, matrix, -1); }
    static void DrawMeshNow(ZazavEngine::Object* mesh, Matrix4x4 matrix, int32_t materialIndex);
    static void Blit(ZazavEngine::Object* source, ZazavEngine::Object* destination);
    static void Blit(ZazavEngine::Object* source, ZazavEngine::Object* destination, ZazavEngine::Object* material)
    {
        // Four arguments reach the pass overload, which initialises the class and hands pass -1 on
        // unchanged.
        Blit(source, destination, material, -1);
    }
    static void Blit(ZazavEngine::Object* source, ZazavEngine::Object* destination, ZazavEngine::Object* material,
                     int32_t pass);
    static void BlitMultiTap(ZazavEngine::Object* source, ZazavEngine::Object* destination,
                             ZazavEngine::Object* material, script::ArrayOf<Vector2> offsets);
    static int32_t get_maxDrawMeshInstanceCount();

    // Registered as the class's static constructor and run through the runtime's class
    // initialisation; drawing code has no need to call it.
    static void StaticConstruct();
};

void RegisterGraphics(script::ImageBuilder& image);
} // namespace ZazavEngine

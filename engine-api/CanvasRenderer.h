/*
 * Declares a component whose instance methods mostly forward a single call to the canvas module
 * through a slot table. Colours and rectangles travel by address and booleans as int32_t, so the
 * wrappers convert on the way in and out. They cache nothing: a getter calls its slot each time.
 * The material-and-texture setter and the static stream functions are defined in
 * CanvasRenderer.cpp. The stream functions take typed script lists and pass them on as plain
 * objects, which leaves the element types checked only by the signatures here.
 */
#pragma once

// ZazavEngine.CanvasRenderer: the per-graphic renderer that hands meshes,
// materials, textures, colours and clip rectangles to the enclosing canvas.
// Internal-call wrappers, a material-and-texture setter, and the static
// vertex-stream operations that pair two bindings.

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/Component.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Rect.h"
#include "engine-api/TextGenerator.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "engine-api/Vector4.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class CanvasRenderer;
// Material, Mesh and Texture are used through pointers only, so the full types are left to
// CanvasRenderer.cpp.
class Material;
class Mesh;
class Texture;

// clang-format off
#define ZZ_CANVASRENDERER_INTERNAL_CALLS(ICALL)                                                                        \
    ICALL(s_INTERNAL_CALL_SetColor, "ZazavEngine.CanvasRenderer::INTERNAL_CALL_SetColor(ZazavEngine.CanvasRenderer,"   \
          "ZazavEngine.Color&)", void(CanvasRenderer*, Color*))                                                        \
    ICALL(s_INTERNAL_CALL_GetColor, "ZazavEngine.CanvasRenderer::INTERNAL_CALL_GetColor(ZazavEngine.CanvasRenderer,"   \
          "ZazavEngine.Color&)", void(CanvasRenderer*, Color*))                                                        \
    ICALL(s_INTERNAL_CALL_EnableRectClipping,                                                                          \
          "ZazavEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(ZazavEngine.CanvasRenderer,"                   \
          "ZazavEngine.Rect&)", void(CanvasRenderer*, Rect*))                                                          \
    ICALL(s_DisableRectClipping, "ZazavEngine.CanvasRenderer::DisableRectClipping()", void(CanvasRenderer*))           \
    ICALL(s_set_hasPopInstruction, "ZazavEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)",               \
          void(CanvasRenderer*, int32_t))                                                                              \
    ICALL(s_get_materialCount, "ZazavEngine.CanvasRenderer::get_materialCount()", int32_t(CanvasRenderer*))            \
    ICALL(s_set_materialCount, "ZazavEngine.CanvasRenderer::set_materialCount(System.Int32)",                         \
          void(CanvasRenderer*, int32_t))                                                                              \
    ICALL(s_SetMaterial, "ZazavEngine.CanvasRenderer::SetMaterial(ZazavEngine.Material,System.Int32)",                \
          void(CanvasRenderer*, Material*, int32_t))                                                                   \
    ICALL(s_set_popMaterialCount, "ZazavEngine.CanvasRenderer::set_popMaterialCount(System.Int32)",                   \
          void(CanvasRenderer*, int32_t))                                                                              \
    ICALL(s_SetPopMaterial, "ZazavEngine.CanvasRenderer::SetPopMaterial(ZazavEngine.Material,System.Int32)",          \
          void(CanvasRenderer*, Material*, int32_t))                                                                   \
    ICALL(s_SetTexture, "ZazavEngine.CanvasRenderer::SetTexture(ZazavEngine.Texture)",                                \
          void(CanvasRenderer*, Texture*))                                                                             \
    ICALL(s_SetAlphaTexture, "ZazavEngine.CanvasRenderer::SetAlphaTexture(ZazavEngine.Texture)",                      \
          void(CanvasRenderer*, Texture*))                                                                             \
    ICALL(s_SetMesh, "ZazavEngine.CanvasRenderer::SetMesh(ZazavEngine.Mesh)", void(CanvasRenderer*, Mesh*))            \
    ICALL(s_Clear, "ZazavEngine.CanvasRenderer::Clear()", void(CanvasRenderer*))                                       \
    ICALL(s_get_cull, "ZazavEngine.CanvasRenderer::get_cull()", int32_t(CanvasRenderer*))                              \
    ICALL(s_set_cull, "ZazavEngine.CanvasRenderer::set_cull(System.Boolean)", void(CanvasRenderer*, int32_t))          \
    ICALL(s_get_absoluteDepth, "ZazavEngine.CanvasRenderer::get_absoluteDepth()", int32_t(CanvasRenderer*))            \
    ICALL(s_get_hasMoved, "ZazavEngine.CanvasRenderer::get_hasMoved()", int32_t(CanvasRenderer*))                      \
    ICALL(s_SplitUIVertexStreamsInternal,                                                                              \
          "ZazavEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,"        \
          "System.Object,System.Object,System.Object,System.Object)",                                                  \
          void(script::Object*, script::Object*, script::Object*, script::Object*, script::Object*, script::Object*,   \
               script::Object*))                                                                                       \
    ICALL(s_SplitIndiciesStreamsInternal,                                                                              \
          "ZazavEngine.CanvasRenderer::SplitIndiciesStreamsInternal(System.Object,System.Object)",                     \
          void(script::Object*, script::Object*))                                                                      \
    ICALL(s_CreateUIVertexStreamInternal,                                                                              \
          "ZazavEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,"        \
          "System.Object,System.Object,System.Object,System.Object,System.Object)",                                    \
          void(script::Object*, script::Object*, script::Object*, script::Object*, script::Object*, script::Object*,   \
               script::Object*, script::Object*))
// clang-format on

class CanvasRenderer : public Component
{
public:
    // Brings in the slots that the wrappers below call. A row's text and function type have to
    // describe the same call: for SetMaterial the text lists a material and an Int32, and the
    // function type adds the renderer in front.
    ZZ_INTERNAL_CALLS(ZZ_CANVASRENDERER_INTERNAL_CALLS)

    void SetColor(Color color) { s_INTERNAL_CALL_SetColor(this, &color); }
    // The slot returns nothing and writes through its pointer, so the result is collected in a
    // local and returned by value. Changing the returned colour does not affect the renderer until
    // it is passed to SetColor.
    Color GetColor()
    {
        // Starts with all components at zero, which is what the caller gets if the call writes
        // nothing.
        Color color{0, 0, 0, 0};
        s_INTERNAL_CALL_GetColor(this, &color);
        return color;
    }
    // The slot gets the address of this by-value parameter, which is gone once the call ends, so
    // the native side must copy the rectangle rather than keep the pointer.
    void EnableRectClipping(Rect rect) { s_INTERNAL_CALL_EnableRectClipping(this, &rect); }
    void DisableRectClipping() { s_DisableRectClipping(this); }
    // The slot takes an integer, so the flag is sent as exactly 1 or 0. The property has no
    // getter, here or in the registration.
    void set_hasPopInstruction(bool value) { s_set_hasPopInstruction(this, value ? 1 : 0); }
    int32_t get_materialCount() { return s_get_materialCount(this); }
    // No lower limit is applied here; the material-and-texture overload of SetMaterial does that
    // for itself before it stores.
    void set_materialCount(int32_t value) { s_set_materialCount(this, value); }
    // The index is passed on unchanged and the count is not raised to fit it, unlike in the
    // overload below. Callers set materialCount first: for index 2, a count of at least 3.
    void SetMaterial(Material* material, int32_t index) { s_SetMaterial(this, material, index); }
    // At least one slot; the material goes to slot 0, the texture beside it.
    void SetMaterial(Material* material, Texture* texture);
    void set_popMaterialCount(int32_t value) { s_set_popMaterialCount(this, value); }
    // Goes through a slot of its own. As with the indexed SetMaterial, the wrapper does not adjust
    // the matching count, which set_popMaterialCount sets.
    void SetPopMaterial(Material* material, int32_t index) { s_SetPopMaterial(this, material, index); }
    // Also the last step of the material-and-texture SetMaterial, so both routes end in the same
    // slot.
    void SetTexture(Texture* texture) { s_SetTexture(this, texture); }
    void SetAlphaTexture(Texture* texture) { s_SetAlphaTexture(this, texture); }
    void SetMesh(Mesh* mesh) { s_SetMesh(this, mesh); }
    void Clear() { s_Clear(this); }
    bool get_cull() { return s_get_cull(this) != 0; }
    void set_cull(bool value) { s_set_cull(this, value ? 1 : 0); }
    int32_t get_absoluteDepth() { return s_get_absoluteDepth(this); }
    bool get_hasMoved() { return s_get_hasMoved(this) != 0; }

    // Static because neither of its two bindings takes a renderer: the lists carry everything that
    // goes in or comes out.
    static void SplitUIVertexStreams(script::List<UIVertex>* vertices, script::List<Vector3>* positions,
                                     script::List<Color32>* colors, script::List<Vector2>* uv0s,
                                     script::List<Vector2>* uv1s, script::List<Vector3>* normals,
                                     script::List<Vector4>* tangents, script::List<int32_t>* indices);
    // Takes the same eight lists in the same order as SplitUIVertexStreams, but makes one native
    // call that includes the indices. Swapping the two function names still compiles, so check
    // which one a caller means.
    static void CreateUIVertexStream(script::List<UIVertex>* vertices, script::List<Vector3>* positions,
                                     script::List<Color32>* colors, script::List<Vector2>* uv0s,
                                     script::List<Vector2>* uv1s, script::List<Vector3>* normals,
                                     script::List<Vector4>* tangents, script::List<int32_t>* indices);
    // Has no index list. The two uv lists share a type, as do positions and normals, so the
    // compiler accepts either pair swapped; callers have to keep the order shown.
    static void AddUIVertexStream(script::List<UIVertex>* vertices, script::List<Vector3>* positions,
                                  script::List<Color32>* colors, script::List<Vector2>* uv0s,
                                  script::List<Vector2>* uv1s, script::List<Vector3>* normals,
                                  script::List<Vector4>* tangents);
};

void RegisterCanvasRenderer(script::ImageBuilder& image);
} // namespace ZazavEngine

/*
 * Builds the renderer's compound operations out of single internal calls and registers the type.
 * Setting a material with a texture makes room, fills the first material slot, then sets the
 * texture. The stream functions are static and keep no state: they hand the caller's lists to the
 * native bindings, and splitting takes two calls, attributes first and indices second.
 */
#include "engine-api/CanvasRenderer.h"

#include <algorithm>

#include "engine-api/Material.h"
#include "engine-api/Mesh.h"
#include "engine-api/Texture.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    // Raises the count to one when there is none and otherwise keeps it: 0 becomes 1, 3 stays 3.
    // This comes first so that slot 0 exists when the material is stored.
    set_materialCount(std::max(1, get_materialCount()));
    // The literal 0 is an int, so this picks the index overload; nullptr would pick the texture
    // overload and recurse.
    SetMaterial(material, 0);
    SetTexture(texture);
}

void CanvasRenderer::SplitUIVertexStreams(script::List<UIVertex>* vertices, script::List<Vector3>* positions,
                                          script::List<Color32>* colors, script::List<Vector2>* uv0s,
                                          script::List<Vector2>* uv1s, script::List<Vector3>* normals,
                                          script::List<Vector4>* tangents, script::List<int32_t>* indices)
{
    s_SplitUIVertexStreamsInternal(vertices, positions, colors, uv0s, uv1s, normals, tangents);
    // The index binding gets the vertex list again and none of the attribute lists.
    s_SplitIndiciesStreamsInternal(vertices, indices);
}

void CanvasRenderer::CreateUIVertexStream(script::List<UIVertex>* vertices, script::List<Vector3>* positions,
                                          script::List<Color32>* colors, script::List<Vector2>* uv0s,
                                          script::List<Vector2>* uv1s, script::List<Vector3>* normals,
                                          script::List<Vector4>* tangents, script::List<int32_t>* indices)
{
    // The binding takes plain script::Object pointers, so the compiler can't catch two lists
    // swapped in this call. The order has to match the slot's.
    s_CreateUIVertexStreamInternal(vertices, positions, colors, uv0s, uv1s, normals, tangents, indices);
}

void CanvasRenderer::AddUIVertexStream(script::List<UIVertex>* vertices, script::List<Vector3>* positions,
                                       script::List<Color32>* colors, script::List<Vector2>* uv0s,
                                       script::List<Vector2>* uv1s, script::List<Vector3>* normals,
                                       script::List<Vector4>* tangents)
{
    // The same binding as the first half of SplitUIVertexStreams; with no index list to pass, the
    // second call is left out.
    s_SplitUIVertexStreamsInternal(vertices, positions, colors, uv0s, uv1s, normals, tangents);
}

void RegisterCanvasRenderer(script::ImageBuilder& image)
{
    using R = CanvasRenderer;
    // A null getter makes a property write-only, as for hasPopInstruction and popMaterialCount.
    // SetMaterial is registered twice, and the casts select the overload that each entry binds.
    image.Class<R>("ZazavEngine", "CanvasRenderer")
        .Parent<Component>()
        .Sealed()
        .Method("SetColor", &R::SetColor)
        .Method("GetColor", &R::GetColor)
        .Method("EnableRectClipping", &R::EnableRectClipping)
        .Method("DisableRectClipping", &R::DisableRectClipping)
        .Property("hasPopInstruction", nullptr, &R::set_hasPopInstruction)
        .Property("materialCount", &R::get_materialCount, &R::set_materialCount)
        .Method("SetMaterial", static_cast<void (R::*)(Material*, int32_t)>(&R::SetMaterial))
        .Method("SetMaterial", static_cast<void (R::*)(Material*, Texture*)>(&R::SetMaterial))
        .Property("popMaterialCount", nullptr, &R::set_popMaterialCount)
        .Method("SetPopMaterial", &R::SetPopMaterial)
        .Method("SetTexture", &R::SetTexture)
        .Method("SetAlphaTexture", &R::SetAlphaTexture)
        .Method("SetMesh", &R::SetMesh)
        .Method("Clear", &R::Clear)
        .Property("cull", &R::get_cull, &R::set_cull)
        .Property("absoluteDepth", &R::get_absoluteDepth)
        .Property("hasMoved", &R::get_hasMoved)
        .Method("SplitUIVertexStreams", &R::SplitUIVertexStreams, script::kMethodStatic)
        .Method("CreateUIVertexStream", &R::CreateUIVertexStream, script::kMethodStatic)
        .Method("AddUIVertexStream", &R::AddUIVertexStream, script::kMethodStatic);
}
} // namespace ZazavEngine

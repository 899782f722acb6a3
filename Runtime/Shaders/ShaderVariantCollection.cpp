/*
 * Makes shader variants ready early by drawing with them once. WarmUp makes sure a device frame is
 * open, fills one dummy triangle and passes it to WarmUpVariants, which looks up a pass for each
 * stored variant, applies it with the variant's keywords and draws. Shaders or passes that can't
 * be found are skipped without an error. WarmUpPreloadedShaderVariants does this for the
 * collections named by the installed provider, and does nothing until
 * SetPreloadedShaderCollections has installed one.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <cstring>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

IMPLEMENT_OBJECT_SERIALIZE(ShaderVariantCollection)

namespace
{
PreloadedShaderCollections g_Preloaded = nullptr;

const uint32_t kDummyVertexStride = 60;
const uint32_t kDummyChannelMask = 159;
const uint32_t kHighestPassType = 12;
} // namespace

void ShaderVariantCollection::RegisterClass()
{
    RegisterObjectClass<ShaderVariantCollection, NamedObject>("ShaderVariantCollection", "", 200, false);
}

void ShaderVariantCollection::WarmUp()
{
    if (isWarmedUp)
        return;
    // Set before the checks below, so a call that finds no shaders, no device or no chunk still
    // uses up the single warm-up.
    isWarmedUp = true;
    if (m_Shaders.empty())
        return;
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return;
    bool beganFrame = false;
    // Only a frame begun here is ended here, on the early exit as well; a caller already inside a
    // frame keeps it open.
    if (!device->IsInsideFrame())
    {
        device->BeginFrame();
        beganFrame = true;
        if (!device->IsValidState())
        {
            device->EndFrame();
            return;
        }
    }
    DynamicVBOChunkHandle chunk;
    if (GetDummyTriangleChunk(chunk))
        WarmUpVariants(&chunk);
    if (beganFrame)
        device->EndFrame();
}

bool ShaderVariantCollection::GetDummyTriangleChunk(DynamicVBOChunkHandle& chunk)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || device->GetRenderer() == kGfxRendererNone)
        return false;
    DynamicVBO& vbo = device->GetDynamicVBO();
    if (!vbo.GetChunk(kDummyVertexStride, 3, 0, kPrimitiveTriangles, chunk) || chunk.vertices == nullptr)
        return false;
    // Clears 3 * 60 = 180 bytes; three identical vertices make a triangle without area.
    std::memset(chunk.vertices, 0, kDummyVertexStride * 3);
    // Released with 3 vertices and no indices used; the same handle then serves the draw of each
    // variant.
    vbo.ReleaseChunk(chunk, 3, 0);
    return true;
}

namespace
{
// One variant: its keywords alone (not the global ones) select the
// sub-programs, which creates their GPU programs; the chunk is drawn when
// the pass gives a vertex program.
void WarmUpVariant(Shader* shader, ShaderLab::Pass* pass, const ShaderVariantInfo& variant,
                   ShaderPassContext& context, const DynamicVBOChunkHandle& chunk)
{
    context.keywords = variant.keywords;
    ShaderLab::SubProgram* programs[kShaderTypeCount] = {};
    const ShaderLab::ChannelAssigns* channels = pass->ApplyPass(0, shader->GetRuntimeShader()->defaultProperties,
                                                                context, shader, 0, nullptr, programs);
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (channels == nullptr || device == nullptr)
        return;
    DynamicVBOChunkRange range;
    range.stride = kDummyVertexStride;
    range.vertexCount = 3;
    device->GetDynamicVBO().DrawChunk(chunk, kDummyChannelMask, nullptr, &range, 1);
}
} // namespace

void ShaderVariantCollection::WarmUpVariants(DynamicVBOChunkHandle* chunk)
{
    // One context serves the whole loop; WarmUpVariant overwrites its keywords each time, so none
    // carry over from the previous variant.
    ShaderPassContext context = GetDefaultPassContext();
    for (auto& entry : m_Shaders)
    {
        Object* object = PPtr<Shader>::Dereference(entry.first.GetInstanceID());
        if (object == nullptr || !object->Is(TypeOf<Shader>()))
            continue;
        Shader* shader = static_cast<Shader*>(object);
        ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
        if (runtime == nullptr)
            continue;
        for (const ShaderVariantInfo& variant : entry.second.variants)
        {
            // The unsigned cast rejects negatives too: -1 becomes 4294967295, which is above 12.
            if (uint32_t(variant.passType) > kHighestPassType)
                continue;
            const int maximumLOD = Shader::GetGlobalMaximumLOD();
            ShaderLab::Pass* found = nullptr;
            // Takes the first matching pass in the first sub-shader that has one; a sub-shader
            // within the LOD limit but without a match passes the search on to the next.
            for (ShaderLab::SubShader* sub : runtime->subShaders)
            {
                if (sub->lod > maximumLOD)
                    continue;
                for (ShaderLab::Pass* pass : sub->passes)
                {
                    pass->ParseLightMode();
                    if (pass->state.lightMode == variant.passType)
                    {
                        found = pass;
                        break;
                    }
                }
                if (found != nullptr)
                    break;
            }
            // An unsupported match drops the variant; later sub-shaders are not tried in its
            // place.
            if (found == nullptr || found->state.unsupported)
                continue;
            WarmUpVariant(shader, found, variant, context, *chunk);
        }
    }
}

void SetPreloadedShaderCollections(PreloadedShaderCollections provider)
{
    g_Preloaded = provider;
}

void WarmUpPreloadedShaderVariants()
{
    if (g_Preloaded == nullptr)
        return;
    for (int32_t id : g_Preloaded())
    {
        Object* object = PPtr<ShaderVariantCollection>::Dereference(id);
        // Ids that resolve to nothing or to another type are passed over, and the rest of the list
        // still runs.
        if (object != nullptr && object->Is(TypeOf<ShaderVariantCollection>()))
            static_cast<ShaderVariantCollection*>(object)->WarmUp();
    }
}

// The camera depth and depth-normals textures of the deferred paths: the
// depth of objects left to the forward loop joins the shared depth buffer,
// OpenGL ES 3 class devices resolve it into "Deferred Depth", and the
// depth-normals texture is combined from the G-buffer or pre-pass targets.

#include "Runtime/GfxDevice/FullScreenOrtho.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/RenderLoops/DeferredInternal.h"
#include "Runtime/RenderLoops/DepthPass.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Resolved anew on each call of RenderCameraDepthNormals, which creates the material again when
// this yields null.
PPtr<Material> g_CombineMaterial;

// Depth drawing is judged by the shadow caster pass of the active sub-shader. A negative active
// index reads as 0, and one past the end answers false.
bool HasDepthPass(ShaderLab::RuntimeShader* runtime)
{
    if (runtime == nullptr || runtime->subShaders.empty())
        return false;
    const size_t active = size_t(runtime->activeSubShader < 0 ? 0 : runtime->activeSubShader);
    return active < runtime->subShaders.size() && runtime->subShaders[active]->FindShadowCasterPass() >= 0;
}
} // namespace

namespace deferred
{
// With depthModeBit0 the whole list is passed on; without it, only shadow receivers whose shader
// has a shadow caster pass. Both empty checks come before the targets are switched, so a call with
// nothing to draw leaves the active targets alone.
void RenderForwardObjectsDepth(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& objects,
                               RenderSurfaceBase* color, RenderSurfaceBase* depth, RenderTexture* target,
                               bool depthModeBit0)
{
    if (objects.empty())
        return;
    RenderNodeQueue& queue = *context.nodeQueue;
    dynamic_array<RenderObjectRecord> kept(kMemTempAlloc);
    const dynamic_array<RenderObjectRecord>* list = &objects;
    if (!depthModeBit0)
    {
        kept.reserve(objects.size() / 4);
        for (const RenderObjectRecord& r : objects)
        {
            ShaderLab::RuntimeShader* runtime = r.shader != nullptr ? r.shader->GetRuntimeShader() : nullptr;
            if ((queue.GetNode(int(r.nodeIndex)).flags & kReceiveShadowsBit) != 0 && HasDepthPass(runtime))
                kept.push_back(r);
        }
        if (kept.empty())
            return;
        // list now points into kept, which is therefore declared outside this block and must stay
        // alive until the entries are built.
        list = &kept;
    }
    RenderTexture::SetActiveTargets(1, &color, depth, target, 0, -1, 0, 0);
    dynamic_array<DepthPassEntry> entries(kMemTempAlloc);
    BuildDepthEntriesFromList(*list, queue, ReplacementTag(), entries);
    RenderDepthEntries(queue, entries, context.worldToCamera, GetDefaultPassContext(), false);
}

// On success the temporary buffer is returned still held; it is released here only when its
// creation fails. Other renderers leave before a buffer is requested.
RenderTexture* ResolveDeferredDepthTexture(RenderLoopContext& context, RenderTexture* target, int width, int height)
{
    GfxDevice& device = GetGfxDevice();
    const int renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return nullptr;
    // Follows the target's depth format, falling back to 2 when there is no target or its format
    // is 0.
    const int depthFormat = target != nullptr && target->GetDepthFormat() != 0 ? target->GetDepthFormat() : 2;
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, depthFormat, 1,
                                                                    RenderBufferManager::kRBTemporaryDepth, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Deferred Depth");
    texture->SetFilterMode(0);
    if (!texture->Create())
    {
        GetRenderBufferManager().ReleaseTempBuffer(texture);
        return nullptr;
    }
    SetBuiltinRenderTexture(*context.loop, 5, texture);
    device.ResolveDepthIntoTexture(texture->GetColorSurface(), texture->GetDepthSurface());
    return texture;
}
} // namespace deferred

using namespace deferred;

// Draws pass 0 of the combine material over a temporary texture and publishes the result. Each
// null return comes before the active target or the matrices change. On success the new texture is
// left as the active target, while the three matrices are put back.
RenderTexture* RenderCameraDepthNormals(RenderLoopContext& context, int width, int height)
{
    Material* material = g_CombineMaterial;
    if (material == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
        // Leaving here caches nothing, so a later call searches for the shader again.
        if (shader == nullptr)
            return nullptr;
        material = Material::CreateMaterial(shader, 61);
        if (material == nullptr)
            return nullptr;
        g_CombineMaterial = PPtr<Material>(material->GetInstanceID());
    }
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, 0, 0, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetFilterMode(0);
    texture->SetName("Camera DepthNormals");
    if (!texture->Create())
    {
        // Hands the buffer back to the manager, since the caller gets null and could not release
        // it.
        GetRenderBufferManager().ReleaseTempBuffer(texture);
        return nullptr;
    }
    RenderTexture::SetActive(texture);
    GfxDevice& device = GetGfxDevice();
    // Uncovered pixels read as a normal facing the camera at the far plane.
    const float neutral[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    device.Clear(1, neutral, 1.0f, 0);
    ShaderPassContext& passContext = GetDefaultPassContext();
    // Copies taken before the full-screen set-up replaces the matrices; the drawing that follows
    // this call relies on the camera's own being restored below.
    const Matrix4x4f projection = device.GetProjectionMatrix(), view = device.GetViewMatrix(),
                     world = device.GetWorldMatrix();
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    device.SetWorldMatrix(Matrix4x4f::identity);
    // When the pass cannot be set, the quad is skipped and the texture keeps the neutral clear
    // value, but it is still published and returned.
    if (material->SetPass(0, passContext) != nullptr)
    {
        device.ImmediateBegin(2);
        // The corners run around the unit square, and each serves as both texture coordinate and
        // position, so (1, 1) samples the source's far corner. The depth of 0.1 lies between the
        // -1 and 100 given to the ortho set-up.
        const float c[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (const auto& v : c)
        {
            device.ImmediateTexCoordAll(v[0], v[1], 0);
            device.ImmediateVertex(v[0], v[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    SetBuiltinRenderTexture(*context.loop, 4, texture);
    const PropertyIDs& ids = IDs();
    // Both names receive the same texture, so a shader reading either one through this context's
    // properties gets the result just drawn.
    texture->SetTextureProperty(passContext.properties, ids.depthNormals);
    texture->SetTextureProperty(passContext.properties, ids.lastDepthNormals);
    return texture;
}

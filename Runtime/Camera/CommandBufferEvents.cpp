/*
 * Keeps a set of event lists for each camera that has had a command buffer attached, and replays
 * them while that camera renders. The set is created by the first add, prepared and executed per
 * event, cleaned once after the render, and deleted explicitly when the camera goes away. The
 * installed hooks let the replay reach the current camera's textures and the blit functions, so
 * the render manager must have a current camera for texture lookups to succeed.
 */
#include "Runtime/Camera/CommandBufferEvents.h"

#include <unordered_map>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LightCommandBuffers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Keyed by the camera's instance id; owns its lists.
std::unordered_map<int32_t, CommandBufferEventLists*>& Lists()
{
    static std::unordered_map<int32_t, CommandBufferEventLists*> s_Lists;
    return s_Lists;
}

// Returns false only when there is no current camera. An index outside the table, an empty slot or
// a camera without a render loop still returns true, with null in out. Indices 1 and 2 bypass the
// table: the active target and the camera's own target.
bool CurrentCameraBuiltin(int index, RenderTexture*& out)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    if (index == 1)
        out = RenderTexture::GetActive(0);
    else if (index == 2)
        out = camera->GetTargetTexture();
    else
        out = camera->GetRenderLoop() != nullptr && index >= 0 && index < kBuiltinRenderTextureSlots
                  ? camera->GetRenderLoop()->builtinTextures[index]
                  : nullptr;
    return true;
}

void BlitWithMaterialData(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                          SharedMaterialData& material, Shader* shader, int pass, uint32_t flags)
{
    ImageFilters::BlitWithMaterial(context, source, destination, material, shader, "(Unknown material)", pass, flags,
                                   -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void PlainBlit(ShaderPassContext& context, Texture* source, RenderTexture* destination)
{
    ImageFilters::Blit(context, source, destination);
}
} // namespace

CommandBufferEventLists* GetCameraCommandBuffers(const Camera& camera, bool create)
{
    auto found = Lists().find(camera.GetInstanceID());
    if (found != Lists().end())
        return found->second;
    if (!create)
        return nullptr;
    auto* lists = NewWithLabel<CommandBufferEventLists>(kMemRenderer, int(kCameraEventCount));
    Lists()[camera.GetInstanceID()] = lists;
    return lists;
}

// An event outside the valid range is dropped before the lookup, so it does not create lists for
// the camera.
void AddCameraCommandBuffer(Camera& camera, int event, RenderingCommandBuffer* buffer)
{
    if (event >= 0 && event < kCameraEventCount)
        GetCameraCommandBuffers(camera, true)->AddCommandBuffer(event, buffer);
}

void RemoveCameraCommandBuffer(Camera& camera, int event, RenderingCommandBuffer* buffer)
{
    if (CommandBufferEventLists* lists = GetCameraCommandBuffers(camera, false))
        lists->RemoveCommandBuffer(event, buffer);
}

void ExecuteCameraCommandBuffers(Camera& camera, int event, RenderNodeQueue* queue)
{
    CommandBufferEventLists* lists = GetCameraCommandBuffers(camera, false);
    // Leaves early for cameras without buffers at this event, which avoids building a temporary
    // queue on each call.
    if (lists == nullptr || lists->GetCommandBufferCount(event) == 0)
        return;
    RenderNodeQueue temporary(kMemTempAlloc);
    RenderNodeQueue& q = queue != nullptr ? *queue : temporary;
    lists->PrepareEvent(event, q);
    lists->ExecuteEvent(event, GetDefaultPassContext(), q);
}

void CleanupCameraCommandBuffersAfterRender(Camera& camera)
{
    // The lights' buffers this render replayed go first.
    CleanupLightCommandBuffersAfterRender();
    if (CommandBufferEventLists* lists = GetCameraCommandBuffers(camera, false))
        lists->CleanupAfterExecution();
}

// The map holds raw pointers, so erasing an entry alone would leak its lists; they are deleted
// first, while the iterator is still valid.
void DestroyCameraCommandBuffers(const Camera& camera)
{
    auto found = Lists().find(camera.GetInstanceID());
    if (found == Lists().end())
        return;
    DeleteObjectWithLabel(found->second, kMemRenderer);
    Lists().erase(found);
}

void DestroyAllCameraCommandBuffers()
{
    for (auto& entry : Lists())
        DeleteObjectWithLabel(entry.second, kMemRenderer);
    Lists().clear();
}

void InstallCommandBufferCameraHooks()
{
    CommandBufferCameraHooks hooks;
    hooks.getBuiltinTexture = &CurrentCameraBuiltin;
    hooks.blitWithMaterial = &BlitWithMaterialData;
    hooks.blit = &PlainBlit;
    SetCommandBufferCameraHooks(hooks);
}

// The hooks are replaced with empty ones before the lists are freed, so a replay can no longer
// call into this module.
void UninstallCommandBufferCameraHooks()
{
    SetCommandBufferCameraHooks(CommandBufferCameraHooks());
    DestroyAllCameraCommandBuffers();
}

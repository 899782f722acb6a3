/*
 * Attaches command buffers to the events of a light and replays them while a camera renders. A
 * light's list holds one reference for each entry, taken on add and given back on remove.
 * Executing a list also puts each buffer, with a further reference, into a process-wide replay
 * list, which the clean-up at the end of the render empties. Preparing, executing and applying
 * properties walk a list in the order of attachment, and treat an event out of range as an empty
 * list.
 */
#include "Runtime/Camera/LightCommandBuffers.h"

#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/RenderLoops/RenderingCommandBuffer.h"

namespace
{
// Buffers replayed during the current camera's render, each with a
// reference so that a light going away meanwhile cannot free one.
dynamic_array<RenderingCommandBuffer*>& Replayed()
{
    static dynamic_array<RenderingCommandBuffer*> s_Replayed(kMemRenderer);
    return s_Replayed;
}

const LightCommandBufferList* ListOf(const SharedLightData& light, int event)
{
    return event >= 0 && event < kLightEventCount ? &light.m_CommandBuffers[event] : nullptr;
}

RenderingCommandBuffer* At(const LightCommandBufferList& list, int i)
{
    return static_cast<RenderingCommandBuffer*>(list.buffers[i]);
}

void AddRefBuffer(void* buffer)
{
    static_cast<RenderingCommandBuffer*>(buffer)->AddRef();
}

void ReleaseBuffer(void* buffer)
{
    static_cast<RenderingCommandBuffer*>(buffer)->ReleaseReference();
}
} // namespace

bool AddLightCommandBuffer(SharedLightData& light, int event, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr || event < 0 || event >= kLightEventCount)
        return false;
    LightCommandBufferList& list = light.m_CommandBuffers[event];
    if (list.count >= kMaxLightCommandBuffers)
        return false;
    // The reference is taken after both checks, so a false return leaves the buffer's count as it
    // was.
    buffer->AddRef();
    list.buffers[list.count++] = buffer;
    return true;
}

void RemoveLightCommandBuffer(SharedLightData& light, int event, RenderingCommandBuffer* buffer)
{
    if (event < 0 || event >= kLightEventCount)
        return;
    LightCommandBufferList& list = light.m_CommandBuffers[event];
    // Compacts in place: `kept` is the next slot to write and never passes `i`, so the remaining
    // order survives. Removing A from [A, B, A] moves B to slot 0, releases A twice and leaves a
    // count of 1.
    int kept = 0;
    for (int i = 0; i < list.count; ++i)
    {
        if (list.buffers[i] == buffer)
        {
            At(list, i)->ReleaseReference();
            continue;
        }
        list.buffers[kept++] = list.buffers[i];
    }
    for (int i = kept; i < list.count; ++i)
        list.buffers[i] = nullptr;
    list.count = kept;
}

int GetLightCommandBufferCount(const SharedLightData& light, int event)
{
    const LightCommandBufferList* list = ListOf(light, event);
    return list != nullptr ? list->count : 0;
}

void PrepareLightCommandBuffers(const SharedLightData& light, int event, RenderNodeQueue& queue)
{
    if (const LightCommandBufferList* list = ListOf(light, event))
        for (int i = 0; i < list->count; ++i)
            if (RenderingCommandBuffer* buffer = At(*list, i))
                buffer->Prepare(queue);
}

void ExecuteLightCommandBuffers(const SharedLightData& light, int event, ShaderPassContext& context,
                                RenderNodeQueue& queue)
{
    if (const LightCommandBufferList* list = ListOf(light, event))
        for (int i = 0; i < list->count; ++i)
            if (RenderingCommandBuffer* buffer = At(*list, i))
            {
                buffer->Execute(context, queue);
                // A buffer executed twice in one render is listed twice, with a reference for
                // each, so every entry can be released on its own.
                buffer->AddRef();
                Replayed().push_back(buffer);
            }
}

void ApplyLightCommandBufferProperties(const SharedLightData& light, int event, ShaderPropertySheet& properties)
{
    if (const LightCommandBufferList* list = ListOf(light, event))
        for (int i = 0; i < list->count; ++i)
            if (RenderingCommandBuffer* buffer = At(*list, i))
                buffer->ApplyPropertyCommands(properties);
}

void CleanupLightCommandBuffersAfterRender()
{
    dynamic_array<RenderingCommandBuffer*> replayed(kMemRenderer);
    // The swap empties the shared list before the first clean-up, so a buffer replayed meanwhile
    // joins the next round and does not disturb this loop.
    replayed.swap(Replayed());
    for (RenderingCommandBuffer* buffer : replayed)
    {
        // Clean-up must come before the release, which may drop the last reference.
        buffer->CleanupAfterExecution();
        buffer->ReleaseReference();
    }
}

void InstallLightCommandBufferHooks()
{
    LightCommandBufferHooks hooks;
    hooks.addRef = &AddRefBuffer;
    hooks.release = &ReleaseBuffer;
    SetLightCommandBufferHooks(hooks);
}

void UninstallLightCommandBufferHooks()
{
    // The reference counting stays: lights and their snapshots may still
    // let their buffers go after the module's clean-up.
    CleanupLightCommandBuffersAfterRender();
}

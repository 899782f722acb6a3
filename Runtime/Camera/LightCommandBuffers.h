#pragma once

// The command buffers attached to a light's four events, replayed by the
// shadow code: 0 before the shadow-map casters (after the clear), 1 after
// them (its property commands also inside each caster pass), 2 before the
// screen-space shadow mask, 3 after it. Buffers a camera's render replayed
// are cleaned up when that render ends. Main thread.

class RenderingCommandBuffer;
class RenderNodeQueue;
class SharedLightData;
class ShaderPropertySheet;
struct ShaderPassContext;

enum LightEvent
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
};

// False (nothing attached) for an event out of range or a full list.
bool AddLightCommandBuffer(SharedLightData& light, int event, RenderingCommandBuffer* buffer);
void RemoveLightCommandBuffer(SharedLightData& light, int event, RenderingCommandBuffer* buffer);
int GetLightCommandBufferCount(const SharedLightData& light, int event);

void PrepareLightCommandBuffers(const SharedLightData& light, int event, RenderNodeQueue& queue);
void ExecuteLightCommandBuffers(const SharedLightData& light, int event, ShaderPassContext& context,
                                RenderNodeQueue& queue);
void ApplyLightCommandBufferProperties(const SharedLightData& light, int event, ShaderPropertySheet& properties);
// The end of a camera's render: every light buffer it replayed.
void CleanupLightCommandBuffersAfterRender();

// The light module keeps the buffers as plain pointers: this installs their
// reference counting (kept after the uninstall, which only ends the replays).
void InstallLightCommandBufferHooks();
void UninstallLightCommandBufferHooks();

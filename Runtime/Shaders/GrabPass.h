#pragma once

// Grab passes: the current camera target copied into a temporary texture
// published as a global texture property. Cameras and render textures sit
// above this module; the render loops install what grabs need of them.

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ShaderPassContext;
class ShaderPropertySheet;

// An opaque camera or render texture of the modules above.
typedef void* GrabCamera;
typedef void* GrabTexture;

struct GrabPassServices
{
    // The current camera of the render manager, or null.
    GrabCamera (*getCurrentCamera)() = nullptr;
    bool (*isCameraHDR)(GrabCamera camera) = nullptr;
    RectInt (*getCameraPixelRect)(GrabCamera camera) = nullptr;
    // The active render target's rectangle; false without one.
    bool (*getActiveTargetRect)(RectInt& rect) = nullptr;
    // (width, height, depth bits, format code, name) -> temporary texture.
    GrabTexture (*getTempBuffer)(int width, int height, int depthBits, int format, const char* name) = nullptr;
    void (*releaseTempBuffer)(GrabTexture texture) = nullptr;
    // Creates the surfaces and sets the texel-size sign for sampling.
    void (*prepareTexture)(GrabTexture texture) = nullptr;
    // Copies the rectangle of the current target into the texture.
    void (*copyTarget)(GrabTexture texture, const RectInt& rect) = nullptr;
    void (*setFilterMode)(GrabTexture texture, int mode) = nullptr;
    // Device texture id and size, for the property.
    TextureID (*getTextureID)(GrabTexture texture) = nullptr;
    void (*getTextureSize)(GrabTexture texture, int& width, int& height) = nullptr;
};
void SetGrabPassServices(const GrabPassServices& services);

struct RecordedGrab
{
    GrabTexture texture = nullptr;
    RectInt rect;
    bool grabbed = false;
};
// Made on the main thread before jobified draws are recorded.
typedef std::map<int32_t, RecordedGrab> RecordedGrabMap;

namespace GrabPass
{
GrabTexture AcquireTexture(GrabCamera camera, int32_t id, bool isDefault, bool copyNow, bool& alreadyGrabbed,
                           RectInt* rectOut = nullptr);
void Grab(int32_t id, ShaderPassContext& context);
void ApplyRecorded(int32_t id, ShaderPassContext& context, RecordedGrabMap& recorded);
void ReleaseTextures();
void Reset();
int32_t GetDefaultTextureName();
} // namespace GrabPass

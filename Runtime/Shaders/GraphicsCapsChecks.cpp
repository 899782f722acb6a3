/*
 * Completes the capability record once a device has started and decides whether the GPU and driver
 * can run the player. The install function puts two plain functions into the device's service
 * table, one to finish the record and one to free its strings. Finishing derives the rendering
 * path flags first and only then invokes the ready callbacks. The support check is a separate
 * query that returns an empty string for success, testing colour space before API version.
 */
#include "Runtime/Shaders/GraphicsCapsChecks.h"

#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Color.h"
#include "platform/ios/DeviceInfo.h"

namespace
{
enum : int
{
    kRendererNone = 4,
    kRendererGLES2 = 8,
    kRendererGLES3 = 11,
    kRendererGLCore = 17,
};

template <typename... Args> std::string Format(const char* format, Args... args)
{
    // snprintf cuts the text at 511 characters, so a very long renderer name shortens the message
    // instead of overrunning the buffer.
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

void FinishCaps()
{
    GetGraphicsCaps().FinishDeviceInit();
}

void ReleaseCapsStrings()
{
    GetGraphicsCaps().ReleaseStrings();
}
} // namespace

CallbackArray& GetGraphicsCapsReadyCallbacks()
{
    // Constructed on the first call, so code that registers during static initialisation still
    // finds a live array.
    static CallbackArray s_Callbacks;
    return s_Callbacks;
}

void GraphicsCaps::FinishDeviceInit()
{
    FinishDeviceInitWithMemory(GetSystemMemorySizeMB());
}

void GraphicsCaps::FinishDeviceInitWithMemory(int memory)
{
    // A memory size of 0 passes the test, while 449 fails it and 450 passes.
    renderingPath2Supported =
        graphicsShaderLevel >= 30 && renderTextureFormatSupport[1] && (memory == 0 || memory >= 450);
    renderingPath3Supported = false;
    // Invoked last so that callbacks read the final path flags.
    GetGraphicsCapsReadyCallbacks().Invoke();
}

void GraphicsCaps::ReleaseStrings()
{
    std::string* texts[5] = {&rendererName, &vendorName, &driverVersionString, &fixedVersionString,
                             &deviceVersionString};
    // Swapping with a temporary gives up the string's buffer, which clear() need not do.
    for (std::string* text : texts)
        std::string().swap(*text);
}

std::string CheckGpuSupport(const GraphicsCaps& caps)
{
    const GfxDevice* device = GetGfxDeviceUnchecked();
    // Without a device, kRendererNone skips both the linear check and the version checks, so the
    // result is empty.
    return CheckGpuSupport(caps, device != nullptr ? device->GetRenderer() : kRendererNone, GetActiveColorSpace());
}

std::string CheckGpuSupport(const GraphicsCaps& caps, int renderer, int activeColorSpace)
{
    const char* name = caps.rendererName.c_str();
    if (!caps.supportsSRGB && renderer != kRendererNone && activeColorSpace == 1)
        return Format("Your GPU (%s) or driver doesn't support linear rendering", name);
    if (renderer != kRendererGLES2 && renderer != kRendererGLES3 && renderer != kRendererGLCore)
        return std::string();
    const int major = caps.glVersionMajor, minor = caps.glVersionMinor;
    // Version 3.1 becomes 31, which keeps the comparisons below to one integer as long as the
    // minor number has one digit.
    const int version = major * 10 + minor;
    if (renderer == kRendererGLCore)
    {
        if (version < 32)
            return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", name,
                          major, minor);
        return std::string();
    }
    // The level sets the minimum version: 1 needs 20, 2 needs 30, and both 3 and 4 need 31, so a
    // 3.0 driver is refused at level 3.
    switch (caps.openGLLevel)
    {
    case 3:
    case 4:
        if (version <= 30)
            return Format("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                          name, major, minor);
        break;
    case 1:
        if (version <= 19)
            return Format("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                          name, major, minor);
        break;
    case 2:
        if (version == 0)
            return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", name);
        if (version <= 29)
            return Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                          name, major, minor);
        break;
    default:
        break;
    }
    return std::string();
}

void InstallGraphicsCapsHooks()
{
    GfxDeviceEngineServices& s = GetGfxDeviceEngineServices();
    s.deriveShaderCapabilities = &FinishCaps;
    s.releaseShaderDeviceResources = &ReleaseCapsStrings;
}

void RemoveGraphicsCapsHooks()
{
    GfxDeviceEngineServices& s = GetGfxDeviceEngineServices();
    // Compared first so that a hook other code has put in since stays in place.
    if (s.deriveShaderCapabilities == &FinishCaps)
        s.deriveShaderCapabilities = nullptr;
    if (s.releaseShaderDeviceResources == &ReleaseCapsStrings)
        s.releaseShaderDeviceResources = nullptr;
}

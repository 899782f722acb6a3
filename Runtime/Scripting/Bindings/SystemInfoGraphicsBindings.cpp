// Native side of the graphics facts of ZazavEngine.SystemInfo: answered
// from the capability record the graphics device filled at start-up.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"

namespace
{
// This is one past the highest format accepted, so 0 to 22 are valid. It is the only bound on the
// index into renderTextureFormatSupport, so it must not exceed that table's length.
constexpr uint32_t kRenderTextureFormatCount = 23;

int32_t SystemInfo_get_graphicsShaderLevel()
{
    return GetGraphicsCaps().graphicsShaderLevel;
}

ScriptingBool SystemInfo_get_supportsImageEffects()
{
    // The record holds a level, but the script only gets yes or no: 0 gives false and any level
    // above it true.
    return ScriptingBoolFromNative(GetGraphicsCaps().imageEffectSupportLevel > 0);
}

ScriptingBool SystemInfo_get_supportsComputeShaders()
{
    return ScriptingBoolFromNative(GetGraphicsCaps().supportsComputeShaders);
}

ScriptingBool SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    // Negative values read as unsigned, so one test refuses both ends.
    if (uint32_t(format) >= kRenderTextureFormatCount)
        RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    // The format is between 0 and 22 here; -1, for example, read as 4294967295 and was refused
    // above.
    return ScriptingBoolFromNative(GetGraphicsCaps().renderTextureFormatSupport[format]);
}
} // namespace

// The managed names carry get_ for properties, while SupportsRenderTextureFormat is a plain
// method.
#define ZZ_SYSTEMINFO_GRAPHICS_BINDINGS(ROW)                                                                           \
    ROW("ZazavEngine.SystemInfo::get_graphicsShaderLevel", SystemInfo_get_graphicsShaderLevel)                         \
    ROW("ZazavEngine.SystemInfo::get_supportsImageEffects", SystemInfo_get_supportsImageEffects)                       \
    ROW("ZazavEngine.SystemInfo::get_supportsComputeShaders", SystemInfo_get_supportsComputeShaders)                   \
    ROW("ZazavEngine.SystemInfo::SupportsRenderTextureFormat", SystemInfo_SupportsRenderTextureFormat)

ZZ_DEFINE_BINDING_TABLE(GetSystemInfoGraphicsBindings, ZZ_SYSTEMINFO_GRAPHICS_BINDINGS)

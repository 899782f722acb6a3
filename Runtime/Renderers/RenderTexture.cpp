/*
 * Turns a set of size, format and sampling settings into device surfaces that can be rendered to
 * and then read as a texture. Setters change plain fields and mostly refuse once surfaces exist,
 * so a change of layout goes through Release, setter, Create. Creation checks the settings against
 * the device caps, makes the surfaces and records each in the owner map, through which
 * FindBySurface and GetActive get from a bound surface back to its texture. SetActive creates on
 * demand, then SetActiveTargets resolves outgoing multisampled surfaces, binds the new ones and
 * picks the viewport. Loaded textures also sit in one global list, which ReleaseAll and
 * RecreateAllSurfaces walk.
 */
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/RenderSettingsClasses.h"

// Sections: shared state; construction; setters; creation; release and
// discard; activation; after-load and serialization.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Renderers/RenderSurfaceOwnerMap.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/TextureKinds.h"

IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

// ---- shared state ----

namespace
{
RenderTextureCameraHooks g_CameraHooks;
// Head of an intrusive list threaded through m_Prev and m_Next. AfterLoad adds a texture and
// Unlink takes it out, so one that has not been through AfterLoad is skipped by ReleaseAll and
// RecreateAllSurfaces.
RenderTexture* g_AllRenderTextures = nullptr;

// Bytes per pixel, indexed by color format 0 to 22. A new format needs an entry here and a higher
// bound in GetRenderTextureFormatBytes, SetColorFormat and CreateWithSurfaces.
const int kFormatBytes[23] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4};
// Bytes per pixel, indexed by depth format. Format 0 is no depth buffer and format 1 the 16 bit
// one that CreateWithSurfaces falls back to.
const int kDepthBytes[3] = {0, 2, 4};

bool IsPow2(int v)
{
    // Clearing the lowest set bit leaves zero for a power of two: 8 & 7 is 0, but 12 & 11 is 8.
    // Zero would pass the bit test too, hence v > 0.
    return v > 0 && (v & (v - 1)) == 0;
}

bool IsDepthFormat(int format)
{
    // Dropping bit 1 folds format 3 onto format 1, so exactly these two match; 5 & ~2 stays 5.
    return (format & ~2) == 1;
}

// May be null, so callers that can run without a device test the result first.
GfxDevice* Device()
{
    return GetGfxDeviceUnchecked();
}

void Error(const char* message, const Object* object)
{
    // The file and line logged are those of this helper, the same for each error raised through
    // it. The message and the instance ID tell the errors apart.
    WriteLogMessage(message, 0, __FILE__, __LINE__, kLogError, object != nullptr ? object->GetInstanceID() : 0);
}

RenderSurfaceOwnerMap& OwnerMap()
{
    // Runs on each access, so CreateRenderSurfaceOwnerMap has to keep a map that already exists;
    // replacing it would lose the owners of live surfaces.
    CreateRenderSurfaceOwnerMap();
    return *GetRenderSurfaceOwnerMap();
}

bool MaskHas(uint32_t mask, int samples)
{
    // Valid sample counts are powers of two, so a count serves as its own mask bit: 4 samples
    // tests bit 0x4.
    return (mask & uint32_t(samples)) != 0;
}
} // namespace

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks)
{
    // Replaces the whole set at once. A hook may be left null, as each call in this code tests its
    // pointer first.
    g_CameraHooks = hooks;
}

const RenderTextureCameraHooks& GetRenderTextureCameraHooks()
{
    return g_CameraHooks;
}

int GetRenderTextureFormatBytes(int format)
{
    return format >= 0 && format <= 22 ? kFormatBytes[format] : 0;
}

// Estimates the bytes for one sample; CreateWithSurfaces multiplies by the sample count. A 2D
// 256x256 texture of format 0 with mips and depth format 1 gives 262144 for color, 87381 for mips
// and 131072 for depth, 480597 in total.
int GetRenderTextureMemorySize(const RenderTexture& rt)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int format = rt.GetColorFormat();
    int colorBytes = GetRenderTextureFormatBytes(format);
    // The same condition as depthOnly in CreateWithSurfaces: the pixels live in the depth surface,
    // so they are counted with the depth bytes further down and not twice.
    if ((format == 1 && caps.hasNativeDepthTexture) || (format == 3 && caps.hasNativeShadowMap))
        colorBytes = 0;
    // The cast comes first so that the whole product is computed in 64 bits.
    int64_t size = int64_t(colorBytes) * rt.GetWidth() * rt.GetHeight();
    const int dim = rt.GetDimension();
    // Volumes and both array kinds multiply by the volume depth, with no extra factor of six for
    // cube arrays; a plain cube has six faces.
    if (dim == 3 || dim == 5 || dim == 6)
        size *= rt.GetVolumeDepth();
    else if (dim == 4)
        size *= 6;
    // Each mip level has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches
    // 1/3.
    if (rt.GetMipMap() && caps.hasMipMappedRenderTargets)
        size += size / 3;
    const int depth = rt.GetDepthFormat();
    // Depth is counted for one full-size image, whatever the number of slices, faces or mips.
    size += int64_t(rt.GetWidth()) * rt.GetHeight() * (depth >= 0 && depth <= 2 ? kDepthBytes[depth] : 0);
    // A 16384x16384 image at 16 bytes per pixel is already 4 GiB, so the result is capped to fit
    // an int.
    return size > INT32_MAX ? INT32_MAX : int(size);
}

// ---- construction ----

RenderTexture::RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_TextureSettings.m_WrapMode = 1;
    // The second texture ID is reserved up front and used when CreateWithSurfaces makes the depth
    // buffer readable next to the color. The real device is preferred, with the current one as
    // fallback.
    if (GfxDevice* device = GetRealGfxDeviceUnchecked() != nullptr ? GetRealGfxDeviceUnchecked() : Device())
        m_SecondaryTexID = device->CreateTextureID();
    m_TexelSizeX = 1.0f / float(m_Width);
    m_TexelSizeY = 1.0f / float(m_Height);
}

RenderTexture::~RenderTexture()
{
    // Does nothing if CleanupOnDestroy already unlinked the texture; otherwise it keeps the global
    // list from pointing at freed memory.
    Unlink();
}

void RenderTexture::Unlink()
{
    // Makes repeated calls harmless: an unlinked texture also has a null m_Prev, and would
    // otherwise be taken for the list head and reset g_AllRenderTextures.
    if (!m_Linked)
        return;
    if (m_Prev != nullptr)
        m_Prev->m_Next = m_Next;
    else
        g_AllRenderTextures = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
    m_Linked = false;
}

void RenderTexture::CleanupOnDestroy()
{
    // Surfaces go first, while the texture is still linked and its IDs registered. The
    // textureDestroyed hook therefore sees a texture whose surface handles are already null.
    Release();
    if (g_CameraHooks.textureDestroyed != nullptr)
        g_CameraHooks.textureDestroyed(this);
    Unlink();
    UnregisterTextureID(m_SecondaryTexID);
    Texture::CleanupOnDestroy();
}

bool RenderTexture::IsDepthTexture() const
{
    return IsDepthRenderTextureFormat(m_ColorFormat);
}

int RenderTexture::GetImageCount() const
{
    // Dimension 3 is a volume, 5 a 2D array and 6 a cube array, which take their count from the
    // volume depth; 4 is a cube with six faces.
    const int dim = GetDimension();
    if (dim == 3 || dim == 5 || dim == 6)
        return m_VolumeDepth;
    return dim == 4 ? 6 : 1;
}

void RenderTexture::ApplySettings()
{
    // Works on a copy, so the fallbacks for the color format do not leak into the serialized
    // m_TextureSettings.
    GLTextureSettings settings = m_TextureSettings;
    ApplyRenderTextureSettingsFallbacks(settings, m_ColorFormat);
    const bool npot = !IsPow2(m_Width) || !IsPow2(m_Height);
    const int sRGB = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    const bool mips = HasMipMap();
    ApplyTextureSettings(settings, m_TexID, m_Dimension, mips, sRGB, m_SamplerCompareMode, npot);
    // The readable depth buffer shares filter and wrap settings with the color, but has no mips
    // and holds no sRGB data.
    if (m_DepthSampleable)
        ApplyTextureSettings(settings, m_SecondaryTexID, m_Dimension, false, 0, m_SamplerCompareMode, npot);
}

// ---- setters ----

#define REFUSE_WHEN_CREATED(message)                                                                                   \
    if (IsCreated())                                                                                                   \
    {                                                                                                                  \
        Error(message, this);                                                                                          \
        return;                                                                                                        \
    }

void RenderTexture::SetWidth(int width)
{
    // The macro returns from the setter itself, so with live surfaces the error is logged and the
    // field stays in step with what was created.
    REFUSE_WHEN_CREATED("Setting width of already created render texture is not supported!");
    m_Width = width;
    UpdateTexelSize(m_MipMap);
}

void RenderTexture::SetHeight(int height)
{
    REFUSE_WHEN_CREATED("Setting height of already created render texture is not supported!");
    m_Height = height;
    UpdateTexelSize(m_MipMap);
}

void RenderTexture::SetColorFormat(int format)
{
    // Format 7 stands for the device default and is replaced at once when there is a device.
    // Without one it is stored as it is, and ResolvedColorFormat replaces it at creation.
    if (format == 7 && Device() != nullptr)
        format = Device()->GetDefaultRenderTextureFormat();
    if (format < 0 || format > 22)
    {
        Error("Invalid RenderTextureFormat!", this);
        return;
    }
    REFUSE_WHEN_CREATED("Setting color format of already created render texture is not supported!");
    m_ColorFormat = format;
    if (IsDepthFormat(format) || m_EyeTexture)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format < 0 || format > 2)
    {
        Error("Invalid DepthBufferFormat!", this);
        return;
    }
    // Comes before the created check, so setting the current value again is a quiet no-op on a
    // live texture. SetWidth, SetHeight, SetColorFormat and SetMipMap have no such test and log an
    // error.
    if (format == m_DepthFormat)
        return;
    REFUSE_WHEN_CREATED("Setting depth format of already created render texture is not supported!");
    m_DepthFormat = format;
}

void RenderTexture::SetDimension(int dimension)
{
    // Accepts 2 to 6: 2D, volume, cube, 2D array and cube array, in that numeric order, which
    // differs from the order in the message.
    if (dimension < 2 || dimension > 6)
    {
        char message[160];
        // clang-format off
        std::snprintf(message, sizeof(message), "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", dimension);
        // clang-format on
        Error(message, this);
        return;
    }
    if (dimension == m_Dimension)
        return;
    REFUSE_WHEN_CREATED("Setting dimension of already created render texture is not supported!");
    m_Dimension = dimension;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    const int hdr = Device() != nullptr ? Device()->GetDefaultHDRRenderTextureFormat() : 2;
    // The request is reduced to what can take effect before it is compared, so asking for sRGB
    // outside color space 1 on a live non-sRGB texture is a no-op, not an error. The result
    // depends on m_ColorFormat, so set the format first.
    const bool value = sRGB && GetActiveColorSpace() == 1 && m_ColorFormat != hdr;
    if (value == m_SRGB)
        return;
    REFUSE_WHEN_CREATED("Setting sRGB mode of already created render texture is not supported!");
    m_SRGB = value;
}

void RenderTexture::SetVRUsage(int usage)
{
    if (usage == m_VRUsage)
        return;
    REFUSE_WHEN_CREATED("Setting VR usage of already created render texture is not supported!");
    m_VRUsage = usage;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // This is the wanted count; CreateWithSurfaces may settle for fewer samples without changing
    // the field.
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        Error("Invalid antiAliasing value (must be 1, 2, 4 or 8)", this);
        return;
    }
    if (samples == m_AntiAliasing)
        return;
    REFUSE_WHEN_CREATED("Setting anti-aliasing of already created render texture is not supported!");
    m_AntiAliasing = samples;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_VolumeDepth)
        return;
    REFUSE_WHEN_CREATED("Setting volume depth of already created render texture is not supported!");
    m_VolumeDepth = depth;
}

void RenderTexture::SetAutoGenerateMips(bool generate)
{
    if (generate == m_GenerateMips)
        return;
    REFUSE_WHEN_CREATED("Setting mipmap generation of already created render texture is not supported!");
    m_GenerateMips = generate;
}

void RenderTexture::SetEyeTexture(bool eye)
{
    if (eye == m_EyeTexture)
        return;
    REFUSE_WHEN_CREATED("Setting eye texture of already created render texture is not supported!");
    m_EyeTexture = eye;
    if (eye)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetMipMap(bool mipmap)
{
    REFUSE_WHEN_CREATED("Setting mipmap mode of already created render texture is not supported!");
    // Stores the request already cut down to the caps. CanUseMipMaps looks at m_Dimension, so the
    // dimension should be set before this.
    m_MipMap = mipmap && CanUseMipMaps(mipmap);
    UpdateTexelSize(m_MipMap);
}

void RenderTexture::SetSamplerCompareMode(int mode)
{
    // Works on live textures, since it changes sampling state and not the surfaces. Creating a
    // texture of format 3 resets the mode to 0, so a custom mode has to be set after Create.
    if (m_ColorFormat != 3)
        return;
    m_SamplerCompareMode = mode;
    ApplySettings();
}

bool RenderTexture::CanUseMipMaps(bool requested) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!requested || !caps.hasMipMappedRenderTargets)
        return false;
    return m_Dimension != 3 || caps.hasVolumeMipMaps;
}

// Recomputes texel size and mip count from the current size. The vertical texel size comes out
// positive again, which undoes an earlier CorrectVerticalTexelSize flip.
void RenderTexture::UpdateTexelSize(bool mipmapped)
{
    // Avoids a division by zero; the previous texel size is kept.
    if (m_Width == 0 || m_Height == 0)
    {
        m_MipCount = 1;
        return;
    }
    m_TexelSizeX = 1.0f / float(m_Width);
    m_TexelSizeY = 1.0f / float(m_Height);
    m_MipCount = mipmapped ? MipLevelCount(m_Width, m_Height, 1) : 1;
}

// ---- creation ----

int RenderTexture::ResolvedColorFormat() const
{
    // Formats 9 and 7 are placeholders for the device's HDR and normal defaults. The stored field
    // is not overwritten, so surfaces created again later follow the defaults of the device at
    // that time.
    if (m_ColorFormat == 9 && Device() != nullptr)
        return Device()->GetDefaultHDRRenderTextureFormat();
    if (m_ColorFormat == 7 && Device() != nullptr)
        return Device()->GetDefaultRenderTextureFormat();
    return m_ColorFormat;
}

bool RenderTexture::Create()
{
    return CreateWithSurfaces(nullptr, nullptr);
}

// Null alias arguments give the texture surfaces of its own; a non-null one makes that handle an
// alias of the given surface. If surfaces already exist it returns true and ignores both
// arguments. A failed call can still leave a reduced size or a changed depth format behind.
bool RenderTexture::CreateWithSurfaces(RenderSurfaceBase* aliasColor, RenderSurfaceBase* aliasDepth)
{
    if (IsCreated())
        return true;
    // Starts from null handles and a registered size of zero, so the byte count added below is not
    // mixed with an older one.
    ReleaseSurfaces();
    GfxDevice* devicePointer = Device();
    if (devicePointer == nullptr)
        return false;
    GfxDevice& device = *devicePointer;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (m_Width < 1 || m_Height < 1)
    {
        Error("RenderTexture.Create failed: width & height must be larger than 0", this);
        return false;
    }
    if (m_Dimension == 4 && (!IsPow2(m_Width) || !IsPow2(m_Height) || m_Width != m_Height))
    {
        Error("RenderTexture.Create failed: cube maps must be power of two and width must match height", this);
        return false;
    }
    if (!device.IsRenderTextureSizeSupported(m_Width, m_Height))
    {
        // Only power-of-two sizes are shrunk, as halving keeps them powers of two and keeps cubes
        // square. Other sizes fail here.
        if (!IsPow2(m_Width) || !IsPow2(m_Height))
        {
            Error("RenderTexture.Create failed: requested size is too large.", this);
            return false;
        }
        // The halving below stops at 4 per side, so a limit of 3 or less could not be met.
        if (caps.maxRenderTextureSize <= 3)
        {
            char message[96];
            std::snprintf(message, sizeof(message),
                          "RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                          caps.maxRenderTextureSize);
            Error(message, this);
            return false;
        }
        // Halve until the device accepts; a device that refuses even 4x4
        // fails instead of looping.
        while (!device.IsRenderTextureSizeSupported(m_Width, m_Height))
        {
            if (m_Width <= 4 && m_Height <= 4)
            {
                Error("RenderTexture.Create failed: requested size is too large.", this);
                return false;
            }
            // The reduced size replaces the requested one and outlives a release. With a limit of
            // 2048 per side, 8192x4096 becomes 4096x2048 and then 2048x1024. The floor of 4 can
            // change the aspect ratio: 8192x8 becomes 4096x4, then 2048x4.
            m_Width = std::max(4, m_Width / 2);
            m_Height = std::max(4, m_Height / 2);
        }
    }
    const int format = ResolvedColorFormat();
    // The range test has to come first, because the format indexes the caps tables here and below.
    if (format < 0 || format > 22 || !caps.renderTextureFormatSupport[format])
    {
        char message[96];
        std::snprintf(message, sizeof(message), "RenderTexture.Create failed: format unsupported - %d.", format);
        Error(message, this);
        return false;
    }
    if (m_RandomWrite && !caps.randomWriteFormatSupport[format])
    {
        char message[96];
        std::snprintf(message, sizeof(message),
                      "RenderTexture.Create failed: format unsupported for random writes - %d.", format);
        Error(message, this);
        return false;
    }
    // Taken after the shrink loop, so it describes the final size.
    const bool pow2 = IsPow2(m_Width) && IsPow2(m_Height);
    if (!pow2 && !caps.hasNPOTRenderTextures)
    {
        Error("RenderTexture.Create failed: non-power-of-two sizes not supported.", this);
        return false;
    }
    if (m_Dimension == 4 && (!caps.rendersToCubemap || IsDepthFormat(format)))
    {
        Error("RenderTexture.Create failed: cubemap not supported.", this);
        return false;
    }
    // Random writes can fill a volume without rendering to its slices, so either ability is
    // enough.
    if (m_Dimension == 3 && (!caps.has3DTextures || !(caps.rendersToVolume || m_RandomWrite)))
    {
        Error("RenderTexture.Create failed: volume texture not supported.", this);
        return false;
    }
    if (m_Dimension == 5 && !caps.has2DArrayTextures)
    {
        Error("RenderTexture.Create failed: 2DArray textures are not supported.", this);
        return false;
    }
    if (m_Dimension == 6 && !caps.hasCubeArrayTextures)
    {
        Error("RenderTexture.Create failed: CubeArray textures are not supported.", this);
        return false;
    }
    // With native support the depth surface itself is the texture, and the color surface is there
    // without a texture ID.
    const bool depthOnly = (format == 1 && caps.hasNativeDepthTexture) || (format == 3 && caps.hasNativeShadowMap);
    // Without a depth format there would be nothing to hold the image. The change is written to
    // the field and stays after a release.
    if (depthOnly && m_DepthFormat == 0)
    {
        // clang-format off
        WriteLogMessage("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.", 0, __FILE__, __LINE__, kLogWarning, GetInstanceID());
        // clang-format on
        m_DepthFormat = 1;
    }
    // Tests the requested sample count, so asking for 4 samples drops the mips even if the device
    // then falls back to 1. m_MipMap keeps its value; the outcome goes into the mip count through
    // UpdateTexelSize.
    const bool useMips = CanUseMipMaps(m_MipMap) && pow2 && m_AntiAliasing <= 1;

    int samples = 1;
    // Other dimensions stay at one sample, whatever was requested.
    if (caps.hasMultiSample && m_Dimension == 2)
    {
        samples = std::clamp(m_AntiAliasing, 1, 8);
        const uint32_t colorMask = m_SRGB ? caps.multiSampleMaskSRGB[format] : caps.multiSampleMaskLinear[format];
        // Without a depth buffer the mask is all ones, so color alone decides.
        const uint32_t depthMask = m_DepthFormat > 0 ? caps.depthMultiSampleMask[m_DepthFormat] : ~0u;
        // Color and depth must share one sample count. With 8 requested, a color mask of 0xE and a
        // depth mask of 0x6, depth refuses 8 and both accept 4.
        while (samples > 1 && !(MaskHas(colorMask, samples) && MaskHas(depthMask, samples)))
            samples /= 2;
        if (samples < 2)
            samples = 1;
    }

    // Decides which surface shaders read through m_TexID; an ID of 0 gives a surface no texture of
    // its own. A single-sampled depth-only texture exposes its depth surface, a single-sampled or
    // automatically resolved one its color surface.
    TextureID colorID = 0, resolveID = 0, depthID = 0;
    bool needsResolve = false;
    m_DepthSampleable = false;
    if (depthOnly)
        depthID = samples == 1 ? m_TexID : 0;
    else
    {
        if (samples == 1 || caps.hasAutoMultiSampleResolve)
            colorID = m_TexID;
        else
        {
            // The multisampled surface is just drawn to. Shaders read the single-sampled copy,
            // which SetActiveTargets fills when the texture leaves the targets.
            needsResolve = true;
            resolveID = m_TexID;
        }
        if (samples == 1 && m_Dimension == 2 && m_DepthFormat != 0 && caps.hasColorRenderTextureDepthSampling)
        {
            depthID = m_SecondaryTexID;
            m_DepthSampleable = true;
        }
    }

    // Color and depth flags are separate sets: 0x40 is set here for a depth-only texture, but
    // below for a depth surface with neither texture ID nor format.
    uint32_t colorFlags = 0;
    if (useMips)
        colorFlags |= 0x02;
    if (m_SRGB)
        colorFlags |= 0x04;
    if (m_RandomWrite)
        colorFlags |= 0x10;
    if (depthOnly)
        colorFlags |= 0x40;
    if (m_GenerateMips)
        colorFlags |= 0x80;
    if (m_VRUsage != 0)
        colorFlags |= 0x400;
    if (aliasColor != nullptr)
        m_ColorHandle = device.CreateRenderSurfaceAlias(colorID, aliasColor);
    else
        m_ColorHandle = device.CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension,
                                                        format, colorFlags);
    if (needsResolve)
        m_ResolvedColorHandle = device.CreateRenderColorSurface(resolveID, m_Width, m_Height, 1, m_VolumeDepth,
                                                                m_Dimension, format, colorFlags);
    uint32_t depthFlags = 0;
    if (format == 3)
    {
        depthFlags |= 0x08;
        m_SamplerCompareMode = 0;
    }
    if (m_TemporaryDepth)
        depthFlags |= 0x20;
    if (depthID == 0 && m_DepthFormat == 0)
        depthFlags |= 0x40;
    if (m_DepthFormat == 0)
        depthFlags |= 0x1000;
    // A depth surface is requested even for depth format 0, so a created texture has both handles
    // and the check below can treat a null one as failure.
    if (aliasDepth != nullptr)
        m_DepthHandle = device.CreateRenderSurfaceAlias(depthID, aliasDepth);
    else
        m_DepthHandle = device.CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension, m_DepthFormat,
                                                        depthFlags);
    // ReleaseSurfaces frees whichever surfaces were made. Nothing has been counted or registered
    // yet, so there is no more to undo.
    if (m_ColorHandle == nullptr || m_DepthHandle == nullptr || (needsResolve && m_ResolvedColorHandle == nullptr))
    {
        Error("RenderTexture.Create failed", this);
        ReleaseSurfaces();
        return false;
    }
    // Remembered so that ReleaseSurfaces subtracts the very amount added here, even if settings
    // change in between.
    m_RegisteredMemorySize = GetRenderTextureMemorySize(*this) * std::max(samples, 1);
    device.GetFrameStats().renderTextureBytes += m_RegisteredMemorySize;
    RegisterTextureID(m_TexID, this);
    if (m_DepthSampleable)
        RegisterTextureID(m_SecondaryTexID, this);
    if (m_Discardable)
    {
        device.SetRenderSurfaceFlags(m_ColorHandle, 2, ~0u);
        device.SetRenderSurfaceFlags(m_DepthHandle, 2, ~0u);
    }
    device.SetRenderSurfaceName(m_ColorHandle, GetName());
    device.SetRenderSurfaceName(m_DepthHandle, GetName());
    // Each surface gets an entry, since color and depth are looked up on their own by GetActive
    // and Release can meet either as the bound target. ReleaseSurfaces removes the entries.
    OwnerMap().SetOwner(m_ColorHandle, this);
    OwnerMap().SetOwner(m_DepthHandle, this);
    if (m_ResolvedColorHandle != nullptr)
        OwnerMap().SetOwner(m_ResolvedColorHandle, this);
    // Stored without applying, because ApplySettings below sends the sampling state once, after
    // color space and mip count are final.
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    UpdateTexelSize(useMips);
    ApplySettings();
    return true;
}

// ---- release and discard ----

void RenderTexture::Release()
{
    GfxDevice* device = Device();
    if (device != nullptr && IsCreated())
    {
        // Looks at color target 0 and the depth target. ReleaseSurfaces has no such check, so
        // callers that go straight to it must deal with a bound texture themselves.
        RenderSurfaceBase* activeColor = device->GetActiveRenderColorSurface(0);
        RenderSurfaceBase* activeDepth = device->GetActiveRenderDepthSurface();
        const bool active =
            (activeColor != nullptr && (activeColor == m_ColorHandle || activeColor == m_ResolvedColorHandle)) ||
            (activeDepth != nullptr && activeDepth == m_DepthHandle);
        if (active)
        {
            WriteLogMessage("Releasing render texture that is set to be RenderTexture.active!", 0, __FILE__, __LINE__,
                            kLogError, GetInstanceID());
            // Has to come before ReleaseSurfaces: switching to the back buffer looks up the owner
            // of the bound surface and may resolve from it, which needs live handles and map
            // entries.
            SetActive(nullptr);
        }
    }
    ReleaseSurfaces();
}

void RenderTexture::ReleaseSurfaces()
{
    // Frees the surfaces but keeps the settings, so Create can build them again. Map entries go
    // first, so that a lookup cannot return this texture for a surface that is gone or for a new
    // one at the same address.
    GfxDevice* device = Device();
    if (RenderSurfaceOwnerMap* map = GetRenderSurfaceOwnerMap())
        for (RenderSurfaceBase* s : {m_ColorHandle, m_ResolvedColorHandle, m_DepthHandle})
            if (s != nullptr)
                map->Remove(s);
    if (device != nullptr)
        device->GetFrameStats().renderTextureBytes -= m_RegisteredMemorySize;
    // Zeroed so that a second call subtracts nothing.
    m_RegisteredMemorySize = 0;
    // Called while the handles are still set, so the hook can compare them with what it holds.
    if (IsCreated() && g_CameraHooks.surfacesReleased != nullptr)
        g_CameraHooks.surfacesReleased(this);
    if (device != nullptr)
    {
        device->DestroyRenderSurface(m_ColorHandle);
        device->DestroyRenderSurface(m_ResolvedColorHandle);
        device->DestroyRenderSurface(m_DepthHandle);
    }
    m_ColorHandle = m_ResolvedColorHandle = m_DepthHandle = nullptr;
}

void RenderTexture::RecreateAllSurfaces(void (*betweenReleaseAndCreate)())
{
    // Once released, a texture no longer counts as created, so the ones to bring back are noted
    // beforehand. The pointers are used again after the callback, which must not destroy render
    // textures.
    std::vector<RenderTexture*> created;
    for (RenderTexture* rt = g_AllRenderTextures; rt != nullptr; rt = rt->m_Next)
        if (rt->IsCreated())
        {
            created.push_back(rt);
            rt->ReleaseSurfaces();
        }
    // By now the surfaces of the listed textures are gone and none is rebuilt, which is the gap a
    // caller needs to swap other device objects.
    if (betweenReleaseAndCreate != nullptr)
        betweenReleaseAndCreate();
    for (RenderTexture* rt : created)
        rt->Create();
}

namespace
{
// Old API names are released before any new one exists, so a stale name
// never deletes an object of the new context.
void ReloadTexturesAndRenderTextures()
{
    ReloadAllTextures(true, false, true);
    // The lambda captures nothing, which lets it convert to the plain function pointer this takes.
    RenderTexture::RecreateAllSurfaces([] { ReloadAllTextures(false, true, true); });
}

} // namespace

void RenderTexture::ReleaseAll()
{
    // Unbinds first, so that Release does not log an error for the active texture. Release leaves
    // the list links alone, so walking on through m_Next works.
    SetActive(nullptr);
    for (RenderTexture* rt = g_AllRenderTextures; rt != nullptr; rt = rt->m_Next)
        rt->Release();
}

namespace
{
// The device's DiscardSurfaceContents: the surface's next load is don't-care.
void DiscardSurfaceContents(GfxDevice& device, RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        device.DiscardContents(surface);
}
} // namespace

void RenderTexture::DiscardContents(bool color, bool depth)
{
    GfxDevice* device = Device();
    if (device == nullptr || !IsCreated())
        return;
    // Affects the surface being drawn to; the resolved copy keeps its contents.
    if (color)
        DiscardSurfaceContents(*device, m_ColorHandle);
    if (depth)
        DiscardSurfaceContents(*device, m_DepthHandle);
}

void RenderTexture::SetTextureProperty(ShaderPropertySheet& sheet, int nameID)
{
    const Vector2f texel = GetTexelSize();
    sheet.SetTextureFromTextureID(nameID, int(m_TexID), m_Width, m_Height, texel.x, texel.y);
    // Identity scale and offset: the texture is sampled over its full area.
    const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
    sheet.SetTextureScaleOffset(nameID, scale, offset);
}

void RenderTexture::DiscardBackBuffer(bool color, bool depth)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    RenderSurfaceBase* c = device->GetBackBufferColorSurface();
    RenderSurfaceBase* d = device->GetBackBufferDepthSurface();
    if (color)
        DiscardSurfaceContents(*device, c);
    if (depth)
        DiscardSurfaceContents(*device, d);
}

void RenderTexture::CorrectVerticalTexelSize(bool flip)
{
    if (GetGraphicsCaps().textureOriginIsBottom)
        return;
    // Taking the absolute value first makes repeated calls agree: with flip set, 1/256 becomes
    // -1/256 and stays there.
    m_TexelSizeY = flip ? -std::fabs(m_TexelSizeY) : std::fabs(m_TexelSizeY);
}

void RenderTexture::GrabIntoTexture(int x, int y, int width, int height)
{
    if (!Create())
        return;
    // Clips the rectangle to the texture. On a 256 wide texture, x -10 with width 100 becomes x 0
    // with width 90, and x 200 with width 100 keeps width 56. A rectangle fully outside ends up
    // zero or negative and is dropped.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width - x);
    height = std::min(height, m_Height - y);
    if (width <= 0 || height <= 0)
        return;
    GfxDevice& device = *Device();
    // With a separate resolve surface, that is the one shaders read, so the pixels go there
    // directly.
    RenderSurfaceBase* target = m_ResolvedColorHandle != nullptr ? m_ResolvedColorHandle : m_ColorHandle;
    device.GrabIntoRenderTexture(target, m_DepthHandle, x, y, width, height);
    device.GetFrameStats().renderTextureGrabs++;
}

// ---- activation ----

RenderTexture* RenderTexture::FindBySurface(const RenderSurfaceBase* surface)
{
    RenderSurfaceOwnerMap* map = GetRenderSurfaceOwnerMap();
    // Null means that no render texture owns the surface, as for the back buffer, or that the map
    // does not exist.
    return map != nullptr ? map->Find(surface) : nullptr;
}

RenderTexture* RenderTexture::GetActive(int index)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return nullptr;
    // Color decides first. Depth is the fallback for a target set whose color surface has no owner
    // but whose depth belongs to a render texture.
    if (RenderTexture* rt = FindBySurface(device->GetActiveRenderColorSurface(index)))
        return rt;
    return FindBySurface(device->GetActiveRenderDepthSurface());
}

void RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    // A texture that cannot be created falls back to the back buffer, so drawing still has a valid
    // target.
    if (texture != nullptr && !texture->Create())
        texture = nullptr;
    RenderSurfaceBase* color = texture != nullptr ? texture->m_ColorHandle : device->GetBackBufferColorSurface();
    RenderSurfaceBase* depth = texture != nullptr ? texture->m_DepthHandle : device->GetBackBufferDepthSurface();
    int mip = 0;
    // Without mips the level stays 0, whatever was asked for.
    if (texture != nullptr && texture->HasMipMap())
        mip = std::clamp(mipLevel, 0, texture->CountMipmaps() - 1);
    SetActiveTargets(1, &color, depth, texture, mip, cubeFace, depthSlice, flags);
}

// Needs a device. In flags, bit 0 leaves the viewport alone and bit 3 also resolves surfaces that
// stay bound; the load flags are rearranged from the rest and bit 3. The mip level is used
// unclamped, so direct callers must pass a valid one.
void RenderTexture::SetActiveTargets(int count, RenderSurfaceBase** colors, RenderSurfaceBase* depth,
                                     RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    GfxDevice& device = *Device();
    RenderSurfaceSetup setup;
    setup.colorCount = std::clamp(count, 1, int(kMaxSupportedRenderTargets));
    // A missing array or a null entry means the back buffer, as does a null depth.
    for (int i = 0; i < setup.colorCount; ++i)
        setup.color[i] = colors != nullptr && colors[i] != nullptr ? colors[i] : device.GetBackBufferColorSurface();
    setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface();
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    // Bits 2 and 3 move down to 0 and 1, bit 1 moves up to 3, and bits 4 and 5 stay put. Flags
    // 0x16 give 0x1 | 0x8 | 0x10, which is 0x19.
    setup.loadFlags = ((flags >> 2) & 3u) | ((flags & 2u) << 2) | (flags & 0x30u);

    // Multisampled textures leaving the targets are resolved.
    for (int i = 0; i < device.GetActiveRenderTargetCount(); ++i)
    {
        RenderSurfaceBase* bound = device.GetActiveRenderColorSurface(i);
        if (bound == nullptr)
            continue;
        // Slots do not matter: a surface that moves from slot 1 to slot 0 stays bound and needs no
        // resolve yet.
        bool stays = false;
        for (int k = 0; k < setup.colorCount; ++k)
            stays = stays || setup.color[k] == bound;
        if (stays && !(flags & 8u))
            continue;
        RenderTexture* owner = FindBySurface(bound);
        if (owner != nullptr && owner->m_ResolvedColorHandle != nullptr && owner->m_ColorHandle == bound)
            device.ResolveColorSurface(owner->m_ColorHandle, owner->m_ResolvedColorHandle);
    }
    // Must follow the resolve loop, which reads the outgoing targets from the device.
    device.SetRenderTargetsAndRecord(setup);

    // The texture argument decides, not the surfaces: with a null texture, a caller's own color
    // surfaces still get back buffer viewport and projection.
    const bool backBuffer = texture == nullptr;
    if (!(flags & 1u))
    {
        RectInt viewport;
        RectInt camera;
        const bool hasCamera =
            g_CameraHooks.getCurrentCameraPixelRect != nullptr && g_CameraHooks.getCurrentCameraPixelRect(camera);
        // The back buffer and eye textures follow the current camera if there is one, else the
        // screen or full texture size. Other textures cover the chosen mip: 1024x512 at mip 3
        // gives 128x64, and at mip 10 the height would shift to 0 and is held at 1.
        if (backBuffer || texture->m_EyeTexture)
        {
            if (hasCamera)
                viewport = camera;
            else if (!backBuffer)
                viewport = RectInt{0, 0, texture->m_Width, texture->m_Height};
            else
            {
                int w = 0, h = 0;
                if (g_CameraHooks.getScreenSize != nullptr)
                    g_CameraHooks.getScreenSize(w, h);
                viewport = RectInt{0, 0, w, h};
            }
        }
        else
            viewport =
                RectInt{0, 0, std::max(1, texture->m_Width >> mipLevel), std::max(1, texture->m_Height >> mipLevel)};
        device.SetViewport(viewport);
    }
    device.SetInvertProjectionMatrix(!backBuffer && texture->m_Flip && !GetGraphicsCaps().textureOriginIsBottom);
}

// ---- after-load and serialization ----

void RenderTexture::AfterLoad(int mode)
{
    // Loaded fields bypass the setters, so ranges are enforced here. No surface is made; that
    // waits for Create or SetActive.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthFormat(m_ColorFormat))
        m_MipMap = false;
    // Cubes need square faces, so the width wins over a differing loaded height.
    if (m_Dimension == 4)
        m_Height = m_Width;
    // Wrap mode 0 is replaced for sizes that are not powers of two, and depth formats get mode 1
    // whatever was loaded.
    if ((!IsPow2(m_Width) || !IsPow2(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    // A second load must not insert the texture again, since its m_Next would then point to itself
    // if it were the head and the list walks would not end.
    if (!m_Linked)
    {
        m_Next = g_AllRenderTextures;
        if (m_Next != nullptr)
            m_Next->m_Prev = this;
        m_Prev = nullptr;
        g_AllRenderTextures = this;
        m_Linked = true;
    }
    UpdateTexelSize(m_MipMap);
}

// One body serves reading, writing and type trees, so the order and names of these calls define
// the stored layout. Dimension, volume depth and VR usage are not among them.
template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // Pads after the three bools, so that the settings struct starts on an aligned offset.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

void RenderTexture::RegisterClass()
{
    RegisterObjectClass<RenderTexture, Texture>("RenderTexture", "", 84, false, false, &RenderTexture::InitializeClass,
                                                nullptr, &RenderTexture::CleanupClass);
}

void RenderTexture::InitializeClass()
{
    // The map is in place before a texture can be created, and the device layer gets its way to
    // call back for a full reload.
    CreateRenderSurfaceOwnerMap();
    GetGfxDeviceEngineServices().reloadTexturesAndRenderTextures = &ReloadTexturesAndRenderTextures;
}

void RenderTexture::CleanupClass()
{
    // Clears the callback only if it is still this one, so a replacement set by others survives.
    if (GetGfxDeviceEngineServices().reloadTexturesAndRenderTextures == &ReloadTexturesAndRenderTextures)
        GetGfxDeviceEngineServices().reloadTexturesAndRenderTextures = nullptr;
    DestroyRenderSurfaceOwnerMap();
}

void RegisterRenderersModuleClasses()
{
    // Texture comes first because RenderTexture names it as its base class when it registers.
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    RegisterTextureKindClasses();
    SetLightmapBlackTextureProvider(&BuiltinBlackTextureId);
    RenderTexture::RegisterClass();
    RegisterRenderSettingsClasses();
}

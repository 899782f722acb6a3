// Native side of ZazavEngine.Texture, Texture2D, Texture3D and
// RenderTexture: sizes and sampler settings, creation bound to the managed
// object being constructed, pixel access behind the readable check, upload,
// frame-buffer read-back, and render-texture settings, pooling and the
// active target.
//
// Every pixel binding tests the readable flag first and raises before any
// pixel is touched. A failed creation destroys the half-made texture.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Atlas/TextureAtlas.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
// A requested depth-buffer bit count as the render texture's depth format.
int DepthFormatFromBits(int32_t bits)
{
    // Below 1 gives 0, 1 to 16 gives 1 and anything higher gives 2. So 0 and -5 both mean no depth
    // buffer, 16 maps to 1, and 24 and 32 both map to 2.
    return bits < 1 ? 0 : bits <= 16 ? 1 : 2;
}

// The gate for the pixel bindings of Texture2D and Texture3D. It looks up the native texture, then
// raises with the texture's name if the readable flag is off, so a caller that gets a pointer back
// may go straight to the pixels.
template <class T> T* ReadableTexture(ScriptingObjectPtr self)
{
    T* texture = ManagedObjectToNative<T>(self);
    if (!texture->GetIsReadable())
        RaiseZazavException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            texture->GetName());
    return texture;
}

// Gives a pointer straight into the managed array, not a copy, and null for a null array. The
// pointer carries no size, so callers pass the array's length beside it.
const ColorRGBAf* ColorData(ScriptingArrayPtr colors)
{
    return colors != nullptr
               ? static_cast<const ColorRGBAf*>(ScriptingArrayElementAddress(colors, 0, sizeof(ColorRGBAf)))
               : nullptr;
}

// ---------------------------------------------------------------------------
// Texture

int32_t Texture_Internal_GetWidth(ScriptingObjectPtr self)
{
    // This is the data width, the same measure that GetPixels checks its block against. Render
    // textures have a size binding of their own further down.
    return ManagedObjectToNative<Texture>(self)->GetDataWidth();
}

int32_t Texture_Internal_GetHeight(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Texture>(self)->GetDataHeight();
}

// The managed enum crosses as a plain integer and goes on unchecked, so any limit on its range has
// to be kept by the setter of the texture. The anisotropy level and wrap mode are handled the same
// way.
void Texture_set_filterMode(ScriptingObjectPtr self, int32_t mode)
{
    ManagedObjectToNative<Texture>(self)->SetFilterMode(mode);
}

void Texture_set_anisoLevel(ScriptingObjectPtr self, int32_t level)
{
    ManagedObjectToNative<Texture>(self)->SetAnisoLevel(level);
}

// Read directly from the settings struct, while the matching write goes through SetWrapMode.
int32_t Texture_get_wrapMode(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Texture>(self)->GetSettings().m_WrapMode;
}

void Texture_set_wrapMode(ScriptingObjectPtr self, int32_t mode)
{
    ManagedObjectToNative<Texture>(self)->SetWrapMode(mode);
}

// Copied member by member because the native vector and the managed one are separate types here.
void Texture_INTERNAL_get_texelSize(ScriptingObjectPtr self, ManagedVector2* out)
{
    const Vector2f size = ManagedObjectToNative<Texture>(self)->GetTexelSize();
    out->x = size.x;
    out->y = size.y;
}

// ---------------------------------------------------------------------------
// Texture2D

void Texture2D_Internal_Create(ScriptingObjectPtr managed, int32_t width, int32_t height, int32_t format,
                               ScriptingBool mipmap, ScriptingBool linear, intptr_t nativeTexture)
{
    // Starts as null so that the raise below can tell whether the creator gave a reason, and use
    // the general message if it did not.
    const char* error = nullptr;
    Texture2D* texture = Texture2D::ScriptCreate(width, height, format, ScriptingBoolToNative(mipmap),
                                                 ScriptingBoolToNative(linear), nativeTexture, &error);
    // Raising before the wrapper is attached leaves the managed object unbound after a failure.
    // The reason goes through "%s" so that a percent sign in it is not read as a format.
    if (texture == nullptr)
        RaiseZazavException("%s", error != nullptr ? error : "Failed to create texture because of invalid parameters.");
    // Binds the new texture to the managed object whose constructor is running; from here on,
    // lookups with that object find this texture.
    AttachScriptingWrapper(managed, texture);
}

// Registers another native texture under the ID this texture already has, so the Texture2D object
// and its wrapper stay the same. No pixels are read from memory, hence the plain lookup without
// the readable check.
void Texture2D_UpdateExternalTexture(ScriptingObjectPtr self, intptr_t nativeTexture)
{
    Texture2D* texture = ManagedObjectToNative<Texture2D>(self);
    GetGfxDevice().RegisterNativeTexture(texture->GetTextureID(), nativeTexture, 2);
}

// A static property, so there is no receiver; it hands out the wrapper of the built-in white
// texture and creates no new texture.
ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    return ScriptingWrapperOf(GetBuiltinWhiteTexture());
}

// Changes a single pixel and does not call Apply; the script does that separately through
// Texture2D_Apply, so many edits can share one upload.
void Texture2D_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, const ColorRGBAf* color)
{
    ReadableTexture<Texture2D>(self)->SetPixel(0, x, y, *color);
}

// When the texture is not readable the raise comes before the assignment, so the caller's colour
// is left as it was.
void Texture2D_INTERNAL_CALL_GetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, ColorRGBAf* out)
{
    *out = ReadableTexture<Texture2D>(self)->GetPixel(0, x, y);
}

// Takes fractional u and v coordinates where GetPixel takes whole pixels; the readable check is
// the same.
void Texture2D_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBAf* out)
{
    *out = ReadableTexture<Texture2D>(self)->GetPixelBilinear(0, u, v);
}

// Passes the array's real length along with the block, so the texture can compare it with
// blockWidth times blockHeight. Unlike GetPixels, nothing has to be allocated first, so the block
// is not tested here.
void Texture2D_SetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                         ScriptingArrayPtr colors, int32_t mipLevel)
{
    Texture2D* texture = ReadableTexture<Texture2D>(self);
    texture->SetPixels(x, y, blockWidth, blockHeight, ColorData(colors), ScriptingArrayLength(colors), mipLevel, 0);
}

// Returns a new managed array holding the block's colours. The block's sides are tested against
// the texture's data size whatever mipLevel is, and x, y and mipLevel are passed on to the texture
// unchecked.
ScriptingArrayPtr Texture2D_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t blockWidth,
                                      int32_t blockHeight, int32_t mipLevel)
{
    Texture2D* texture = ReadableTexture<Texture2D>(self);
    // The array is sized before the texture looks at the block: a negative
    // side or one beyond the texture could never be read, so it is refused
    // here instead of allocating for it.
    if (blockWidth < 0 || blockHeight < 0 || blockWidth > texture->GetDataWidth() ||
        blockHeight > texture->GetDataHeight())
        RaiseArgumentException("GetPixels: the block %d x %d does not fit the texture '%s' (%d x %d)", blockWidth,
                               blockHeight, texture->GetName(), texture->GetDataWidth(), texture->GetDataHeight());
    // Multiplied in 64 bits, because two large 32-bit sides can overflow: 65536 x 65536 is
    // 4294967296, which would wrap to 0 in 32 bits. A 4 x 2 block gives 8 colours.
    const int64_t count = int64_t(blockWidth) * int64_t(blockHeight);
    ScriptingArrayPtr colors = ScriptingArrayNew(GetCommonScriptingClasses().color, sizeof(ColorRGBAf), count);
    // If the array could not be allocated, the script gets null and the texture is not asked for
    // pixels.
    if (colors == nullptr)
        return nullptr;
    // A block with a zero side yields an empty array; there is then no element 0 whose address
    // could be taken.
    if (count > 0)
        texture->GetPixels(x, y, blockWidth, blockHeight, mipLevel,
                           static_cast<ColorRGBAf*>(ScriptingArrayElementAddress(colors, 0, sizeof(ColorRGBAf))), 0);
    return colors;
}

// The texture has to be readable at the time of the call, even when makeNoLongerReadable is set.
// Once the readable flag is off, later pixel calls raise in ReadableTexture, so this should be the
// script's last edit.
void Texture2D_Apply(ScriptingObjectPtr self, ScriptingBool updateMipmaps, ScriptingBool makeNoLongerReadable)
{
    ReadableTexture<Texture2D>(self)->Apply(ScriptingBoolToNative(updateMipmaps),
                                            ScriptingBoolToNative(makeNoLongerReadable));
}

// Unreadable textures are logged and packed as none; null when packing fails.
ScriptingArrayPtr Texture2D_PackTextures(ScriptingObjectPtr self, ScriptingArrayPtr textures, int32_t padding,
                                         int32_t maximumAtlasSize, ScriptingBool makeNoLongerReadable)
{
    // The atlas is looked up without the readable check; only the source textures are tested for
    // it, in the loop below.
    Texture2D* atlas = ManagedObjectToNative<Texture2D>(self);
    const int32_t count = ScriptingArrayLength(textures);
    // One slot per input, starting as null. Skipped inputs keep their slot, so index i means the
    // same texture in the input array, this list and the returned rectangles.
    std::vector<Texture2D*> list(size_t(count), nullptr);
    for (int32_t i = 0; i < count; ++i)
    {
        const auto element = *static_cast<ScriptingObjectPtr*>(
            ScriptingArrayElementAddress(textures, i, int32_t(sizeof(ScriptingObjectPtr))));
        // A null element and a texture whose native object is gone both end up as null. The cached
        // pointer is an Object pointer, so it is cast to Object first and only then down to
        // Texture2D.
        auto* texture = element != nullptr
                            ? static_cast<Texture2D*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(element)))
                            : nullptr;
        // Logged against the offending texture and then dropped instead of raised, so one
        // unreadable input does not stop the others from being packed.
        if (texture != nullptr && !texture->GetIsReadable())
        {
            LogErrorObjectF(texture->GetInstanceID(), "Texture atlas needs textures to have Readable flag set!");
            texture = nullptr;
        }
        list[size_t(i)] = texture;
    }
    // Allocated before packing, so running out of memory here returns null while the atlas is
    // still unchanged.
    ScriptingArrayPtr rects = ScriptingArrayNew(GetCommonScriptingClasses().rect, sizeof(ManagedRect), count);
    if (rects == nullptr)
        return nullptr;
    static_assert(sizeof(AtlasRect) == sizeof(ManagedRect), "a packed rectangle is a managed Rect");
    // With no textures there is no element 0 to point at; the pointer stays null, and the copy
    // loop at the end does not run.
    auto* out =
        count > 0 ? static_cast<AtlasRect*>(ScriptingArrayElementAddress(rects, 0, sizeof(ManagedRect))) : nullptr;
    // The packer writes to this native buffer, and the managed array is filled only after it
    // succeeds.
    std::vector<AtlasRect> packed(static_cast<size_t>(count));
    if (!PackTextures(atlas, maximumAtlasSize, count, list.data(), packed.data(), padding, true,
                      ScriptingBoolToNative(makeNoLongerReadable)))
        return nullptr;
    // Rectangles go back in input order. For three textures with the second unreadable, three
    // rectangles are still returned and the third belongs to the third texture.
    for (int32_t i = 0; i < count; ++i)
        out[i] = packed[size_t(i)];
    return rects;
}

void Texture2D_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const ManagedRect* source, int32_t destX,
                                        int32_t destY, ScriptingBool recalculateMipMaps)
{
    // The pixels read back are written into the texture's own memory, so the destination must be
    // readable like any texture edited by scripts.
    Texture2D* texture = ReadableTexture<Texture2D>(self);
    // Truncation toward zero, as a cast does.
    const int x = int(source->x), y = int(source->y);
    // Position and size are cut separately, not the far edge: x 10.6 with width 20.6 becomes 10
    // and 20, so the block ends at 30 although the sum is 31.2.
    const int width = int(source->width), height = int(source->height);
    // The device is asked at the time of the call whether the read-back has to be flipped, so
    // scripts need not know about it.
    texture->ReadPixels(0, x, y, width, height, destX, destY, GetGfxDevice().GetReadbackFlip(),
                        ScriptingBoolToNative(recalculateMipMaps));
}

// ---------------------------------------------------------------------------
// Texture3D

void Texture3D_Internal_Create(ScriptingObjectPtr managed, int32_t width, int32_t height, int32_t depth, int32_t format,
                               ScriptingBool mipmap)
{
    // Here the reason comes back as a string and is raised as it is; there is no fallback message
    // as there is for Texture2D.
    std::string error;
    Texture3D* texture = Texture3D::ScriptCreate(width, height, depth, format, ScriptingBoolToNative(mipmap), &error);
    if (texture == nullptr)
        RaiseZazavException("%s", error.c_str());
    // Reached only with a texture in hand, so a failed creation leaves the managed object unbound.
    AttachScriptingWrapper(managed, texture);
}

// Takes no block, unlike the Texture2D version: the colours are meant for the mip level as a
// whole, and the array's length goes along for the texture to check.
void Texture3D_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mipLevel)
{
    Texture3D* texture = ReadableTexture<Texture3D>(self);
    texture->ScriptSetPixels(ColorData(colors), ScriptingArrayLength(colors), mipLevel, nullptr);
}

// Follows the same rule as Texture2D_Apply: the texture must still be readable when this is
// called.
void Texture3D_Apply(ScriptingObjectPtr self, ScriptingBool updateMipmaps, ScriptingBool makeNoLongerReadable)
{
    Texture3D* texture = ReadableTexture<Texture3D>(self);
    texture->ScriptApply(ScriptingBoolToNative(updateMipmaps), ScriptingBoolToNative(makeNoLongerReadable), nullptr);
}

// ---------------------------------------------------------------------------
// RenderTexture

void RenderTexture_Internal_CreateRenderTexture(ScriptingObjectPtr managed)
{
    // Made through the general object factory, which returns a base pointer, so the result is cast
    // to the type that was asked for.
    RenderTexture* texture = static_cast<RenderTexture*>(
        Object::CreateByType(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        RaiseZazavException("Failed to create render texture.");
    // Surfaces it creates later get a setting of their own.
    texture->SetDiscardable(true);
    // The object is reset before it is bound, and AfterLoad runs last, when the wrapper is already
    // attached. No size or format is passed in; scripts set them afterwards through the setters
    // below.
    texture->Reset();
    AttachScriptingWrapper(managed, texture);
    texture->AfterLoad(4);
}

// Takes a render texture from the shared pool; the script should hand it back through
// ReleaseTemporary when done. The depth bits are first reduced to a depth format, so requests for
// 24 and 32 bits ask the pool for the same thing.
ScriptingObjectPtr RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                              int32_t readWrite, int32_t antiAliasing)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    // The VR usage is the pool's own default, as scripts have no argument for it here.
    RenderTexture* texture = pool.GetTempBuffer(width, height, DepthFormatFromBits(depthBits), format, 2u, readWrite,
                                                pool.GetDefaultVRUsage(), antiAliasing);
    return ScriptingWrapperOf(texture);
}

// The counterpart of GetTemporary: the texture goes back to the pool and is not destroyed here.
// Its native pointer is read directly, not through the lookup used for receivers.
void RenderTexture_ReleaseTemporary(ScriptingObjectPtr texture)
{
    GetRenderBufferManager().ReleaseTempBuffer(
        static_cast<RenderTexture*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(texture))));
}

int32_t RenderTexture_Internal_GetWidth(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<RenderTexture>(self)->GetWidth();
}

// Only passes the number on. The surfaces themselves are made by the separate Create call, so a
// script sets size, depth and format first.
void RenderTexture_Internal_SetWidth(ScriptingObjectPtr self, int32_t width)
{
    ManagedObjectToNative<RenderTexture>(self)->SetWidth(width);
}

int32_t RenderTexture_Internal_GetHeight(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<RenderTexture>(self)->GetHeight();
}

void RenderTexture_Internal_SetHeight(ScriptingObjectPtr self, int32_t height)
{
    ManagedObjectToNative<RenderTexture>(self)->SetHeight(height);
}

// The managed boolean is converted explicitly, as in the other bindings that take one, since its
// type is not the native bool.
void RenderTexture_Internal_SetSRGBReadWrite(ScriptingObjectPtr self, ScriptingBool sRGB)
{
    ManagedObjectToNative<RenderTexture>(self)->SetSRGBReadWrite(ScriptingBoolToNative(sRGB));
}

// Scripts give a number of bits, but the texture stores a format, so 24 is set as 2, 16 as 1 and 0
// as 0.
void RenderTexture_set_depth(ScriptingObjectPtr self, int32_t bits)
{
    ManagedObjectToNative<RenderTexture>(self)->SetDepthFormat(DepthFormatFromBits(bits));
}

// This is the colour format only; depth is set separately through set_depth.
int32_t RenderTexture_get_format(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<RenderTexture>(self)->GetColorFormat();
}

void RenderTexture_set_format(ScriptingObjectPtr self, int32_t format)
{
    ManagedObjectToNative<RenderTexture>(self)->SetColorFormat(format);
}

void RenderTexture_set_autoGenerateMips(ScriptingObjectPtr self, ScriptingBool generate)
{
    ManagedObjectToNative<RenderTexture>(self)->SetAutoGenerateMips(ScriptingBoolToNative(generate));
}

// Failure comes back as false and is not raised, so the script has to test the result.
ScriptingBool RenderTexture_INTERNAL_CALL_Create(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(ManagedObjectToNative<RenderTexture>(self)->Create());
}

// Releases what the texture holds but leaves the managed object bound to it, so the script can go
// on using the object, for instance to call Create again.
void RenderTexture_INTERNAL_CALL_Release(ScriptingObjectPtr self)
{
    ManagedObjectToNative<RenderTexture>(self)->Release();
}

ScriptingBool RenderTexture_INTERNAL_CALL_IsCreated(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(ManagedObjectToNative<RenderTexture>(self)->IsCreated());
}

// Both flags are fixed at true, so a script cannot choose to discard only one part.
void RenderTexture_INTERNAL_CALL_DiscardContents(ScriptingObjectPtr self)
{
    ManagedObjectToNative<RenderTexture>(self)->DiscardContents(true, true);
}

// The active target is one static value of RenderTexture, shared by everything that draws, so
// there is no receiver.
ScriptingObjectPtr RenderTexture_get_active()
{
    return ScriptingWrapperOf(RenderTexture::GetActive());
}

// Scripts choose only the texture; the remaining arguments are fixed. The native pointer is read
// directly, so a texture whose native object is gone is passed on as null.
void RenderTexture_set_active(ScriptingObjectPtr texture)
{
    RenderTexture::SetActive(static_cast<RenderTexture*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(texture))), 0,
                             -1, 0, 0);
}
} // namespace

// The rows are a macro taking ROW as a parameter, so the code that builds the table decides what
// each row expands to. A new binding needs its function above and a row here, with the managed
// name spelled exactly, including any INTERNAL_ prefix.
#define ZZ_TEXTURE_BINDINGS(ROW)                                                                                       \
    ROW("ZazavEngine.RenderTexture::Internal_CreateRenderTexture", RenderTexture_Internal_CreateRenderTexture)         \
    ROW("ZazavEngine.RenderTexture::GetTemporary", RenderTexture_GetTemporary)                                         \
    ROW("ZazavEngine.RenderTexture::ReleaseTemporary", RenderTexture_ReleaseTemporary)                                 \
    ROW("ZazavEngine.RenderTexture::Internal_GetWidth", RenderTexture_Internal_GetWidth)                               \
    ROW("ZazavEngine.RenderTexture::Internal_SetWidth", RenderTexture_Internal_SetWidth)                               \
    ROW("ZazavEngine.RenderTexture::Internal_GetHeight", RenderTexture_Internal_GetHeight)                             \
    ROW("ZazavEngine.RenderTexture::Internal_SetHeight", RenderTexture_Internal_SetHeight)                             \
    ROW("ZazavEngine.RenderTexture::Internal_SetSRGBReadWrite", RenderTexture_Internal_SetSRGBReadWrite)               \
    ROW("ZazavEngine.RenderTexture::set_depth", RenderTexture_set_depth)                                               \
    ROW("ZazavEngine.RenderTexture::get_format", RenderTexture_get_format)                                             \
    ROW("ZazavEngine.RenderTexture::set_format", RenderTexture_set_format)                                             \
    ROW("ZazavEngine.RenderTexture::set_autoGenerateMips", RenderTexture_set_autoGenerateMips)                         \
    ROW("ZazavEngine.RenderTexture::INTERNAL_CALL_Create", RenderTexture_INTERNAL_CALL_Create)                         \
    ROW("ZazavEngine.RenderTexture::INTERNAL_CALL_Release", RenderTexture_INTERNAL_CALL_Release)                       \
    ROW("ZazavEngine.RenderTexture::INTERNAL_CALL_IsCreated", RenderTexture_INTERNAL_CALL_IsCreated)                   \
    ROW("ZazavEngine.RenderTexture::INTERNAL_CALL_DiscardContents", RenderTexture_INTERNAL_CALL_DiscardContents)       \
    ROW("ZazavEngine.RenderTexture::get_active", RenderTexture_get_active)                                             \
    ROW("ZazavEngine.RenderTexture::set_active", RenderTexture_set_active)                                             \
    ROW("ZazavEngine.Texture::Internal_GetWidth", Texture_Internal_GetWidth)                                           \
    ROW("ZazavEngine.Texture::Internal_GetHeight", Texture_Internal_GetHeight)                                         \
    ROW("ZazavEngine.Texture::set_filterMode", Texture_set_filterMode)                                                 \
    ROW("ZazavEngine.Texture::set_anisoLevel", Texture_set_anisoLevel)                                                 \
    ROW("ZazavEngine.Texture::get_wrapMode", Texture_get_wrapMode)                                                     \
    ROW("ZazavEngine.Texture::set_wrapMode", Texture_set_wrapMode)                                                     \
    ROW("ZazavEngine.Texture::INTERNAL_get_texelSize", Texture_INTERNAL_get_texelSize)                                 \
    ROW("ZazavEngine.Texture2D::Internal_Create", Texture2D_Internal_Create)                                           \
    ROW("ZazavEngine.Texture2D::UpdateExternalTexture", Texture2D_UpdateExternalTexture)                               \
    ROW("ZazavEngine.Texture2D::get_whiteTexture", Texture2D_get_whiteTexture)                                         \
    ROW("ZazavEngine.Texture2D::INTERNAL_CALL_SetPixel", Texture2D_INTERNAL_CALL_SetPixel)                             \
    ROW("ZazavEngine.Texture2D::INTERNAL_CALL_GetPixel", Texture2D_INTERNAL_CALL_GetPixel)                             \
    ROW("ZazavEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear", Texture2D_INTERNAL_CALL_GetPixelBilinear)             \
    ROW("ZazavEngine.Texture2D::SetPixels", Texture2D_SetPixels)                                                       \
    ROW("ZazavEngine.Texture2D::GetPixels", Texture2D_GetPixels)                                                       \
    ROW("ZazavEngine.Texture2D::Apply", Texture2D_Apply)                                                               \
    ROW("ZazavEngine.Texture2D::PackTextures", Texture2D_PackTextures)                                                 \
    ROW("ZazavEngine.Texture2D::INTERNAL_CALL_ReadPixels", Texture2D_INTERNAL_CALL_ReadPixels)                         \
    ROW("ZazavEngine.Texture3D::Internal_Create", Texture3D_Internal_Create)                                           \
    ROW("ZazavEngine.Texture3D::SetPixels", Texture3D_SetPixels)                                                       \
    ROW("ZazavEngine.Texture3D::Apply", Texture3D_Apply)

// Placed after the unnamed namespace has closed, so the accessor can be defined directly for use
// elsewhere, with no wrapper function like the one for the text generator.
ZZ_DEFINE_BINDING_TABLE(GetTextureBindings, ZZ_TEXTURE_BINDINGS)

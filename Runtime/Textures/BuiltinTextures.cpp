/*
 * Builds a fixed set of small textures in code and hands them to shaders as built-in properties
 * and per-dimension defaults. InitBuiltinTextures does the work once: creation helpers allocate
 * each object and fill it, for plain 2D textures through a per-pixel generator, and the results
 * land in g_Textures. From there the default IDs and bindings are derived, and last the device's
 * built-in slots are filled. The getters and the name lookup only read g_Textures, so they return
 * null until initialisation has run. The random state is shared too, which makes the order of
 * draws part of the result.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureArrays.h"
#include "Runtime/Textures/TextureFormat.h"

// Sections: creation helpers; generators; the set and its bindings.

namespace
{
// Indexes both g_Textures and kBuiltinNames, so a new entry must take the same position in the
// name table or FindBuiltinTexture returns a different texture.
enum BuiltinIndex
{
    kNormalMap,
    kWhite,
    kBlack,
    kRandomRotation,
    kRed,
    kGrey,
    kGrayscaleRamp,
    kHalo,
    kAttenuation,
    kBlackCube,
    kDefault2D,
    kDefault3D,
    kDefault2DArray,
    kDefaultCubeArray,
    kDefaultCube,
    kDitherMask2D,
    kDitherMask3D,
    kNHxRoughness,
    kBuiltinCount
};

const char* const kBuiltinNames[kBuiltinCount] = {
    "ZazavNormalMap", "ZazavWhite",       "ZazavBlack",          "ZazavRandomRotation",   "ZazavRed",
    "ZazavGrey",      "ZazavGrayscaleRamp", "ZazavHalo",         "ZazavAttenuation",      "ZazavBlackCube",
    "ZazavDefault2D", "ZazavDefault3D",   "ZazavDefault2DArray", "ZazavDefaultCubeArray", "ZazavDefaultCube",
    "ZazavDitherMask2D", "ZazavDitherMask3D", "ZazavNHxRoughness"};

Texture* g_Textures[kBuiltinCount] = {};
// Indexed by texture dimension: 2 is 2D, 3 is 3D, 4 is cube, 5 is 2D array and 6 is cube array.
// Entry 0 stays 0 and entry 1 repeats the 2D default.
TextureID g_DefaultIds[7] = {};
BuiltinTextureSlot g_DefaultBindings[7] = {};
bool g_Initialized = false;
// State of the xorshift generator. It must not become all zeros, since the generator would then
// return zero for good. ForgetBuiltinTexturesForTests repeats these seeds, so change both
// together.
uint32_t g_Random[4] = {0, 1, 0x6C078966u, 0x714ACB3Fu};

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. A NaN fails the
// first comparison and becomes 0.
uint8_t Q(float v)
{
    const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint8_t(c * 255.0f + 0.5f);
}

uint16_t Q16(float v)
{
    const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint16_t(c * 65535.0f + 0.5f);
}

// A texture that was not created yields 0, which AssignTextureBinding accepts silently when
// DimensionOf is 0 as well.
TextureID IdOf(int index)
{
    return g_Textures[index] != nullptr ? g_Textures[index]->GetTextureID() : 0;
}

int DimensionOf(int index)
{
    return g_Textures[index] != nullptr ? g_Textures[index]->GetDimension() : 0;
}

template <class T> T* CreateFromCode(int hideFlags)
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->AfterLoad(4);
    object->SetHideFlags(hideFlags);
    return object;
}

// Fills the base level row by row, with `step` as the byte distance between pixels: in a 1024-wide
// texture with step 2, x = 3 of row 0 starts at byte 6. If InitTexture fails, the object is still
// returned, without name or pixels, so a non-null result does not prove that there is image data.
Texture2D* CreateWithStep(const char* name, int width, int height, int format, BuiltinPixelGenerator generator,
                          int colorSpace, bool mipmaps, int step)
{
    Texture2D* texture = CreateFromCode<Texture2D>(125);
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, format, mipmaps ? Texture2D::kMipmapMask : 0u, 1, -1, 0))
        return texture;
    texture->SetStoredColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    uint8_t* pixels = texture->GetTextureData()->GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            generator(texture, pixels + (size_t(y) * size_t(width) + size_t(x)) * size_t(step), x, y, width, height);
    if (mipmaps)
        texture->UpdateImageDataWithMipMaps();
    else
        texture->UpdateImageData();
    return texture;
}

// ---- generators ----

template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void Constant(Texture2D*, uint8_t* p, int, int, int, int)
{
    // Writes four bytes whatever the format, so it fits only textures whose pixels are at least
    // four bytes apart.
    p[0] = R, p[1] = G, p[2] = B, p[3] = A;
}

// The low 23 bits divided by 2^23 give a fraction below 1, scaled to a full turn. The four bytes
// hold cos, -sin, sin and cos, the entries of a 2x2 rotation matrix, moved from -1..1 to 0..1.
// Angle 0 stores 255, 128, 128, 255. Each pixel takes one draw from the shared generator.
void RandomRotation(Texture2D*, uint8_t* p, int, int, int, int)
{
    const uint32_t w = NextBuiltinRandom();
    const float angle = float(w & 0x7FFFFF) * (1.0f / 8388608.0f) * 6.2831855f;
    const float s = std::sin(angle), c = std::cos(angle);
    p[0] = Q(c * 0.5f + 0.5f);
    p[1] = Q(0.5f - s * 0.5f);
    p[2] = Q(s * 0.5f + 0.5f);
    p[3] = p[0];
}

void GrayscaleRamp(Texture2D*, uint8_t* p, int x, int, int, int)
{
    // Relies on a width of at most 256; beyond that the byte would wrap back to 0.
    p[0] = p[1] = p[2] = p[3] = uint8_t(x);
}

void Halo(Texture2D*, uint8_t* p, int x, int y, int width, int height)
{
    const int hw = width / 2, hh = height / 2;
    // The half-pixel offset makes the falloff symmetric: at width 64, columns 31 and 32 get
    // -0.5/32 and +0.5/32. The value is 1 minus the squared distance, so everything outside the
    // inscribed circle is 0.
    const float dx = (float(x - hw) + 0.5f) / float(hw), dy = (float(y - hh) + 0.5f) / float(hh);
    p[0] = uint8_t((1.0f - std::min(1.0f, dx * dx + dy * dy)) * 255.0f + 0.5f);
}

// Falls off as 1 / (1 + 25t), then from t = 0.64 on is multiplied by a linear fade so that it
// reaches exactly 0 at t = 1 instead of stopping at 1/26. At t = 0.82 the fade is about 0.5,
// giving roughly 0.0465 * 0.5 = 0.023.
float Attenuation(float t)
{
    if (t > 1.0f)
        return 0.0f;
    float a = 1.0f / (1.0f + 25.0f * t);
    if (t >= 0.64000005f)
        a *= (t - 0.64000005f) / -0.35999995f + 1.0f;
    return a;
}

// Follows the format chosen by LookupFormat: format 9 takes one 16-bit value, copied bytewise so
// that `p` needs no alignment, and the other case a single byte.
void StoreLookup(Texture2D* texture, uint8_t* p, float v)
{
    if (texture->GetTextureFormat() == 9)
    {
        const uint16_t q = Q16(v);
        std::memcpy(p, &q, 2);
    }
    else
        p[0] = Q(v);
}

void AttenuationPixel(Texture2D* texture, uint8_t* p, int x, int, int width, int)
{
    // Dividing by the width keeps t below 1: the last of 1024 texels has t = 1023/1024 and stores
    // 7 in 16 bits, but 0 in 8 bits.
    StoreLookup(texture, p, Attenuation(float(x) / float(width)));
}

void NHxRoughness(Texture2D* texture, uint8_t* p, int x, int y, int width, int height)
{
    // The fourth root spends more columns on values of n near 1, where high powers change fastest;
    // column 0 is n = 0 and the last column is exactly 1.
    const float n = std::pow(float(x) / float(width - 1), 0.25f);
    // Subtracting 0.5 from the height keeps r below 1 in the last row: 63 / 63.5 is about 0.992.
    const float r = float(y) / (float(height) - 0.5f);
    // The logarithm's argument stays between about 0.038 and 0.998, so the result is negative and
    // never 0, and the division below is defined. The exponent runs from about 3 million in row 0
    // down to about 1.1 in row 63.
    float power = std::log2((1.0f - r) * 0.968f + 0.03f);
    power = (10.0f / power) * (10.0f / power) * 0.25f;
    float v = std::pow(n, power) * (power + 2.0f) / (2.0f * 3.14159265f) / 445.72195f;
    v = std::clamp(v, 0.0f, 1.0f);
    // Encodes the clamped value with the sRGB curve: linear near black, a power curve above, so
    // 0.5 becomes about 0.735. Exactly 1 passes unchanged.
    if (v <= 0.0031308f)
        v *= 12.92f;
    else if (v < 1.0f)
        v = 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    else if (v > 1.0f)
        v = std::pow(v, 1.0f / 2.2f);
    // Darkens the top of the last column towards r = 0. With 64 rows this touches rows 0 to 3: row
    // 0 is multiplied by 0 and row 3 by about 0.94.
    if (x >= width - 1 && r <= 0.05f)
        v *= r / 0.05f;
    StoreLookup(texture, p, v);
}

// The 16 dither tiles of 4 x 4 pixels: tile k has k opaque pixels for k up
// to 7 and k + 1 from 8 on.
void DitherBytes(uint8_t out[256])
{
    // Each entry below 8 is the step at which that pixel switches; 9 is above every `i`, so those
    // pixels stay clear in tiles 0 to 7 and opaque in tiles 8 to 15.
    static const int t[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            out[i * 16 + j] = t[j] < i ? 255 : 0;
            // Tile 15 - i is the inverse of tile i: tile 3 has 3 opaque pixels and tile 12 the
            // other 13. Both writes together cover all 256 bytes.
            out[240 - i * 16 + j] = t[j] >= i ? 255 : 0;
        }
}

// Treats the tiles as one column, so the texture must be 4 wide and at most 64 high for the index
// to stay inside the table.
void DitherPixel(Texture2D*, uint8_t* p, int x, int y, int width, int)
{
    uint8_t bytes[256];
    DitherBytes(bytes);
    p[0] = bytes[y * width + x];
}

// StoreLookup writes according to this choice, so a further format here needs a matching case
// there.
int LookupFormat()
{
    return GetGraphicsCaps().textureFormatSupport[9] ? 9 : 1;
}

void WrapClamp(Texture* texture)
{
    if (texture == nullptr)
        return;
    texture->GetSettings().m_WrapMode = GLTextureSettings::Clamp;
    texture->ApplySettings();
}

void PointFilter(Texture* texture)
{
    if (texture == nullptr)
        return;
    texture->GetSettings().m_FilterMode = GLTextureSettings::Point;
    texture->GetSettings().m_Aniso = 0;
    texture->ApplySettings();
}

// One memset covers the whole data block, so all six faces get the same value in every channel. As
// in CreateWithStep, a failed InitTexture still returns the object.
Cubemap* CreateCube(const char* name, uint8_t value, int colorSpace)
{
    Cubemap* cube = CreateFromCode<Cubemap>(61);
    if (cube == nullptr || !cube->InitTexture(1, 1, 4, 0, 6, -1, 0))
        return cube;
    cube->SetStoredColorSpaceNoApply(colorSpace);
    cube->SetName(name);
    std::memset(cube->GetTextureData()->GetData(), value, cube->GetTextureData()->GetDataSize());
    cube->UpdateImageData();
    return cube;
}
} // namespace

// ---- creation helpers ----

Texture2D* CreateBuiltinTexture(const char* name, int width, int height, int format, BuiltinPixelGenerator generator,
                                int colorSpace, bool mipmaps)
{
    return CreateWithStep(name, width, height, format, generator, colorSpace, mipmaps,
                          GetBytesFromTextureFormat(format));
}

// Rounds the pixel size down to an even step for 16-bit writes, but never below 1: 2 bytes stay 2,
// while 1 would become 0 and is raised to 1. The same call therefore serves both results of
// LookupFormat.
Texture2D* CreateBuiltinTexture16(const char* name, int width, int height, int format,
                                  BuiltinPixelGenerator generator, int colorSpace, bool mipmaps)
{
    return CreateWithStep(name, width, height, format, generator, colorSpace, mipmaps,
                          std::max(GetBytesFromTextureFormat(format) & ~1, 1));
}

// Xorshift with 128 bits of state: the words move down one place and the new `w` mixes the old `w`
// with the old `x`. From the initial seed, x = 0 makes t = 0, so the first result is 0x714AC516.
uint32_t NextBuiltinRandom()
{
    uint32_t& x = g_Random[0];
    uint32_t& y = g_Random[1];
    uint32_t& z = g_Random[2];
    uint32_t& w = g_Random[3];
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

// Reads the expected dimension from values[2], so the caller must set that first; values[4] is
// left untouched. An expected dimension of 1 accepts any texture. A mismatch only logs an error:
// the texture has already been stored and stays bound.
void AssignTextureBinding(BuiltinTextureSlot& slot, TextureID texture, int dimension, const char* propertyName)
{
    slot.values[0] = texture;
    slot.values[1] = uint32_t(dimension);
    slot.values[3] = 0;
    const int expected = int(slot.values[2]);
    if ((texture != 0 || dimension != 0) && expected != 1 && expected != dimension)
    {
        char text[256];
        std::snprintf(text, sizeof(text), "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                      GetTextureDimensionName(dimension), GetTextureDimensionName(expected), propertyName);
        WriteLogMessage(text, 0, __FILE__, __LINE__, kLogError);
    }
}

// ---- the set and its bindings ----

namespace
{
int DefaultTextureIdOfDimension(int dimension)
{
    return dimension >= 0 && dimension < 7 ? int(g_DefaultIds[dimension]) : 0;
}
} // namespace

void InitBuiltinTextures()
{
    if (g_Initialized)
        return;
    // Set before anything is created, so a repeated call does nothing, even if some textures
    // failed.
    g_Initialized = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    Texture** t = g_Textures;
    t[kNormalMap] = CreateBuiltinTexture("ZazavNormalMap", 4, 4, 4, Constant<127, 127, 255, 127>, 0, false);
    t[kWhite] = CreateBuiltinTexture("ZazavWhite", 4, 4, 4, Constant<255, 255, 255, 255>, 1, false);
    t[kBlack] = CreateBuiltinTexture("ZazavBlack", 4, 4, 4, Constant<0, 0, 0, 0>, 1, false);
    t[kRandomRotation] = CreateBuiltinTexture("ZazavRandomRotation", 16, 16, 4, RandomRotation, 0, false);
    t[kRed] = CreateBuiltinTexture("ZazavRed", 4, 4, 4, Constant<255, 0, 0, 0>, 1, true);
    t[kGrey] = CreateBuiltinTexture("ZazavGrey", 4, 4, 4, Constant<127, 127, 127, 127>, 1, false);
    t[kGrayscaleRamp] = CreateBuiltinTexture("ZazavGrayscaleRamp", 256, 2, 4, GrayscaleRamp, 0, false);
    WrapClamp(t[kGrayscaleRamp]);
    t[kHalo] = CreateBuiltinTexture("ZazavHalo", 64, 64, 1, Halo, 0, false);
    WrapClamp(t[kHalo]);
    t[kAttenuation] = CreateBuiltinTexture16("ZazavAttenuation", 1024, 1, LookupFormat(), AttenuationPixel, 0, false);
    WrapClamp(t[kAttenuation]);
    t[kBlackCube] = CreateCube("ZazavBlackCube", 0, 1);
    WrapClamp(t[kBlackCube]);
    t[kDefault2D] = CreateBuiltinTexture("ZazavDefault2D", 16, 16, 4, Constant<128, 128, 128, 128>, 1, false);
    // Without the capability the entry stays null, and its ID and dimension read as 0 further
    // down.
    if (caps.has3DTextures)
    {
        Texture3D* volume = CreateFromCode<Texture3D>(61);
        if (volume != nullptr && volume->InitTexture(1, 1, 1, 4, false))
        {
            volume->SetStoredColorSpaceNoApply(1);
            volume->SetName("ZazavDefault3D");
            std::memset(volume->GetData(), 128, volume->GetDataSize());
            volume->Apply(false);
        }
        t[kDefault3D] = volume;
    }
    if (caps.has2DArrayTextures)
    {
        Texture2DArray* array = CreateFromCode<Texture2DArray>(61);
        if (array != nullptr && array->InitTexture(1, 1, 1, 4, false))
        {
            array->SetStoredColorSpaceNoApply(1);
            array->SetName("ZazavDefault2DArray");
            std::memset(array->GetData(), 128, array->GetDataSize());
            array->Apply(false);
        }
        t[kDefault2DArray] = array;
    }
    if (caps.hasCubeArrayTextures)
    {
        CubemapArray* array = CreateFromCode<CubemapArray>(61);
        if (array != nullptr && array->InitTexture(1, 1, 1, 4, false))
        {
            array->SetStoredColorSpaceNoApply(1);
            array->SetName("ZazavDefaultCubeArray");
            std::memset(array->GetData(), 128, array->GetDataSize());
            array->Apply(false);
        }
        t[kDefaultCubeArray] = array;
    }
    t[kDefaultCube] = CreateCube("ZazavDefaultCube", 128, 1);
    WrapClamp(t[kDefaultCube]);

    g_DefaultIds[0] = 0;
    g_DefaultIds[2] = IdOf(kDefault2D);
    g_DefaultIds[3] = IdOf(kDefault3D);
    g_DefaultIds[4] = IdOf(kDefaultCube);
    g_DefaultIds[5] = IdOf(kDefault2DArray);
    g_DefaultIds[6] = IdOf(kDefaultCubeArray);
    for (int d = 0; d < 7; ++d)
    {
        // Must precede AssignTextureBinding, which compares against it; 1 lets each default keep
        // its own dimension without an error.
        g_DefaultBindings[d].values[2] = 1;
        g_DefaultBindings[d].values[4] = uint32_t(-1);
        AssignTextureBinding(g_DefaultBindings[d], g_DefaultIds[d], d, "default TexEnvs");
    }

    // The 16 dither tiles stacked vertically, 4 x 64 pixels. The 3D version below holds the same
    // 256 bytes as 16 slices, so slice k is tile k.
    t[kDitherMask2D] = CreateBuiltinTexture("ZazavDitherMask2D", 4, 64, 1, DitherPixel, 0, false);
    // Filtering would blend neighbouring pixels, and across tile borders neighbouring tiles, into
    // values between 0 and 255.
    PointFilter(t[kDitherMask2D]);
    if (caps.has3DTextures)
    {
        Texture3D* volume = CreateFromCode<Texture3D>(61);
        if (volume != nullptr && volume->InitTexture(4, 4, 16, 1, false))
        {
            volume->SetName("ZazavDitherMask3D");
            DitherBytes(volume->GetData());
            volume->Apply(false);
        }
        t[kDitherMask3D] = volume;
        PointFilter(volume);
    }
    t[kNHxRoughness] = CreateBuiltinTexture16("ZazavNHxRoughness", 256, 64, LookupFormat(), NHxRoughness, 0, false);
    WrapClamp(t[kNHxRoughness]);
    // Comes after the binding loop, so g_DefaultBindings[1] holds texture 0, while the provider
    // returns the 2D default for dimension 1.
    g_DefaultIds[1] = g_DefaultIds[2];
    // Texture properties without a texture resolve to these.
    SetDefaultTextureIdProvider(&DefaultTextureIdOfDimension);

    // The defaults above need no device, but the property slots do. Since later calls return
    // early, the device has to exist at the first call for these slots to be filled here.
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return;
    // Built-in property i -> the texture it shows; the slot accepts the
    // texture's own kind.
    struct Binding
    {
        int property, texture, expected;
    };
    // Several properties may share a texture. `expected` must equal the dimension of the texture
    // named beside it, or AssignTextureBinding logs an error; an absent 3D dither mask gives 0 for
    // both ID and dimension and passes silently.
    static const Binding bindings[] = {
        {0, kWhite, 2},          {1, kBlack, 2},          {2, kRed, 2},           {3, kGrey, 2},
        {4, kGrey, 2},           {5, kGrayscaleRamp, 2},  {6, kGrayscaleRamp, 2}, {7, kNormalMap, 2},
        {8, kBlackCube, 4},      {9, kBlack, 2},          {10, kBlack, 2},        {11, kBlack, 2},
        {12, kBlack, 2},         {13, kBlack, 2},         {14, kBlack, 2},        {15, kDitherMask3D, 3},
        {16, kDitherMask2D, 2},  {17, kRandomRotation, 2}, {18, kNHxRoughness, 2}, {19, kBlackCube, 4},
    };
    BuiltinShaderValues& values = device->GetBuiltinValues();
    for (const Binding& b : bindings)
    {
        BuiltinTextureSlot& slot = values.textures[b.property];
        slot.values[2] = uint32_t(b.expected);
        slot.values[4] = kBuiltinTextureNameTag | uint32_t(b.property);
        const char* name = GetBuiltinTextureParamName(b.property);
        // The name goes to a %s in the error text, which must not be given null.
        AssignTextureBinding(slot, IdOf(b.texture), DimensionOf(b.texture), name != nullptr ? name : "");
    }
}

// Drops the pointers without destroying the textures, and leaves the device's slots and the
// registered provider in place; the provider returns 0 until the next initialisation. Restoring
// the seed makes that run produce the same random rotations.
void ForgetBuiltinTexturesForTests()
{
    std::fill(g_Textures, g_Textures + kBuiltinCount, nullptr);
    std::fill(g_DefaultIds, g_DefaultIds + 7, 0);
    for (BuiltinTextureSlot& s : g_DefaultBindings)
        s = BuiltinTextureSlot{};
    g_Initialized = false;
    const uint32_t seed[4] = {0, 1, 0x6C078966u, 0x714ACB3Fu};
    std::copy(seed, seed + 4, g_Random);
}

Texture2D* GetBuiltinWhiteTexture()
{
    return static_cast<Texture2D*>(g_Textures[kWhite]);
}

Texture2D* GetBuiltinBlackTexture()
{
    return static_cast<Texture2D*>(g_Textures[kBlack]);
}

Texture2D* GetBuiltinAttenuationTexture()
{
    return static_cast<Texture2D*>(g_Textures[kAttenuation]);
}

Texture2D* GetBuiltinHaloTexture()
{
    return static_cast<Texture2D*>(g_Textures[kHalo]);
}

Texture2D* GetBuiltinBlackCubeTexture()
{
    return static_cast<Texture2D*>(g_Textures[kBlackCube]);
}

uint32_t BuiltinBlackTextureId()
{
    return IdOf(kBlack);
}

TextureID GetBuiltinBlackCubeTextureId()
{
    return IdOf(kBlackCube);
}

// `name` must not be null. A null result means either an unknown name or a known texture that has
// not been created, for example because the device lacks 3D textures.
Texture* FindBuiltinTexture(const char* name)
{
    for (int i = 0; i < kBuiltinCount; ++i)
        if (std::strcmp(kBuiltinNames[i], name) == 0)
            return g_Textures[i];
    return nullptr;
}


// Points into a static array, so the address stays valid, but initialisation and
// ForgetBuiltinTexturesForTests rewrite the contents. Dimensions outside 0 to 6 give null.
BuiltinTextureSlot* GetDefaultTextureBinding(int dimension)
{
    return dimension >= 0 && dimension < 7 ? &g_DefaultBindings[dimension] : nullptr;
}

/*
 * Builds the run-time textures of a painted terrain: alphamaps that are missing, a base map
 * blending the layers over the whole terrain, and a smaller companion with specular colour or
 * metallic. A rebuild turns the alphamaps into layer weights, sets up one fixed-point sampler per
 * layer, blends texel by texel and rebuilds the mipmaps. The loading thread may do this on
 * textures without instance ids; the main thread registers them later, and until then GetBasemap
 * returns null.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const int kFormatRGBA32 = 4;
const int kFormatARGB32 = 5;
const int kWrapClamp = 1;
// clang-format off
const char kAlphamapResolutionMismatch[] = "splatdatabase alphamap %d texture size doesn't match alphamap resolution setting: please resave the terrain asset.";
// clang-format on

// Stored resolutions come from files: every size this builds from stays
// within what a terrain texture can be, so no size divides by zero or
// overflows the 16.16 steps.
int ClampResolution(int value)
{
    return std::clamp(value, 16, 4096);
}

// An id that finds nothing, or an object of another type, gives null, so callers need a single
// test.
Texture2D* ResolveTexture(const PPtr<Texture2D>& ref, bool threaded)
{
    Object* o = threaded ? FindObjectThreadSafe(ref.GetInstanceID(), 1) : DereferenceInstanceID(ref.GetInstanceID());
    return o != nullptr && o->Is<Texture2D>() ? static_cast<Texture2D*>(o) : nullptr;
}

uint8_t ToByte(float v)
{
    // Written as a negated comparison so that NaN gives 0 along with zero and negatives;
    // converting NaN to an integer would be undefined.
    if (!(v > 0.0f))
        return 0;
    return uint8_t(std::min(v, 1.0f) * 255.0f + 0.5f);
}

ColorRGBA32 ToBytes(const ColorRGBAf& c)
{
    return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

// A texture of the base map: kept when it already is side x side RGBA32
// with mipmaps; else resized, or made without an instance id.
bool PrepareBaseTexture(Texture2D*& texture, int side)
{
    if (texture != nullptr)
    {
        if (texture->GetDataWidth() == side && texture->GetDataHeight() == side &&
            texture->GetTextureFormat() == kFormatRGBA32 && texture->HasMipMap() && texture->GetTextureData() != nullptr)
            return true;
        return texture->Resize(side, side, kFormatRGBA32, true);
    }
    const TypeRecord* type = TypeOf<Texture2D>();
    if (type == nullptr || type->factory == nullptr)
        return false;
    // No id is assigned here, which lets the loading thread build the map; RegisterBasemapTextures
    // gives it one later.
    texture = static_cast<Texture2D*>(type->factory(kMemTexture, kCreateObjectFromLoadingThread));
    if (texture == nullptr)
        return false;
    texture->Reset();
    return texture->InitTexture(side, side, kFormatRGBA32, Texture2D::kMipmapMask, 1, -1, 0);
}

// Nearest-texel sampling of one layer in 16.16 fixed point with mask wrap.
struct SplatSampler
{
    dynamic_array<ColorRGBA32> pixels{kMemTempAlloc};
    dynamic_array<float> linear{kMemTempAlloc};
    int width = 1, height = 1;
    // Steps and positions hold the texel index in the upper 16 bits and the fraction in the lower
    // 16. For width 4 the mask is 0x3FFFF, so texel 4 wraps to texel 0.
    uint32_t stepX = 0, stepY = 0, maskX = 0xFFFF, maskY = 0xFFFF;
    uint32_t startX = 0, posX = 0, posY = 0;

    // Used for a layer whose texture is missing. With zero steps and a mask of 0xFFFF the position
    // stays on texel 0, so the blend loops need no special case.
    void White()
    {
        width = height = 1;
        pixels.resize_uninitialized(1);
        pixels[0] = ColorRGBA32(255, 255, 255, 255);
        maskX = maskY = 0xFFFF;
        stepX = stepY = startX = posX = posY = 0;
    }
};

// A value of the 16.16 position space, wrapped as the masks wrap it.
uint32_t Fixed(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Converting a double outside the int64 range is undefined, so the value is clamped below 2^63
    // first.
    value = std::clamp(value, -4.0e18, 4.0e18);
    // Going through int64 lets the mask wrap negative offsets backwards: -65536 becomes
    // 0xFFFF0000, which under the mask 0x3FFFF is texel 3 of 4.
    return uint32_t(uint64_t(int64_t(value)));
}

// Picks a mip by comparing the layer's texel count with the base-map texels one tile covers, then
// derives the steps from that mip's size. For a terrain 150 on each side, tiles of 15, a mipmapped
// 1024 square texture and a 512 base map: 10 tiles, 51 texels a tile, 1048576 / 2601 = 403, level
// 4, a 64 texel mip and a step of 1.25 texels.
void SetUpSampler(SplatSampler& s, Texture2D& texture, const SplatPrototype& layer, float width, float length,
                  int baseSide, bool requiresSmoothness, bool threaded, int32_t context)
{
    (void)threaded;
    const float tileX = layer.tileSize.x > 0.0f ? layer.tileSize.x : 15.0f;
    const float tileZ = layer.tileSize.y > 0.0f ? layer.tileSize.y : 15.0f;
    const double tx = double(width) / tileX, tz = double(length) / tileZ;
    // Base-map texels per tile along one axis. A terrain of zero size counts as one tile across
    // the map; the bounds 1 and 1e9 keep the product of two results within int64.
    auto perTile = [baseSide](double tiles)
    {
        const double v = tiles > 0.0 ? double(baseSide) / tiles : double(baseSide);
        return int64_t(std::clamp(std::isfinite(v) ? v : double(baseSide), 1.0, 1.0e9));
    };
    const int64_t area = perTile(tx) * perTile(tz);
    const int w0 = texture.GetDataWidth(), h0 = texture.GetDataHeight();
    const int64_t quotient = int64_t(w0) * int64_t(h0) / std::max<int64_t>(area, 1);
    // Half the logarithm, because the quotient is a ratio of areas and each level halves both
    // sides. A texture coarser than the base map gives level 0.
    int level = quotient > 0 ? int(0.5 * std::log2(double(quotient))) : 0;
    level = std::clamp(level, 0, std::max(texture.CountMipmaps() - 1, 0));
    const int block = std::max(GetDecompressionBlockSize(texture.GetTextureFormat()), 1);
    s.width = std::max(w0 >> level, block);
    s.height = std::max(h0 >> level, block);
    s.pixels.resize_uninitialized(size_t(s.width) * size_t(s.height));
    if (!texture.GetPixels32Raw(level, s.pixels.data(), int(s.pixels.size())))
    {
        LogErrorObjectF(context, "%s", "Failed to get pixels of splat texture");
        // The buffer was left uninitialised, so a failed read must fill it; the layer then adds
        // black.
        std::memset(s.pixels.data(), 0, s.pixels.size() * sizeof(ColorRGBA32));
    }
    // A format without alpha has no smoothness per texel, so the layer's single value goes into
    // alpha, truncated: 0.5 becomes 127.
    if (requiresSmoothness && !HasAlphaTextureFormat(texture.GetTextureFormat()))
    {
        const uint8_t alpha = uint8_t(std::clamp(layer.smoothness, 0.0f, 1.0f) * 255.0f);
        for (ColorRGBA32& p : s.pixels)
            p.a = alpha;
    }
    s.stepX = Fixed(tx * s.width / baseSide * 65536.0);
    s.stepY = Fixed(tz * s.height / baseSide * 65536.0);
    s.maskX = uint32_t(s.width) * 65536u - 1u;
    s.maskY = uint32_t(s.height) * 65536u - 1u;
    s.startX = Fixed(double(layer.tileOffset.x) / tileX * s.width * 65536.0);
    // Half a step puts the sample in the middle of the base texel. X gets the same in
    // RecalculateBasemap, at the start of each row.
    s.posY = (Fixed(double(layer.tileOffset.y) / tileZ * s.height * 65536.0) + s.stepY / 2) & s.maskY;
}

// Weights over 255 at a texel would spill across the paired lanes: a
// texel's weights are scaled to total 255 at most.
void NormalizeWeights(dynamic_array<uint8_t>& weights, int layers)
{
    // With zero layers the loop below would never advance.
    if (layers <= 0)
        return;
    for (size_t at = 0; at + size_t(layers) <= weights.size(); at += size_t(layers))
    {
        uint32_t sum = 0;
        for (int s = 0; s < layers; ++s)
            sum += weights[at + size_t(s)];
        if (sum <= 255)
            continue;
        // Division truncates, so the new total cannot pass 255: weights 200 and 100 add to 300 and
        // become 170 and 85.
        for (int s = 0; s < layers; ++s)
            weights[at + size_t(s)] = uint8_t(uint32_t(weights[at + size_t(s)]) * 255u / sum);
    }
}

uint32_t Pack(const ColorRGBA32& c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

// Σ (channel × weight) >> 8 per layer, two channels at a time.
uint32_t BlendGamma(const uint32_t* colors, const uint8_t* weights, int layers)
{
    uint32_t sum = 0;
    for (int s = 0; s < layers; ++s)
    {
        const uint32_t c = colors[s], w = weights[s];
        // Red and blue share the first product, green and alpha the second, each in a 16-bit lane.
        // The largest lane value, 255 * 255 = 65025, fits, and weights totalling at most 255 keep
        // the byte sums from carrying. A channel of 255 at weight 255 yields 65025 >> 8 = 254.
        sum += (((c & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu) + ((((c >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u);
    }
    return sum;
}

void StoreTexel(uint8_t* out, uint32_t v)
{
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v >> 16);
    out[3] = uint8_t(v >> 24);
}
} // namespace

void FillTextureWithColor(Texture2D& texture, const ColorRGBAf& color)
{
    ImageReference image = texture.GetImageReference(0, 0);
    if (!image.HasData())
    {
        LogErrorObjectF(0, "%s", "Unable to retrieve image reference");
        return;
    }
    const ColorRGBA32 c = ToBytes(color);
    // Alpha comes first, as in the ARGB32 alphamaps that CreateAlphaTexture passes in.
    const uint8_t argb[4] = {c.a, c.r, c.g, c.b};
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
            std::memcpy(row + 4 * x, argb, 4);
    }
    texture.Apply(true, false);
}

void SplatDatabase::GetTerrainSize(float& width, float& length) const
{
    width = length = 0.0f;
    if (TerrainData* data = dynamic_cast<TerrainData*>(m_Owner))
    {
        const Heightmap& map = data->GetHeightmap();
        // N samples span N - 1 cells: 513 samples at a scale of 2 give 1024. An empty map counts
        // as 0, not as a negative size.
        width = map.m_Scale.x * float(std::max(map.m_Width - 1, 0));
        length = map.m_Scale.z * float(std::max(map.m_Height - 1, 0));
    }
}

// Looks up the stored id and compares addresses, so a pointer that may dangle is never followed.
// Id 0 marks a map not registered yet, which is left alone. Must run before the pointers are used
// on the main thread.
void SplatDatabase::ForgetDestroyedTextures()
{
    if (m_BaseMapID != 0 && DereferenceInstanceID(m_BaseMapID) != m_BaseMap)
    {
        m_BaseMap = nullptr;
        m_BaseMapID = 0;
    }
    if (m_SpecularMetallicMapID != 0 && DereferenceInstanceID(m_SpecularMetallicMapID) != m_SpecularMetallicMap)
    {
        m_SpecularMetallicMap = nullptr;
        m_SpecularMetallicMapID = 0;
    }
}

void SplatDatabase::AfterLoad()
{
    ForgetDestroyedTextures();
    CreateMissingAlphaTextures();
    // A base map without an id was built by the loading thread and just needs registering; in the
    // other cases it is built now, from the alphamaps completed above.
    if (m_BaseMap == nullptr || m_BaseMap->GetInstanceID() != 0)
        RecalculateBasemap(false);
    else
        RegisterBasemapTextures();
}

Texture2D* SplatDatabase::GetBasemap()
{
    ForgetDestroyedTextures();
    // m_ColorSpace is set at the end of a finished build, so a build that stops early is tried
    // again at the next call.
    if (m_ColorSpace != GetActiveColorSpace())
        RecalculateBasemap(false);
    return m_BaseMap != nullptr && m_BaseMap->GetInstanceID() != 0 ? m_BaseMap : nullptr;
}

void SplatDatabase::CreateMissingAlphaTextures()
{
    // One alphamap serves four layers, so 5 layers need 2. Only slots already in the array are
    // filled; the array does not grow.
    const size_t needed = (m_Splats.size() + 3) / 4;
    for (size_t i = 0; i < needed && i < m_AlphaTextures.size(); ++i)
    {
        if (ResolveTexture(m_AlphaTextures[i], false) != nullptr)
            continue;
        // The first alphamap starts with red at full, giving layer 0 all the weight; later ones
        // start at zero and add nothing.
        Texture2D* made = CreateAlphaTexture(i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
        m_AlphaTextures[i] = PPtr<Texture2D>(made != nullptr ? made->GetInstanceID() : 0);
        m_BasemapDirty = true;
    }
}

Texture2D* SplatDatabase::CreateAlphaTexture(const ColorRGBAf& color)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AfterLoad(4);
    texture->SetHideFlags(kTerrainRuntimeHideFlags);
    const int side = ClampResolution(m_AlphamapResolution);
    if (texture->Resize(side, side, kFormatARGB32, true))
    {
        texture->SetWrapMode(kWrapClamp);
        FillTextureWithColor(*texture, color);
    }
    char name[32];
    std::snprintf(name, sizeof(name), "SplatAlpha %u", unsigned(m_AlphaTextures.size()));
    texture->SetName(name);
    return texture;
}

// Uses the thread-safe lookup, and an unset layer texture counts as not loaded. Normal maps are
// left out, since the base map does not use them.
bool SplatDatabase::AreTexturesLoaded() const
{
    for (const SplatPrototype& layer : m_Splats)
        if (ResolveTexture(layer.texture, true) == nullptr)
            return false;
    for (const PPtr<Texture2D>& alpha : m_AlphaTextures)
        if (ResolveTexture(alpha, true) == nullptr)
            return false;
    return true;
}

// The first loop settles the resolution and reports mismatches, the second copies channels. A
// first alphamap of another width changes m_AlphamapResolution, so callers must read that member
// after this call.
void SplatDatabase::GetAlphamapWeights(dynamic_array<uint8_t>& out, bool threaded)
{
    const int32_t context = GetOwnerID();
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        Texture2D* t = ResolveTexture(m_AlphaTextures[i], threaded);
        if (t == nullptr)
        {
            LogErrorObjectF(context, "splatdatabase alphamap %d is null", int(i));
            continue;
        }
        if (t->GetDataWidth() == m_AlphamapResolution)
            continue;
        if (i == 0)
        {
            LogWarningObjectF(context, kAlphamapResolutionMismatch, int(i));
            m_AlphamapResolution = t->GetDataWidth();
        }
        else
            LogErrorObjectF(context, "splatdatabase alphamap %d texture size doesn't match to other alphamap textures.",
                            int(i));
    }
    const int r = ClampResolution(m_AlphamapResolution);
    const int n = int(m_Splats.size());
    const size_t texels = size_t(r) * size_t(r);
    out.resize_uninitialized(texels * size_t(n));
    // Cleared because an alphamap that is missing or of the wrong size is skipped below, which
    // leaves its layers with weight 0.
    if (!out.empty())
        std::memset(out.data(), 0, out.size());
    dynamic_array<ColorRGBA32> pixels(kMemTempAlloc);
    for (size_t i = 0; i < m_AlphaTextures.size() && 4 * i < size_t(n); ++i)
    {
        Texture2D* t = ResolveTexture(m_AlphaTextures[i], threaded);
        pixels.resize_uninitialized(texels);
        if (t == nullptr || t->GetDataWidth() != r || t->GetDataHeight() != r ||
            !t->GetPixels32Raw(0, pixels.data(), int(pixels.size())))
        {
            LogErrorObjectF(context, "splatdatabase alphamap %d is invalid", int(i));
            continue;
        }
        // The last alphamap may serve fewer than four layers. With 6 layers, alphamap 1 copies 2
        // channels, to bytes p * 6 + 4 and p * 6 + 5.
        const int channels = std::min(4, n - 4 * int(i));
        for (size_t p = 0; p < texels; ++p)
        {
            const uint8_t c[4] = {pixels[p].r, pixels[p].g, pixels[p].b, pixels[p].a};
            for (int k = 0; k < channels; ++k)
                out[p * size_t(n) + 4 * i + size_t(k)] = c[k];
        }
    }
}

void SplatDatabase::RecalculateBasemap(bool threaded)
{
    // Returns without a message; AfterLoad then finds no base map and builds it on the main
    // thread.
    if (threaded && !AreTexturesLoaded())
        return;
    if (!threaded)
        ForgetDestroyedTextures();
    const int32_t context = GetOwnerID();
    const int b = ClampResolution(m_BaseMapResolution);
    const int n = int(m_Splats.size());
    float width = 0.0f, length = 0.0f;
    GetTerrainSize(width, length);

    if (!PrepareBaseTexture(m_BaseMap, b))
    {
        LogErrorObjectF(context, "%s", "Unable to create base map");
        return;
    }
    // The alphamap resolution may change while the weights are read.
    dynamic_array<uint8_t> weights(kMemTempAlloc);
    GetAlphamapWeights(weights, threaded);
    NormalizeWeights(weights, n);
    const int r = ClampResolution(m_AlphamapResolution);
    // At most a quarter of the base side and no finer than the alphamap. As b is at least 16, m is
    // at least 4, so the division by it below never meets zero.
    const int m = std::min(r, b / 4);
    if (!PrepareBaseTexture(m_SpecularMetallicMap, m))
    {
        LogErrorObjectF(context, "%s", "Unable to create base map");
        return;
    }

    std::vector<SplatSampler> samplers(size_t(std::max(n, 0)));
    bool anyLinearTexture = false;
    for (int s = 0; s < n; ++s)
    {
        Texture2D* texture = ResolveTexture(m_Splats[size_t(s)].texture, threaded);
        if (texture == nullptr)
        {
            LogErrorObjectF(context, "TerrainData is missing splat texture %d.", s);
            samplers[size_t(s)].White();
            continue;
        }
        anyLinearTexture |= texture->GetStoredColorSpace() != 0;
        SetUpSampler(samplers[size_t(s)], *texture, m_Splats[size_t(s)], width, length, b,
                     m_MaterialRequiresSmoothness, threaded, context);
    }
    m_BaseMap->SetStoredColorSpaceNoApply(anyLinearTexture ? 1 : 0);
    // Blending by squares needs both a layer whose stored colour space is not 0 and an active
    // colour space of 1; otherwise the bytes are blended as they are.
    const bool linear = anyLinearTexture && n >= 1 && GetActiveColorSpace() == 1;
    if (linear)
        for (SplatSampler& s : samplers)
        {
            s.linear.resize_uninitialized(s.pixels.size() * 4);
            for (size_t p = 0; p < s.pixels.size(); ++p)
            {
                s.linear[4 * p + 0] = s.pixels[p].r / 255.0f;
                s.linear[4 * p + 1] = s.pixels[p].g / 255.0f;
                s.linear[4 * p + 2] = s.pixels[p].b / 255.0f;
                s.linear[4 * p + 3] = s.pixels[p].a / 255.0f;
            }
        }

    // Unshared before the pointer is taken, so the writes do not reach pixel data shared with
    // another holder.
    m_BaseMap->UnshareTextureData();
    uint8_t* base = m_BaseMap->GetTextureData()->GetData();
    if (n == 0)
        std::memset(base, 255, size_t(b) * size_t(b) * 4);
    else
    {
        // Alphamap texels per base texel in 16.16. With r 512 and b 1024, d is 32768 and x = 5
        // reads texel 2. Rounding d down keeps the index below r.
        const uint64_t d = (uint64_t(r) << 16) / uint64_t(b);
        dynamic_array<uint32_t> colors(kMemTempAlloc);
        colors.resize_uninitialized(size_t(n));
        for (int y = 0; y < b; ++y)
        {
            const size_t wy = size_t((uint64_t(y) * d) >> 16);
            for (SplatSampler& s : samplers)
                s.posX = (s.startX + s.stepX / 2) & s.maskX;
            for (int x = 0; x < b; ++x)
            {
                const size_t wx = size_t((uint64_t(x) * d) >> 16);
                const uint8_t* w = weights.data() + (wy * size_t(r) + wx) * size_t(n);
                uint8_t* out = base + (size_t(y) * size_t(b) + size_t(x)) * 4;
                if (!linear)
                {
                    for (int s = 0; s < n; ++s)
                    {
                        SplatSampler& sp = samplers[size_t(s)];
                        colors[size_t(s)] =
                            Pack(sp.pixels[size_t(sp.posY >> 16) * size_t(sp.width) + size_t(sp.posX >> 16)]);
                        sp.posX = (sp.posX + sp.stepX) & sp.maskX;
                    }
                    StoreTexel(out, BlendGamma(colors.data(), w, n));
                    continue;
                }
                float sum[4] = {0, 0, 0, 0};
                for (int s = 0; s < n; ++s)
                {
                    SplatSampler& sp = samplers[size_t(s)];
                    const float* c =
                        sp.linear.data() + (size_t(sp.posY >> 16) * size_t(sp.width) + size_t(sp.posX >> 16)) * 4;
                    const float wf = w[s] / 255.0f;
                    // Squaring approximates the decoding to linear light, and the root below
                    // encodes again. White and black at weights 127 and 128 come out as 179 here,
                    // against 126 from BlendGamma.
                    for (int k = 0; k < 4; ++k)
                        sum[k] += c[k] * c[k] * wf;
                    sp.posX = (sp.posX + sp.stepX) & sp.maskX;
                }
                for (int k = 0; k < 4; ++k)
                    out[k] = sum[k] > 0.0f ? uint8_t(uint32_t(255.0f * std::sqrt(sum[k]))) : 0;
            }
            for (SplatSampler& s : samplers)
                s.posY = (s.posY + s.stepY) & s.maskY;
        }
    }

    // The companion: blended specular colour (or metallic) at side m.
    m_SpecularMetallicMap->UnshareTextureData();
    uint8_t* companion = m_SpecularMetallicMap->GetTextureData()->GetData();
    if (n == 0)
        std::memset(companion, 0, size_t(m) * size_t(m) * 4);
    else
    {
        dynamic_array<uint32_t> colors(kMemTempAlloc);
        colors.resize_uninitialized(size_t(n));
        for (int s = 0; s < n; ++s)
        {
            const Vector4f& sm = m_Splats[size_t(s)].specularMetallic;
            ColorRGBA32 c = m_MaterialRequiresMetallic ? ToBytes(ColorRGBAf(sm.w, sm.w, sm.w, 1.0f))
                                                       : ToBytes(ColorRGBAf(sm.x, sm.y, sm.z, sm.w));
            c.a = 255;
            colors[size_t(s)] = Pack(c);
        }
        const uint64_t e = (uint64_t(r) << 16) / uint64_t(m);
        for (int y = 0; y < m; ++y)
            for (int x = 0; x < m; ++x)
            {
                const size_t wx = size_t((uint64_t(x) * e) >> 16), wy = size_t((uint64_t(y) * e) >> 16);
                StoreTexel(companion + (size_t(y) * size_t(m) + size_t(x)) * 4,
                           BlendGamma(colors.data(), weights.data() + (wy * size_t(r) + wx) * size_t(n), n));
            }
    }

    m_BaseMap->RebuildMipMap();
    m_SpecularMetallicMap->RebuildMipMap();
    if (!threaded)
    {
        if (m_BaseMap->GetInstanceID() == 0)
            RegisterBasemapTextures();
        else
        {
            m_BaseMap->UpdateImageData();
            m_SpecularMetallicMap->UpdateImageData();
        }
    }
    m_ColorSpace = GetActiveColorSpace();
    m_BasemapDirty = false;
}

void SplatDatabase::RegisterBasemapTextures()
{
    if (m_BaseMap == nullptr || m_BaseMap->GetInstanceID() != 0)
        return;
    for (Texture2D* t : {m_BaseMap, m_SpecularMetallicMap})
    {
        if (t == nullptr)
            continue;
        // The id is kept beside the pointer because ForgetDestroyedTextures cannot ask a destroyed
        // object for it.
        Object::AssignInstanceID(t);
        (t == m_BaseMap ? m_BaseMapID : m_SpecularMetallicMapID) = t->GetInstanceID();
        t->SetHideFlags(kTerrainRuntimeHideFlags);
        t->SetWrapMode(kWrapClamp);
    }
    m_BaseMap->AfterLoad(0);
    if (m_SpecularMetallicMap != nullptr)
        m_SpecularMetallicMap->AfterLoad(0);
}

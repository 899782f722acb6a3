/*
 * Copies the solved lightmap rectangle of one system out of its atlas texture into a new texture,
 * and hashes a stamp by which a caller can tell that such a texture is out of date. A request goes
 * from the input system hash to the system in the scene mapping, then through its radiosity hash
 * to the loaded core, whose output size together with the system's atlas offset picks the
 * rectangle. A break anywhere on that path gives null. Nothing is cached here, so each successful
 * call makes another texture.
 */
#include "Runtime/GI/Enlighten/GIDebugTextures.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GILightingInputs.h"
#include "Runtime/GI/Enlighten/ZazavGPUTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kBytesPerTexel = 4;

// An id without a live object and an id of some other kind of object both give null, so callers
// test one pointer.
Texture2D* TextureOf(int32_t id)
{
    Object* o = FindObjectByInstanceID(id);
    return o != nullptr && o->Is<Texture2D>() ? static_cast<Texture2D*>(o) : nullptr;
}

// The vector must hold four bytes for each texel, row after row in the order red, green, blue,
// alpha; a shorter one would be read past its end.
Texture2D* MakeTexture(int32_t width, int32_t height, int kind, const std::vector<uint8_t>& rgba)
{
    char name[64];
    std::snprintf(name, sizeof(name), "Zazav GI textype:%d (%dx%d)", kind, width, height);
    Texture2D* texture = CreateGITexture(width, height, kind, name);
    if (texture == nullptr)
        return nullptr;
    std::vector<ColorRGBA32> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = ColorRGBA32(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]);
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->Apply(false, false);
    return texture;
}

// The system's output rectangle of atlas texture 0 or 1.
Texture2D* BuildAtlasDebugTexture(EnlightenRuntimeManager& manager, const EnlightenSceneMapping& mapping,
                                  const EnlightenSystemInformation& system, const RadiosityData& data, int kind)
{
    const Enlighten::RadSystemCore& core = *data.systemCore;
    int32_t width = Enlighten::KitLayout::GetInt(core, Enlighten::KitLayout::kSystemCoreOutputWidth);
    int32_t height = Enlighten::KitLayout::GetInt(core, Enlighten::KitLayout::kSystemCoreOutputHeight);
    int cx = 0, cy = 0;
    // The core describes a single chunk, so for a terrain the size grows to the whole grid: 3
    // chunks of 33 texels make 3 * 32 + 1 = 97, not 99.
    if (mapping.GetTerrainChunkCounts(system.inputSystemHash, cx, cy) && cx > 0 && cy > 0)
    {
        // Neighbouring chunks share their border texels.
        width = cx * (width - 1) + 1;
        height = cy * (height - 1) + 1;
    }
    // The record stays null when the system has no atlas or its hash is not among the manager's,
    // and the null test below then ends the call.
    const SystemAtlasTextures* record = nullptr;
    for (const auto& entry : manager.GetAtlases())
    {
        const EnlightenSystemAtlasInformation* atlas = mapping.GetSystemAtlas(&system);
        if (atlas != nullptr && entry.first == atlas->atlasHash)
            record = entry.second;
    }
    Texture2D* source = record != nullptr ? TextureOf(record->textures[kind == kGITextureIrradiance ? 0 : 1]) : nullptr;
    if (source == nullptr || source->GetTextureData() == nullptr || width <= 0 || height <= 0)
        return nullptr;
    const int32_t atlasSize = source->GetDataWidth();
    // The rows are copied from raw memory, so the rectangle must lie inside the atlas: offset 960
    // with width 97 ends at 1057 and is refused for an atlas 1024 wide.
    if (system.atlasOffsetX < 0 || system.atlasOffsetY < 0 || system.atlasOffsetX + width > atlasSize ||
        system.atlasOffsetY + height > source->GetDataHeight())
        return nullptr;
    const uint8_t* image = source->GetTextureData()->GetData();
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * kBytesPerTexel);
    // Rows are copied one by one because the atlas is wider than the rectangle. With offset (8, 2)
    // in a 1024 wide atlas, row 1 starts at byte (3 * 1024 + 8) * 4 = 12320.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&rgba[size_t(y) * size_t(width) * kBytesPerTexel],
                    image + (size_t(system.atlasOffsetY + y) * size_t(atlasSize) + size_t(system.atlasOffsetX)) *
                                kBytesPerTexel,
                    size_t(width) * kBytesPerTexel);
    return MakeTexture(width, height, kind, rgba);
}
} // namespace

void GetGIDebugPointTextureSize(int32_t pointCount, int32_t& width, int32_t& height)
{
    // 10 points give width 3 and height 10 / 3 + 1 = 4, so 12 texels. The added row holds the
    // remainder; 9 points also get 3 by 4, and 0 points get 1 by 1.
    width = int32_t(std::floor(std::sqrt(double(pointCount > 0 ? pointCount : 0))));
    if (width < 1)
        width = 1;
    height = pointCount / width + 1;
}

Texture2D* BuildGIDebugTexture(EnlightenRuntimeManager& manager, const Hash128& inputSystemHash, int kind)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const EnlightenSceneMapping& mapping = settings->GetSceneMapping();
    const EnlightenSystemInformation* system = mapping.FindSystem(inputSystemHash);
    if (system == nullptr)
        return nullptr;
    // The loaded data is keyed by the radiosity hash, not by the input hash the caller passed.
    auto data = manager.GetRadiosityData().find(system->radiositySystemHash);
    if (data == manager.GetRadiosityData().end() || data->second.systemCore == nullptr)
        return nullptr;
    switch (kind)
    {
    case kGITextureIrradiance:
    case kGITextureDirectionality:
        return BuildAtlasDebugTexture(manager, mapping, *system, data->second, kind);
    case kGITextureAlbedo:
    case kGITextureEmission:
        // The albedo and emission texture data come with the albedo
        // capture, which this player does not draw.
        return nullptr;
    case kGITextureInputLighting:
        // The kit holds no input sample points for a system here.
        return nullptr;
    default:
        return nullptr;
    }
}

Hash128 GetGIDebugTextureStamp(const EnlightenRuntimeManager& manager, const Hash128& inputSystemHash, int kind)
{
    Hash128 hash = inputSystemHash;
    const int32_t kind32 = kind;
    HashValueInto(hash, kind32);
    // Albedo and emission follow the albedo stamp and the solved or lit kinds the texture stamp.
    // For other kinds the result depends on the system and the kind alone and never moves.
    if (kind == kGITextureAlbedo || kind == kGITextureEmission)
        HashValueInto(hash, manager.GetAlbedoStamp());
    else if (kind == kGITextureIrradiance || kind == kGITextureDirectionality || kind == kGITextureInputLighting)
        HashValueInto(hash, manager.GetTextureStamp());
    return hash;
}

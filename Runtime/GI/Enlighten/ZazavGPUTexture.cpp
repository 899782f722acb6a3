/*
 * Manages the atlas textures that radiosity systems write their output into. BuildSystemOutput
 * looks up a system's atlas, finds or makes the shared record and its textures, ties the record to
 * the system and returns the address where the system's rectangle starts. Later WriteOutputs lets
 * the kit write and raises the upload flags on that record. Records are shared and counted:
 * building an output takes a use, destroying a system gives two back, and the textures are only
 * destroyed once the count is down to 0.
 */
#include "Runtime/GI/Enlighten/ZazavGPUTexture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/GI/Enlighten/GILightingInputs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/EnlightenSceneMapping.h"
#include "Runtime/Textures/Texture2D.h"
#include "platform/gi/GeoCore.h"
#include "platform/gi/GeoRGBXTexture.h"

namespace
{
constexpr int kTextureFormatRGBA32 = 4;
constexpr int kBytesPerTexel = 4;

// Null for id 0, for an object that no longer exists and for an id that belongs to something other
// than a Texture2D. Callers treat all three as "no texture" and can make a new one.
Texture2D* FindTexture(int32_t id)
{
    if (id == 0)
        return nullptr;
    Object* object = FindObjectByInstanceID(id);
    return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

struct KindSettings
{
    int lightmapFormat;
    int colorSpace;
    bool point;
};

KindSettings GetKindSettings(int kind)
{
    switch (kind)
    {
    case kGITextureAlbedo:
    case kGITextureInputLighting:
        return {0, 1, true};
    case kGITextureEmission:
        return {2, 0, true};
    // Same format and colour space as emission, but without point filtering.
    case kGITextureIrradiance:
        return {2, 0, false};
    case kGITextureNone:
        return {0, 1, true};
    // Directionality ends up here, along with any kind not listed.
    default:
        return {0, 1, false};
    }
}
} // namespace

// ---- system ----
AtlasedSystem::~AtlasedSystem()
{
    // Gives back both outputs' uses in one step. A new record starts at 1 and building the other
    // output makes it 2, so the last system of an atlas brings the count to 0.
    if (SystemAtlasTextures* record = GetAtlasTextures())
        record->useCount.fetch_sub(2, std::memory_order_acq_rel);
}

void AtlasedSystem::WriteOutputs()
{
    Enlighten::SystemSolutionSpace* space = GetSolutionSpace(0);
    if (space == nullptr || !space->HasNewOutput())
        return;
    space->WriteOutput();
    // Flagged only after the output is written, with release order, so a thread that takes a flag
    // with acquire order also sees the pixels. Both irradiance slots are flagged, whichever output
    // changed.
    if (SystemAtlasTextures* record = GetAtlasTextures())
    {
        record->uploadFlags[0].store(1, std::memory_order_release);
        record->uploadFlags[1].store(1, std::memory_order_release);
    }
}

// ---- kit texture ----
ZazavGPUTexture* ZazavGPUTexture::Create(Enlighten::IGpuTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* memory = Geo::GeoAlloc(sizeof(ZazavGPUTexture), alignof(ZazavGPUTexture), "ZazavGPUTexture");
    return memory != nullptr ? new (memory) ZazavGPUTexture(updater) : nullptr;
}

// Undoes Create in reverse: the object was built by placement new, so it is destroyed explicitly
// and its memory goes back to the kit's allocator. The updater is released with it, and the object
// must not be touched after this call.
void ZazavGPUTexture::Release()
{
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    this->~ZazavGPUTexture();
    Geo::GeoFree(this, "ZazavGPUTexture");
}

// ---- factory ----
Texture2D* CreateGITexture(int width, int height, int kind, const char* name)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(61);
    if (!texture->InitTexture(width, height, kTextureFormatRGBA32, 0, 1, -1, 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    const KindSettings settings = GetKindSettings(kind);
    texture->SetLightmapFormat(settings.lightmapFormat);
    texture->SetStoredColorSpace(settings.colorSpace);
    // The pixels are cleared before Apply, so the first upload sends zeros and not leftover
    // memory.
    texture->UnshareTextureData();
    if (SharedTextureData* data = texture->GetTextureData(); data != nullptr && data->GetData() != nullptr)
        std::memset(data->GetData(), 0, data->GetDataSize());
    texture->AfterLoad(4);
    texture->Apply(false, false);
    // Other kinds keep the filter mode the texture already has.
    if (settings.point)
        texture->SetFilterMode(0);
    return texture;
}

// Bytes from one texel row of the atlas to the next, for example 512 × 4 = 2048. The pitch covers
// the whole atlas, not just the system's rectangle.
int32_t GetAtlasRowPitch(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash)
{
    const EnlightenSystemAtlasInformation* atlas = mapping.FindSystemAtlas(inputSystemHash);
    return atlas != nullptr ? atlas->atlasSize * kBytesPerTexel : 0;
}

void* BuildSystemOutput(SystemAtlasTextureMap& atlases, const EnlightenSceneMapping& mapping,
                        const Hash128& inputSystemHash, AtlasedSystem& system, int outputIndex,
                        const Geo::GeoRGBXTexture* directionality)
{
    const EnlightenSystemInformation* info = mapping.FindSystem(inputSystemHash);
    const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping.GetSystemAtlas(info) : nullptr;
    if (info == nullptr || atlas == nullptr || atlas->atlasSize <= 0)
    {
        // Without a record, WriteOutputs raises no flags and the destructor gives back no uses.
        system.SetAtlasTextures(nullptr);
        return nullptr;
    }
    SystemAtlasTextures* record;
    auto it = atlases.find(atlas->atlasHash);
    if (it != atlases.end())
    {
        record = it->second;
        record->useCount.fetch_add(1, std::memory_order_acq_rel);
    }
    else
    {
        // No increment on this path: a new record already starts with a use count of 1, which
        // stands for this output.
        record = NewWithLabel<SystemAtlasTextures>(kMemGI);
        atlases.emplace(atlas->atlasHash, record);
    }

    // Output 1 has its own irradiance slot; every other index shares slot 0.
    const int slot = outputIndex == 1 ? 1 : 0;
    Texture2D* irradiance = FindTexture(record->textures[slot]);
    if (irradiance == nullptr)
    {
        irradiance = CreateGITexture(atlas->atlasSize, atlas->atlasSize, kGITextureIrradiance, "Zazav GI SystemTex RGBM");
        // Storing 0 after a failed creation makes the next build for this slot try again.
        record->textures[slot] = irradiance != nullptr ? irradiance->GetInstanceID() : 0;
        record->uploadFlags[slot].store(1, std::memory_order_release);
    }
    if (outputIndex == 1)
    {
        Texture2D* direction = FindTexture(record->textures[2]);
        if (direction == nullptr)
            direction = CreateGITexture(atlas->atlasSize, atlas->atlasSize, kGITextureDirectionality,
                                        "Zazav GI SystemTex Directionality");
        if (direction != nullptr && directionality != nullptr && directionality->GetTexels() != nullptr)
        {
            direction->UnshareTextureData();
            uint8_t* image = direction->GetTextureData()->GetData();
            const int32_t rowPitch = atlas->atlasSize * kBytesPerTexel;
            // Only the part of the source inside the atlas is copied.
            const int32_t width = std::min(directionality->GetWidth(), atlas->atlasSize - info->atlasOffsetX);
            const int32_t height = std::min(directionality->GetHeight(), atlas->atlasSize - info->atlasOffsetY);
            if (info->atlasOffsetX >= 0 && info->atlasOffsetY >= 0)
                for (int32_t y = 0; y < height; ++y)
                    std::memcpy(image + size_t(info->atlasOffsetY + y) * size_t(rowPitch) +
                                    size_t(info->atlasOffsetX) * kBytesPerTexel,
                                directionality->GetTexels() + size_t(y) * size_t(directionality->GetWidth()),
                                size_t(width > 0 ? width : 0) * kBytesPerTexel);
        }
        // Kept in the record so that the next system of this atlas adds its rectangle to the same
        // texture.
        record->textures[2] = direction != nullptr ? direction->GetInstanceID() : 0;
        record->uploadFlags[2].store(1, std::memory_order_release);
    }
    system.SetAtlasTextures(record);
    if (irradiance == nullptr)
        return nullptr;
    irradiance->UnshareTextureData();
    if (info->atlasOffsetX < 0 || info->atlasOffsetY < 0 || info->atlasOffsetX >= atlas->atlasSize ||
        info->atlasOffsetY >= atlas->atlasSize)
        return nullptr;
    // In an atlas of 256, offset (32, 16) gives 16 × 256 × 4 + 32 × 4 = 16512 bytes from the
    // start. Rows below it are GetAtlasRowPitch bytes apart.
    return irradiance->GetTextureData()->GetData() +
           size_t(info->atlasOffsetY) * size_t(atlas->atlasSize) * kBytesPerTexel +
           size_t(info->atlasOffsetX) * kBytesPerTexel;
}

void ReleaseAtlasTextures(SystemAtlasTextures& record)
{
    if (record.useCount.load(std::memory_order_acquire) > 0)
    {
        LogErrorF("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    // Ids are looked up again because a texture may already have been destroyed elsewhere. Each
    // one is set to 0 so that a second release finds nothing.
    for (int32_t& id : record.textures)
    {
        if (Texture2D* texture = FindTexture(id))
            DestroySingleObject(texture);
        id = 0;
    }
}

void DestroyAtlasRecord(SystemAtlasTextures* record)
{
    if (record == nullptr)
        return;
    ReleaseAtlasTextures(*record);
    DeleteObjectWithLabel(record, kMemGI);
}

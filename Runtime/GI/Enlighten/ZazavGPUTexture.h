#pragma once

// The GI output textures: one record of three textures per system atlas,
// shared by every system of the atlas, each system writing its own
// rectangle; the kit-facing texture object; the system class that flags
// the atlas textures for upload when the kit wrote new output; the factory
// of GI textures.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Runtime/Utilities/Hash128.h"
#include "platform/gi/UpdateManager.h"

class EnlightenSceneMapping;
class Texture2D;
namespace Geo
{
class GeoRGBXTexture;
}

enum GITextureKind
{
    kGITextureNone = 0,
    kGITextureAlbedo = 1,
    kGITextureEmission = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureInputLighting = 7,
};

// Owned by the runtime manager's atlas map. The upload flags are set on the
// kit's worker and taken on the main thread, so they are exchanged
// atomically; `pixelLock` keeps an upload from reading a rectangle the kit
// is writing.
struct SystemAtlasTextures
{
    int32_t textures[3] = {0, 0, 0}; // instance ids: irradiance 0 and 1, directionality
    std::atomic<uint8_t> uploadFlags[3] = {};
    std::atomic<int32_t> useCount{1};
    std::atomic<int32_t> secondCount{0};
    std::mutex pixelLock;
};

using SystemAtlasTextureMap = std::map<Hash128, SystemAtlasTextures*>;

// A kit system whose outputs live in an atlas record.
class AtlasedSystem final : public Enlighten::CpuSystem
{
public:
    AtlasedSystem(const Enlighten::InputWorkspace* workspace, const void* visibility)
        : CpuSystem(workspace, visibility)
    {
    }
    // One use of the record per output.
    ~AtlasedSystem() override;
    // Writes only when the first solution space has new output, then flags
    // the irradiance textures.
    void WriteOutputs() override;

    SystemAtlasTextures* GetAtlasTextures() const { return m_Atlas.load(std::memory_order_acquire); }
    // Set on the main thread while the kit's worker may already run the
    // system's output step.
    void SetAtlasTextures(SystemAtlasTextures* record) { m_Atlas.store(record, std::memory_order_release); }

private:
    std::atomic<SystemAtlasTextures*> m_Atlas{nullptr};
};

class ZazavGPUTexture final : public Enlighten::IGpuTexture
{
public:
    // Null for a null updater or when the kit's allocator refuses.
    static ZazavGPUTexture* Create(Enlighten::IGpuTextureUpdater* updater);
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

    explicit ZazavGPUTexture(Enlighten::IGpuTextureUpdater* updater) : m_Updater(updater) {}
    ~ZazavGPUTexture() override = default;

private:
    Enlighten::IGpuTextureUpdater* m_Updater;
};

inline ZazavGPUTexture* CreateZazavGPUTexture(Enlighten::IGpuTextureUpdater* updater)
{
    return ZazavGPUTexture::Create(updater);
}

// A hidden, never saved RGBA32 texture without mipmaps, cleared and uploaded
// once, set up for its kind; null when the texture module refuses the size.
Texture2D* CreateGITexture(int width, int height, int kind, const char* name);

// The atlas size of the system's atlas times 4, 0 without an atlas entry.
int32_t GetAtlasRowPitch(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash);

// Finds or makes the atlas record, makes its irradiance texture (and for
// output 1 the directionality texture, into which the system's
// directionality source is copied) and answers the first texel of the
// system's rectangle; null when the mapping has no atlas for the system.
void* BuildSystemOutput(SystemAtlasTextureMap& atlases, const EnlightenSceneMapping& mapping,
                        const Hash128& inputSystemHash, AtlasedSystem& system, int outputIndex,
                        const Geo::GeoRGBXTexture* directionality);

// Destroys the three textures unless the record is still in use (then logs
// "Attempting to release atlas texture that is in use. Cannot release
// texture.").
void ReleaseAtlasTextures(SystemAtlasTextures& record);
// Releases the textures and frees the record.
void DestroyAtlasRecord(SystemAtlasTextures* record);

/*
 * Keeps texture traffic in public vectors and counters: each override appends a record or bumps a
 * count in call order, and a test reads them off the device afterwards. The scoped class points
 * the current and the real device at one such object for the length of a block, then puts the
 * earlier pointers back. It owns neither device, so the one passed in must outlive it.
 */
#pragma once

// A null device that records what the texture and render-texture code asks
// of it: sampler parameters, uploads, deletions and texture names.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

class TextureRecordingGfxDevice : public NullGfxDevice
{
public:
    struct Params
    {
        TextureID id;
        GfxTextureParams params;
    };
    struct Upload
    {
        TextureID id;
        int width, height, format, mipCount;
        uint32_t flags;
        std::vector<uint8_t> data;
    };

    std::vector<Params> params;
    std::vector<Upload> uploads;
    std::vector<TextureID> deleted;
    int releasedTextureData = 0;
    int resolves = 0;

    void SetTextureParams(TextureID texture, const GfxTextureParams& p) override { params.push_back({texture, p}); }
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace) override
    {
        // The payload starts empty, so a call with null data or no bytes still leaves a record.
        Upload u{texture, width, height, format, mipCount, uploadFlags, {}};
        if (data != nullptr && dataSize > 0)
            u.data.assign(data, data + dataSize);
        uploads.push_back(std::move(u));
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }
    void ReleaseSharedTextureData(ThreadSharedObject* data) override
    {
        releasedTextureData++;
        NullGfxDevice::ReleaseSharedTextureData(data);
    }
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override { resolves++; }
};

// Installs a device as both the current and the real one while it lives.
class ScopedTestGfxDevice
{
public:
    explicit ScopedTestGfxDevice(GfxDevice& device)
        : m_PreviousCurrent(GetGfxDeviceUnchecked()), m_PreviousReal(GetRealGfxDeviceUnchecked())
    {
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
    }
    // Restores what the constructor found, so nested scopes must end in reverse order.
    ~ScopedTestGfxDevice()
    {
        SetGfxDevice(m_PreviousCurrent);
        SetRealGfxDevice(m_PreviousReal);
    }

private:
    GfxDevice* m_PreviousCurrent;
    GfxDevice* m_PreviousReal;
};

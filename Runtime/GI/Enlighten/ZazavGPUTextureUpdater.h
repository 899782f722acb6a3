#pragma once

// What the kit writes one system's output through: a window onto the
// system's rectangle of its atlas texture's CPU image.

#include <cstdint>

#include "platform/gi/UpdateManager.h"

struct SystemAtlasTextures;

class ZazavGPUTextureUpdater final : public Enlighten::IGpuTextureUpdater
{
public:
    // Through the kit's allocator; null when it refuses. `record` (may be
    // null) is the atlas whose upload a write must not overlap.
    static ZazavGPUTextureUpdater* Create(int32_t formatCode, int32_t rowPitch, int32_t width, int32_t height,
                                          void* texels, int32_t colorSpace, int32_t outputIndex,
                                          SystemAtlasTextures* record);
    void Release() override;

    void* GetTexels() override { return m_Texels; }
    int32_t GetPitch() const override { return m_RowPitch; }
    int32_t GetMipCount() const override { return 0; }
    int32_t GetSliceCount() const override { return 1; }
    // The kit brackets its writes with these: the main thread's upload of
    // the same atlas waits for a write in progress.
    void BeginUpdate() override;
    void EndUpdate() override;
    void Lock() override {}
    void Unlock() override {}
    bool CheckFormat(int32_t format) const override { return format == m_FormatCode; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColorSpace() const { return m_ColorSpace; }
    int32_t GetOutputIndex() const { return m_OutputIndex; }
    int32_t GetFixedValue() const { return m_Fixed; } // 5, what the kit expects here

    ZazavGPUTextureUpdater() = default;
    ~ZazavGPUTextureUpdater() override = default;

private:
    int32_t m_FormatCode = 3;
    int32_t m_RowPitch = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    void* m_Texels = nullptr;
    int32_t m_ColorSpace = 0;
    int32_t m_Fixed = 5;
    int32_t m_OutputIndex = 0;
    SystemAtlasTextures* m_Record = nullptr;
};

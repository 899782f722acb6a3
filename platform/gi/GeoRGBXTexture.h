#pragma once

// The kit's RGBX texture and its chunked container: "FORM" with its content
// length, form type "RTEX", then chunks (four-character id, 32-bit length of
// what follows the 8-byte header): "VERS" holds a version, "BODY" width,
// height, two further values and width × height 4-byte texels; other ids
// are skipped.

#include <cstdint>

namespace Geo
{
class IGeoStream;

class GeoRGBXTexture
{
public:
    static constexpr uint32_t kVersion = 1;

    // Through the kit's allocator; null when it refuses.
    static GeoRGBXTexture* Create();
    // Destroys and frees the texture.
    void Release();

    // False on a stream that is not a texture ("Stream is not a
    // GeoRGBXTexture object"), without a body, or that fails on the way.
    // The second argument is the kit's load flag; only -1 is used.
    bool Load(IGeoStream& stream, int flags);
    bool Save(IGeoStream& stream) const;

    // Replaces the texels (zeroed); false when the size is negative or the
    // allocator refuses.
    bool Resize(int32_t width, int32_t height);

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    uint32_t* GetTexels() { return m_Texels; }
    const uint32_t* GetTexels() const { return m_Texels; }
    uint32_t m_ValueA = 0;
    uint32_t m_ValueB = 0;
    uint32_t m_Version = kVersion;

private:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture() = default;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t* m_Texels = nullptr;
};
} // namespace Geo

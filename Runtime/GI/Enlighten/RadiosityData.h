#pragma once

// What a radiosity system's GI data files hold on the engine side: the
// texel group map ("ecm") and the visibility block ("vis"), with their
// readers. Both check every length from the file against the bytes left
// before allocating.

#include <cstdint>

namespace Geo
{
class IGeoStream;
}

// width × height signed 32-bit group values, row by row; owned.
class TexelGroupMap
{
public:
    TexelGroupMap() = default;
    ~TexelGroupMap();
    TexelGroupMap(const TexelGroupMap&) = delete;
    TexelGroupMap& operator=(const TexelGroupMap&) = delete;

    // A size whose product is not positive succeeds with no values.
    bool Read(Geo::IGeoStream& stream);
    bool Write(Geo::IGeoStream& stream) const;
    // Replaces the values (zeroed); false for a negative size.
    bool Resize(int32_t width, int32_t height);

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t* GetData() { return m_Data; }
    const int32_t* GetData() const { return m_Data; }

private:
    void FreeData();

    int32_t* m_Data = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The visibility block: V bytes at alignment 16 through the kit's allocator
// (tag "visLength 16"), freed with FreeVisibilityData. Null when the length
// goes past the data or the stream failed.
void* ReadVisibilityData(Geo::IGeoStream& stream);
bool WriteVisibilityData(Geo::IGeoStream& stream, const void* data, uint32_t length);
void FreeVisibilityData(void* data);

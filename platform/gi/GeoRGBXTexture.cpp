/*
 * Creates, loads and saves RGBX textures in a chunked container. Load and Save mirror each other:
 * numbers go through the stream as raw memory, in the machine's own byte order, while ids are
 * plain characters. Both the object and its texels come from the kit's allocator, so a texture
 * starts with Create and ends with Release, never with new and delete.
 */
#include "platform/gi/GeoRGBXTexture.h"

#include <cstring>
#include <new>

#include "platform/gi/GeoCore.h"
#include "platform/gi/GeoStream.h"

namespace Geo
{
namespace
{
constexpr char kTag[] = "GeoRGBXTexture";

bool ReadU32(IGeoStream& stream, uint32_t& value)
{
    return stream.Read(&value, 4, 1) == 1;
}

bool WriteU32(IGeoStream& stream, uint32_t value)
{
    return stream.Write(&value, 4, 1) == 1;
}

bool WriteId(IGeoStream& stream, const char* id)
{
    return stream.Write(id, 1, 4) == 4;
}
} // namespace

GeoRGBXTexture* GeoRGBXTexture::Create()
{
    void* memory = GeoAlloc(sizeof(GeoRGBXTexture), alignof(GeoRGBXTexture), kTag);
    return memory != nullptr ? new (memory) GeoRGBXTexture() : nullptr;
}

// The destructor does not free the texels, so they go first, while the member can still be read.
// The object must not be touched after this call.
void GeoRGBXTexture::Release()
{
    GeoFree(m_Texels, kTag);
    this->~GeoRGBXTexture();
    GeoFree(this, kTag);
}

bool GeoRGBXTexture::Resize(int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        return false;
    // Multiplied in 64 bits, as two large sides would overflow 32.
    uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    uint32_t* texels = nullptr;
    if (count > 0)
    {
        // The new block is obtained before the old one is freed, so when the allocator refuses,
        // the texture keeps its size and texels.
        texels = static_cast<uint32_t*>(GeoAlloc(count * 4, 16, kTag));
        if (texels == nullptr)
            return false;
        std::memset(texels, 0, count * 4);
    }
    GeoFree(m_Texels, kTag);
    // Null when either side is 0; the size is still recorded.
    m_Texels = texels;
    m_Width = width;
    m_Height = height;
    return true;
}

// Walks the chunks in any order; a repeated chunk replaces the earlier one. When this returns
// false, whatever was read before the failure stays in the object. The load flag is ignored.
bool GeoRGBXTexture::Load(IGeoStream& stream, int)
{
    char id[4];
    uint32_t formLength = 0;
    char formType[4];
    if (stream.Read(id, 1, 4) != 4 || std::memcmp(id, "FORM", 4) != 0 || !ReadU32(stream, formLength) ||
        stream.Read(formType, 1, 4) != 4 || std::memcmp(formType, "RTEX", 4) != 0)
    {
        GeoError("Stream is not a GeoRGBXTexture object");
        return false;
    }
    // The form length counts from the form type, whose 4 bytes have already been read, hence the
    // -4. For a 2x2 texture at the start of a stream the position is 12 and the length 56, so the
    // form ends at 12 - 4 + 56 = 64.
    uint64_t formEnd = stream.GetPosition() - 4 + formLength;
    bool haveBody = false;
    // Goes on only while a whole 8-byte chunk header still fits in the form.
    while (stream.IsOk() && stream.GetPosition() + 8 <= formEnd)
    {
        uint32_t chunkLength = 0;
        if (stream.Read(id, 1, 4) != 4 || !ReadU32(stream, chunkLength))
            return false;
        uint64_t chunkEnd = stream.GetPosition() + chunkLength;
        if (chunkEnd > formEnd)
            return false;
        if (std::memcmp(id, "VERS", 4) == 0)
        {
            if (chunkLength < 4 || !ReadU32(stream, m_Version))
                return false;
        }
        else if (std::memcmp(id, "BODY", 4) == 0)
        {
            int32_t size[2];
            uint32_t values[2];
            // Two sizes and two values take 16 bytes. Testing for them first also keeps
            // `chunkLength - 16u` below from wrapping.
            if (chunkLength < 16 || stream.Read(size, 4, 2) != 2 || stream.Read(values, 4, 2) != 2)
                return false;
            // The texels must lie inside the chunk before any storage is taken.
            if (size[0] < 0 || size[1] < 0 ||
                static_cast<uint64_t>(size[0]) * static_cast<uint64_t>(size[1]) * 4 > chunkLength - 16u ||
                !Resize(size[0], size[1]))
                return false;
            size_t count = static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]);
            if (count > 0 && stream.Read(m_Texels, 4, count) != count)
                return false;
            m_ValueA = values[0];
            m_ValueB = values[1];
            haveBody = true;
        }
        else
        {
            GeoConsole("Unknown block : %c%c%c%c\n", id[0], id[1], id[2], id[3]);
        }
        // Moves on by the declared length, not by what was read, which skips unknown chunks and
        // any extra bytes in known ones.
        stream.SetPosition(chunkEnd);
    }
    // A body is required, a version chunk is not.
    return haveBody && stream.IsOk();
}

bool GeoRGBXTexture::Save(IGeoStream& stream) const
{
    uint64_t texelBytes = static_cast<uint64_t>(m_Width) * static_cast<uint64_t>(m_Height) * 4;
    uint32_t bodyLength = static_cast<uint32_t>(16 + texelBytes);
    // Form type, then the version chunk (8-byte header and 4 bytes), then the body chunk. For 2x2
    // texels the body is 16 + 16 = 32 and the form 4 + 12 + 40 = 56.
    uint32_t formLength = 4 + (8 + 4) + (8 + bodyLength);
    int32_t size[2] = {m_Width, m_Height};
    uint32_t values[2] = {m_ValueA, m_ValueB};
    bool ok = WriteId(stream, "FORM") && WriteU32(stream, formLength) && WriteId(stream, "RTEX") &&
              WriteId(stream, "VERS") && WriteU32(stream, 4) && WriteU32(stream, m_Version) &&
              WriteId(stream, "BODY") && WriteU32(stream, bodyLength) && stream.Write(size, 4, 2) == 2 &&
              stream.Write(values, 4, 2) == 2;
    // An empty texture has null texels, so there is nothing to write.
    if (ok && texelBytes > 0)
        ok = stream.Write(m_Texels, 4, texelBytes / 4) == texelBytes / 4;
    return ok && stream.IsOk();
}
} // namespace Geo

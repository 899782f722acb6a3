#pragma once

// PNG and JPEG byte streams into the pixels of a Texture2D, and images into
// PNG files. Decoders wrap libpng and libjpeg-turbo; their errors never
// escape (a long jump back into the decoder marks it failed). Downloaded
// bytes are untrusted: every failure ends in the placeholder image or false.

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"

class ImageReference;
class Texture2D;

class ImageDecoder
{
public:
    typedef size_t (*ReadFunction)(void* user, void* destination, size_t bytes);

    ImageDecoder() = default;
    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    void SetSource(ReadFunction read, void* user)
    {
        m_Read = read;
        m_User = user;
        ReadHeader();
    }
    // Reads from (bytes, length) in memory.
    void SetMemorySource(const uint8_t* bytes, size_t length);
    virtual void ReadHeader() = 0;
    // All rows into `destination` in `format`; with flip the first file row
    // lands in row height - 1.
    virtual void Decode(uint8_t* destination, int rowBytes, bool flip, int format) = 0;

    bool IsFailed() const { return m_Failed; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    size_t ReadSource(void* destination, size_t bytes)
    {
        return m_Read != nullptr ? m_Read(m_User, destination, bytes) : 0;
    }

protected:
    void Fail()
    {
        m_Failed = true;
        m_Width = m_Height = 0;
    }
    bool m_Failed = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    ReadFunction m_Read = nullptr;
    void* m_User = nullptr;
    const uint8_t* m_MemoryBytes = nullptr;
    size_t m_MemoryRemaining = 0;
    bool m_StrictCRC = false;

private:
    static size_t ReadMemory(void* user, void* destination, size_t bytes);
};

class PngDecoder : public ImageDecoder
{
public:
    ~PngDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int rowBytes, bool flip, int format) override;

private:
    void Destroy();
    void* m_Png = nullptr;
    void* m_Info = nullptr;
};

class JpegDecoder : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int rowBytes, bool flip, int format) override;

private:
    void Destroy();
    struct State;
    State* m_State = nullptr;
};

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress, bool markNonReadable);
bool LoadImageIntoTextureAndUpload(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress,
                                   bool markNonReadable);
bool EncodeImageToPng(const ImageReference& image, dynamic_array<uint8_t>& output);
bool EncodeImageToPngFile(const ImageReference& image, const char* path);

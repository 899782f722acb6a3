#pragma once

// CPU pixel images: ImageReference (a view of pixels that live elsewhere)
// and Image (owns its buffer), the byte sizes of images and mip chains, the
// blit entry with its four modes, mip-chain generation and the row helpers
// used when compressed or padded texture data is assembled. Row 0 is the
// bottom row of the picture, as in texture data.
//
// Sections: sizes; ImageReference; Image; chain and block helpers.

#include <cstddef>
#include <cstdint>

// ---- sizes ----
int MipLevelCount(int width, int height, int depth);
int ImageByteSize(int width, int height, int format);
int MipChainOffset(int width, int height, int format, int levels);
int MipChainByteSize(int width, int height, int format);
// The same sums in 64 bits, for callers that must refuse an overflow.
int64_t ImageByteSize64(int width, int height, int format);
int64_t MipChainOffset64(int width, int height, int format, int levels);

// Formats a CPU image accepts: 1-8, 13-21, 23, 1000 (and the blit core's
// luminance 1001).
bool IsImageCapableFormat(int format);

// ---- ImageReference ----
class ImageReference
{
public:
    ImageReference() = default;
    // Keeps the pointer only for a positive size in an image-capable format.
    ImageReference(int width, int height, int rowBytes, int format, void* data);

    int GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetRowPtr(int row) const { return m_Data + ptrdiff_t(row) * m_RowBytes; }
    bool HasData() const { return m_Data != nullptr; }

    // Copies `source` into this image, converting the format. Mode 0 copies
    // the overlap unscaled, 1 rescales by point sampling, 2 bilinearly, 3
    // with the filtered resampler (sRGB matters only there).
    void BlitImage(const ImageReference& source, int mode = 0, bool sRGB = false);
    // The same with the blit core's argument order.
    static void BlitImage(const ImageReference& source, ImageReference& destination, int mode)
    {
        destination.BlitImage(source, mode, false);
    }
    ImageReference ClipRect(int x, int y, int width, int height) const;
    // Copies `source` with its lower-left corner at (x, y) of `destination`.
    static void BlitAt(const ImageReference& source, int x, int y, ImageReference& destination);
    static void BlitImageAt(const ImageReference& source, ImageReference& destination, int x, int y)
    {
        BlitAt(source, x, y, destination);
    }
    // Colour with red in bits 0-7 .. alpha in 24-31; mask bit 0 colour
    // channels, bit 1 alpha.
    void Clear(uint32_t color32, int channelMask);
    static void ClearImage(ImageReference& image, uint32_t color32, int channelMask)
    {
        image.Clear(color32, channelMask);
    }
    void FlipVertical();
    static void FlipImageY(ImageReference& image) { image.FlipVertical(); }

protected:
    int32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

// ---- Image ----
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    void Reset(int width, int height, int format, bool exact);
    void Assign(const ImageReference& source, bool exact);
    void Rebuild(const ImageReference& source, int width, int height, int format, int mode);
    void Reformat(int width, int height, int format, int mode);

private:
    void Allocate();
    void Free();
};

// ---- chain and block helpers ----
// Rebuilds levels 1 .. mipCount-1 from level 0 (the whole chain at most):
// storage sized for fewer levels than the whole chain is never written past.
void BuildMipChain(uint8_t* data, int width, int height, int depth, int format, int mipCount = INT32_MAX);
// Copies whole block rows into the corner of a larger (or smaller) level.
// Levels may hold fewer bytes than their blocks span (an odd side's size
// counts pixels): nothing beyond sourceBytes is read, nothing beyond
// destinationBytes written, and missing source bytes copy as 0.
void CopyBlockRows(int format, const uint8_t* source, size_t sourceBytes, int sourceWidth, int sourceHeight,
                   uint8_t* destination, size_t destinationBytes, int destinationWidth, int destinationHeight,
                   bool zeroFill);
void ExpandBC1ToBC3Blocks(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth);
void PadImageEdges(ImageReference& image, int validWidth, int validHeight);
void UnpackNormalMapAG(ImageReference& image);

// A row converter between two formats of the blit core: direct for the
// pairs that have one, else through ARGB32.
struct RowConverter
{
    int from = 0;
    int to = 0;
    void operator()(const uint8_t* source, uint8_t* destination, int count) const;
    explicit operator bool() const { return from != 0 && to != 0; }
};
RowConverter GetRowConverter(int fromFormat, int toFormat);

// Half-float conversions shared by the blitters and the mip builder.
float HalfToFloat(uint16_t h);
// Rounds the dropped mantissa bits half up.
uint16_t FloatToHalfRounded(float f);
// Truncates the mantissa (the table-driven conversion).
uint16_t FloatToHalfTruncated(float f);

#pragma once

// Reading and writing single pixels and rectangles of CPU texture memory in
// every uncompressed format and, for reads, the compressed formats with a
// CPU decoder (ETC, ETC2, ASTC; PVRTC for whole-image rectangles). Rows are
// counted from the first stored row; rectangles are row-major from row y
// upward. Errors are logged (type error, no instance id) before any write,
// so a failed call changes nothing. Stateless; any thread.

#include <cstdint>

#include "Runtime/Math/Color.h"

class ImageReference;

void EncodePixel32(uint8_t* pixel, ColorRGBA32 color, int format);
void EncodePixelFloat(uint8_t* pixel, const ColorRGBAf& color, int format);
// Unsupported formats log and leave `out` as it was.
void DecodePixel32(const uint8_t* pixel, int format, ColorRGBA32& out);
void DecodePixelFloat(const uint8_t* pixel, int format, ColorRGBAf& out);

// The coordinate rules of single-pixel access: clamp into 0..size-1, or wrap.
int ResolvePixelCoordinate(int v, int size, bool clamp);

void SetImagePixel(ImageReference& image, int x, int y, bool clamp, const ColorRGBAf& color);
ColorRGBAf GetImagePixel(const uint8_t* data, int width, int height, int format, bool clamp, int x, int y);
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u, float v);
bool GetImagePixels(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h,
                    ColorRGBAf* out);
bool GetImagePixels32(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h,
                      ColorRGBA32* out);
bool SetImagePixels(uint8_t* data, int width, int height, int format, int x, int y, int w, int h, int colorCount,
                    const ColorRGBAf* colors);

// The blocks covering a rectangle, decoded into a TempAlloc RGBA32 buffer
// the caller frees with FreeDecodedRegion. `edge` is the block footprint
// (the image width for PVRTC, which decodes whole); the buffer starts at
// (x, y) rounded down to the footprint and is `width` pixels wide.
struct DecodedRegion
{
    uint8_t* buffer = nullptr;
    int edge = 1;
    int originX = 0, originY = 0;
    int width = 0, height = 0;
    bool isFloat = false;
};
DecodedRegion DecodeCompressedRegion(const uint8_t* data, int width, int height, int format, int x, int y, int w,
                                     int h);
void FreeDecodedRegion(DecodedRegion& region);

// Compressed formats whose pixels can be read one by one (ETC, ETC2, ASTC).
bool IsDecodablePixelFormat(int format);

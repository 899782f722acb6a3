#pragma once

// Per-format facts of TextureFormat: bytes per pixel, validity, compression,
// alpha, half/float, size alignment and software block sizes. Stateless and
// never failing: an unknown value answers "no" (or the default column).

#include <cstdint>

#include "Runtime/Utilities/PixelFormatLayout.h"

int GetBytesFromTextureFormat(int format);
int GetRowSize(int width, int format);
bool IsValidTextureFormat(int format);
bool IsCompressedTextureFormat(int format);
bool HasAlphaTextureFormat(int format);
bool IsHalfTextureFormat(int format);
bool IsFloatTextureFormat(int format);
bool IsHDRTextureFormat(int format);
int GetTextureSizeAlignment(int format);
int GetDecompressionBlockSize(int format);
// Render-texture formats 1 (depth) and 3 (shadow map).
bool IsDepthRenderTextureFormat(int renderTextureFormat);
// The format's name ("RGBA32", "ETC_RGB4", ...), "" for values without one.
const char* GetTextureFormatName(int format);
// The descriptor the floating-point converter works with; formats without
// one of their own share the default (RGBA32's).
const PixelFormatLayout& GetPixelFormatDescriptor(int format);

#pragma once

// The filtered image resampler behind BlitImage mode 3: separable filtering
// of 8-bit or 32-bit float channels with clamp-to-edge addressing.

#include <cstddef>

enum : int
{
    kResampleUInt8 = 0,
    kResampleFloat32 = 3,
    kResampleAlphaPremultiplied = 1,
    kResampleEdgeClamp = 1,
};

// Filters: 1 box, 2 triangle, 3 cubic B-spline, 4 Catmull-Rom, 5
// Mitchell-Netravali (B = C = 1/3), 6 the Mitchell kernel raised and
// rescaled. Colour space 1 filters 8-bit colour channels in linear light.
struct ResampleAllocator
{
    void* (*allocate)(size_t size, void* user);
    void (*free)(void* block, void* user);
    void* user;
};

// 1 on success; 0 when refused (channel count negative or above 64, a
// filter above 6, the alpha index not below the channel count, sizes not
// positive) or when scratch memory cannot be had.
int ResampleImagePixels(const void* source, int sourceWidth, int sourceHeight, int sourceStride, void* destination,
                        int destinationWidth, int destinationHeight, int destinationStride, int elementType,
                        int channels, int alphaChannel, int flags, int edgeModeH, int edgeModeV, int filterH,
                        int filterV, int colorSpace, const ResampleAllocator* allocator);

// The kernel of a filter at x (exposed for tests).
float ResampleFilterKernel(int filter, float x);
float ResampleFilterSupport(int filter);

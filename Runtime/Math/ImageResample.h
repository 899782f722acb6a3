#pragma once

// Image scaling for the scaled blits and atlas packing, on the bundled
// resizer whose filter table carries one engine kernel more (6).

#include <cstdint>

// A fixed underlying type: filter numbers come from data and are checked
// by the resizer, so any number must be a valid value.
enum ResampleFilter : int
{
    kResampleFilterDefault = 0,
    kResampleFilterBox = 1,
    kResampleFilterTriangle = 2,
    kResampleFilterCubicBSpline = 3,
    kResampleFilterCatmullRom = 4,
    kResampleFilterMitchell = 5,
    kResampleFilterMitchellNonNegative = 6,
    kResampleFilterCount = 7
};

// Weight of kernel 6 at distance x (sign ignored); 0 from |x| = 2 on.
float NonNegativeMitchellWeight(float x);

// The filter the scaled blit asks for on one axis: shrinking picks kernel 6
// for the texture formats that must not ring below zero, else Mitchell;
// enlarging picks the cubic B-spline.
ResampleFilter ChooseResampleFilter(int sourceSize, int destinationSize, int textureFormat);

// 8-bit images with `channels` interleaved channels (1-4), linear colour
// space, edges clamped. A filter outside 0..6, a size or stride that does
// not fit, or a null image is refused (false), nothing written.
bool ResizeImage8(const uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride, uint8_t* destination,
                  int destinationWidth, int destinationHeight, int destinationStride, int channels,
                  ResampleFilter horizontalFilter, ResampleFilter verticalFilter);

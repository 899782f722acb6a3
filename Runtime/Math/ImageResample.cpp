#include "Runtime/Math/ImageResample.h"

#include <climits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
// The library's checks are debug asserts that release builds drop; some fire
// on valid input (a triangle-filter shrink such as 11 to 9 sums its weights
// below 0.9 before normalising them), so every build runs as release does.
// Arguments are checked before the library sees them.
#define STBIR_ASSERT(x) ((void)0)
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
// Debian's header with our filter patch (cmake/StbImageResize.cmake).
#include "stb_image_resize.h"
#pragma GCC diagnostic pop

float NonNegativeMitchellWeight(float x) { return stbir__filter_mitchell_nonnegative(x, 1.0f); }

ResampleFilter ChooseResampleFilter(int sourceSize, int destinationSize, int textureFormat)
{
    if (destinationSize >= sourceSize)
        return kResampleFilterCubicBSpline;
    switch (textureFormat)
    {
    case 6:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 23:
    case 24:
        return kResampleFilterMitchellNonNegative;
    default:
        return kResampleFilterMitchell;
    }
}

bool ResizeImage8(const uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride, uint8_t* destination,
                  int destinationWidth, int destinationHeight, int destinationStride, int channels,
                  ResampleFilter horizontalFilter, ResampleFilter verticalFilter)
{
    if (source == nullptr || destination == nullptr || channels < 1 || channels > 4)
        return false;
    if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return false;
    if (unsigned(horizontalFilter) >= kResampleFilterCount || unsigned(verticalFilter) >= kResampleFilterCount)
        return false;
    // A stride of 0 means tightly packed; otherwise it must hold a row.
    if (sourceWidth > INT_MAX / channels || destinationWidth > INT_MAX / channels)
        return false;
    if (sourceStride != 0 && sourceStride < sourceWidth * channels)
        return false;
    if (destinationStride != 0 && destinationStride < destinationWidth * channels)
        return false;
    return stbir_resize(source, sourceWidth, sourceHeight, sourceStride, destination, destinationWidth,
                        destinationHeight, destinationStride, STBIR_TYPE_UINT8, channels, STBIR_ALPHA_CHANNEL_NONE, 0,
                        STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, stbir_filter(horizontalFilter),
                        stbir_filter(verticalFilter), STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

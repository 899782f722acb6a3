#pragma once

// The post-processing of a GI albedo or emission capture: the capture comes
// back A, R, G, B and is rotated to R, G, B, A; dilation fills the texels no
// triangle covered from their covered 3 × 3 neighbours (of the same texel
// group when a group map is given); 2 × 2 reductions bring it to the
// system's resolution. And the device check of the albedo capture.

#include <cstdint>

class TexelGroupMap;

// b0 b1 b2 b3 → b1 b2 b3 b0 for every texel.
void ConvertARGBToRGBA(uint8_t* pixels, int32_t width, int32_t height);
// One pass from source to destination (both width × height texels of 4
// bytes, rows `rowStride` texels apart); then swaps the two handles, so the
// latest result is in `source`. A texel left uncovered keeps what the
// destination held.
void DilateGIImage(uint8_t*& source, uint8_t*& destination, int32_t width, int32_t height, int32_t rowStride,
                   const TexelGroupMap* groups);
// One 2 × 2 reduction in place; output rows half the input stride apart.
void DownsampleGIImage(uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride);
// Dilation passes, then reductions, into `destination` ((width >>
// reductions) × (height >> reductions) texels). The two scratch buffers
// come from the temporary allocator once, whatever the pass count.
void PostProcessGIImage(const uint8_t* image, int32_t width, int32_t height, int reductions, int dilationPasses,
                        uint8_t* destination, const TexelGroupMap* groups);

// False, with "Error: Global Illumination requires a graphics device to
// render albedo." logged, when there is no device or it renders nothing.
bool CheckGIAlbedoDevice();

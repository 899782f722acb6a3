#pragma once

// Software decoder of PVRTC (2 and 4 bits per pixel) into RGBA32. The block
// grid is max(width / 8, 2) (2 bpp) or max(width / 4, 2) (4 bpp) blocks
// across and max(height / 4, 2) down, stored in Morton order (the y bit
// below the x bit; on a non-square grid the remaining bits of the larger
// side follow). Each pixel blends the bilinearly upscaled colours A and B of
// the four blocks around it by its modulation weight; neighbours wrap around
// the image edges. Writes min(width, destWidth) x min(height, destHeight)
// pixels, rows destWidth pixels apart. Stateless, re-entrant.

#include <cstddef>
#include <cstdint>

// Bytes of a PVRTC level of width x height.
size_t PVRTCDataSize(int width, int height, bool twoBitsPerPixel);

// `useNeighbourCache` false unpacks the four neighbouring blocks for every
// pixel (the reference the cache is measured against); the results agree.
void DecodePVRTC(uint8_t* destination, const uint8_t* source, int width, int height, int destWidth, int destHeight,
                 bool twoBitsPerPixel, bool useNeighbourCache = true);

#pragma once

// Decoding of 2D ASTC data (LDR profile, 8-bit channels) through Debian's
// libastcenc. One decompression-only codec context per footprint is made
// on first use (std::call_once); a context decodes one image at a time, so
// calls on one footprint are serialised. Callable from any thread.

#include <cstddef>
#include <cstdint>

namespace astc
{
// Whether (blockX, blockY) is a 2D footprint the codec decodes (4x4 .. 12x12).
bool IsSupportedFootprint(int blockX, int blockY);

// Decodes ceil(width/blockX) x ceil(height/blockY) 16-byte blocks in row
// order from `source` (`sourceSize` bytes, at least that many blocks) into
// `destination`, RGBA8 pixels in rows `destRowPixels` apart; at most
// destWidth x destHeight pixels are written. False (nothing written) for an
// unsupported footprint, short source or codec failure.
bool DecompressImage(int blockX, int blockY, const uint8_t* source, size_t sourceSize, int width, int height,
                     uint8_t* destination, int destWidth, int destHeight);

// Bytes of the blocks covering width x height.
size_t CompressedSize(int blockX, int blockY, int width, int height);
} // namespace astc

#pragma once

// The CPU decompression fall-back: one compressed level into RGBA32 pixels,
// for devices that cannot sample a format and for CPU-side reads. Callers
// size the destination with sides raised to multiples of
// GetDecompressionBlockSize(format). Re-entrant; any thread.

#include <cstdint>

// `source` is one level of width x height; `destination` gets RGBA32 rows of
// destWidth pixels. False, with the destination untouched, for a format this
// build cannot decode.
bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, int destWidth,
                                   int destHeight, uint8_t* destination);
// Whether DecompressNativeTextureFormat decodes the format.
bool CanDecompressNativeTextureFormat(int format);
// The console line (no log record) the device prints before decoding.
void PrintDecompressionWarning(int format);

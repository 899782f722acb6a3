#pragma once

// CRC-32 (the zlib/PNG polynomial), as bundles store it for their
// uncompressed content.

#include <cstddef>
#include <cstdint>

// Continues `crc` (0 to start) over the bytes.
uint32_t ComputeCRC32(const void* data, size_t length, uint32_t crc = 0);

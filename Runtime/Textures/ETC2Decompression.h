#pragma once

// Software decoders of the ETC1, ETC2 and EAC block formats into RGBA32.
// `source` holds ceil(width/4) x ceil(height/4) blocks in row order (8 bytes
// a block for RGB and RGBA1, 16 for RGBA8); the destination rows are
// `destWidth` pixels apart and blocks past `destWidth` x `destHeight` are
// clipped. Every 64-bit pattern is a valid block. Stateless, re-entrant.

#include <cstdint>

void DecodeETC2RGB(uint8_t* destination, const uint8_t* source, int width, int height, int destWidth, int destHeight);
void DecodeETC2RGBA1(uint8_t* destination, const uint8_t* source, int width, int height, int destWidth,
                     int destHeight);
void DecodeETC2RGBA8(uint8_t* destination, const uint8_t* source, int width, int height, int destWidth,
                     int destHeight);

#pragma once

// Fresh random UUIDs, as 16 bytes in their standard order.

#include <cstdint>

void CreatePlatformUUID(uint8_t out[16]);

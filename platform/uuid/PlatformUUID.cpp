/*
 * Fills the caller's 16 bytes with a random libuuid UUID.
 */
#include "platform/uuid/PlatformUUID.h"

#include <cstring>
#include <uuid/uuid.h>

void CreatePlatformUUID(uint8_t out[16])
{
    uuid_t id;
    uuid_generate_random(id);
    std::memcpy(out, id, 16);
}

/*
 * Draws 1000 UUIDs and checks the version nibble and variant bits of each; a set, which drops
 * duplicates, then shows that no two were equal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/uuid/PlatformUUID.h"

TEST(PlatformUUID, RandomVersionFourAndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
    {
        uint8_t id[16];
        CreatePlatformUUID(id);
        EXPECT_EQ(id[6] >> 4, 4);          // version 4
        EXPECT_EQ(id[8] & 0xC0, 0x80);     // RFC 4122 variant
        seen.insert(std::string(reinterpret_cast<char*>(id), 16));
    }
    EXPECT_EQ(seen.size(), 1000u);
}

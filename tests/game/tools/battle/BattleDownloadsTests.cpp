// The headless battle's downloads reach only local files: which URLs name
// a file, and where.
#include <gtest/gtest.h>

#include "tools/battle/BattleDownloads.h"

namespace
{
TEST(BattleDownloads, OnlyALocalFileUrlNamesAFile)
{
    const struct
    {
        const char* url;
        const char* path;
    } cases[] = {
        {"file:///data/Raw/sounds/common.bundle", "/data/Raw/sounds/common.bundle"},
        {"file://localhost/data/a.bundle", "/data/a.bundle"},
        {"file:///my%20data/a%2Fb", "/my data/a/b"},
        {"file:///bad%zzescape", "/bad%zzescape"},
        {"file:///end%2", "/end%2"},
        {"file://server/share/a", ""}, // another host's file
        {"file://", ""},
        {"file:///a%00b", ""}, // a NUL would cut the path short
        {"http://127.0.0.1/a.bundle", ""},
        {"FILE:///a", ""},
        {"/plain/path", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zz::game::FileUrlPath(c.url), c.path) << c.url;
}
} // namespace

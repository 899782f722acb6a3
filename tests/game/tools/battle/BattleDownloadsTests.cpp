// The headless battle's downloads reach only local files: which URLs name
// a file, and where; a file is read whole at once, and anything else fails
// at once with a plain error (never a read that does not end).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Runtime/WebRequest/WWW.h"
#include "tests/support/scratch/ScratchFolder.h"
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

TEST(BattleDownloads, AFileIsReadAtOnceAndAnythingElseFailsPlainly)
{
    ScratchFolder folder("zz-battle-downloads");
    std::ofstream(folder.File("a.bundle"), std::ios::binary) << "bundle bytes";
    zz::game::InstallBattleDownloads();
    struct Case
    {
        std::string url;
        std::string error; // "" for the file's bytes
    };
    const Case cases[] = {
        {"file://" + folder.File("a.bundle"), ""},
        {"file://" + folder.File("none.bundle"), zz::game::kUnreadableFile},
        {"file://" + folder.Path(), zz::game::kUnreadableFile}, // a folder
        {"file:///dev/zero", zz::game::kUnreadableFile},        // would never end
        {"http://127.0.0.1:9/a.bundle", zz::game::kNoNetworkDownload},
    };
    for (const Case& c : cases)
    {
        WWW* www = WWW::Create(c.url.c_str(), nullptr, -1, HeaderMap(), false, Hash128(), 0);
        ASSERT_NE(www, nullptr) << c.url;
        EXPECT_TRUE(www->IsDone()) << c.url;
        if (c.error.empty())
        {
            EXPECT_EQ(www->GetError(), nullptr) << c.url;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize()), "bundle bytes");
        }
        else
        {
            ASSERT_NE(www->GetError(), nullptr) << c.url;
            EXPECT_EQ(std::string(www->GetError()), c.error + c.url);
            EXPECT_EQ(www->GetSize(), 0u) << c.url;
        }
        WWW::Release(www);
    }
    zz::game::RemoveBattleDownloads();
    EXPECT_EQ(WWW::Create("file:///x", nullptr, -1, HeaderMap(), false, Hash128(), 0), nullptr);
}
} // namespace

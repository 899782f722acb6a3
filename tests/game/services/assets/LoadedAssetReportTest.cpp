// The loaded-asset report: categories, new and removed items between
// reports, first-seen titles, the manager's entries, paths; the arrow-key
// mover and DebugAssert.
#include "game/services/assets/LoadedAssetReport.h"
#include "tests/game/services/assets/AssetTestSupport.h"

namespace game_test
{
namespace
{

using zz::game::LoadedAssetReport;

class LoadedAssetReportTest : public AssetTest
{
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        // Known objects, the report number and the previous report are static, so they are cleared
        // before and after each test; otherwise titles would not start at #0.
        LoadedAssetReport::ResetForTests();
    }
    void TearDown() override
    {
        LoadedAssetReport::ResetForTests();
        AssetTest::TearDown();
    }
    static std::vector<std::string> Names(const std::vector<zz::game::ReportItem>& items)
    {
        std::vector<std::string> out;
        for (auto& i : items)
            out.push_back(i.displayName);
        return out;
    }
    std::shared_ptr<FakeObject> tex = std::make_shared<FakeObject>("grass", "ZazavEngine.Texture2D");
    std::shared_ptr<FakeObject> clip = std::make_shared<FakeObject>("hit", "ZazavEngine.AudioClip");
    // This type is not among the tracked ones, so the object ends up under "Other objects".
    std::shared_ptr<FakeObject> odd = std::make_shared<FakeObject>("cfg", "Game.TuningAsset");
};

TEST_F(LoadedAssetReportTest, FifteenCategoriesWithTheNamespaceCut)
{
    const auto& cats = LoadedAssetReport::Categories();
    ASSERT_EQ(cats.size(), 15u);
    // The display name drops the namespace, while the type keeps it for matching live objects.
    EXPECT_EQ(cats[1]->displayName, "Texture2D");
    EXPECT_EQ(cats[1]->type, "ZazavEngine.Texture2D");
    EXPECT_EQ(cats[9]->displayName, "Other objects");
    EXPECT_EQ(cats[14]->displayName, "Cached resources");
    EXPECT_EQ(LoadedAssetReport::TrackedTypes().size(), 9u);
}

TEST_F(LoadedAssetReportTest, NewAndRemovedAcrossReportsAndFirstSeenTitles)
{
    // The mesh without a name and the one called "EditorOnly" are both left out, which is why the
    // Mesh bucket is empty below.
    env.live = {tex, clip, odd, std::make_shared<FakeObject>("", "ZazavEngine.Mesh"),
                std::make_shared<FakeObject>("EditorOnly", "ZazavEngine.Mesh")};
    auto r0 = LoadedAssetReport::Build("");
    // An empty title is filled in, and the number in front counts the reports from 0.
    EXPECT_EQ(r0->title, "#0 Battle");
    EXPECT_EQ(Names(r0->Buckets("Texture2D").added), std::vector<std::string>{"grass"});
    EXPECT_EQ(Names(r0->Buckets("Other objects").all), std::vector<std::string>{"cfg (TuningAsset)"});
    EXPECT_TRUE(r0->Buckets("Mesh").all.empty());
    // The first report has nothing to compare with, so each item is new and none is removed.
    for (auto& [c, b] : r0->buckets)
    {
        EXPECT_TRUE(b.removed.empty());
        EXPECT_EQ(b.all.size(), b.added.size());
    }
    // The key joins name and id, so two objects with the same name stay apart.
    EXPECT_EQ(r0->Buckets("Texture2D").all[0].key, "grass [" + std::to_string(tex->Id()) + "]");

    env.live = {tex, odd};
    auto r1 = LoadedAssetReport::Build("after");
    EXPECT_TRUE(r1->Buckets("Texture2D").added.empty());
    EXPECT_EQ(Names(r1->Buckets("AudioClip").removed), std::vector<std::string>{"hit"});
    // An object of an untracked type that stays is neither new nor removed.
    EXPECT_TRUE(r1->Buckets("Other objects").added.empty());
    EXPECT_TRUE(r1->Buckets("Other objects").removed.empty());
    EXPECT_EQ(r1->Buckets("Texture2D").all[0].firstSeenTitle, "#0 Battle");

    env.live = {clip};
    LoadedAssetReport::Build("two");
    // The clip is missing from report three and back in report four. It still carries the title of
    // its first sighting, because known objects are remembered beyond the previous report.
    env.live = {};
    LoadedAssetReport::Build("three");
    env.live = {clip};
    auto r4 = LoadedAssetReport::Build("four");
    EXPECT_EQ(r4->Buckets("AudioClip").all[0].firstSeenTitle, "#0 Battle");
    LoadedAssetReport::ForgetKnownObjects();
    EXPECT_EQ(env.unloadUnused, 1);
    // Forgetting clears the first sightings but not the counter: this is the sixth report, number
    // 5, and the clip now counts as first seen here.
    auto r5 = LoadedAssetReport::Build("five");
    EXPECT_EQ(r5->Buckets("AudioClip").all[0].firstSeenTitle, "#5 five");
}

TEST_F(LoadedAssetReportTest, ManagerEntriesAndListeners)
{
    env.platform = 8;
    auto* manager = zz::game::AssetManager::GetAssetManager();
    env.resources["ui/icon"] = tex;
    manager->LoadResource("ui/icon");
    manager->LoadBundle("hud", nullptr);
    std::vector<std::string> heard;
    const int32_t token = LoadedAssetReport::Subscribe([&](const LoadedAssetReport& r) { heard.push_back(r.title); });
    auto r = LoadedAssetReport::Build("m");
    const auto& cached = r->Buckets("Cached resources").all;
    ASSERT_EQ(cached.size(), 1u);
    // Entries from the manager use the resource path or bundle name as key, without the id in
    // brackets.
    EXPECT_EQ(cached[0].key, "ui/icon");
    EXPECT_EQ(cached[0].id, tex->Id());
    ASSERT_EQ(r->Buckets("Loading bundles").all.size(), 1u);
    EXPECT_EQ(r->Buckets("Loading bundles").all[0].key, "hud.bundle");
    env.Finish(0);
    // The finished bundle leaves the loading list. Nobody has called GetBundle, so it turns up as
    // loaded but not ready.
    manager->Tick();
    // Ends the subscription before the second report, so only the first title is heard.
    LoadedAssetReport::Unsubscribe(token);
    auto next = LoadedAssetReport::Build("n");
    EXPECT_EQ(next->Buckets("Loading bundles").removed.size(), 1u);
    EXPECT_EQ(next->Buckets("Loaded bundles (not ready)").added.size(), 1u);
    EXPECT_EQ(heard, std::vector<std::string>{"#0 m"});
}

TEST_F(LoadedAssetReportTest, HierarchyPathAndGrouping)
{
    auto root = std::make_shared<FakeNode>("R");
    FakeNode* child = root->AddChild("C");
    EXPECT_EQ(LoadedAssetReport::HierarchyPath(*child), "/R/C");
    env.live = {tex, root, odd, std::make_shared<FakeObject>("sand", "ZazavEngine.Texture2D")};
    auto groups = LoadedAssetReport::GroupByType();
    // Four live objects make three groups, as "sand" joins "grass" under Texture2D.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, "ZazavEngine.Texture2D");
    EXPECT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[1].first, "ZazavEngine.GameObject");
    auto r = LoadedAssetReport::Build("p");
    EXPECT_EQ(r->Buckets("GameObject").all.at(0).hierarchyPath, "/R");
}

TEST_F(LoadedAssetReportTest, ArrowKeysMoveOneAxisAtATimeAndAssertWarns)
{
    FakeNode node("n");
    node.worldScale = {2, 3, 1};
    env.smoothDt = 0.5f;
    zz::game::ArrowKeyMover mover(&node);
    // Left and Up are held together, yet only Left takes effect, and y stays 0.
    env.held = {zz::game::ArrowKeyMover::kLeft, zz::game::ArrowKeyMover::kUp};
    mover.Update();
    // The step is 30 times the world scale of the axis times the frame time: 30 * 2 * 0.5 = 30 to
    // the left, and below 30 * 3 * 0.5 = 45 downwards, added to the earlier move.
    EXPECT_EQ(node.position, (zz::game::Vec3{-30, 0, 0}));
    env.held = {zz::game::ArrowKeyMover::kDown};
    mover.Update();
    EXPECT_EQ(node.position, (zz::game::Vec3{-30, -45, 0}));

    zz::game::DebugAssert(true, "fine");
    // Only the failed condition acts: it warns with the message and breaks once.
    zz::game::DebugAssert(false, "broken");
    EXPECT_EQ(env.warnings, std::vector<std::string>{"broken"});
    EXPECT_EQ(env.breaks, 1);
}

} // namespace
} // namespace game_test

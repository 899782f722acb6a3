// The bundle entry's two loaders, its progress, lazy bundle and unload.
#include "tests/game/services/assets/AssetTestSupport.h"

namespace game_test
{
namespace
{

using zz::game::BundleEntry;

class BundleEntryTest : public AssetTest
{
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        env.platform = 8;
        // Set by hand, because no manager is created in these tests; entries are driven directly
        // through StepDownload.
        zz::game::PlatformPaths::asyncLoading = true;
    }
    // Steps the routine until it ends, one "frame" per second of the clock.
    int Run(BundleEntry& e, double frame = 0.5)
    {
        // The clock advances only after a step that asks for more. The cap of 1000 steps keeps a
        // routine that does not end from hanging the test.
        int steps = 0;
        while (e.StepDownload() && steps < 1000)
        {
            env.now += frame;
            ++steps;
        }
        return steps;
    }
    BundleEntry entry{"ui/a.bundle"};
};

TEST_F(BundleEntryTest, ProgressBeforeDuringAndAfterEvenOnFailure)
{
    EXPECT_EQ(entry.Progress(), 0.0f);
    entry.BeginDownload();
    EXPECT_EQ(env.downloads.at(0)->url, "file:///app/Game.app/Data/Raw/ui/a.bundle");
    // While the download runs, the entry passes on its progress unchanged.
    env.downloads[0]->progress = 0.25f;
    EXPECT_EQ(entry.Progress(), 0.25f);
    EXPECT_TRUE(entry.StepDownload());
    env.Finish(0, "404 Not Found");
    EXPECT_EQ(entry.Progress(), 0.0f); // an erring download reads 0 until the routine ends
    EXPECT_FALSE(entry.StepDownload());
    EXPECT_EQ(entry.state, BundleEntry::Finished);
    EXPECT_EQ(entry.error, BundleEntry::DownloadError);
    // A finished entry reports 1 even after an error, so a progress bar fills up; HasError is what
    // tells the two outcomes apart.
    EXPECT_EQ(entry.Progress(), 1.0f);
    EXPECT_TRUE(entry.HasError());
    EXPECT_TRUE(entry.IsDone());
    EXPECT_EQ(env.warnings, std::vector<std::string>{"404 Not Found"});
}

TEST_F(BundleEntryTest, AttemptsRetryAfterThreeSecondPauses)
{
    for (int attempts : {1, 3})
    {
        SCOPED_TRACE(attempts);
        env.downloads.clear();
        env.warnings.clear();
        env.failEveryDownload = "missing";
        BundleEntry e("gone.bundle");
        e.attempts = attempts;
        const double start = env.now;
        e.BeginDownload();
        std::vector<double> starts;
        size_t seen = 0;
        // Steps by hand instead of using Run, because the time of each new download has to be
        // recorded.
        while (e.StepDownload())
        {
            env.now += 0.5;
            while (seen < env.downloads.size())
            {
                // Taken after the clock has moved, so each start is noted one frame late. The
                // differences between starts are what counts, with one frame of 0.5 as tolerance.
                starts.push_back(env.now - start);
                ++seen;
            }
        }
        ASSERT_EQ(env.downloads.size(), size_t(attempts));
        for (size_t i = 1; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i] - starts[i - 1], 3.0, 0.5);
        // One warning for the whole load, whether it took one attempt or three.
        EXPECT_EQ(env.warnings.size(), 1u);
        EXPECT_EQ(e.error, BundleEntry::DownloadError);
    }
}

TEST_F(BundleEntryTest, GetBundleAfterAnErrorGivesNoneAndFreesTheDownload)
{
    entry.BeginDownload();
    env.Finish(0, "boom");
    Run(entry);
    // After an error the download is not even asked for a bundle, which is why bundleTakes stays
    // 0, but it is still disposed and dropped.
    EXPECT_EQ(entry.GetBundle(), nullptr);
    EXPECT_TRUE(env.downloads[0]->disposed);
    EXPECT_EQ(env.downloads[0]->bundleTakes, 0);
    EXPECT_EQ(entry.download, nullptr);
}

TEST_F(BundleEntryTest, TwoGetBundleGiveOneBundleAndTheFirstMakesItReady)
{
    entry.BeginDownload();
    auto made = env.Finish(0);
    Run(entry);
    EXPECT_EQ(entry.LoadedBundle(), nullptr); // nothing made before asked
    auto first = entry.GetBundle();
    EXPECT_EQ(first, made);
    // Finished means the data has arrived; Ready is reached only when GetBundle first takes the
    // bundle out. Later calls return the stored one without a second take.
    EXPECT_EQ(entry.state, BundleEntry::Ready);
    EXPECT_EQ(entry.GetBundle(), first);
    EXPECT_EQ(env.downloads[0]->bundleTakes, 1);
    EXPECT_TRUE(env.downloads[0]->disposed);
}

TEST_F(BundleEntryTest, DataThatIsNoBundleIsALoadErrorForGood)
{
    entry.BeginDownload();
    env.Finish(0);
    // The download itself succeeds, and the failure comes only when the bundle is taken from it.
    env.downloads[0]->raiseOnBundle = true;
    Run(entry);
    EXPECT_EQ(entry.GetBundle(), nullptr);
    EXPECT_EQ(entry.error, BundleEntry::LoadError);
    EXPECT_EQ(env.errors.size(), 1u);
    EXPECT_EQ(entry.GetBundle(), nullptr);
    // The second call returns null without trying again, so there is one take and one logged
    // error.
    EXPECT_EQ(env.downloads[0]->bundleTakes, 1);
}

TEST_F(BundleEntryTest, UnloadOfAFinishedEntryDisposesTheDownloadOnly)
{
    entry.BeginDownload();
    auto made = env.Finish(0);
    Run(entry);
    // The bundle was never taken, so there is nothing to unload: only the download is disposed and
    // the entry goes back to Idle.
    EXPECT_TRUE(entry.Unload(true));
    EXPECT_TRUE(env.downloads[0]->disposed);
    EXPECT_TRUE(made->unloads.empty());
    EXPECT_TRUE(env.destroyed.empty());
    EXPECT_EQ(entry.state, BundleEntry::Idle);

    BundleEntry ready("b.bundle");
    ready.BeginDownload();
    // Index 1, because the fixture's own entry used the first download.
    auto b = env.Finish(1);
    Run(ready);
    ready.GetBundle();
    ready.Unload(false);
    // For a ready entry the flag is passed on to the bundle as given.
    EXPECT_EQ(b->unloads, std::vector<bool>{false});
    EXPECT_TRUE(b->destroyed);
    EXPECT_EQ(ready.bundle, nullptr);
}

TEST_F(BundleEntryTest, SlowSimulationAddsSizeOverRate)
{
    BundleEntry::simulateSlowDownload = true;
    entry.BeginDownload();
    env.Finish(0);
    // A size of 1024000 is expected to add 2 seconds, a rate of 512000 per second. The tolerance
    // of 0.26 leaves room for one frame of 0.25.
    env.downloads[0]->size = 1024000;
    const double ended = env.now;
    Run(entry, 0.25);
    EXPECT_NEAR(env.now - ended, 2.0, 0.26);
    EXPECT_EQ(entry.state, BundleEntry::Finished);
}

TEST_F(BundleEntryTest, SynchronousLoadReadsTheDownloadedAddress)
{
    env.platform = 2;
    env.dataPath = "/w/Game/Data";
    env.streamingAssetsPath = "/w/Game/Data/Raw";
    auto file = std::make_shared<FakeBundle>("a");
    env.bundleFiles["/w/Game/Data/Raw/ui/a.bundle"] = file;
    // Goes straight to Ready in one call, with no download and no steps.
    entry.LoadFromFileNow();
    EXPECT_EQ(entry.state, BundleEntry::Ready);
    EXPECT_EQ(entry.GetBundle(), file);

    BundleEntry missing("none.bundle");
    missing.LoadFromFileNow();
    EXPECT_EQ(missing.state, BundleEntry::Finished);
    // A missing file ends as Finished with LoadError, not DownloadError, and without a warning.
    EXPECT_EQ(missing.error, BundleEntry::LoadError);
    EXPECT_TRUE(env.warnings.empty());
}

} // namespace
} // namespace game_test

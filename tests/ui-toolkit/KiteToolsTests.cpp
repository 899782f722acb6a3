// The toolkit's utilities and debug overlay: the sound gates, the kept
// volume, depth renumbering, small files with their name rule, colours,
// and the overlay's 21 lines kept only while playing.
#include <fstream>
#include <string>
#include <vector>

#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIDebugOverlay.h"

namespace
{
using ui_test::EngineFakes;
using zz::ui::KiteTools;
using zz::ui::UIDebugOverlay;

// Each test gets an emptied data folder of its own, which the engine fakes report as the data
// path, so file tests never see one another's files.
class KiteToolsTest : public ui_test::ToolkitWorld
{
protected:
    void SetUp() override
    {
        ui_test::ToolkitWorld::SetUp();
        // The process id keeps test processes that run side by side apart. Tests within one
        // process share the name, which is why the next line wipes the folder before making it.
        folder = "/tmp/zz-kite-" + std::to_string(::getpid());
        ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
        EngineFakes::dataPath = folder;
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + folder + "'").c_str());
        ui_test::ToolkitWorld::TearDown();
    }
    std::string folder;
};

TEST_F(KiteToolsTest, SoundsBelowTheFloorOrWithoutEffectsVolumeDoNotPlay)
{
    // The volume goes straight into the fake preferences before anything asks for it, since later
    // changes there are not noticed.
    EngineFakes::floats[KiteTools::kSoundVolumeKey] = 0.01f;
    EXPECT_FALSE(KiteTools::WouldPlay(1.0f)); // 0.01 is not above 0.01
    KiteTools::set_soundVolume(1.0f);
    EXPECT_TRUE(KiteTools::WouldPlay(1.0f));
    // At full volume the sound's own level decides: 0.005 lies under the 0.01 floor.
    EXPECT_FALSE(KiteTools::WouldPlay(0.005f));
    // Static, so that the captureless hook can read it and the test can change the setting after
    // the hook is installed.
    static float effects = 0.0f;
    KiteTools::effectsVolume = [] { return effects; };
    EXPECT_FALSE(KiteTools::WouldPlay(1.0f)); // the game's setting gates
    effects = 0.3f;
    EXPECT_TRUE(KiteTools::WouldPlay(1.0f));
    // A missing clip gives null, even though the volume gates are open at this point.
    EXPECT_EQ(KiteTools::PlaySound(nullptr), nullptr);
}

TEST_F(KiteToolsTest, TheVolumeIsReadOnceAndWrittenOnlyWhenItChanges)
{
    EngineFakes::floats[KiteTools::kSoundVolumeKey] = 0.4f;
    EXPECT_FLOAT_EQ(KiteTools::get_soundVolume(), 0.4f);
    // Changing the stored value behind the getter's back proves that the second read comes from
    // the kept copy.
    EngineFakes::floats[KiteTools::kSoundVolumeKey] = 0.9f;
    EXPECT_FLOAT_EQ(KiteTools::get_soundVolume(), 0.4f);
    // The comparison is with the kept 0.4, not with the stored 0.9, so nothing is written.
    KiteTools::set_soundVolume(0.4f);
    EXPECT_EQ(EngineFakes::prefWrites, 0);
    KiteTools::set_soundVolume(0.7f);
    EXPECT_EQ(EngineFakes::prefWrites, 1);
    EXPECT_FLOAT_EQ(EngineFakes::floats[KiteTools::kSoundVolumeKey], 0.7f);
}

TEST_F(KiteToolsTest, DepthsRenumberWithoutGapsAndColoursPremultiply)
{
    // Equal depths stay equal and each new depth takes the next number: both 5s become 0, 9
    // becomes 1 and 12 becomes 2.
    EXPECT_EQ(KiteTools::RenumberDepths({5, 5, 9, 12}), (std::vector<int32_t>{0, 0, 1, 2}));
    EXPECT_TRUE(KiteTools::RenumberDepths({}).empty());
    // Red, green and blue are multiplied by the alpha of 0.5, so 0.2 becomes 0.1. The alpha itself
    // is unchanged.
    const ZazavEngine::Color c = KiteTools::ApplyPMA({1, 0.5f, 0.2f, 0.5f});
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 0.1f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    // Ties go to the even number, unlike KiteMath::FloorHalfUp, under which 2.5 becomes 3.
    const ZazavEngine::Vector3 r = KiteTools::Round({2.5f, 3.5f, -2.5f});
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 4);
    EXPECT_EQ(r.z, -2);
    EXPECT_EQ(KiteTools::TypeLabel("UIPanel"), "Panel");
    EXPECT_EQ(KiteTools::TypeLabel("ZazavEngine.Camera"), "Camera");
}

TEST_F(KiteToolsTest, FilesStayInTheDataFolder)
{
    // The zero and 255 bytes show that the data goes through as raw bytes, not as text that ends
    // at a zero.
    const std::vector<uint8_t> bytes{1, 2, 3, 0, 255};
    EXPECT_TRUE(KiteTools::Save("state.bin", &bytes));
    std::vector<uint8_t> back;
    EXPECT_TRUE(KiteTools::Load("state.bin", back));
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(KiteTools::Save("state.bin", nullptr)); // deletes
    EXPECT_FALSE(KiteTools::Load("state.bin", back));

    // A name must be a plain file name: parent steps, both kinds of slash and the empty name are
    // refused by Save and Load alike.
    for (const char* bad : {"../outside.bin", "sub/dir.bin", "..", "a\\b", ""})
    {
        // Taken anew for each name, because the check below compares only across Save. With 21
        // lines already held the count cannot grow, hence the cap in the expected value.
        const size_t lines = UIDebugOverlay::Lines().size();
        EXPECT_FALSE(KiteTools::Save(bad, &bytes)) << bad;
        EXPECT_EQ(UIDebugOverlay::Lines().size(), std::min<size_t>(lines + 1, 21)) << bad; // one line each
        EXPECT_FALSE(KiteTools::Load(bad, back)) << bad;
    }
    std::ifstream outside(folder + "/../outside.bin");
    EXPECT_FALSE(outside.good());
}

TEST_F(KiteToolsTest, TheOverlayKeepsTheLast21LinesWhilePlaying)
{
    // Outside play mode a logged line is dropped, the hit flag stays off and no overlay object is
    // created.
    EngineFakes::playing = false;
    UIDebugOverlay::LogText("not kept");
    UIDebugOverlay::set_showHit(true);
    EXPECT_TRUE(UIDebugOverlay::Lines().empty());
    EXPECT_FALSE(UIDebugOverlay::get_showHit());
    EXPECT_EQ(overlayObjects, 0);

    EngineFakes::playing = true;
    for (int i = 1; i <= 25; ++i)
        UIDebugOverlay::LogText("line " + std::to_string(i));
    ASSERT_EQ(UIDebugOverlay::Lines().size(), 21u);
    EXPECT_EQ(UIDebugOverlay::Lines().front(), "line 5");
    EXPECT_EQ(UIDebugOverlay::Lines().back(), "line 25");
    EXPECT_GT(overlayObjects, 0);

    // Several values become one line joined by a comma and a space. It pushes out the oldest line,
    // so the count stays 21.
    UIDebugOverlay::Log({"1", "2", "3"});
    EXPECT_EQ(UIDebugOverlay::Lines().back(), "1, 2, 3");

    // OnGUI hands each held line to the GUI's label, once one is installed.
    static std::vector<std::string> drawn;
    // The list is static so that the captureless callback can reach it, and it is emptied because
    // a static survives a repeated run of the test.
    drawn.clear();
    UIDebugOverlay* overlay = Live<UIDebugOverlay>();
    overlay->OnGUI();
    EXPECT_TRUE(drawn.empty());
    UIDebugOverlay::drawLabel = [](const std::string& text) { drawn.push_back(text); };
    overlay->OnGUI();
    // The hook is static, so it is removed before the assertion, which could leave the test early
    // with the callback still installed.
    UIDebugOverlay::drawLabel = nullptr;
    ASSERT_EQ(drawn.size(), 21u);
    EXPECT_EQ(drawn.back(), "1, 2, 3");
}
} // namespace

// The quality level the player remembers between runs: booted through the
// player entry points on the sample folder (in a child, as the start-up
// stages run once per process), the level stored in the preferences is the
// one selected, and a new level is stored for the next run; the display
// surface takes the current level's anti-aliasing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "Runtime/iOSPlatform/PlayerPrefs.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"
#include "platform/ios/UserDefaults.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"

TEST(QualityPreference, TheStoredLevelIsSelectedAtBootAndANewOneIsStored)
{
    ScratchFolder scratch("zz_qualitypref");
    const std::string sandbox = scratch.Path();
    const std::string bundle = sandbox + "/Zazav.app";
    std::filesystem::create_directories(bundle);
    ChildResult written = WriteSampleInChild(bundle + "/Data");
    ASSERT_EQ(written.status, 0) << written.output;
    ChildResult r = RunInChild([sandbox, bundle] {
        SetSandboxRoot(sandbox.c_str());
        UserDefaultsReload();
        RegisterSystemClasses();
        // A level remembered by an earlier run; the sample's own is 5.
        PlayerPrefs::SetInt("ZazavGraphicsQuality", 2);
        static char program[] = "zazav";
        static char* argv[] = {program, nullptr};
        PlayerInitRuntime(1, argv);
        PlayerInitNoGraphics(bundle.c_str());
        QualitySettings* quality = GetQualitySettingsPtr();
        CHILD_CHECK(quality != nullptr && quality->GetLevelCount() == 6);
        CHILD_CHECK(quality->GetCurrentIndex() == 2);
        // Clamped, then remembered.
        quality->SetCurrentIndex(9, true);
        CHILD_CHECK(quality->GetCurrentIndex() == 5);
        CHILD_CHECK(PlayerPrefs::GetInt("ZazavGraphicsQuality", -1) == 5);
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
}

// The display surface's sample count follows the current quality level's
// anti-aliasing once the entry points loaded the quality settings; before
// that the caller's default stands.
TEST(QualityPreference, TheDisplaySurfaceReadsTheCurrentLevelsAntiAliasing)
{
    ScratchFolder scratch("zz_qualityaa");
    const std::string sandbox = scratch.Path();
    const std::string bundle = sandbox + "/Zazav.app";
    std::filesystem::create_directories(bundle);
    ChildResult written = WriteSampleInChild(bundle + "/Data");
    ASSERT_EQ(written.status, 0) << written.output;
    ChildResult r = RunInChild([sandbox, bundle] {
        SetSandboxRoot(sandbox.c_str());
        UserDefaultsReload();
        RegisterSystemClasses();
        CHILD_CHECK(QualityAntiAliasing(-1) == -1);
        static char program[] = "zazav";
        static char* argv[] = {program, nullptr};
        PlayerInitRuntime(1, argv);
        PlayerInitNoGraphics(bundle.c_str());
        QualitySettings* quality = GetQualitySettingsPtr();
        CHILD_CHECK(quality != nullptr && quality->GetCurrentIndex() == 5);
        // The sample's level 5 ("Fantastic") takes two samples.
        CHILD_CHECK(QualityAntiAliasing(-1) == 2);
        quality->GetCurrentMutable().antiAliasing = 4;
        CHILD_CHECK(QualityAntiAliasing(-1) == 4);
        // Beyond what a surface takes: clamped.
        quality->GetCurrentMutable().antiAliasing = 8;
        CHILD_CHECK(QualityAntiAliasing(-1) == 4);
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
}

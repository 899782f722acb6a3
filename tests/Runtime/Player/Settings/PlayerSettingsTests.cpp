/*
 * Checks PlayerSettings from its defaults through its field list, renamed fields, repairs, Reset
 * and the effects of loading. The fixture first collects the registered field renames into a
 * shared table and then makes a fresh settings object for each test. Tests either set members
 * directly or feed a small field tree through Read, which uses that table, and then look at the
 * object or at the tree it writes. The AfterLoad test also touches process-wide state, namely the
 * stack trace types, the cursor and the graphics device, and puts the stack trace types and the
 * device back.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "tests/Runtime/Player/Settings/SettingsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// Maps a class name and current field name to the set of old names for that field. It is rebuilt
// in SetUp, so nothing carries over between tests.
RenameTable g_Renames;

class PlayerSettingsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The recording reader gets the renames the class registered with the
        // converting reader's table.
        g_Renames.clear();
        // Has to run before the loop, which asks the converting reader's table for names that are
        // registered by this call.
        TypeRegistry::CallInitializeClass();
        // The array ends at a row whose first name is null. In each row, element 0 is the old name
        // and element 1 the current one. A row is copied just when the converting table knows it
        // too, so an unregistered rename leaves g_Renames short and the count in
        // OldFieldNamesAreRead fails.
        for (size_t i = 0; PlayerSettings::kFieldRenames[i][0] != nullptr; ++i)
            if (GetFieldRenameTable().IsOldName("PlayerSettings", PlayerSettings::kFieldRenames[i][1],
                                                PlayerSettings::kFieldRenames[i][0]))
                g_Renames[std::make_pair(std::string("PlayerSettings"),
                                         std::string(PlayerSettings::kFieldRenames[i][1]))]
                    .insert(PlayerSettings::kFieldRenames[i][0]);
        settings = Make<PlayerSettings>();
    }
    void TearDown() override { SettingsTest::TearDown(); }
    // Reads the given fields into the fixture's object as version 10, the version the class itself
    // writes. The object is reused, so several reads in one test act on the same settings.
    void Read(std::vector<FieldNode> fields)
    {
        ReadFields(*settings, "PlayerSettings", std::move(fields), 10, &g_Renames);
    }
    PlayerSettings* settings = nullptr;
};

// Copies the list into a std::vector so that it can be compared with a literal and printed on
// failure.
std::vector<int32_t> StackTraces(const PlayerSettings& s)
{
    return std::vector<int32_t>(s.m_StackTraceTypes.begin(), s.m_StackTraceTypes.end());
}
} // namespace

TEST_F(PlayerSettingsTest, Defaults)
{
    EXPECT_EQ(settings->macFullscreenMode, 2);
    EXPECT_EQ(settings->defaultScreenWidth, 1024);
    EXPECT_EQ(settings->defaultScreenHeightWeb, 600);
    EXPECT_EQ(settings->iosShowActivityIndicatorOnLoading, -1);
    EXPECT_EQ(std::string(settings->bundleIdentifier.c_str()), "com.Company.ProductName");
    EXPECT_EQ(std::string(settings->bundleVersion.c_str()), "1.0");
    EXPECT_TRUE(settings->m_MTRendering);
    EXPECT_TRUE(settings->submitAnalytics);
    EXPECT_TRUE(settings->m_SupportedAspectRatios.others);
    // The parentheses matter: this is six elements of value 1, whereas braces would give the two
    // elements 6 and 1.
    EXPECT_EQ(StackTraces(*settings), (std::vector<int32_t>(6, 1)));
    const SplashScreenSettings& splash = settings->GetSplashScreenSettings();
    // The nested splash settings keep a pointer back to the settings object that holds them.
    EXPECT_EQ(splash.GetOwner(), settings);
    EXPECT_FLOAT_EQ(splash.m_SplashScreenBackgroundColor.r, 0.13333334f);
    EXPECT_FLOAT_EQ(splash.m_SplashScreenBackgroundColor.b, 0.21176471f);
    EXPECT_EQ(splash.GetLandscapeUvs().width, 1.0f);
    EXPECT_TRUE(splash.GetShowSplashScreen());
    EXPECT_EQ(settings->GetColorSpace(), 0);
}

TEST_F(PlayerSettingsTest, FieldListAndFixUps)
{
    FieldNode root = WriteFields(*settings, "PlayerSettings");
    EXPECT_EQ(root.version, 10);
    std::vector<std::string> names = root.ChildNames();
    // Stops the test before front() and back(), which are undefined on an empty list.
    ASSERT_GT(names.size(), 100u);
    EXPECT_EQ(names.front(), "productGUID");
    EXPECT_EQ(names.back(), "cloudEnabled");
    // The last field is a bool that is not followed by padding, unlike allowFullscreenSwitch,
    // which is checked further down.
    EXPECT_FALSE(root.children.back().alignedAfter);
    EXPECT_EQ(root.Child("productGUID")->type, "GUID");
    EXPECT_EQ(root.Child("cursorHotspot")->metaFlags, kCursorHotspotMetaFlags);
    EXPECT_EQ(root.Child("m_SupportedAspectRatios")->ChildNames(),
              (std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}));
    // The splash fields sit inline between the cursor hotspot and the
    // holographic tracking-loss screen.
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_EQ(at("m_SplashScreenBackgroundColor"), at("cursorHotspot") + 1);
    EXPECT_EQ(at("m_HolographicTrackingLossScreen"), at("m_VirtualRealitySplashScreen") + 1);
    EXPECT_EQ(at("Prepare IOS For Recording"), at("muteOtherAudioSources") + 1);
    EXPECT_TRUE(root.Child("allowFullscreenSwitch")->alignedAfter);

    // Fix-ups in every backend: 0 fullscreen mode and negative aspects.
    settings->macFullscreenMode = 0;
    settings->GetSplashScreenSettings().m_SplashScreenBackgroundPortraitAspect = -3.0f;
    // The returned tree is ignored, because writing corrects the object itself: mode 0 becomes 1
    // and the portrait aspect -3 becomes 0.
    WriteFields(*settings, "PlayerSettings");
    EXPECT_EQ(settings->macFullscreenMode, 1);
    EXPECT_EQ(settings->GetSplashScreenSettings().GetPortraitAspect(), 0.0f);

    // The same corrections on the reading side, this time with the landscape aspect: -1 is stored
    // as 0.
    Read({FieldNode::Int("macFullscreenMode", 0), FieldNode::Real("m_SplashScreenBackgroundLandscapeAspect", -1.0)});
    EXPECT_EQ(settings->macFullscreenMode, 1);
    EXPECT_EQ(settings->GetSplashScreenSettings().GetLandscapeAspect(), 0.0f);
}

// Feeds fields under their former names and expects the values in the current members. The chosen
// values differ from the known defaults, for example submitAnalytics starts as true and is read as
// 0.
TEST_F(PlayerSettingsTest, OldFieldNamesAreRead)
{
    Read({FieldNode::String("iPhoneBundleIdentifier", "com.zazav.game"),
          FieldNode::String("iPhoneBundleVersion", "2.3"), FieldNode::Int("defaultWebScreenWidth", 800),
          FieldNode::Int("enableHWStatistics", 0, "bool"), FieldNode::Int("Override IPod Music", 1, "bool"),
          FieldNode::Int("singlePassStereoRendering", 1, "bool")});
    EXPECT_EQ(std::string(settings->bundleIdentifier.c_str()), "com.zazav.game");
    EXPECT_EQ(std::string(settings->bundleVersion.c_str()), "2.3");
    EXPECT_EQ(settings->defaultScreenWidthWeb, 800);
    EXPECT_FALSE(settings->GetSubmitAnalytics());
    EXPECT_TRUE(settings->muteOtherAudioSources);
    // The old field was a bool and the current member is a number, so true arrives as 1.
    EXPECT_EQ(settings->m_StereoRenderingPath, 1);
    // Counts current names and not old ones, since several old names of one field share a single
    // entry.
    EXPECT_EQ(g_Renames.size(), 7u);
}

TEST_F(PlayerSettingsTest, ConsistencyRepairs)
{
    struct Case
    {
        int colorSpace;
        size_t traces;
        int expectedColorSpace;
    } const cases[] = {{5, 4, 1}, {-2, 8, 0}, {1, 6, 1}};
    for (const Case& c : cases)
    {
        std::vector<FieldNode> traces;
        for (size_t i = 0; i < c.traces; ++i)
            traces.push_back(FieldNode::Int("data", 2));
        Read({FieldNode::Int("m_ActiveColorSpace", c.colorSpace), FieldNode::Vector("m_StackTraceTypes", traces)});
        settings->CheckConsistency();
        EXPECT_EQ(settings->GetColorSpace(), c.expectedColorSpace);
        // The traces read are all 2 and padding is 1, so four traces give 2, 2, 2, 2, 1, 1. For
        // six or eight traces the loop does not run and six twos remain.
        std::vector<int32_t> expected(6, 2);
        for (size_t i = c.traces; i < 6; ++i)
            expected[i] = 1;
        // The trace count is added to the message so that a failure names its case.
        EXPECT_EQ(StackTraces(*settings), expected) << c.traces;
    }
}

// Reset puts ordinary settings back to their defaults but leaves the names, ids, preloaded assets,
// aspect ratios and stack traces as they were.
TEST_F(PlayerSettingsTest, ResetKeepsIdentityAndLists)
{
    settings->companyName = "Zazav";
    settings->cloudProjectId = "cloud";
    settings->productGUID.data[2] = 7;
    settings->preloadedAssets.push_back(PPtr<Object>(12));
    settings->m_SupportedAspectRatios.ratio4x3 = false;
    // Shorter than six on purpose. Reset keeps the 0 and 2 and fills the rest with 1, so it
    // neither restores the defaults nor leaves the list short.
    settings->m_StackTraceTypes = {0, 2};
    settings->defaultScreenWidth = 1;
    settings->bundleIdentifier = "x";
    settings->Reset();
    EXPECT_EQ(std::string(settings->companyName.c_str()), "Zazav");
    EXPECT_EQ(std::string(settings->cloudProjectId.c_str()), "cloud");
    EXPECT_EQ(settings->productGUID.data[2], 7u);
    EXPECT_EQ(settings->preloadedAssets.size(), 1u);
    EXPECT_FALSE(settings->m_SupportedAspectRatios.ratio4x3);
    EXPECT_EQ(StackTraces(*settings), (std::vector<int32_t>{0, 2, 1, 1, 1, 1}));
    EXPECT_EQ(settings->defaultScreenWidth, 1024);
    EXPECT_EQ(std::string(settings->bundleIdentifier.c_str()), "com.Company.ProductName");
}

TEST_F(PlayerSettingsTest, OrientationsAndReferences)
{
    // Index 2 is the orientation governed by this flag, while index 0 stays allowed.
    settings->allowedAutorotateToLandscapeRight = false;
    EXPECT_TRUE(settings->IsOrientationAllowed(0));
    EXPECT_FALSE(settings->IsOrientationAllowed(2));
    LogCapture log;
    EXPECT_FALSE(settings->IsOrientationAllowed(4));
    EXPECT_FALSE(settings->IsOrientationAllowed(-1));
    // Both 4 and -1 are refused and each logs its own message, which makes two.
    EXPECT_EQ(log.Count("orientation out of range"), 2u);

    settings->defaultCursor = PPtr<Texture2D>(2);
    SplashScreenLogo logo;
    logo.logo = PPtr<Sprite>(4);
    settings->GetSplashScreenSettings().m_SplashScreenLogos.push_back(logo);
    settings->GetSplashScreenSettings().m_VirtualRealitySplashScreen = PPtr<Texture2D>(6);
    settings->preloadedAssets.push_back(PPtr<Object>(8));
    // Visits the object's references and notes their ids in field order. The ids set above are
    // distinct, so the list shows which reference came when, and unset references are visited as
    // 0.
    RecordingTransfer remap(RecordingTransfer::kRemap);
    remap.TransferRoot(*settings, "PlayerSettings");
    // defaultCursor, the logo, two backgrounds, the VR splash, the
    // tracking-loss screen, the preloaded asset.
    EXPECT_EQ(remap.visitedIDs, (std::vector<int32_t>{2, 4, 0, 0, 6, 0, 8}));
}

TEST_F(PlayerSettingsTest, AfterLoadCursorOnlyWithADevice)
{
    settings->defaultCursor = PPtr<Texture2D>(42);
    settings->cursorHotspot.x = 3.0f;
    settings->m_StackTraceTypes = {0, 0, 2, 0, 1, 7};
    // AfterLoad writes the stack trace types to process-wide state, so the current ones are kept
    // here and put back at the end for the tests that follow.
    StackTraceLogType saved[6];
    for (int i = 0; i < 6; ++i)
        saved[i] = GetStackTraceType(i);
    const CursorState* before = GetCursorState();
    // There may be no cursor state yet, and 0 stands for that both here and in the later
    // comparisons.
    int beforeID = before != nullptr ? before->defaultCursor.textureInstanceID : 0;
    settings->AfterLoad(1);
    const CursorState* after = GetCursorState();
    EXPECT_EQ(after != nullptr ? after->defaultCursor.textureInstanceID : 0, beforeID);
    // The trace types are applied even though no device exists yet. It is just the cursor that
    // waits for one.
    EXPECT_EQ(GetStackTraceType(kLogTypeWarning), kStackTraceFull);
    EXPECT_EQ(GetStackTraceType(kLogTypeError), kStackTraceNone);

    NullGfxDevice device;
    SetGfxDevice(&device);
    settings->AfterLoad(0); // mode 0 leaves the cursor alone
    after = GetCursorState();
    EXPECT_EQ(after != nullptr ? after->defaultCursor.textureInstanceID : 0, beforeID);
    settings->AfterLoad(2);
    ASSERT_NE(GetCursorState(), nullptr);
    EXPECT_EQ(GetCursorState()->defaultCursor.textureInstanceID, 42);
    EXPECT_EQ(GetCursorState()->defaultCursor.hotspotX, 3.0f);
    // The device is a local object, so the global pointer has to be cleared before the test
    // returns.
    SetGfxDevice(nullptr);
    for (int i = 0; i < 6; ++i)
        SetStackTraceType(i, saved[i]);

    SetManagerInSlot(kManagerPlayerSettings, settings);
    EXPECT_EQ(GetPlayerSettingsIfExists(), settings);
}

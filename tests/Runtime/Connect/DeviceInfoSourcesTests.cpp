// The device and application values of the online services: the persistent
// cloud user id and its fall-backs, the values read without their managers,
// the capability masks and the GUID text.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "Runtime/Connect/DeviceInfoSources.h"
#include "Runtime/Connect/ZazavConnectSettings.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Textures/ScreenManager.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/scratch/ScratchFolder.h"

using namespace ZazavEngine::Connect;

namespace
{
const char kZeros[] = "00000000000000000000000000000000";

class CloudUserIdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root has to be in place before the reload, so that the preferences are read from the
        // scratch folder and not from an earlier test's. Types are registered between Begin and
        // Finish, and the settings object is made after both.
        SetSandboxRoot(m_Scratch.Path().c_str());
        UserDefaultsReload();
        CreateFileSystem();
        BeginTestObjectWorld();
        GameManager::RegisterClass();
        ZazavConnectSettings::RegisterClass();
        FinishTestObjectWorld();
        m_Settings = NewTestObject<ZazavConnectSettings>();
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
        DestroyFileSystem();
        // The sandbox root and the loaded preferences are global, so both are reset here; a later
        // test would otherwise start with this test's ids.
        SetSandboxRoot(nullptr);
        UserDefaultsReload();
    }
    void WriteOldAnalyticsValues(const std::string& text)
    {
        std::string docs;
        // A failed gtest assertion returns from this helper alone; the calling test goes on
        // without the file.
        ASSERT_TRUE(GetDocumentsFolder(docs));
        // POSIX paths treat the doubled slash as one, so this is the Analytics folder below Zazav.
        const std::string folder = docs + "/Zazav//Analytics";
        std::filesystem::create_directories(folder);
        // The stream is a temporary that dies at the semicolon, so the text is flushed and the
        // file closed before the test asks for the id.
        std::ofstream(folder + "/values") << text;
    }
    // A generated id can't be known ahead, so its shape is checked: 32 lower-case hex digits that
    // are not all zero. An upper-case digit or a dash is caught by find_first_not_of.
    static bool IsNewId(const std::string& id)
    {
        return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos && id != kZeros;
    }

    ScratchFolder m_Scratch{"clouduserid"};
    ZazavConnectSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(CloudUserIdTest, StoredIdIsKeptAndCached)
{
    UserDefaultsSetString(kCloudUserIdKey, "0123456789abcdef0123456789abcdef");
    // This call reads the preference and keeps it in the settings object; the second call below is
    // answered from there.
    EXPECT_EQ("0123456789abcdef0123456789abcdef", GetCloudUserId(*m_Settings));
    // The cache wins over a later change of the preference.
    UserDefaultsSetString(kCloudUserIdKey, "ffffffffffffffffffffffffffffffff");
    EXPECT_EQ("0123456789abcdef0123456789abcdef", GetCloudUserId(*m_Settings));
}

TEST_F(CloudUserIdTest, ZerosAreReplacedByTheOlderAnalyticsId)
{
    UserDefaultsSetString(kCloudUserIdKey, kZeros);
    WriteOldAnalyticsValues("{\"userid\":\"olderanalyticsid\"}");
    // Zeros don't count as an id, so the userid of the older file is taken as it stands, though it
    // has not the 32-digit form, and is written back to the preference.
    EXPECT_EQ("olderanalyticsid", GetCloudUserId(*m_Settings));
    EXPECT_EQ("olderanalyticsid", UserDefaultsGetString(kCloudUserIdKey, ""));
}

TEST_F(CloudUserIdTest, ZerosOrNothingGiveANewIdSavedAtOnce)
{
    for (const char* stored : {kZeros, ""})
    {
        // The id is cached in this member. Without the clear the second round would get the first
        // round's id and not look at the stored value at all.
        m_Settings->m_CloudUserId.clear();
        UserDefaultsSetString(kCloudUserIdKey, stored);
        const std::string id = GetCloudUserId(*m_Settings);
        EXPECT_TRUE(IsNewId(id)) << id;
        // Saved to the file, not just held in memory.
        UserDefaultsReload();
        EXPECT_EQ(id, UserDefaultsGetString(kCloudUserIdKey, ""));
        m_Settings->m_CloudUserId.clear();
        EXPECT_EQ(id, GetCloudUserId(*m_Settings)) << "a restart reads the saved id";
    }
}

TEST(DeviceInfoSources, ValuesWithoutTheirManagers)
{
    // The screen manager is global and may be left from another test; the DPI and resolution
    // checks need it gone.
    SetScreenManager(nullptr);
    EXPECT_EQ("", GetBuildVersion());
    EXPECT_EQ(0, GetScreenDpi());
    EXPECT_EQ("0 x 0", GetScreenResolutionText());
    EXPECT_EQ("", GetCloudProjectId());
    EXPECT_EQ("", GetLocalProjectId());
    EXPECT_EQ("", GetCloudUserId()) << "no settings manager to hold it";
    EXPECT_EQ("5.5.1p4", GetEngineVersion());
    EXPECT_EQ("iPhonePlayer", GetPlatformName());
    EXPECT_EQ(8, GetPlatformId());
    EXPECT_EQ(0, GetProcessorFrequency());
    EXPECT_FALSE(GetProcessorArchitectureText().empty());
    EXPECT_EQ("", GetVRDeviceName()) << "no VR device";
    EXPECT_EQ("", GetVRDeviceModel());
}

TEST(DeviceInfoSources, LanguageCodeComesFromTheInstalledSource)
{
    EXPECT_EQ("", GetSystemLanguageCode());
    SetSystemLanguageCodeSource([] { return std::string("hr"); });
    EXPECT_EQ("hr", GetSystemLanguageCode());
    // The source is global too; left in place, it would break the empty answer expected at the top
    // when the test is repeated.
    SetSystemLanguageCodeSource(nullptr);
}

TEST(DeviceInfoSources, TextureAndRenderTargetFormatFlags)
{
    GraphicsCaps caps;
    // Clearing both tables makes the flags below depend on one chosen format and not on what a new
    // GraphicsCaps holds. With no format supported bit 0 is still set, hence 1.
    std::fill(std::begin(caps.textureFormatSupport), std::end(caps.textureFormatSupport), false);
    std::fill(std::begin(caps.renderTextureFormatSupport), std::end(caps.renderTextureFormatSupport), false);
    EXPECT_EQ(1u, TextureFormatFlagsFrom(caps));
    EXPECT_EQ(1u, RenderTargetFormatFlagsFrom(caps));

    // A row pairs an index into the support table with the bit it has to set: format 12 gives 1 |
    // 2 = 3, format 47 gives 1 | 32 = 33. The row {13, 0} names the bit that is set anyway, so
    // format 13 leaves the result at 1.
    const struct
    {
        int format;
        uint32_t bit;
    } textures[] = {{12, 1}, {33, 2}, {34, 3}, {36, 4}, {47, 5}, {57, 6}, {20, 7}, {17, 8}, {18, 9}, {13, 0}};
    for (const auto& c : textures)
    {
        GraphicsCaps one = caps;
        one.textureFormatSupport[c.format] = true;
        EXPECT_EQ(1u | (1u << c.bit), TextureFormatFlagsFrom(one)) << c.format;
    }
    // The bits don't follow the order of the formats: 3 sets bit 2 and 2 sets bit 3. Format 7 adds
    // nothing to bit 0.
    const struct
    {
        int format;
        uint32_t bit;
    } targets[] = {{1, 1}, {3, 2}, {2, 3}, {11, 4}, {8, 5}, {14, 6}, {13, 7}, {7, 0}};
    for (const auto& c : targets)
    {
        GraphicsCaps one = caps;
        one.renderTextureFormatSupport[c.format] = true;
        EXPECT_EQ(1u | (1u << c.bit), RenderTargetFormatFlagsFrom(one)) << c.format;
    }
}

TEST(DeviceInfoSources, FeatureAndBuildFlags)
{
    GraphicsCaps caps;
    caps.npot = 1;
    caps.supportsComputeShaders = false;
    caps.hasInstancing = false;
    caps.rendersToCubemap = false;
    caps.supportsSRGB = false;
    caps.has3DTextures = false;
    caps.hasNativeShadowMap = false;
    caps.hasNativeDepthTexture = false;
    // With the listed features off, two feature bits and four build bits remain, so these don't
    // depend on them. An npot of 1 adds no bit here.
    EXPECT_EQ(1u | (1u << 14), GraphicsFeatureFlagsFrom(caps, false));
    EXPECT_EQ((1u << 6) | (1u << 11) | (1u << 30) | (1u << 31), BuildFlagsFrom(caps));

    caps.npot = 2;
    caps.rendersToCubemap = true;
    caps.hasNativeShadowMap = true;
    caps.has3DTextures = true;
    // Five inputs differ from the first check, the four caps above and the second argument, and
    // five bits are new: 1, 4, 5, 13 and 15.
    EXPECT_EQ(1u | (1u << 1) | (1u << 4) | (1u << 5) | (1u << 13) | (1u << 14) | (1u << 15),
              GraphicsFeatureFlagsFrom(caps, true));
    caps.hasNativeDepthTexture = true;
    EXPECT_EQ((1u << 6) | (1u << 11) | (1u << 24) | (1u << 25) | (1u << 30) | (1u << 31), BuildFlagsFrom(caps));
}

TEST(DeviceInfoSources, GraphicsVersionLosesTheApiText)
{
    // The API name goes together with the character before it, and only when it is found past
    // index 1. In "X Metal" it is at index 2, so indices 1 to 6 are cut and "X" is left.
    const struct
    {
        const char* version;
        const char* api;
        const char* expected;
    } cases[] = {
        {"OpenGL ES 3.0 Metal", "Metal", "OpenGL ES 3.0"},
        {"Metal", "Metal", "Metal"}, // at index 0: kept
        {" Metal", "Metal", " Metal"}, // index 1: kept
        {"X Metal", "Metal", "X"},
        {"OpenGL ES 3.0 Metal 2", "Metal", "OpenGL ES 3.0 2"},
        {"OpenGL ES 3.0", "", "OpenGL ES 3.0"},
        {"OpenGL ES 3.0", "Metal", "OpenGL ES 3.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, StripGraphicsApiText(c.version, c.api)) << c.version;
}

TEST(DeviceInfoSources, GuidTextWritesEachByteLowNibbleFirst)
{
    // The bytes keep their order and the two digits of a byte swap: 0x12 becomes "21", 0xf0
    // becomes "0f" and the last byte 0x80 becomes "08".
    const uint8_t bytes[16] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0,
                               0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ("21436587a9cbed0f1000000000000008", GuidToString(bytes));
    uint8_t a[16], b[16];
    GenerateGuid(a);
    GenerateGuid(b);
    EXPECT_NE(GuidToString(a), GuidToString(b));
}

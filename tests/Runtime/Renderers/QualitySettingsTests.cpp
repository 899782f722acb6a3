/*
 * Checks quality levels from their built-in values through loading, clamping and saving to what
 * selecting one pushes to textures, LOD and the screen. Data in older layouts comes from local
 * structs with their own Transfer methods, which ReadAsStored feeds into a real QualitySettings.
 * File-level globals choose the layout of a stored level and record hook calls, so tests must
 * reset what they rely on. The last test covers the matrix stack and needs no settings object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "tests/Runtime/Renderers/SettingsTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// In the order of the built-in levels, so the tests use a level's index to look up its name.
const char* const kStandardNames[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

// A level as an older file stores it: record version 1 with the old
// vertical-sync flag, or the current fields only.
// The element tree of a list is described from a new element, so the
// element's form is chosen for the whole test.
int g_OldLevelVersion = 2;
// When this is false the flag is not stored at all, and g_OldLevelSync has no effect.
bool g_OldLevelWritesSync = false;
bool g_OldLevelSync = false;

// Stores just a few fields of a level, so the tests can see what the reader does about the others.
// The defaults "Stored" and 7 match no built-in level and thus show that a value came from the
// data.
struct OldLevel
{
    std::string name = "Stored";
    int32_t pixelLightCount = 7;
    int32_t shadowProjection = 1;

    // The stored tree carries the type name of the real record, not the name of this struct.
    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(g_OldLevelVersion);
        t.Transfer(name, "name");
        t.Transfer(pixelLightCount, "pixelLightCount");
        t.Transfer(shadowProjection, "shadowProjection");
        if (g_OldLevelWritesSync)
        {
            // A local copy keeps the transfer from writing to the global. The bool takes one byte,
            // so Align pads the stream afterwards.
            bool syncToVBL = g_OldLevelSync;
            t.Transfer(syncToVBL, "syncToVBL");
            t.Align();
        }
    }
};

// Writes the settings object in the layout of a chosen version. The stored current level (1) and
// default mobile level (3) differ, so the index read back tells which one was used.
struct OldQualitySettings
{
    int version = 4;
    int32_t current = 1;
    std::vector<OldLevel> levels;
    bool writeDefaultMobile = false;
    int32_t defaultMobile = 3;
    // Version 3 and older: the old per-name records.
    std::vector<std::pair<const char*, OldLevel>> named;

    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(current, "m_CurrentQuality");
        t.Transfer(levels, "m_QualitySettings");
        if (writeDefaultMobile)
            t.Transfer(defaultMobile, "m_DefaultMobileQuality");
        // Each record becomes a field of the settings object itself, named after its level,
        // instead of an element of the list.
        for (auto& entry : named)
            t.Transfer(entry.second, entry.first);
    }
};

// Creates settings with the six built-in levels and makes them the global ones, which the free
// functions such as QualitySettings_SetQualityLevel work on.
QualitySettings* MakeQuality()
{
    QualitySettings* q = NewTestObject<QualitySettings>();
    q->Reset();
    SetQualitySettings(q);
    return q;
}

// Counts the requests to reapply the resolution and still passes them on to the base class. The
// size is fixed, so no real display is asked.
class RecordingScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
    void ReapplyResolution() override
    {
        ++reapplied;
        ScreenManager::ReapplyResolution();
    }
    int reapplied = 0;
};

// The starting values of -1 are ones no level here applies, so a hook that was not called is
// noticed.
float g_LODBias = -1.0f;
int g_MaximumLOD = -1;
void RecordLOD(float bias, int maximum)
{
    g_LODBias = bias;
    g_MaximumLOD = maximum;
}

int g_TextureReloads = 0;
void CountReload(bool, bool, bool)
{
    ++g_TextureReloads;
}
} // namespace

// TEST_F takes the suite name from the fixture's name, so the alias gives these tests a name of
// their own.
typedef SettingsTest QualitySettingsTest;

TEST_F(QualitySettingsTest, ResetGivesTheSixBuiltInLevels)
{
    QualitySettings* q = MakeQuality();
    ASSERT_EQ(q->GetLevelCount(), 6);
    EXPECT_EQ(q->GetCurrentIndex(), 5);
    struct Expected
    {
        int pixelLights, shadows, resolution, cascades;
        float distance;
        int blend, textureQuality, aniso, aa, vsync;
        bool softParticles, softVegetation, probes, billboards;
        float lodBias;
        int budget;
    };
    // One row per level in the order of kStandardNames, with columns in the order of the struct's
    // members. The floats are compared exactly, which works because both sides come from constants
    // and not from arithmetic.
    const Expected expected[] = {
        {0, 0, 0, 1, 15, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
        {0, 0, 0, 1, 20, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {1, 1, 0, 1, 20, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
        {2, 2, 1, 2, 40, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {3, 2, 2, 2, 70, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {4, 2, 2, 4, 150, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const QualitySetting& l = q->GetLevels()[size_t(i)];
        const Expected& e = expected[i];
        EXPECT_EQ(l.name, kStandardNames[i]);
        EXPECT_EQ(l.pixelLightCount, e.pixelLights);
        EXPECT_EQ(l.shadows, e.shadows);
        EXPECT_EQ(l.shadowResolution, e.resolution);
        EXPECT_EQ(l.shadowCascades, e.cascades);
        EXPECT_EQ(l.shadowDistance, e.distance);
        EXPECT_EQ(l.blendWeights, e.blend);
        EXPECT_EQ(l.textureQuality, e.textureQuality);
        EXPECT_EQ(l.anisotropicTextures, e.aniso);
        EXPECT_EQ(l.antiAliasing, e.aa);
        EXPECT_EQ(l.vSyncCount, e.vsync);
        EXPECT_EQ(l.softParticles, e.softParticles);
        EXPECT_EQ(l.softVegetation, e.softVegetation);
        EXPECT_EQ(l.realtimeReflectionProbes, e.probes);
        EXPECT_EQ(l.billboardsFaceCameraPosition, e.billboards);
        EXPECT_EQ(l.lodBias, e.lodBias);
        EXPECT_EQ(l.particleRaycastBudget, e.budget);
        // The same in every level.
        EXPECT_EQ(l.shadowProjection, 1);
        EXPECT_EQ(l.shadowNearPlaneOffset, 3.0f);
        EXPECT_EQ(l.shadowCascade2Split, 0.33333334f);
        // The three splits are running sums of 1, 2 and 4 fifteenths: 1/15, 3/15 and 7/15.
        EXPECT_EQ(l.shadowCascade4Split.x, 0.06666667f);
        EXPECT_EQ(l.shadowCascade4Split.y, 0.2f);
        EXPECT_EQ(l.shadowCascade4Split.z, 0.46666667f);
        EXPECT_EQ(l.maximumLODLevel, 0);
        EXPECT_EQ(l.asyncUploadTimeSlice, 2);
        EXPECT_EQ(l.asyncUploadBufferSize, 4);
        EXPECT_EQ(l.unstoredDistance, 512.0f);
    }
}

TEST_F(QualitySettingsTest, OlderDataIsConverted)
{
    struct Case
    {
        const char* what;
        int version;
        int levelCount;
        bool writeDefaultMobile;
        int expectedCurrent;
        bool standardNames;
    };
    // The data always stores level 1 as current. Version 4 turns it into 2, unless a default
    // mobile level is present, in which case that level (3) wins. Version 5 keeps the 1 and
    // ignores the mobile level. The standard names replace the stored ones just for a version 4
    // list of exactly six.
    const Case cases[] = {
        {"v4, six levels, no default mobile", 4, 6, false, 2, true},
        {"v4, five levels keep their names", 4, 5, false, 2, false},
        {"v4 with a default mobile level", 4, 6, true, 3, true},
        {"v5 is read as stored", 5, 6, true, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OldQualitySettings old;
        old.version = c.version;
        old.levels.resize(size_t(c.levelCount));
        old.writeDefaultMobile = c.writeDefaultMobile;
        QualitySettings* q = NewTestObject<QualitySettings>();
        ReadAsStored(old, "QualitySettings", *q);
        ASSERT_EQ(q->GetLevelCount(), c.levelCount);
        EXPECT_EQ(q->GetCurrentIndex(), c.expectedCurrent);
        for (int i = 0; i < c.levelCount; ++i)
        {
            EXPECT_EQ(q->GetLevels()[size_t(i)].name, c.standardNames ? kStandardNames[i] : "Stored");
            EXPECT_EQ(q->GetLevels()[size_t(i)].pixelLightCount, 7);
            // Fields the old data lacks keep the new-record values.
            EXPECT_EQ(q->GetLevels()[size_t(i)].lodBias, 0.3f);
        }
    }
}

TEST_F(QualitySettingsTest, Version3ReadsTheNamedRecordsIntoTheBuiltInLevels)
{
    for (int version : {3, 2})
    {
        SCOPED_TRACE(version);
        OldQualitySettings old;
        old.version = version;
        // Two levels are stored in the list, yet six must come out: in these versions the list is
        // passed over and the built-in levels are the base.
        old.levels.resize(2);
        old.writeDefaultMobile = true;
        old.defaultMobile = 4;
        OldLevel good;
        good.name = "Good";
        good.pixelLightCount = 9;
        // Stored as 1 on purpose, so the 0 expected for version 2 can come from the conversion
        // alone.
        good.shadowProjection = 1;
        old.named.push_back({"Good", good});
        QualitySettings* q = NewTestObject<QualitySettings>();
        ReadAsStored(old, "QualitySettings", *q);
        ASSERT_EQ(q->GetLevelCount(), 6);
        EXPECT_EQ(q->GetCurrentIndex(), 4);
        // The reference for what the named record must leave alone. "Good" is index 3, so that
        // level takes the stored 9 lights while the others keep their built-in count.
        const std::vector<QualitySetting> built = QualitySettings::MakeDefaultLevels();
        for (size_t i = 0; i < 6; ++i)
        {
            const QualitySetting& l = q->GetLevels()[i];
            EXPECT_EQ(l.name, kStandardNames[i]);
            EXPECT_EQ(l.pixelLightCount, i == 3 ? 9 : built[i].pixelLightCount);
            EXPECT_EQ(l.shadowDistance, built[i].shadowDistance);
            // Version 2 and older had no projection choice.
            EXPECT_EQ(l.shadowProjection, version <= 2 ? 0 : 1);
        }
    }
}

TEST_F(QualitySettingsTest, Version1LevelReadsTheOldVerticalSyncFlag)
{
    struct Case
    {
        int levelVersion;
        bool write, sync;
        int expected;
    };
    // A version 1 level turns the flag into a count of 1 or 0, and a missing flag also gives 0. In
    // version 2 the flag is ignored, so the 5 set before the read survives.
    const Case cases[] = {{1, true, true, 1}, {1, true, false, 0}, {1, false, false, 0}, {2, true, true, 5}};
    for (const Case& c : cases)
    {
        OldQualitySettings old;
        // Version 5 has no conversion of the list as a whole, which leaves the level's own version
        // as the one thing under test.
        old.version = 5;
        old.levels.resize(1);
        g_OldLevelVersion = c.levelVersion;
        g_OldLevelWritesSync = c.write;
        g_OldLevelSync = c.sync;
        QualitySettings* q = NewTestObject<QualitySettings>();
        // The target already has a level with a count of 5, a value no conversion gives. A result
        // of 0 was therefore really written and is not just a default.
        q->GetLevels().resize(1);
        q->GetLevels()[0].vSyncCount = 5;
        ReadAsStored(old, "QualitySettings", *q);
        ASSERT_EQ(q->GetLevelCount(), 1);
        EXPECT_EQ(q->GetLevels()[0].vSyncCount, c.expected) << c.levelVersion << c.write << c.sync;
    }
    // Other tests write OldLevel too and expect the current form.
    g_OldLevelVersion = 2;
    g_OldLevelWritesSync = false;
}

TEST_F(QualitySettingsTest, StreamLayoutRoundTripsAndGrowsWithNewRecords)
{
    QualitySettings* q = MakeQuality();
    q->GetLevels().resize(2);
    // The values set here differ from those of the built-in level "Fast", so reading them back
    // shows that they went through the stream.
    q->GetLevels()[1].name = "Abcde";
    q->GetLevels()[1].vSyncCount = 2;
    q->GetLevels()[1].softVegetation = true;
    q->GetLevels()[1].asyncUploadBufferSize = 77;
    q->GetLevels()[1].unstoredDistance = 1.0f;
    q->SetCurrentIndexRaw(1);
    q->SetStrippedMaximumLODLevel(3);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*q, bytes, 0);

    // Current, count, then the first level: a 7-byte name padded to 8.
    const size_t levelBytes0 = 4 + 8 + 15 * 4 + 4 + 6 * 4;
    const size_t levelBytes1 = 4 + 8 + 15 * 4 + 4 + 6 * 4; // "Abcde": 5 bytes and 3 of padding
    ASSERT_EQ(bytes.size(), 4 + 4 + levelBytes0 + levelBytes1 + 4);
    // The first level starts after the current index and the count, so the second one is at 8 +
    // 100 = 108.
    const uint8_t* second = bytes.data() + 8 + levelBytes0;
    int32_t length;
    std::memcpy(&length, second, 4);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::memcmp(second + 4, "Abcde\0\0\0", 8), 0);
    // The bools follow the fifteen 4-byte values; vSyncCount comes after them.
    const uint8_t* bools = second + 12 + 60;
    EXPECT_EQ(bools[1], 1);
    int32_t vsync;
    std::memcpy(&vsync, bools + 4, 4);
    EXPECT_EQ(vsync, 2);

    // Not reset before the read, so its levels are new records made as the list grows to the
    // stored count.
    QualitySettings* read = NewTestObject<QualitySettings>();
    ReadObjectFromBuffer(*read, bytes, 0);
    ASSERT_EQ(read->GetLevelCount(), 2);
    EXPECT_EQ(read->GetCurrentIndex(), 1);
    EXPECT_EQ(read->GetStrippedMaximumLODLevel(), 3);
    EXPECT_EQ(read->GetLevels()[1].name, "Abcde");
    EXPECT_EQ(read->GetLevels()[1].vSyncCount, 2);
    EXPECT_EQ(read->GetLevels()[1].asyncUploadBufferSize, 77);
    EXPECT_TRUE(read->GetLevels()[1].softVegetation);
    // Not stored: the grown record keeps its new-record value.
    EXPECT_EQ(read->GetLevels()[1].unstoredDistance, 512.0f);
}

TEST_F(QualitySettingsTest, SetQualityLevelClampsAndRemembers)
{
    QualitySettings* q = MakeQuality();
    struct Case
    {
        int requested, selected;
    };
    // With six levels the valid range is 0 to 5. The preference must hold the clamped index, not
    // the requested one.
    for (Case c : {Case{9, 5}, Case{-3, 0}, Case{2, 2}})
    {
        QualitySettings_SetQualityLevel(c.requested, true);
        EXPECT_EQ(q->GetCurrentIndex(), c.selected);
        EXPECT_EQ(QualitySettings_GetQualityLevel(), c.selected);
        EXPECT_EQ(Preferences()[kGraphicsQualityPreference], c.selected);
    }
}

TEST_F(QualitySettingsTest, StartUpTakesTheRememberedLevelClamped)
{
    QualitySettings* q = MakeQuality();
    q->GetLevels().resize(4);
    q->SetCurrentIndexRaw(1);
    // Beyond the four remaining levels, so the load must clamp it to 3. The 1 set just before
    // shows that the remembered value beats the loaded one.
    Preferences()[kGraphicsQualityPreference] = 7;
    q->AfterLoad();
    EXPECT_EQ(q->GetCurrentIndex(), 3);

    // Nothing remembered: the loaded level stays.
    Preferences().clear();
    q->SetCurrentIndexRaw(1);
    q->AfterLoad();
    EXPECT_EQ(q->GetCurrentIndex(), 1);
}

TEST_F(QualitySettingsTest, ConsistencyCheckClampsEveryLevel)
{
    struct Case
    {
        int aa, expectedAA, cascades, expectedCascades, blend, expectedBlend;
        float lodBias, expectedLodBias;
    };
    // Each row pairs an input with its result. Anti-aliasing drops to the nearest of 0, 2, 4 and
    // 8, so 3 gives 2, 6 gives 4 and -4 gives 0. Cascades and blend weights do the same with 1, 2
    // and 4, where 0 is raised to 1. The LOD bias is at least 0.01.
    const Case cases[] = {
        {3, 2, 3, 2, 3, 2, 0.0f, 0.01f},     {6, 4, 9, 4, 0, 1, -1.0f, 0.01f},
        {1, 0, 0, 1, 9, 4, 0.01f, 0.01f},    {9, 8, 2, 2, 2, 2, 2.0f, 2.0f},
        {-4, 0, 4, 4, 4, 4, 0.02f, 0.02f},
    };
    for (const Case& c : cases)
    {
        QualitySettings* q = MakeQuality();
        // A reference into the level list, read again after CheckConsistency, so it relies on that
        // call not reallocating a list that has levels.
        QualitySetting& l = q->GetLevels()[0];
        l.antiAliasing = c.aa;
        l.shadowCascades = c.cascades;
        l.blendWeights = c.blend;
        l.lodBias = c.lodBias;
        l.shadowDistance = -5.0f;
        l.textureQuality = 11;
        l.maximumLODLevel = 8;
        l.asyncUploadTimeSlice = 0;
        l.asyncUploadBufferSize = -2;
        // Past the end of six levels, so the check has to bring it back to 5.
        q->SetCurrentIndexRaw(12);
        q->CheckConsistency();
        EXPECT_EQ(l.antiAliasing, c.expectedAA) << c.aa;
        EXPECT_EQ(l.shadowCascades, c.expectedCascades) << c.cascades;
        EXPECT_EQ(l.blendWeights, c.expectedBlend) << c.blend;
        EXPECT_EQ(l.lodBias, c.expectedLodBias) << c.lodBias;
        EXPECT_EQ(l.shadowDistance, 0.0f);
        EXPECT_EQ(l.textureQuality, 10);
        EXPECT_EQ(l.maximumLODLevel, 7);
        // A zero upload budget would stop texture streaming for good.
        EXPECT_EQ(l.asyncUploadTimeSlice, 1);
        EXPECT_EQ(l.asyncUploadBufferSize, 1);
        EXPECT_EQ(q->GetCurrentIndex(), 5);
    }

    // An empty list cannot stay empty, as the current index must name a level. One level is put in
    // and the index, 5 after Reset, falls to 0.
    QualitySettings* empty = MakeQuality();
    empty->GetLevels().clear();
    empty->CheckConsistency();
    ASSERT_EQ(empty->GetLevelCount(), 1);
    EXPECT_EQ(empty->GetLevels()[0].name, "Good");
    EXPECT_EQ(empty->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, ApplyingALevelPushesTextureAndLODValues)
{
    QualitySettings* q = MakeQuality();
    SetQualityLODHook(&RecordLOD);
    q->GetLevels()[1].maximumLODLevel = 1;
    q->SetStrippedMaximumLODLevel(3);
    // Level 1 is "Fast", whose built-in values are the ones expected below: no anisotropic
    // filtering, full texture size and a bias of 0.4.
    q->SetCurrentIndex(1, false);
    EXPECT_EQ(GetAnisotropicFilteringMode(), 0);
    EXPECT_EQ(GetMasterTextureLimit(), 0);
    EXPECT_EQ(g_LODBias, 0.4f);
    // Raised to what the build kept while playing.
    EXPECT_EQ(g_MaximumLOD, GetPlayModeFlag() ? 3 : 1);
    // A new texture limit reloads the textures; the same limit again does not.
    SetTextureReloadHook(&CountReload);
    g_TextureReloads = 0;
    // The limit was 0 after the previous level, so selecting level 0 changes it to 2 and must
    // reload exactly once.
    q->GetLevels()[0].textureQuality = 2;
    q->SetCurrentIndex(0, false);
    EXPECT_EQ(GetMasterTextureLimit(), 2);
    EXPECT_EQ(g_TextureReloads, 1);
    q->SetCurrentIndex(0, false);
    EXPECT_EQ(g_TextureReloads, 1);
    // Removed before the next switch, which moves the limit back to 0 and would call it again.
    SetTextureReloadHook(nullptr);
    q->SetCurrentIndex(4, false);
    EXPECT_EQ(GetAnisotropicFilteringMode(), 2);
    EXPECT_EQ(g_LODBias, 1.5f);
}

TEST_F(QualitySettingsTest, BackBufferIsReappliedOnlyWhenItChanges)
{
    QualitySettings* q = MakeQuality();
    RecordingScreen* screen = new RecordingScreen;
    SetScreenManager(screen);
    struct Case
    {
        int from, to;
        bool check;
        int reapplied;
    };
    // Good -> Beautiful changes anti-aliasing; Simple -> Good changes neither.
    for (Case c : {Case{3, 4, true, 1}, Case{2, 3, true, 0}, Case{3, 4, false, 0}, Case{0, 2, true, 1}})
    {
        q->SetCurrentIndex(c.from, false);
        // Zeroed after moving to the starting level, so the count covers the tested switch alone.
        screen->reapplied = 0;
        q->SetCurrentIndex(c.to, c.check);
        EXPECT_EQ(screen->reapplied, c.reapplied) << c.from << "->" << c.to;
    }
    SetScreenManager(nullptr);
}

TEST_F(QualitySettingsTest, MatrixStackPushesAboveTheIdentity)
{
    LogCapture log;
    MatrixStack stack;
    Matrix4x4f last = Matrix4x4f::identity;
    for (int i = 0; i < 15; ++i)
    {
        Matrix4x4f m = Matrix4x4f::identity;
        // Element 12 serves as a label: each pushed matrix carries its own number there, and the
        // top can be recognised by it.
        m.m_Data[12] = float(i + 1);
        stack.Push(m);
        last = m;
        EXPECT_EQ(stack.Top().m_Data[12], float(i + 1));
    }
    // The identity in slot 0 counts towards the depth, so 15 pushes fill all 16 slots.
    EXPECT_EQ(stack.GetDepth(), 16);
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 0u);
    // One push too many is logged and dropped: the depth stays at 16 and the top is still matrix
    // 15.
    stack.Push(Matrix4x4f::identity);
    EXPECT_EQ(stack.GetDepth(), 16);
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 1u);
    EXPECT_EQ(stack.Top().m_Data[12], 15.0f);
    for (int i = 0; i < 15; ++i)
        stack.Pop();
    EXPECT_EQ(stack.GetDepth(), 1);
    // Slot 0 kept the identity.
    EXPECT_EQ(stack.Top().m_Data[12], 0.0f);
    EXPECT_EQ(stack.Top().m_Data[0], 1.0f);
    // The identity cannot be popped. The attempt is logged and the depth stays at 1.
    stack.Pop();
    EXPECT_EQ(stack.GetDepth(), 1);
    EXPECT_EQ(log.Count("Matrix stack empty"), 1u);
}

/*
 * Checks how lightmap settings are read, merged, split and handed over as scenes load and unload.
 * Lightmaps of all scenes share one list, and renderers hold indices into it, so adding a scene
 * raises the new renderers' indices and removing one lowers those behind it; scene ranges record
 * which part belongs to which scene. Realtime indices follow the same scheme, counted in systems.
 * Other cases cover conversion of older data, the shared copy used by the render side, and the
 * callbacks that start these steps. Several hooks are process-wide, so the cases that set a
 * provider, collector or getter put it back to null.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Runtime/Renderers/SettingsTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Writes the GI settings in older shapes. The version and the presence of the dynamic environment
// flag are chosen per case, so the reader's conversion sees data it could not get from the current
// type.
struct OldGISettings
{
    int version = 1;
    bool writeDynamicEnv = false;
    bool dynamicEnv = true;
    bool baked = false, realtime = true;

    // The stored type name must match that of the current settings for the data to be read into
    // them.
    static const char* GetTypeString() { return "GISettings"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        if (writeDynamicEnv)
            t.Transfer(dynamicEnv, "m_DynamicEnv");
        t.Transfer(baked, "m_EnableBakedLightmaps");
        t.Transfer(realtime, "m_EnableRealtimeLightmaps");
        // Two or three one-byte flags leave the stream off a four-byte boundary, so padding
        // follows them.
        t.Align();
    }
};

struct OldLightmapSettings
{
    int version = 7;
    int32_t mode = 0;
    OldGISettings gi;
    std::vector<EnlightenRendererInformation> renderers;

    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(mode, "m_LightmapsMode");
        t.Transfer(gi, "m_GISettings");
    }
};

uint32_t BlackId()
{
    return 4321;
}

// The result points into the caller's vector. It must stay alive and must not be resized while the
// pointers are in use, since the code under test writes the new indices through them.
std::vector<RendererLightmapIndices*> Pointers(std::vector<RendererLightmapIndices>& renderers)
{
    std::vector<RendererLightmapIndices*> out;
    for (RendererLightmapIndices& r : renderers)
        out.push_back(&r);
    return out;
}

std::vector<LightmapData> Lightmaps(size_t n)
{
    return std::vector<LightmapData>(n);
}
} // namespace

typedef SettingsTest LightmapSettingsTest;

TEST_F(LightmapSettingsTest, OlderDataIsConverted)
{
    struct Case
    {
        const char* what;
        int version, mode, giVersion;
        bool writeDynamicEnv, dynamicEnv, baked, realtime;
        int expectedMode;
        uint32_t expectedEnvironment;
        bool expectedBaked, expectedRealtime;
    };
    // Version 3 turns mode 0 into 1, while version 4 keeps it. Version 1 ignores the stored flags,
    // off and on, and yields baked on, realtime off; its mode 2 becomes 1. For GI version 1 the
    // environment mode is 1 only if the dynamic flag was written as false; written as true, or
    // absent, it gives 0.
    const Case cases[] = {
        {"v3 mode 0 reads Directional", 3, 0, 2, false, true, false, true, 1, 0, false, true},
        {"v4 keeps mode 0", 4, 0, 2, false, true, false, true, 0, 0, false, true},
        {"v1: baked on, realtime off", 1, 2, 2, false, true, false, true, 1, 0, true, false},
        {"old GI without dynamic environment", 7, 1, 1, false, true, true, true, 1, 0, true, true},
        {"old GI, static environment", 7, 1, 1, true, false, true, true, 1, 1, true, true},
        {"old GI, dynamic environment", 7, 1, 1, true, true, true, true, 1, 0, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OldLightmapSettings old;
        old.version = c.version;
        old.mode = c.mode;
        old.gi.version = c.giVersion;
        old.gi.writeDynamicEnv = c.writeDynamicEnv;
        old.gi.dynamicEnv = c.dynamicEnv;
        old.gi.baked = c.baked;
        old.gi.realtime = c.realtime;
        LightmapSettings* s = NewTestObject<LightmapSettings>();
        // A value that no conversion produces, so an environment mode the reader failed to set
        // cannot pass as a converted one.
        s->GetGISettings().m_EnvironmentLightingMode = 7;
        ReadAsStored(old, "LightmapSettings", *s);
        EXPECT_EQ(s->GetLightmapsMode(), c.expectedMode);
        if (c.giVersion <= 1)
        {
            EXPECT_EQ(s->GetGISettings().m_EnvironmentLightingMode, c.expectedEnvironment);
        }
        EXPECT_EQ(s->GetGISettings().m_EnableBakedLightmaps, c.expectedBaked);
        EXPECT_EQ(s->GetGISettings().m_EnableRealtimeLightmaps, c.expectedRealtime);
        EXPECT_EQ(s->PeekSharedData().secondMode, 1);
    }
}

TEST_F(LightmapSettingsTest, EnvironmentModeOneWithoutBakedLightmapsIsWrittenAsZero)
{
    for (bool baked : {false, true})
    {
        LightmapSettings* s = NewTestObject<LightmapSettings>();
        s->Reset();
        s->GetGISettings().m_EnvironmentLightingMode = 1;
        s->GetGISettings().m_EnableBakedLightmaps = baked;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToBuffer(*s, bytes, 0);
        // The replacement happens on the way out: the stream gets 0 when baked lightmaps are off,
        // while the object being saved is not changed.
        EXPECT_EQ(s->GetGISettings().m_EnvironmentLightingMode, 1u) << "the member stays";
        LightmapSettings* read = NewTestObject<LightmapSettings>();
        ReadObjectFromBuffer(*read, bytes, 0);
        EXPECT_EQ(read->GetGISettings().m_EnvironmentLightingMode, baked ? 1u : 0u);
        EXPECT_EQ(read->GetRuntimeCPUUsage(), 25);
    }
}

TEST_F(LightmapSettingsTest, StreamReadRebuildsTheLookupAndCopiesSharedData)
{
    LightmapSettings* s = NewTestObject<LightmapSettings>();
    s->Reset();
    auto& renderers = s->GetSceneMapping().GetRenderers();
    // The ids are deliberately unsorted. The lookup has to find 300 at position 1 and 600 at
    // position 2, so it may not assume that the vector is ordered or reorder it.
    for (int32_t id : {900, 300, 600})
    {
        EnlightenRendererInformation r;
        r.renderer = PPtr<Object>(id);
        renderers.push_back(r);
    }
    s->SetLightmapsMode(2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*s, bytes, 0);

    LightmapSettings* read = NewTestObject<LightmapSettings>();
    read->SetLightmapsMode(0);
    // Takes a reference on the shared data, as the render side would. From here on the settings
    // may not write into this block and must split off a copy before reading.
    SharedLightmapSettingsData* renderSide = read->GetSharedData();
    ReadObjectFromBuffer(*read, bytes, 0);
    // The render side keeps what it had; the settings read into their own copy.
    EXPECT_EQ(renderSide->lightmapsMode, 0);
    EXPECT_EQ(read->GetLightmapsMode(), 2);
    EXPECT_NE(&read->PeekSharedData(), renderSide);
    // Gives back the reference taken above, after the last use of the pointer.
    renderSide->Release(kMemDefault);
    ASSERT_NE(read->GetSceneMapping().FindRenderer(300), nullptr);
    EXPECT_EQ(read->GetSceneMapping().FindRenderer(300), &read->GetSceneMapping().GetRenderers()[1]);
    EXPECT_EQ(read->GetSceneMapping().FindRenderer(600), &read->GetSceneMapping().GetRenderers()[2]);
}

TEST_F(LightmapSettingsTest, MissingTexturesGiveTheBlackTextureTwice)
{
    // The provider is a process-wide hook; it is cleared at the end so that its id does not reach
    // other tests.
    SetLightmapBlackTextureProvider(&BlackId);
    LightmapSettings* s = NewTestObject<LightmapSettings>();
    Texture2D* texture = NewTestObject<Texture2D>();
    s->GetLightmaps().resize(2);
    s->GetLightmaps()[1].m_Lightmap = PPtr<Texture2D>(texture);
    // The texture ids are built here from the lightmap list, so the list has to be filled first.
    s->AfterLoad();
    const std::vector<uint64_t>& ids = s->PeekSharedData().textureIds;
    ASSERT_EQ(ids.size(), 2u);
    // Each entry packs two texture ids: the lightmap in the low 32 bits and its second texture in
    // the high 32 bits. The first lightmap has neither, so 4321 stands in both halves; the second
    // lacks only the upper one.
    EXPECT_EQ(ids[0], uint64_t(4321) | uint64_t(4321) << 32);
    EXPECT_EQ(uint32_t(ids[1]), uint32_t(texture->GetTextureID()));
    EXPECT_EQ(uint32_t(ids[1] >> 32), 4321u);
    SetLightmapBlackTextureProvider(nullptr);
}

TEST_F(LightmapSettingsTest, AdditiveLoadRaisesTheLoadedRenderersIndices)
{
    LightmapSettings* current = NewTestObject<LightmapSettings>();
    ASSERT_TRUE(current->AppendLightmaps(1, Lightmaps(5)));
    LightmapSettings* loaded = NewTestObject<LightmapSettings>();
    loaded->GetLightmaps() = Lightmaps(3);
    // Each pair is the static index, then the realtime index. 0xFFFF and 0xFFFE are reserved
    // values rather than positions, so no offset may be added to them.
    std::vector<RendererLightmapIndices> renderers = {{0, 0xFFFF}, {2, 1}, {0xFFFF, 0xFFFE}, {0xFFFE, 0}};
    LogCapture log;
    // The arguments are the scene handle, the load kind, the loaded settings and its renderers.
    // Kind 1 is additive: with five lightmaps present, static index 0 becomes 5 and 2 becomes 7.
    current->MergeLoadedScene(2, 1, *loaded, Pointers(renderers));
    EXPECT_EQ(renderers[0].staticIndex, 5);
    EXPECT_EQ(renderers[1].staticIndex, 7);
    EXPECT_EQ(renderers[2].staticIndex, 0xFFFF);
    EXPECT_EQ(renderers[3].staticIndex, 0xFFFE);
    // No realtime systems yet: the realtime indices stay.
    EXPECT_EQ(renderers[1].realtimeIndex, 1);
    EXPECT_EQ(current->GetLightmaps().size(), 8u);
    ASSERT_EQ(current->GetSceneRanges().size(), 2u);
    // The new range starts where the old list ended; unloading relies on this start and the
    // range's length.
    EXPECT_EQ(current->GetSceneRanges()[1].firstLightmap, 5u);
    EXPECT_EQ(log.Entries().size(), 0u);

    // Other load kinds only reset the loaded scene's mapping ranges.
    std::vector<RendererLightmapIndices> untouched = {{0, 0}};
    current->MergeLoadedScene(3, 0, *loaded, Pointers(untouched));
    EXPECT_EQ(untouched[0].staticIndex, 0);
    EXPECT_EQ(current->GetLightmaps().size(), 8u);
}

TEST_F(LightmapSettingsTest, RealtimeIndicesRiseByTheSystemCount)
{
    LightmapSettings* current = NewTestObject<LightmapSettings>();
    current->GetSceneMapping().GetSystems().resize(4);
    // Assigns the four existing systems to scene 1, so the merge below counts them as another
    // scene's.
    current->GetSceneMapping().ResetSceneRanges(1);
    LightmapSettings* loaded = NewTestObject<LightmapSettings>();
    loaded->GetSceneMapping().GetSystems().resize(2);
    std::vector<RendererLightmapIndices> renderers = {{0xFFFF, 0}, {0xFFFF, 1}};
    // Load kind 5 merges just as kind 1 does. The offset is the number of systems already present,
    // 4, so 0 and 1 become 4 and 5.
    current->MergeLoadedScene(2, 5, *loaded, Pointers(renderers));
    EXPECT_EQ(renderers[0].realtimeIndex, 4);
    EXPECT_EQ(renderers[1].realtimeIndex, 5);
    EXPECT_EQ(renderers[0].staticIndex, 0xFFFF);

    // A third scene after it, then the second unloads: the third's indices
    // move down by the removed system count.
    LightmapSettings* third = NewTestObject<LightmapSettings>();
    third->GetSceneMapping().GetSystems().resize(1);
    std::vector<RendererLightmapIndices> thirds = {{0xFFFF, 0}};
    current->MergeLoadedScene(3, 1, *third, Pointers(thirds));
    // Four systems of the first scene and two of the second lie before it: 0 + 6.
    EXPECT_EQ(thirds[0].realtimeIndex, 6);
    std::vector<RendererLightmapIndices*> live = Pointers(renderers);
    live.push_back(&thirds[0]);
    current->UnloadScene(2, live);
    // Removing the second scene's two systems closes the gap: 6 - 2 = 4.
    EXPECT_EQ(thirds[0].realtimeIndex, 4);
    EXPECT_EQ(renderers[0].realtimeIndex, 4) << "indices inside the removed range are left";
}

TEST_F(LightmapSettingsTest, UnloadingTheFirstOfTwoScenesMovesTheSecondDown)
{
    LightmapSettings* current = NewTestObject<LightmapSettings>();
    ASSERT_TRUE(current->AppendLightmaps(1, Lightmaps(5)));
    ASSERT_TRUE(current->AppendLightmaps(2, Lightmaps(3)));
    ASSERT_TRUE(current->AppendLightmaps(3, Lightmaps(2)));
    // With 5, 3 and 2 lightmaps the scenes own 0 to 4, 5 to 7 and 8 to 9. The indices cover both
    // entries behind the removed scene, one inside it, one before it and the reserved value.
    std::vector<RendererLightmapIndices> renderers = {{8, 0xFFFF}, {9, 0xFFFF}, {6, 0xFFFF}, {2, 0xFFFF},
                                                      {0xFFFF, 0xFFFF}};
    current->UnloadScene(2, Pointers(renderers));
    // Only indices behind the removed range drop, by its length of 3: 8 becomes 5 and 9 becomes 6.
    EXPECT_EQ(renderers[0].staticIndex, 5);
    EXPECT_EQ(renderers[1].staticIndex, 6);
    EXPECT_EQ(renderers[2].staticIndex, 6) << "inside the removed range";
    EXPECT_EQ(renderers[3].staticIndex, 2);
    EXPECT_EQ(renderers[4].staticIndex, 0xFFFF);
    EXPECT_EQ(current->GetLightmaps().size(), 7u);
    ASSERT_EQ(current->GetSceneRanges().size(), 2u);
    // The remaining scene's range has to move along with the indices, from 8 to 5; otherwise its
    // own unload would cut out the wrong lightmaps.
    EXPECT_EQ(current->GetSceneRanges()[1].firstLightmap, 5u);

    // The last scene: nothing moves.
    current->UnloadScene(3, Pointers(renderers));
    EXPECT_EQ(renderers[0].staticIndex, 5);
    EXPECT_EQ(renderers[1].staticIndex, 6);
    EXPECT_EQ(current->GetLightmaps().size(), 5u);
    // A handle without a range reports that nothing was removed instead of failing.
    EXPECT_FALSE(current->RemoveSceneLightmaps(99).any);
}

TEST_F(LightmapSettingsTest, DifferentModeWarnsAndKeepsTheCurrentOne)
{
    LightmapSettings* current = NewTestObject<LightmapSettings>();
    current->SetLightmapsMode(1);
    LightmapSettings* loaded = NewTestObject<LightmapSettings>();
    loaded->SetLightmapsMode(0);
    loaded->GetLightmaps() = Lightmaps(1);
    LogCapture log;
    std::vector<RendererLightmapIndices> none;
    current->MergeLoadedScene(2, 1, *loaded, Pointers(none));
    // A mismatch is reported once and does not stop the merge; the mode of the loaded scene is
    // discarded.
    EXPECT_EQ(log.Count("The loaded level has a different lightmaps mode than the current one. Current: "
                        "Directional. Loaded: Non-Directional. Will use: Directional."),
              1u);
    EXPECT_EQ(current->GetLightmapsMode(), 1);
}

TEST_F(LightmapSettingsTest, AppendPastTheLimitIsRefusedAndItsRenderersGetNone)
{
    LightmapSettings* current = NewTestObject<LightmapSettings>();
    // Leaves room for exactly three more: 65530 + 4 is one past the limit of 65533, while 65530 +
    // 3 reaches it.
    ASSERT_TRUE(current->AppendLightmaps(1, Lightmaps(65530)));
    LightmapSettings* loaded = NewTestObject<LightmapSettings>();
    loaded->GetLightmaps() = Lightmaps(4);
    std::vector<RendererLightmapIndices> renderers = {{0, 0xFFFF}, {3, 0xFFFF}, {0xFFFE, 0xFFFF}};
    LogCapture log;
    current->MergeLoadedScene(2, 1, *loaded, Pointers(renderers));
    EXPECT_EQ(log.Count("Can't append 4 lightmaps, since that would exceed the 65533 lightmaps limit. "), 1u);
    EXPECT_EQ(current->GetLightmaps().size(), 65530u);
    // Raised indices would name another scene's lightmaps.
    EXPECT_EQ(renderers[0].staticIndex, 0xFFFF);
    EXPECT_EQ(renderers[1].staticIndex, 0xFFFF);
    EXPECT_EQ(renderers[2].staticIndex, 0xFFFE);

    EXPECT_TRUE(current->AppendLightmaps(3, Lightmaps(3)));
    EXPECT_FALSE(current->AppendLightmaps(4, Lightmaps(1)));
    // An empty list is refused too, although adding nothing would stay within the limit, so a
    // false result does not always mean that the list is full.
    EXPECT_FALSE(current->AppendLightmaps(4, Lightmaps(0)));
}

TEST_F(LightmapSettingsTest, ActiveSceneChangeHandsEverythingOver)
{
    LightmapSettings* old = NewTestObject<LightmapSettings>();
    ASSERT_TRUE(old->AppendLightmaps(1, Lightmaps(2)));
    old->SetLightProbesID(77);
    old->GetGISettings().m_AlbedoBoost = 3.0f;
    SharedLightmapSettingsData::ProbeRecord record = {};
    // Marks the record, so that the check after the hand-over proves the bytes arrived and not
    // just the count.
    record.bytes[0] = 9;
    old->SetProbeData(&record, 1);
    LightmapSettings* next = NewTestObject<LightmapSettings>();
    old->HandOverTo(*next);
    EXPECT_EQ(next->GetLightmaps().size(), 2u);
    EXPECT_EQ(next->GetSceneRanges().size(), 1u);
    EXPECT_EQ(next->GetLightProbesID(), 77);
    EXPECT_EQ(next->GetGISettings().m_AlbedoBoost, 3.0f);
    // The shared data has to match the lightmaps that were handed over, hence one texture id for
    // each of the two.
    EXPECT_EQ(next->PeekSharedData().textureIds.size(), 2u);
    ASSERT_EQ(next->PeekSharedData().probeRecords.size(), 1u);
    EXPECT_EQ(next->PeekSharedData().probeRecords[0].bytes[0], 9);
    // A null pointer with count 0 is the way to clear the probe records.
    next->SetProbeData(nullptr, 0);
    EXPECT_TRUE(next->PeekSharedData().probeRecords.empty());
}

TEST_F(LightmapSettingsTest, DecodeValuesFollowTheFirstLightmap)
{
    LightmapSettings* s = NewTestObject<LightmapSettings>();
    // Without a lightmap to take an encoding from, the decode values fall back to a scale and
    // exponent of 1.
    const Vector4f none = s->GetLightmapDecodeValues();
    EXPECT_EQ(none.x, 1.0f);
    EXPECT_EQ(none.y, 1.0f);
    const Vector4f realtime = LightmapSettings::GetRealtimeLightmapDecodeValues();
    EXPECT_EQ(realtime.x, 5.0f);
}

namespace
{
// Lives at file level because the collector is installed as a plain function pointer and cannot
// carry state of its own.
std::vector<RendererLightmapIndices> g_Live;
void CollectLive(std::vector<RendererLightmapIndices*>& out)
{
    for (RendererLightmapIndices& r : g_Live)
        out.push_back(&r);
}
} // namespace

TEST_F(LightmapSettingsTest, UnloadShiftsTheCollectedSceneRenderers)
{
    LightmapSettings* current = NewTestObject<LightmapSettings>();
    ASSERT_TRUE(current->AppendLightmaps(1, Lightmaps(2)));
    ASSERT_TRUE(current->AppendLightmaps(2, Lightmaps(2)));
    g_Live = {{2, 0xFFFF}, {3, 0xFFFF}};
    // Without renderers nothing is collected and nothing breaks.
    current->UnloadScene(7);
    SetSceneRendererCollector(&CollectLive);
    // This overload takes no renderers and asks the installed collector for them. Scene 1 owned
    // lightmaps 0 and 1, so 2 and 3 move down to 0 and 1.
    current->UnloadScene(1);
    // Removes the process-wide hook, or later unloads would go on shifting the indices in g_Live.
    SetSceneRendererCollector(nullptr);
    EXPECT_EQ(g_Live[0].staticIndex, 0);
    EXPECT_EQ(g_Live[1].staticIndex, 1);
}

TEST_F(LightmapSettingsTest, CurrentDataReadsBackThroughItsOwnTypeTree)
{
    LightmapSettings* s = NewTestObject<LightmapSettings>();
    s->Reset();
    s->SetLightmapsMode(0);
    s->GetGISettings().m_AlbedoBoost = 2.5f;
    EnlightenRendererInformation renderer;
    renderer.renderer = PPtr<Object>(0);
    renderer.dynamicLightmapSTInSystem = Vector4f(1, 2, 3, 4);
    renderer.instanceHash.bytes[3] = 7;
    s->GetSceneMapping().GetRenderers().push_back(renderer);
    s->GetSceneMapping().GetSystems().resize(2);
    // Marks the second system rather than the first, so a reader that loses its place between
    // array elements is noticed.
    s->GetSceneMapping().GetSystems()[1].atlasOffsetY = 9;
    s->GetSceneMapping().GetTerrainChunks().push_back({1, 2, 3});
    s->GetLightmaps().resize(1);

    TypeTree tree;
    BuildTypeTree(*s, tree, 0);
    EXPECT_EQ(tree.Root().Node().version, 7);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*s, bytes, 0);
    LightmapSettings* read = NewTestObject<LightmapSettings>();
    MemoryCacheReader source(bytes);
    // Reads the bytes as described by the stored type tree, the path taken by data of other
    // versions. Since the tree was built from the current type, every field must come back
    // unchanged.
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    read->VirtualRedirectTransfer(transfer);
    EXPECT_EQ(read->GetLightmapsMode(), 0);
    EXPECT_EQ(read->GetGISettings().m_AlbedoBoost, 2.5f);
    EXPECT_EQ(read->GetLightmaps().size(), 1u);
    ASSERT_EQ(read->GetSceneMapping().GetRenderers().size(), 1u);
    EXPECT_EQ(read->GetSceneMapping().GetRenderers()[0].dynamicLightmapSTInSystem.w, 4.0f);
    EXPECT_EQ(read->GetSceneMapping().GetRenderers()[0].instanceHash.bytes[3], 7);
    ASSERT_EQ(read->GetSceneMapping().GetSystems().size(), 2u);
    EXPECT_EQ(read->GetSceneMapping().GetSystems()[1].atlasOffsetY, 9);
    ASSERT_EQ(read->GetSceneMapping().GetTerrainChunks().size(), 1u);
    EXPECT_EQ(read->GetSceneMapping().GetTerrainChunks()[0].numChunksInY, 3);
}

namespace
{
// Renderer stand-ins: the textures queued with a scene carry these indices.
std::map<Object*, RendererLightmapIndices*> g_RendererOf;
// Returns null for an object that is no renderer. The queue holds the settings object as well, so
// the merge meets such objects.
RendererLightmapIndices* IndicesOf(Object& object)
{
    auto found = g_RendererOf.find(&object);
    return found != g_RendererOf.end() ? found->second : nullptr;
}
} // namespace

// The scene manager's callbacks drive the merge, the unload and the
// hand-over: additive load of B into A, B made active, then A unloaded.
TEST_F(LightmapSettingsTest, SceneCallbacksMergeUnloadAndHandOver)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    LightmapSettings* a = NewTestObject<LightmapSettings>();
    a->GetLightmaps() = Lightmaps(5);
    SetLightmapSettings(a);
    // A's own load: single, its settings installed; nothing is appended.
    AwakeQueue first;
    first.Add(*a);
    // The load kind is 0 and the queue holds the settings that are already current. Merging them
    // would append the five lightmaps to themselves.
    callbacks.beforeAwakeOfLoadedScene.Invoke(1, first, 0);
    EXPECT_EQ(a->GetLightmaps().size(), 5u);
    EXPECT_TRUE(a->GetSceneRanges().empty());

    LightmapSettings* b = NewTestObject<LightmapSettings>();
    b->GetLightmaps() = Lightmaps(3);
    // Any object can stand in for a renderer here, because the getter identifies it by its address
    // in the map.
    Texture2D* rendererObject = NewTestObject<Texture2D>();
    RendererLightmapIndices loadedRenderer = {1, 0xFFFF};
    g_RendererOf = {{rendererObject, &loadedRenderer}};
    SetRendererLightmapIndicesGetter(&IndicesOf);
    AwakeQueue second;
    second.Add(*rendererObject);
    second.Add(*b);
    // The additive load finds both the new settings and the renderer in the queue. Five lightmaps
    // are present, so static index 1 becomes 6.
    callbacks.beforeAwakeOfLoadedScene.Invoke(2, second, 1);
    SetRendererLightmapIndicesGetter(nullptr);
    g_RendererOf.clear();
    EXPECT_EQ(loadedRenderer.staticIndex, 6);
    ASSERT_EQ(a->GetLightmaps().size(), 8u);
    // The first scene's own lightmaps never received a range, so the merged scene has the sole
    // entry, covering 5 to 7.
    ASSERT_EQ(a->GetSceneRanges().size(), 1u);
    EXPECT_EQ(a->GetSceneRanges()[0].sceneHandle, 2u);

    // B becomes active: the manager installs its settings, then tells.
    SetLightmapSettings(b);
    callbacks.activeSceneChanged.Invoke(1, 2);
    // The merged list of 8 replaces the three lightmaps that these settings held themselves; it is
    // not added to them.
    EXPECT_EQ(b->GetLightmaps().size(), 8u);
    ASSERT_EQ(b->GetSceneRanges().size(), 1u);
    EXPECT_EQ(b->PeekSharedData().textureIds.size(), 8u);

    // Unloading B's range from the merged state moves nothing after it.
    g_Live = {{6, 0xFFFF}, {2, 0xFFFF}};
    SetSceneRendererCollector(&CollectLive);
    // The unload acts on the settings that are current now, which got their ranges through the
    // hand-over.
    callbacks.sceneUnloaded.Invoke(2);
    SetSceneRendererCollector(nullptr);
    EXPECT_EQ(b->GetLightmaps().size(), 5u);
    EXPECT_TRUE(b->GetSceneRanges().empty());
    EXPECT_EQ(g_Live[0].staticIndex, 6);
    EXPECT_EQ(g_Live[1].staticIndex, 2);

    // A destroyed previous scene's settings hand nothing over.
    LightmapSettings* c = NewTestObject<LightmapSettings>();
    // Destroyed before the change is announced, so the handler has to notice that the previous
    // settings are gone instead of reading from them.
    DestroySingleObject(b);
    SetLightmapSettings(c);
    callbacks.activeSceneChanged.Invoke(2, 3);
    EXPECT_TRUE(c->GetLightmaps().empty());
}

/*
 * Checks the merging of several scenes' lighting systems, renderers, atlases and terrain chunks
 * into one mapping, and the lookups on it. MakeScene builds a mapping with predictable indices;
 * appending it shifts those indices by what the target already holds, and removing a scene range
 * shifts the later scenes back. IndicesOf reduces a mapping to its index fields, so a merged and
 * an unmerged one can be compared directly. Code that edits the renderer list by hand must call
 * RebuildLookup before it searches by renderer id.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Renderers/EnlightenSceneMapping.h"

namespace
{
// Gives a distinct hash per tag. The fixed last byte keeps the hash from being zero even for tag
// 0, which matters because a zero hash is the answer for an unknown renderer.
Hash128 HashOf(uint8_t tag)
{
    Hash128 h;
    h.bytes[0] = tag;
    h.bytes[15] = 0xA5;
    return h;
}

// A scene's mapping: `systems` systems of `perSystem` renderers each, one
// atlas per two systems, renderer ids from `firstId`.
EnlightenSceneMapping MakeScene(int systems, int perSystem, int32_t firstId, uint8_t hashBase)
{
    EnlightenSceneMapping m;
    for (int s = 0; s < systems; ++s)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = uint32_t(s * perSystem);
        system.rendererSize = uint32_t(perSystem);
        system.atlasIndex = s / 2;
        // Input hashes start at the base, renderer hashes at base + 50 and radiosity hashes at
        // base + 100. They stay apart as long as a scene has at most 50 systems and 50 renderers.
        system.inputSystemHash = HashOf(uint8_t(hashBase + s));
        system.radiositySystemHash = HashOf(uint8_t(hashBase + 100 + s));
        m.GetSystems().push_back(system);
        for (int r = 0; r < perSystem; ++r)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer = PPtr<Object>(firstId + s * perSystem + r);
            renderer.systemId = s;
            renderer.instanceHash = HashOf(uint8_t(hashBase + 50 + s * perSystem + r));
            m.GetRenderers().push_back(renderer);
        }
    }
    // Rounds up, so an odd last system still gets an atlas: three systems make two atlases,
    // starting at systems 0 and 2.
    for (int a = 0; a < (systems + 1) / 2; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 256;
        atlas.firstSystemId = a * 2;
        m.GetSystemAtlases().push_back(atlas);
    }
    // The renderers were pushed straight into the list, so the id lookup has to be built before
    // FindRenderer is used.
    m.RebuildLookup();
    return m;
}

// Holds the fields that appending and removing scenes rewrite. Hashes and renderer ids are left
// out, so equality speaks of the indices alone. The first systems of atlases and of terrain chunks
// share one list, atlases first.
struct Indices
{
    std::vector<int32_t> systemIds, firstSystems;
    std::vector<uint32_t> rendererIndices;
    std::vector<int32_t> atlasIndices;
    bool operator==(const Indices&) const = default;
};

Indices IndicesOf(const EnlightenSceneMapping& m)
{
    Indices out;
    for (const auto& r : m.GetRenderers())
        out.systemIds.push_back(r.systemId);
    for (const auto& s : m.GetSystems())
    {
        out.rendererIndices.push_back(s.rendererIndex);
        out.atlasIndices.push_back(s.atlasIndex);
    }
    for (const auto& a : m.GetSystemAtlases())
        out.firstSystems.push_back(a.firstSystemId);
    for (const auto& t : m.GetTerrainChunks())
        out.firstSystems.push_back(t.firstSystemId);
    return out;
}
} // namespace

TEST(SceneMapping, AppendToEmptyKeepsIndicesAndAddsARange)
{
    EnlightenSceneMapping empty;
    const EnlightenSceneMapping a = MakeScene(3, 2, 100, 10);
    empty.AppendSceneMapping(7, a);
    // Nothing precedes the first scene, so its offsets are zero and its indices stay as they were.
    EXPECT_EQ(IndicesOf(empty), IndicesOf(a));
    ASSERT_EQ(empty.GetSceneRanges().size(), 1u);
    EXPECT_EQ(empty.GetSceneRanges()[0].sceneHandle, 7u);
    EXPECT_EQ(empty.GetSceneRanges()[0].systemCount, 3);
    EXPECT_EQ(empty.FindSceneRange(7), 0);
    EXPECT_EQ(empty.FindSceneRange(8), -1);
}

TEST(SceneMapping, RemovingTheFirstSceneRestoresTheSecondsIndices)
{
    EnlightenSceneMapping a = MakeScene(3, 2, 100, 10);
    EnlightenSceneMapping b = MakeScene(4, 1, 200, 40);
    EnlightenTerrainChunksInformation terrain{1, 1, 1};
    b.GetTerrainChunks().push_back(terrain);
    EnlightenSceneMapping merged;
    merged.AppendSceneMapping(1, a);
    merged.AppendSceneMapping(2, b);
    ASSERT_EQ(merged.GetSystems().size(), 7u);
    // The first scene holds 3 systems, 6 renderers and 2 atlases. The second scene's indices move
    // up by those amounts, so its first system starts at renderer 6 and atlas 2, and its terrain
    // chunk moves from system 1 to 4.
    EXPECT_EQ(merged.GetSystems()[3].rendererIndex, 6u);
    EXPECT_EQ(merged.GetSystems()[3].atlasIndex, 2);
    EXPECT_EQ(merged.GetRenderers()[6].systemId, 3);
    EXPECT_EQ(merged.GetTerrainChunks()[0].firstSystemId, 4);
    // A renderer of the second scene is found at its shifted place.
    ASSERT_NE(merged.FindRenderer(202), nullptr);
    // Id 202 is the third renderer of the second scene, in its system 2, which becomes 2 + 3 = 5.
    EXPECT_EQ(merged.FindRenderer(202)->systemId, 5);

    // Two 32-bit values come back packed in one: the low half is the first system index that needs
    // shifting, the high half the signed amount to add. The check goes through unsigned types to
    // split them without sign extension.
    const int64_t shift = merged.RemoveSceneRange(merged.FindSceneRange(1));
    // Not the last range: the end of the removed systems and minus their count.
    EXPECT_EQ(uint32_t(uint64_t(shift) & 0xFFFFFFFFu), 3u);
    EXPECT_EQ(int32_t(uint32_t(uint64_t(shift) >> 32)), -3);
    EXPECT_EQ(IndicesOf(merged), IndicesOf(b));
    ASSERT_EQ(merged.GetSceneRanges().size(), 1u);
    EXPECT_EQ(merged.GetSceneRanges()[0].firstSystem, 0);
    EXPECT_EQ(merged.FindRenderer(100), nullptr);
    ASSERT_NE(merged.FindRenderer(202), nullptr);
    EXPECT_EQ(merged.FindRenderer(202)->systemId, 2);

    // The last range answers no shift.
    EXPECT_EQ(merged.RemoveSceneRange(0), -1);
    EXPECT_TRUE(merged.GetSystems().empty());
    EXPECT_TRUE(merged.GetTerrainChunks().empty());
    // An index that no longer names a range gets the same -1 as a removal that shifts nothing.
    EXPECT_EQ(merged.RemoveSceneRange(0), -1);
}

TEST(SceneMapping, TerrainChunksOfTheRemovedSceneGoWithIt)
{
    EnlightenSceneMapping a = MakeScene(2, 1, 100, 10);
    a.GetTerrainChunks().push_back({0, 2, 1});
    EnlightenSceneMapping b = MakeScene(2, 1, 200, 40);
    EnlightenSceneMapping merged;
    // The scene with the terrain sits in the middle, so removing it must drop its chunk and also
    // shift the third scene, whose first system goes from 4 to 2.
    merged.AppendSceneMapping(1, b);
    merged.AppendSceneMapping(2, a);
    merged.AppendSceneMapping(3, b);
    ASSERT_EQ(merged.GetTerrainChunks().size(), 1u);
    merged.RemoveSceneRange(1);
    EXPECT_TRUE(merged.GetTerrainChunks().empty());
    EXPECT_EQ(merged.GetSceneRanges()[1].firstSystem, 2);
    EXPECT_EQ(merged.GetSystems()[2].rendererIndex, 2u);
}

TEST(SceneMapping, DuplicateRendererIdsFindTheLowerIndex)
{
    EnlightenSceneMapping m = MakeScene(3, 1, 100, 10);
    // The ids become 300, 300, 100. They are changed in place, so the lookup is stale until it is
    // rebuilt.
    m.GetRenderers()[2].renderer = PPtr<Object>(100);
    m.GetRenderers()[0].renderer = PPtr<Object>(300);
    m.GetRenderers()[1].renderer = PPtr<Object>(300);
    m.RebuildLookup();
    ASSERT_NE(m.FindRenderer(300), nullptr);
    EXPECT_EQ(m.FindRenderer(300), &m.GetRenderers()[0]);
    EXPECT_EQ(m.FindRenderer(100), &m.GetRenderers()[2]);
    EXPECT_EQ(m.GetRendererInstanceHash(100), m.GetRenderers()[2].instanceHash);
    EXPECT_TRUE(m.GetRendererInstanceHash(555).IsZero());
    // Each system has one renderer here, so renderer 2 leads to the hash of system 2.
    EXPECT_EQ(m.GetRendererInputSystemHash(100), m.GetSystems()[2].inputSystemHash);
}

TEST(SceneMapping, TerrainChunkScaleOffsetAndCounts)
{
    // A 4 x 2 terrain over systems 1..8 (system 0 is another renderer's).
    EnlightenSceneMapping m = MakeScene(9, 1, 100, 10);
    m.GetTerrainChunks().push_back({1, 4, 2});
    const int32_t terrain = m.GetRenderers()[1].renderer.GetInstanceID();
    Vector4f st;
    // Chunk 5 of a grid four wide is column 5 % 4 = 1 and row 5 / 4 = 1. The scale is 1/4 by 1/2,
    // and the offset is column and row times that scale.
    ASSERT_TRUE(m.GetTerrainChunkScaleOffset(terrain, m.GetSystems()[1 + 5].inputSystemHash, st));
    EXPECT_EQ(st.x, 0.25f);
    EXPECT_EQ(st.y, 0.5f);
    EXPECT_EQ(st.z, 0.25f);
    EXPECT_EQ(st.w, 0.5f);
    // System 0 lies outside the chunk range, and renderer 100 is not the terrain's, so both calls
    // fail.
    EXPECT_FALSE(m.GetTerrainChunkScaleOffset(terrain, m.GetSystems()[0].inputSystemHash, st));
    EXPECT_FALSE(m.GetTerrainChunkScaleOffset(100, m.GetSystems()[1].inputSystemHash, st));
    int nx = 0, ny = 0;
    ASSERT_TRUE(m.GetTerrainChunkCounts(m.GetSystems()[1].inputSystemHash, nx, ny));
    EXPECT_EQ(nx, 4);
    EXPECT_EQ(ny, 2);
    EXPECT_EQ(m.GetRendererInstanceHashIncludingTerrain(terrain), m.GetRenderers()[1].instanceHash);
    EXPECT_EQ(m.FindSystemIndex(m.GetSystems()[4].inputSystemHash), 4);
    EXPECT_EQ(m.FindSystemAtlas(m.GetSystems()[4].inputSystemHash), &m.GetSystemAtlases()[2]);
    // A null argument or a system index outside 0 to 8 is answered with null or a count of 0.
    EXPECT_EQ(m.GetSystemAtlas(nullptr), nullptr);
    EXPECT_EQ(m.GetSystemFirstRenderer(9), nullptr);
    EXPECT_EQ(m.GetSystemRendererCount(-1), 0);
    std::vector<Hash128> radiosity;
    m.GetAllRadiositySystemHashes(radiosity);
    ASSERT_EQ(radiosity.size(), 9u);
    EXPECT_EQ(radiosity[3], m.GetSystems()[3].radiositySystemHash);
}

TEST(SceneMapping, DynamicLightmapSTThroughASystemTransform)
{
    // Answers for system 0 only, with scale (2, 4) and offset (1, 2); for other systems it
    // declines.
    struct Halve : EnlightenSystemTransform
    {
        bool GetScaleOffset(const EnlightenRendererInformation& r, float& sx, float& sy, float& ox,
                            float& oy) const override
        {
            if (r.systemId != 0)
                return false;
            sx = 2, sy = 4, ox = 1, oy = 2;
            return true;
        }
    } transform;
    EnlightenRendererInformation r;
    r.dynamicLightmapSTInSystem = Vector4f(1, 2, 3, 4);
    // The scale is divided and the offset is divided and then moved: x = 1 / 2, y = 2 / 4, z = 3 /
    // 2 + 1 = 2.5 and w = 4 / 4 + 2 = 3.
    const Vector4f t = EnlightenSceneMapping::TransformDynamicLightmapST(&transform, r);
    EXPECT_EQ(t.x, 0.5f);
    EXPECT_EQ(t.y, 0.5f);
    EXPECT_EQ(t.z, 2.5f);
    EXPECT_EQ(t.w, 3.0f);
    // When the transform declines, or there is none, the stored values come back unchanged.
    r.systemId = 1;
    EXPECT_EQ(EnlightenSceneMapping::TransformDynamicLightmapST(&transform, r).x, 1.0f);
    EXPECT_EQ(EnlightenSceneMapping::TransformDynamicLightmapST(nullptr, r).w, 4.0f);
}

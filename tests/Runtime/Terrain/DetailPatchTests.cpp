// Detail patches at run time: the placement generator, the dither of
// densities, the vertex limit of a patch mesh, the render modes' vertex
// data, the prototypes' atlas, and the repair of damaged patch arrays.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class DetailPatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Mesh::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        TerrainData::RegisterClass();
        FinishTestObjectWorld();
        data = NewTestObject<TerrainData>();
        data->Reset();
        Heightmap& map = data->GetHeightmap();
        map.m_Scale = Vector3f(2.0f, 10.0f, 2.0f);
        map.Resize(1); // 33 samples: a 64 x 64 terrain
    }
    void TearDown() override
    {
        for (Mesh* m : meshes)
            DestroySingleObject(m);
        DestroySingleObject(data);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    Texture2D* MakeTexture(int side)
    {
        Texture2D* t = NewTestObject<Texture2D>();
        t->Reset();
        EXPECT_TRUE(t->InitTexture(side, side, 5, 0, 1, -1, 0));
        std::memset(t->GetTextureData()->GetData(), 0x80, size_t(side) * size_t(side) * 4);
        return t;
    }
    // patches x patches patches of S x S cells, every prototype a texture quad of `mode`.
    DetailDatabase& MakeDatabase(int patches, int samples, int prototypes, int mode)
    {
        DetailDatabase& db = data->GetDetailDatabase();
        db.m_PatchCount = patches;
        db.m_PatchSamples = samples;
        db.m_Patches.assign(size_t(patches) * size_t(patches), DetailPatch());
        db.m_DetailPrototypes.assign(size_t(prototypes), DetailPrototype());
        Texture2D* texture = MakeTexture(4);
        for (DetailPrototype& p : db.m_DetailPrototypes)
        {
            p.prototypeTexture = PPtr<Texture2D>(texture->GetInstanceID());
            p.renderMode = mode;
        }
        return db;
    }
    void AddLayer(DetailPatch& patch, int prototype, int samples, uint8_t count)
    {
        patch.layerIndices.push_back(uint8_t(prototype));
        patch.numberOfObjects.insert(patch.numberOfObjects.end(), size_t(samples) * size_t(samples), count);
    }
    Mesh* Build(DetailDatabase& db, int x, int y, int mode, float density)
    {
        Mesh* m = db.BuildPatchMesh(x, y, Vector3f(64, 10, 64), mode, density);
        if (m != nullptr)
            meshes.push_back(m);
        return m;
    }
    template <class T> std::vector<T> Channel(Mesh& m, int channel, int dimension)
    {
        uint32_t stride = 0;
        const uint8_t* p = m.GetChannelRange(channel, kChannelFormatFloat, dimension, stride);
        std::vector<T> out(m.GetVertexCount());
        for (size_t i = 0; p != nullptr && i < out.size(); ++i)
            std::memcpy(&out[i], p + i * stride, sizeof(T));
        return out;
    }

    TerrainData* data = nullptr;
    std::vector<Mesh*> meshes;
};
} // namespace

TEST(DetailRandom, TheXorshiftGeneratorFromItsClassicSeedAndTheSeedChainOfACell)
{
    DetailDatabase db;
    const uint32_t seed[4] = {123456789u, 362436069u, 521288629u, 88675123u};
    std::memcpy(db.m_Random, seed, sizeof(seed));
    EXPECT_EQ(db.NextRandom(), 3701687786u);
    EXPECT_EQ(db.NextRandom(), 458299110u);
    EXPECT_EQ(db.NextRandom(), 2500872618u);
    db.SeedRandom(5u);
    EXPECT_EQ(db.m_Random[0], 5u);
    EXPECT_EQ(db.m_Random[1], 5u * 1812433253u + 1u);
    EXPECT_EQ(db.m_Random[3], (db.m_Random[2] * 1812433253u + 1u));
    const float f = db.RandomFraction();
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
}

TEST_F(DetailPatchTest, ACountOfOneGivesOneObjectAtFullDensityAndAtHalfOnlyWhereTheDitherExceeds32)
{
    DetailDatabase& db = MakeDatabase(2, 8, 1, 2);
    AddLayer(db.m_Patches[3], 0, 8, 1); // patch (1, 1)
    std::vector<Texture2D*> textures;
    db.RefreshPrototypes(textures);

    EXPECT_EQ(db.ComputePatchMeshSize(db.m_Patches[3], 2, 1.0f).vertices, 64u * 4u);
    Mesh* half = Build(db, 1, 1, 2, 0.5f);
    ASSERT_NE(half, nullptr);
    ASSERT_EQ(half->GetVertexCount(), 32u * 4u);
    // Each object's uv1 names its cell: 8 x 8 cells in the patch's half of the terrain.
    const std::vector<Vector2f> cellUV = Channel<Vector2f>(*half, kShaderChannelTexCoord1, 2);
    std::set<int> cells;
    for (size_t o = 0; o < cellUV.size(); o += 4)
    {
        const int c = int((cellUV[o].x - 0.5f) * 16.0f), r = int((cellUV[o].y - 0.5f) * 16.0f);
        ASSERT_TRUE(c >= 0 && c < 8 && r >= 0 && r < 8) << cellUV[o].x << " " << cellUV[o].y;
        EXPECT_GT(DetailDatabase::kDitherTable[8 * c + r], 32) << "cell " << r << ", " << c;
        cells.insert(r * 8 + c);
    }
    EXPECT_EQ(cells.size(), 32u);
    // Nothing of another mode, and no mesh at all for an empty patch.
    EXPECT_EQ(Build(db, 1, 1, 1, 1.0f), nullptr);
    EXPECT_EQ(Build(db, 0, 0, 2, 1.0f), nullptr);
}

TEST_F(DetailPatchTest, APatchPastTheVertexLimitHoldsExactlyWhatFitsWarnsOncePerClippedLayerAndRebuildsIdentically)
{
    DetailDatabase& db = MakeDatabase(1, 8, 2, 2);
    // 64 cells of 255 quads: 65280 vertices for the first layer alone.
    AddLayer(db.m_Patches[0], 0, 8, 255);
    AddLayer(db.m_Patches[0], 1, 8, 3);
    std::vector<Texture2D*> textures;
    db.RefreshPrototypes(textures);
    LogCapture log;
    Mesh* first = Build(db, 0, 0, 2, 1.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetVertexCount(), 65000u);
    EXPECT_EQ(log.Count("The combined number of detail object vertices in one single patch is exceeding the limit "
                        "(65k). Try decreasing detail density or detail resolution per patch."),
              2u);
    EXPECT_EQ(first->GetSubMesh(0).indexCount, 65000u / 4u * 6u);

    Mesh* second = Build(db, 0, 0, 2, 1.0f);
    ASSERT_NE(second, nullptr);
    const std::vector<Vector3f> a = Channel<Vector3f>(*first, kShaderChannelVertex, 3);
    const std::vector<Vector3f> b = Channel<Vector3f>(*second, kShaderChannelVertex, 3);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3f)), 0);
    std::vector<uint8_t> ca(4 * a.size()), cb(4 * b.size());
    first->GetColors32(ca.data());
    second->GetColors32(cb.data());
    EXPECT_EQ(ca, cb);
}

TEST_F(DetailPatchTest, TheRenderModesPlaceTheirVertices)
{
    DetailDatabase& db = MakeDatabase(1, 1, 1, 0);
    AddLayer(db.m_Patches[0], 0, 1, 1);
    DetailPrototype& p = db.m_DetailPrototypes[0];
    p.minWidth = p.maxWidth = 2.0f;
    p.minHeight = p.maxHeight = 3.0f;
    p.healthyColor = p.dryColor = ColorRGBAf(1, 1, 1, 1);
    std::vector<Texture2D*> textures;
    db.RefreshPrototypes(textures);
    const float ground = data->GetHeightmap().GetInterpolatedHeight(0.5f, 0.5f);

    // Billboards: four vertices at the object's root, the corners in the tangents.
    Mesh* billboard = Build(db, 0, 0, 0, 1.0f);
    ASSERT_NE(billboard, nullptr);
    ASSERT_EQ(billboard->GetVertexCount(), 4u);
    const std::vector<Vector3f> at = Channel<Vector3f>(*billboard, kShaderChannelVertex, 3);
    const std::vector<Vector4f> corners = Channel<Vector4f>(*billboard, kShaderChannelTangent, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&at[i], &at[0], sizeof(Vector3f)), 0);
    EXPECT_FLOAT_EQ(at[0].y, ground);
    EXPECT_FLOAT_EQ(corners[0].x, -1.0f);
    EXPECT_FLOAT_EQ(corners[1].y, 3.0f);
    EXPECT_FLOAT_EQ(corners[2].x, 1.0f);
    EXPECT_FLOAT_EQ(corners[3].y, 0.0f);
    // The box grows by half the height up and by the height sideways.
    const AABB box = billboard->GetBounds();
    EXPECT_FLOAT_EQ(box.center.y, at[0].y + 1.5f);
    EXPECT_FLOAT_EQ(box.extent.y, 1.5f);
    EXPECT_FLOAT_EQ(box.extent.x, 3.0f);
    // Vertex colours: ((tint + 1) * quad colour) >> 8.
    std::vector<uint8_t> colours(16);
    billboard->GetColors32(colours.data());
    EXPECT_EQ(colours[0], 160);
    EXPECT_EQ(colours[3], 0);
    EXPECT_EQ(colours[4], 255);

    // A vertex-lit quad has no normals of its own: it faces up, however turned.
    p.renderMode = 1;
    Mesh* lit = Build(db, 0, 0, 1, 1.0f);
    ASSERT_NE(lit, nullptr);
    for (const Vector3f& n : Channel<Vector3f>(*lit, kShaderChannelNormal, 3))
        EXPECT_NEAR(n.y, 1.0f, 1e-6f);
    // Scaled by (width, height, width) and turned about the vertical only.
    const std::vector<Vector3f> v = Channel<Vector3f>(*lit, kShaderChannelVertex, 3);
    EXPECT_NEAR(v[1].y - v[0].y, 3.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(v[3] - v[0]), 2.0f, 1e-5f);
}

TEST_F(DetailPatchTest, BillboardsTakeOnlyFourVertexQuadsAndPrototypesWithoutTexturesGetEmptyRectangles)
{
    DetailDatabase& db = MakeDatabase(1, 1, 2, 0);
    AddLayer(db.m_Patches[0], 0, 1, 1);
    AddLayer(db.m_Patches[0], 1, 1, 1);
    db.m_DetailPrototypes[1].prototypeTexture = PPtr<Texture2D>();
    db.GenerateTextureAtlas();
    ASSERT_NE(db.m_AtlasTexture, nullptr);
    EXPECT_FALSE(db.m_IsPrototypesDirty);
    EXPECT_TRUE(db.m_DetailPrototypes[1].m_Vertices.empty());
    // The one texture fills the atlas.
    EXPECT_FLOAT_EQ(db.m_DetailPrototypes[0].m_UVs[2].x, 1.0f);
    // A prototype that is no quad builds no billboards.
    db.m_DetailPrototypes[0].m_Vertices.push_back(Vector3f(0, 2, 0));
    EXPECT_EQ(Build(db, 0, 0, 0, 1.0f), nullptr);

    // None with a texture: a 2 x 2 atlas, every uv at (0, 0).
    TerrainData* bare = NewTestObject<TerrainData>();
    DetailDatabase& other = bare->GetDetailDatabase();
    other.m_DetailPrototypes.assign(2, DetailPrototype());
    other.m_DetailPrototypes[0].usePrototypeMesh = 1; // its object is missing
    other.GenerateTextureAtlas();
    ASSERT_NE(other.m_AtlasTexture, nullptr);
    EXPECT_EQ(other.m_AtlasTexture->GetDataWidth(), 2);
    for (const DetailPrototype& p : other.m_DetailPrototypes)
        EXPECT_TRUE(p.m_Vertices.empty() && p.m_UVs.empty());
    DestroySingleObject(bare);
}

TEST_F(DetailPatchTest, ShortCountsAndAPatchCountPastThePatchesAreMendedWithOneErrorAndInvalidLayersReportedOnce)
{
    DetailDatabase& db = MakeDatabase(2, 4, 5, 2);
    AddLayer(db.m_Patches[0], 7, 4, 1);
    AddLayer(db.m_Patches[0], 1, 4, 2);
    AddLayer(db.m_Patches[1], 7, 4, 1);
    // A second layer entry without its counts.
    AddLayer(db.m_Patches[2], 2, 4, 1);
    db.m_Patches[2].layerIndices.push_back(3);
    // Three a side where four patches are stored.
    db.m_PatchCount = 3;
    LogCapture log;
    db.RemoveInvalidLayers();
    EXPECT_EQ(db.m_PatchCount, 2);
    EXPECT_EQ(db.m_Patches[2].numberOfObjects.size(), 32u);
    EXPECT_EQ(db.m_Patches[2].numberOfObjects[31], 0);
    EXPECT_EQ(log.Count("Detail patches do not match the detail settings: please resave the terrain asset."), 1u);
    EXPECT_EQ(log.Count("Detail removed: invalid detail layer 7"), 1u);
    ASSERT_EQ(db.m_Patches[0].layerIndices.size(), 1u);
    EXPECT_EQ(db.m_Patches[0].layerIndices[0], 1);
    EXPECT_EQ(db.m_Patches[0].numberOfObjects, std::vector<uint8_t>(16, 2));
    std::vector<Texture2D*> textures;
    db.RefreshPrototypes(textures);
    ASSERT_NE(Build(db, 0, 1, 2, 1.0f), nullptr);
    EXPECT_EQ(meshes.back()->GetVertexCount(), 16u * 4u);

    // Counts too many to fill: left short, and the layer draws nothing.
    db.m_PatchSamples = 1 << 20;
    db.RemoveInvalidLayers();
    EXPECT_EQ(db.m_Patches[0].numberOfObjects.size(), 16u);
    EXPECT_EQ(Build(db, 0, 0, 2, 1.0f), nullptr);
    // A patch outside the grid has no mesh.
    EXPECT_EQ(Build(db, 2, 0, 2, 1.0f), nullptr);
}

// The patch index patterns, the quad tree's level choice and neighbour
// enforcement, and the patch renderers and buffers it hands out.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>
#include <set>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Terrain/PatchQuadTree.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainStartup.h"
#include "Runtime/Utilities/FixedBlockPool.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
int Bits(uint32_t m)
{
    return int((m & 1) + ((m >> 1) & 1) + ((m >> 2) & 1) + ((m >> 3) & 1));
}

// Doubled signed area of a triangle in the (x, z) plane.
int Area2(int ax, int az, int bx, int bz, int cx, int cz)
{
    return (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
}

bool Inside(double px, double pz, const int v[3][2])
{
    for (int i = 0; i < 3; ++i)
    {
        const int* a = v[i];
        const int* b = v[(i + 1) % 3];
        const double cross = double(b[0] - a[0]) * (pz - a[1]) - double(b[1] - a[1]) * (px - a[0]);
        if (cross > 0)
            return false;
    }
    return true;
}
} // namespace

TEST(PatchIndexPattern, EveryMaskCoversTheCellsOnceWithOneWindingAndStitchedSidesUseEvenVerticesOnly)
{
    for (uint32_t mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        const PatchIndexPattern& p = GetPatchIndexPattern(mask);
        const int triangles = 512 - 8 * (4 - Bits(mask));
        ASSERT_EQ(p.count, uint32_t(3 * triangles));
        std::vector<std::array<std::array<int, 2>, 3>> tris;
        std::set<int> leftUsed, rightUsed, topUsed, bottomUsed;
        for (uint32_t t = 0; t < p.count; t += 3)
        {
            std::array<std::array<int, 2>, 3> tri;
            for (int k = 0; k < 3; ++k)
            {
                const int index = p.indices[t + uint32_t(k)];
                ASSERT_LT(index, kPatchVertexCount);
                tri[size_t(k)] = {index / kPatchSide, index % kPatchSide};
                const int x = tri[size_t(k)][0], z = tri[size_t(k)][1];
                if (x == 0)
                    leftUsed.insert(z);
                if (x == 16)
                    rightUsed.insert(z);
                if (z == 16)
                    topUsed.insert(x);
                if (z == 0)
                    bottomUsed.insert(x);
            }
            // The interior cells' winding throughout, and nothing degenerate.
            ASSERT_LT(Area2(tri[0][0], tri[0][1], tri[1][0], tri[1][1], tri[2][0], tri[2][1]), 0) << t;
            tris.push_back(tri);
        }
        // A stitched side meets the coarser neighbour's full side: its even
        // vertices, all of them; a full side uses every vertex.
        const std::set<int>* sides[4] = {&leftUsed, &rightUsed, &topUsed, &bottomUsed};
        for (int side = 0; side < 4; ++side)
        {
            const bool full = (mask >> side) & 1;
            for (int t = 0; t <= 16; ++t)
                EXPECT_EQ(sides[side]->count(t), (full || t % 2 == 0) ? 1u : 0u) << "side " << side << " t " << t;
        }
        // Two points in every cell lie in exactly one triangle each.
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z)
                for (const auto& q : {std::pair<double, double>{0.31, 0.62}, {0.73, 0.19}})
                {
                    int hits = 0;
                    for (const auto& tri : tris)
                    {
                        const int v[3][2] = {{tri[0][0], tri[0][1]}, {tri[1][0], tri[1][1]}, {tri[2][0], tri[2][1]}};
                        hits += Inside(x + q.first, z + q.second, v) ? 1 : 0;
                    }
                    ASSERT_EQ(hits, 1) << x << ", " << z;
                }
    }
}

TEST(TerrainStartup, ThirtyNineIdsInOrderWithTheLayerRowsConsecutiveAndThePoolOfWholePages)
{
    ASSERT_EQ(GetTerrainShaderIdCount(), 39);
    EXPECT_STREQ(GetTerrainShaderIdName(0), "_MainTex");
    EXPECT_STREQ(GetTerrainShaderIdName(15), "_Splat0");
    EXPECT_STREQ(GetTerrainShaderIdName(34), "_Smoothness3");
    EXPECT_STREQ(GetTerrainShaderIdName(35), "_MainTex");
    EXPECT_STREQ(GetTerrainShaderIdName(38), "_WindEnabled");
    const TerrainShaderIds& ids = GetTerrainShaderIds();
    // Layer n of a kind sits n after its first: the splat code walks them so.
    EXPECT_EQ(&ids.splat[0] + 4, &ids.normal[0]);
    EXPECT_EQ(&ids.splat[0] + 8, &ids.specular[0]);
    EXPECT_EQ(&ids.splat[0] + 12, &ids.metallic[0]);
    EXPECT_EQ(&ids.splat[0] + 16, &ids.smoothnessLayer[0]);
    EXPECT_EQ(&ids.splat[0] + 20, &ids.mainTex);

    CreateQuadTreeNodeRendererPool();
    ASSERT_NE(GetQuadTreeNodeRendererPool(), nullptr);
    EXPECT_EQ(GetQuadTreeNodeRendererPool()->GetPageSize(), 4096u);
    EXPECT_GE(GetQuadTreeNodeRendererPool()->GetBlockSize(), uint32_t(sizeof(QuadTreeNodeRenderer)));
    // Twice is once.
    FixedBlockPool* pool = GetQuadTreeNodeRendererPool();
    CreateQuadTreeNodeRendererPool();
    EXPECT_EQ(GetQuadTreeNodeRendererPool(), pool);
}

class PatchTreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Mesh::RegisterClass();
        TerrainData::RegisterClass();
        FinishTestObjectWorld();
        CreateQuadTreeNodeRendererPool();
    }
    void TearDown() override
    {
        for (IntermediateRenderer* r : renderers)
            DestroyIntermediateRenderer(r);
        renderers.clear();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    // A flat terrain of `levels`, one unit a sample, 10 high.
    TerrainData& MakeData(int levels)
    {
        TerrainData* data = static_cast<TerrainData*>(
            Object::CreateByType(TypeOf<TerrainData>(), 0, kMemBaseObject, kCreateObjectDefault));
        data->Reset();
        data->GetHeightmap().m_Scale = Vector3f(1, 10, 1);
        data->GetHeightmap().Resize(levels);
        return *data;
    }
    PatchLODCamera CameraAt(const Vector3f& position)
    {
        PatchLODCamera c;
        c.position = position;
        c.nearClip = 0.3f;
        c.fieldOfView = 60.0f;
        c.pixelHeight = 768.0f;
        return c;
    }
    void SetAll(PatchQuadTree& tree, int state)
    {
        for (PatchNode& n : tree.GetNodes())
            n.state = state;
    }
    dynamic_array<IntermediateRenderer*> renderers{kMemTempAlloc};
};

TEST_F(PatchTreeTest, TheLODFactorAndTheDistanceAtWhichAPatchOfErrorHalfIsDrawn)
{
    EXPECT_NEAR(PatchQuadTree::ComputeLODFactor(CameraAt(Vector3f(0, 0, 0)), 5.0f), 133.02f, 0.01f);
    // The root of a one-level tree (16 cells a side) with error 0.5: drawn
    // past F x 0.5 = 66.5 from its box, split nearer.
    TerrainData& data = MakeData(1);
    PatchQuadTree tree(&data, Vector3f(0, 0, 0));
    ASSERT_EQ(tree.GetNodes().size(), 5u);
    for (PatchNode& n : tree.GetNodes())
        n.maxError = 0.5f;
    const float edge = 32.0f; // the box's far x side
    struct Case
    {
        float beyond;
        int rootState;
    } cases[] = {{66.0f, kPatchSplit}, {67.0f, kPatchDrawn}};
    for (const Case& c : cases)
    {
        tree.SelectLOD(CameraAt(Vector3f(edge + c.beyond, 0.0f, 16.0f)), 0, 5.0f, 1000.0f);
        EXPECT_EQ(tree.GetRoot().state, c.rootState) << c.beyond;
    }
    EXPECT_EQ(tree.GetMaximumLevel(), 0);
}

TEST_F(PatchTreeTest, TheMaximumLODBoundsTheFinestLevelDrawn)
{
    TerrainData& data = MakeData(4);
    PatchQuadTree tree(&data, Vector3f(0, 0, 0));
    // Infinite errors split wherever allowed; the camera sits on the terrain.
    for (PatchNode& n : tree.GetNodes())
        n.maxError = INFINITY;
    struct Case
    {
        int maximumLOD, drawnLevel;
        size_t drawnCount;
    } cases[] = {{2, 2, 16}, {-3, 0, 256}, {0, 0, 256}, {4, 4, 1}, {9, 4, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maximumLOD);
        SetAll(tree, kPatchHidden);
        tree.SelectLOD(CameraAt(Vector3f(128, 5, 128)), c.maximumLOD, 5.0f, 1000.0f);
        size_t drawn = 0;
        for (const PatchNode& n : tree.GetNodes())
            if (n.state == kPatchDrawn)
            {
                ++drawn;
                EXPECT_EQ(n.level, c.drawnLevel);
            }
        EXPECT_EQ(drawn, c.drawnCount);
    }
}

TEST_F(PatchTreeTest, ADrawnFinePatchBesideAPatchTwoLevelsCoarserSplitsItAndStitchesToTheResult)
{
    // Three levels: the left half refined to level 0 at its right border,
    // the right half drawn at level 2.
    TerrainData& data = MakeData(3);
    PatchQuadTree tree(&data, Vector3f(0, 0, 0));
    SetAll(tree, kPatchHidden);
    tree.GetRoot().state = kPatchSplit;
    tree.FindNode(0, 0, 2)->state = kPatchSplit;
    tree.FindNode(1, 0, 2)->state = kPatchDrawn;
    tree.FindNode(0, 1, 2)->state = kPatchDrawn;
    tree.FindNode(1, 1, 2)->state = kPatchDrawn;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            tree.FindNode(x, y, 1)->state = x == 1 && y == 0 ? kPatchSplit : kPatchDrawn;
    for (int x = 2; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            tree.FindNode(x, y, 0)->state = kPatchDrawn;
    tree.EnforceNeighbourLevels(tree.GetRoot());
    EXPECT_EQ(tree.FindNode(1, 0, 2)->state, kPatchSplit);
    for (int x = 2; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(tree.FindNode(x, y, 1)->state, kPatchDrawn) << x << ", " << y;
    // The level-0 patch at the border now meets a level-1 patch: its right
    // side stitched, the others full.
    EXPECT_EQ(tree.ComputeEdgeMask(*tree.FindNode(3, 0, 0)), uint32_t(15 & ~kPatchEdgeRight));
    // Its left neighbour lies under the drawn level-1 patch (0, 0).
    EXPECT_EQ(tree.ComputeEdgeMask(*tree.FindNode(2, 0, 0)), uint32_t(15 & ~kPatchEdgeLeft));
    // Outside the tree without neighbours: none.
    EXPECT_EQ(tree.FindNode(-1, 0, 0), nullptr);
    EXPECT_EQ(tree.FindNode(0, 0, 4), nullptr);
}

TEST_F(PatchTreeTest, NeighbouringTreesAreSteppedIntoAndTheirCoarsePatchesSplit)
{
    TerrainData& data = MakeData(2);
    PatchQuadTree left(&data, Vector3f(0, 0, 0)), right(&data, Vector3f(64, 0, 0));
    left.SetNeighbours(nullptr, &right, nullptr, nullptr);
    right.SetNeighbours(&left, nullptr, nullptr, nullptr);
    // Left: fully refined; right: its root drawn.
    for (PatchNode& n : left.GetNodes())
        n.state = n.level == 0 ? kPatchDrawn : kPatchSplit;
    SetAll(right, kPatchHidden);
    right.GetRoot().state = kPatchDrawn;
    PatchQuadTree* owner = nullptr;
    EXPECT_EQ(left.FindNodeAndOwner(4, 1, 0, owner), right.FindNode(0, 1, 0));
    EXPECT_EQ(owner, &right);
    left.EnforceNeighbourLevels(left.GetRoot());
    EXPECT_EQ(right.GetRoot().state, kPatchSplit);
    EXPECT_EQ(right.FindNode(0, 0, 1)->state, kPatchDrawn);
    EXPECT_EQ(left.ComputeEdgeMask(*left.FindNode(3, 0, 0)), uint32_t(15 & ~kPatchEdgeRight));
}

TEST_F(PatchTreeTest, DrawnPatchesGetOneRendererPerMaterialAndPatchesNoLongerDrawnHandTheirMeshOn)
{
    TerrainData& data = MakeData(1);
    PatchQuadTree tree(&data, Vector3f(10, 0, 0));
    const int32_t passes[2] = {101, 102};
    PatchRenderParameters params;
    params.passMaterials = passes;
    params.passMaterialCount = 2;
    params.farMaterial = 200;
    params.sink = &renderers;
    for (PatchNode& n : tree.GetNodes())
        n.maxError = INFINITY;

    // Near and split: four level-0 patches of two pass materials each.
    tree.SelectLOD(CameraAt(Vector3f(26, 5, 16)), 0, 5.0f, 1000.0f);
    tree.UpdateRenderers(tree.GetRoot(), data.GetHeightmap(), params);
    ASSERT_EQ(renderers.size(), 8u);
    EXPECT_EQ(renderers[0]->GetMaterial(0), 101);
    EXPECT_EQ(renderers[1]->GetMaterial(0), 102);
    QuadTreeNodeRenderer* first = static_cast<QuadTreeNodeRenderer*>(renderers[0]);
    PatchNode& node = *first->GetNode();
    tree.EnsurePatchBuffers(node);
    ASSERT_NE(node.vertexBuffer, nullptr);
    Mesh* mesh = node.vertexBuffer;
    EXPECT_EQ(mesh->GetVertexCount(), uint32_t(kPatchVertexCount));
    EXPECT_EQ(uint32_t(mesh->GetSubMesh(0).indexCount), GetPatchIndexPattern(15).count);
    // The renderer stands at the terrain's position with the patch's box.
    AABB box;
    first->GetWorldAABB(box);
    EXPECT_FLOAT_EQ(box.center.x, node.bounds.center.x);

    // Far, beyond the splat distance: the root alone, on the far material;
    // the patch's mesh is free again and the root takes it.
    for (IntermediateRenderer* r : renderers)
        DestroyIntermediateRenderer(r);
    renderers.clear();
    tree.SelectLOD(CameraAt(Vector3f(26, 5, 16)), 1, 5.0f, 1.0f);
    tree.UpdateRenderers(tree.GetRoot(), data.GetHeightmap(), params);
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_EQ(renderers[0]->GetMaterial(0), 200);
    EXPECT_EQ(tree.GetFreeBufferCount(), 1u);
    tree.EnsurePatchBuffers(tree.GetRoot());
    EXPECT_EQ(tree.GetRoot().vertexBuffer, mesh);
    EXPECT_EQ(tree.GetFreeBufferCount(), 0u);
}

// The terrain's mesh trees per camera: the billboard node tree over their
// positions, the distance walk sorting trees into meshes, billboards and
// nothing, and the per-tree properties and renderers of the near ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/TerrainTreeRenderer.h"
#include "Runtime/Terrain/TreeStore.h"
#include "Runtime/Terrain/WindManager.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Terrain 100 x 10 x 100 at the origin: instance x, z in 0..1 map to 0..100.
const Vector3f kSize(100, 10, 100);
const Vector3f kOrigin(0, 0, 0);

// The index goes to GetFloat as found, so ask only for a name the sheet holds as a float.
float Get(const ShaderPropertySheet& sheet, const char* name)
{
    return sheet.GetFloat(sheet.FindProperty(FastPropertyName(name).index, kShaderPropFloat));
}

// A missing name fails the test but doesn't end it: the caller gets zeros and goes on to its own
// checks.
Vector4f GetVector(const ShaderPropertySheet& sheet, const char* name)
{
    float v[4] = {};
    const int index = sheet.FindProperty(FastPropertyName(name).index, kShaderPropVector);
    EXPECT_GE(index, 0) << name;
    if (index >= 0)
        sheet.GetVector(index, v);
    return Vector4f(v[0], v[1], v[2], v[3]);
}

Matrix4x4f GetMatrix(const ShaderPropertySheet& sheet, const char* name)
{
    Matrix4x4f m;
    // Unlike FindProperty's index, this is an offset into the sheet's values, so the sixteen
    // floats are copied straight from there in the order the sheet keeps them.
    const int offset = sheet.FindMatrix(FastPropertyName(name).index);
    EXPECT_GE(offset, 0) << name;
    if (offset >= 0)
        std::memcpy(m.GetPtr(), sheet.GetValuePtr(offset), sizeof(float) * 16);
    return m;
}

// Each test fills the store, builds a TerrainTreeRenderer over it and prepares it for a camera.
// The renderer reads the store's records at each preparation, but its node tree holds instance
// indices, so a changed instance list needs a rebuild or a new renderer. The sink belongs to the
// test, which must destroy what is put there.
class TreeRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        Shader::RegisterClass();
        Material::RegisterClass();
        RegisterMeshModuleClasses();
        RegisterRendererSceneModuleClasses();
        RegisterWindModuleClasses();
        FinishTestObjectWorld();
        // Nothing here takes the registry down again, so it outlives a test and a later one finds
        // it already created.
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
    }
    void TearDown() override
    {
        // The renderers go first, while the meshes and materials they draw still exist.
        for (IntermediateRenderer* r : sink)
            DestroyIntermediateRenderer(r);
        sink.clear();
        // The records refer to the mesh and material made by Prototypes, so they are dropped
        // before those objects are destroyed.
        store.m_Records.clear();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // Record 0 a mesh tree (a unit box standing on its root, one material),
    // record 1 a LOD tree, record 2 rejected.
    void Prototypes(bool withMesh)
    {
        // Record 2 keeps its default kind, which is what makes it the rejected one. Without a
        // mesh, record 0 still counts as a mesh tree, which is enough for the node tree and the
        // lights.
        store.m_Records.resize(3);
        TreePrototypeRecord& mesh = store.m_Records[0];
        mesh.kind = kTreePrototypeMesh;
        // Centre and half size of 0.5 put the box at y 0 to 1 and x and z -0.5 to 0.5 around the
        // root.
        mesh.centre = Vector3f(0, 0.5f, 0);
        mesh.extents = Vector3f(0.5f, 0.5f, 0.5f);
        mesh.width = 1.9f;
        mesh.bendFactor = 1.0f;
        if (withMesh)
        {
            Mesh* m = NewTestObject<Mesh>();
            m->SetBounds(AABB(mesh.centre, mesh.extents));
            mesh.mesh = m->GetInstanceID();
            mesh.meshMaterials.push_back(NewTestObject<Material>());
        }
        store.m_Records[1].kind = kTreePrototypeLOD;
    }
    // A tree at world (x, 0, z).
    void Tree(float x, float z, int prototype = 0, float width = 1, float height = 1)
    {
        // Instances are numbered in the order of these calls, and the tests name trees by that
        // number. The position is stored as a fraction of the terrain: x = 55 becomes 0.55.
        TreeInstance t;
        t.position = Vector3f(x / kSize.x, 0, z / kSize.z);
        t.widthScale = width;
        t.heightScale = height;
        t.color = t.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        t.index = prototype;
        store.m_TreeInstances.push_back(t);
    }
    // D is the tree distance, B the billboard distance and C the cross-fade, so meshes reach to B
    // + C. No frustum is given, which leaves distance alone to decide. A test that prepares again
    // after getting renderers destroys them and clears the sink first.
    void Prepare(TerrainTreeRenderer& r, float D, float B, float C, const Vector3f& camera = Vector3f(0, 0, 0))
    {
        TreeCamera view;
        view.position = camera;
        r.PrepareForCamera(nullptr, view, 3, D, B, C, &sink);
    }
    // For comparing lists whose order doesn't matter. Duplicates collapse, so this can't show that
    // an index was listed twice.
    static std::set<uint64_t> Set(const dynamic_array<uint64_t>& list) { return {list.begin(), list.end()}; }

    TreeStore store;
    dynamic_array<IntermediateRenderer*> sink{kMemTempAlloc};
};

// Depth first, left before right. The null check ends the walk at a missing child and also accepts
// a null root.
void CollectLeaves(const TreeBillboardNode* node, std::vector<const TreeBillboardNode*>& out)
{
    if (node == nullptr)
        return;
    if (node->IsLeaf())
        out.push_back(node);
    CollectLeaves(node->left, out);
    CollectLeaves(node->right, out);
}
} // namespace

TEST_F(TreeRendererTest, AStoreWithoutDrawnPrototypesStaysEmpty)
{
    store.m_Records.resize(2);
    Tree(10, 10);
    TerrainTreeRenderer r(store, kOrigin, kSize);
    EXPECT_TRUE(r.IsEmpty());
    Prepare(r, 100, 50, 5);
    // The layer passed in was 3: with nothing to draw, the call leaves the renderer's own layer at
    // its initial -1.
    EXPECT_EQ(r.GetLayer(), -1);
    EXPECT_TRUE(r.GetNearInstances().empty());
    EXPECT_TRUE(sink.empty());
}

TEST_F(TreeRendererTest, BillboardTreeCutsSpreadTreesIntoLeavesOf500AndKeepsOneSpotWhole)
{
    Prototypes(false);
    // 1200 mesh trees on a line along x, a LOD tree and a rejected one among them.
    for (int i = 0; i < 1200; ++i)
        Tree(float(i) * 0.08f, 50.0f);
    Tree(5, 5, 1);
    Tree(6, 6, 2);
    TerrainTreeRenderer spread(store, kOrigin, kSize);
    std::vector<const TreeBillboardNode*> leaves;
    CollectLeaves(spread.GetBillboardRoot(), leaves);
    // With at most 500 to a leaf, 1200 trees need at least three.
    ASSERT_GT(leaves.size(), 2u);
    std::set<uint64_t> seen;
    for (const TreeBillboardNode* leaf : leaves)
    {
        EXPECT_LE(leaf->instances.size(), 500u);
        seen.insert(leaf->instances.begin(), leaf->instances.end());
    }
    // 1200 different indices with 1199 as the highest can only be 0 to 1199, so no mesh tree was
    // lost. The LOD tree would be 1200 and the rejected one 1201.
    EXPECT_EQ(seen.size(), 1200u);
    EXPECT_EQ(*seen.rbegin(), 1199u); // neither the LOD tree nor the rejected one
    // The trees differ only in x, so the root is cut across that axis.
    EXPECT_EQ(spread.GetBillboardRoot()->normal.x, 1.0f);
    // The root's box covers every tree's box: x from -0.5 to 95.92 + 0.5, y 0 to 1.
    EXPECT_FLOAT_EQ(spread.GetBillboardRoot()->min.x, -0.5f);
    EXPECT_FLOAT_EQ(spread.GetBillboardRoot()->max.y, 1.0f);

    store.m_TreeInstances.clear();
    for (int i = 0; i < 1200; ++i)
        Tree(30, 30);
    TerrainTreeRenderer oneSpot(store, kOrigin, kSize);
    ASSERT_NE(oneSpot.GetBillboardRoot(), nullptr);
    // No plane can part trees that share one position, so the leaf is allowed to go past 500 here.
    EXPECT_TRUE(oneSpot.GetBillboardRoot()->IsLeaf());
    EXPECT_EQ(oneSpot.GetBillboardRoot()->instances.size(), 1200u);
}

TEST_F(TreeRendererTest, ViewRegionsByColumnAndRow)
{
    TreeBillboardNode node(store);
    node.min = Vector3f(0, 0, 0);
    node.max = Vector3f(10, 5, 10);
    // The region is 3 x row + column. Columns go by x: 0 up to and including min, 1 up to and
    // including max, 2 beyond. Rows go by z the other way: 0 beyond max, 1 above min, 2 at min or
    // below. So (11, 10) is column 2, row 1: region 5, while (0, 5) on the min edge is already
    // column 0: region 3. The camera's height of 100 plays no part.
    const struct
    {
        float x, z;
        int region;
    } cases[] = {{-1, 11, 0}, {5, 11, 1}, {11, 11, 2}, {0, 5, 3}, {5, 5, 4},
                 {10, 5, 4},  {11, 10, 5}, {-1, 0, 6}, {5, -1, 7}, {11, 0, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(TreeBillboardViewRegion(node, Vector3f(c.x, 100, c.z)), c.region) << c.x << ", " << c.z;
}

TEST_F(TreeRendererTest, DistancesSortTreesIntoMeshesBillboardsAndNothing)
{
    Prototypes(true);
    // Tree distance 100, billboard distance 50, fade 5: mesh range 55.
    Tree(10, 0);  // 0: mesh
    Tree(0, 52);  // 1: mesh, fading
    Tree(55, 0);  // 2: exactly the mesh range: billboard
    Tree(0, 70);  // 3: billboard
    Tree(90, 0);  // 4: billboard, the farthest
    Tree(100, 0); // 5: exactly the tree distance: nothing
    Tree(5, 5, 1); // a LOD tree: not a mesh tree here
    TerrainTreeRenderer r(store, kOrigin, kSize);
    Prepare(r, 100, 50, 5);
    EXPECT_EQ(r.GetLayer(), 3);
    EXPECT_EQ(Set(r.GetNearInstances()), (std::set<uint64_t>{0, 1}));
    // Billboards come farthest first: 90, 70, then 55. The order is part of the result, so it is
    // checked by position and not as a set.
    const dynamic_array<uint64_t>& far = r.GetIndividualBillboards();
    ASSERT_EQ(far.size(), 3u);
    EXPECT_EQ(far[0], 4u);
    EXPECT_EQ(far[1], 3u);
    EXPECT_EQ(far[2], 2u);
    EXPECT_EQ(sink.size(), 2u);

    // Billboard distance past the tree distance: every tree nearer than it is a mesh.
    for (IntermediateRenderer* x : sink)
        DestroyIntermediateRenderer(x);
    // Without this, TearDown would destroy the same renderers a second time.
    sink.clear();
    // The mesh range would be 205 but ends at the tree distance: tree 4 at 90 turns into a mesh,
    // while tree 5 at exactly 100 still gets nothing.
    Prepare(r, 100, 200, 5);
    EXPECT_EQ(Set(r.GetNearInstances()), (std::set<uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(r.GetIndividualBillboards().empty());
    // Sheets are looked up by instance index, not by place in the near list.
    for (uint64_t i : r.GetNearInstances())
        EXPECT_EQ(Get(*r.GetInstanceSheet(size_t(i)), "_SquashAmount"), 1.0f) << i;

    // Far from every tree: nothing at all.
    Prepare(r, 100, 50, 5, Vector3f(1000, 0, 1000));
    // The lists are made anew for each camera; nothing of the previous one's five meshes stays.
    EXPECT_TRUE(r.GetNearInstances().empty());
    EXPECT_TRUE(r.GetIndividualBillboards().empty());
}

TEST_F(TreeRendererTest, FadeSquashAndShadowsFollowTheCrossFade)
{
    Prototypes(true);
    Tree(0, 52); // 3 inside the mesh range 55 with fade 5: t = 0.6
    Tree(0, 10);
    TerrainTreeRenderer r(store, kOrigin, kSize);
    Prepare(r, 100, 50, 5);
    ASSERT_EQ(Set(r.GetNearInstances()), (std::set<uint64_t>{0, 1}));
    // Smoothstep of t = (55 - 52) / 5 = 0.6: 1.08 - 0.432 = 0.648. The squash then runs from 0.04
    // to 1, here 0.648 + 0.352 x 0.04 = 0.662.
    const float F = 0.6f * 0.6f * 3 - 0.6f * 0.6f * 0.6f * 2;
    EXPECT_NEAR(Get(*r.GetInstanceSheet(0), "_SquashAmount"), F + (1 - F) * 0.04f, 1e-5f);
    EXPECT_FLOAT_EQ(Get(*r.GetInstanceSheet(1), "_SquashAmount"), 1.0f);
    ASSERT_EQ(sink.size(), 2u);
    for (IntermediateRenderer* x : sink)
    {
        // A renderer carries its tree's own sheet, so comparing the pointers tells which tree it
        // draws. The fading one neither casts nor receives shadows.
        const bool fading = x->GetCustomProperties() == r.GetInstanceSheet(0);
        EXPECT_EQ(x->GetCastShadows(), fading ? 0 : 1);
        EXPECT_EQ(x->GetReceiveShadows(), !fading);
    }

    // A cross-fade of 0 or below: the mesh range is the billboard start, fade
    // 1 everywhere, shadows on.
    Tree(0, 49.5f);
    // The node tree was built with two trees; the third is only found after this.
    r.RebuildBillboardTree();
    for (float fade : {0.0f, -3.0f})
    {
        for (IntermediateRenderer* x : sink)
            DestroyIntermediateRenderer(x);
        sink.clear();
        Prepare(r, 100, 50, fade);
        // Tree 0 at 52 is now past the range of 50, and tree 2 at 49.5 is just inside. A fade of
        // -3 must count as 0: added as it is, it would cut the range to 47 and lose tree 2.
        EXPECT_EQ(Set(r.GetNearInstances()), (std::set<uint64_t>{1, 2})) << fade;
        for (uint64_t i : {1u, 2u})
            EXPECT_EQ(Get(*r.GetInstanceSheet(i), "_SquashAmount"), 1.0f) << fade;
        for (IntermediateRenderer* x : sink)
            EXPECT_EQ(x->GetCastShadows(), 1) << fade;
    }
    EXPECT_EQ(TerrainTreeRenderer::ComputeFade(55, 0.0000005f, 0), 1.0f);
}

TEST_F(TreeRendererTest, PerTreeColourScaleAndZeroScales)
{
    Prototypes(true);
    store.m_Records[0].scale = Vector3f(2, 3, 4);
    Tree(0, 10, 0, 1.5f, 0.5f);
    store.m_TreeInstances[0].color = ColorRGBA32(255, 128, 0, 255);
    store.m_TreeInstances[0].lightmapColor = ColorRGBA32(255, 255, 255, 127);
    Tree(0, 12, 0, 0.0f, 1.0f); // zero width: no renderer
    Tree(0, 14, 0, 1.0f, 0.0f); // zero height: none either
    TerrainTreeRenderer r(store, kOrigin, kSize);
    Prepare(r, 100, 50, 5);
    // A zero scale doesn't change the sorting: all three trees are near, and only the renderers of
    // the flat ones are left out.
    EXPECT_EQ(r.GetNearInstances().size(), 3u);
    EXPECT_EQ(sink.size(), 1u);
    const ShaderPropertySheet& sheet = *r.GetInstanceSheet(0);
    // (color x (lightmap + 1)) >> 8 per channel.
    const Vector4f colour = GetVector(sheet, "_TreeInstanceColor");
    EXPECT_FLOAT_EQ(colour.x, 1.0f);
    EXPECT_FLOAT_EQ(colour.y, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour.z, 0.0f);
    // 255 x 128 >> 8 = 127. The added 1 lets a lightmap channel of 255 leave the colour unchanged,
    // as with the 128 in green.
    EXPECT_FLOAT_EQ(colour.w, 127.0f / 255.0f);
    const Vector4f scale = GetVector(sheet, "_TreeInstanceScale");
    // Width scales x and z, height scales y, each times the prototype's scale: 2 x 1.5, 3 x 0.5
    // and 4 x 1.5.
    EXPECT_FLOAT_EQ(scale.x, 3.0f);
    EXPECT_FLOAT_EQ(scale.y, 1.5f);
    EXPECT_FLOAT_EQ(scale.z, 6.0f);
    EXPECT_FLOAT_EQ(scale.w, 1.0f);
}

TEST_F(TreeRendererTest, WindBendsOnlyPastItsThreshold)
{
    Prototypes(true);
    Tree(0, 10);
    TerrainTreeRenderer r(store, kOrigin, kSize);
    // Prepares afresh on each call, so a change to the zone or the record shows in the next angle.
    auto bendAngle = [&] {
        Prepare(r, 100, 50, 5);
        for (IntermediateRenderer* x : sink)
            DestroyIntermediateRenderer(x);
        sink.clear();
        // Read after the renderers are gone: the sheet belongs to the terrain's renderer. Element
        // (1, 1) is the cosine of the tilt; it is clamped because rounding just past 1 would make
        // acos return NaN.
        const Matrix4x4f m = GetMatrix(*r.GetInstanceSheet(0), "_TerrainEngineBendTree");
        // The angle between the bent and the upright Y axis.
        return std::acos(std::clamp(m.Get(1, 1), -1.0f, 1.0f));
    };
    EXPECT_EQ(bendAngle(), 0.0f); // no zone

    WindZone* zone = NewTestObject<WindZone>();
    zone->Reset();
    // With turbulence and pulses off the wind is steady, and the angle depends on the main
    // strength alone.
    zone->m_WindTurbulence = 0;
    zone->m_WindPulseMagnitude = 0;
    zone->m_WindMain = 0.000005f;
    MakeTestGameObject("Zone", nullptr, zone);
    // A wind this weak gives exactly 0, not a tiny angle.
    EXPECT_EQ(bendAngle(), 0.0f);
    zone->m_WindMain = 1.0f;
    // 7 degrees at full fade, bend factor 1 and a unit wind.
    EXPECT_NEAR(bendAngle(), 7.0f * 3.14159265f / 180.0f, 1e-3f);
    const Vector4f wind = GetVector(*r.GetInstanceSheet(0), "_Wind");
    EXPECT_NEAR(std::sqrt(wind.x * wind.x + wind.z * wind.z), 1.0f, 1e-5f);

    // The bend factor is read from the store while preparing, so no rebuild is needed.
    store.m_Records[0].bendFactor = 0;
    EXPECT_EQ(bendAngle(), 0.0f);
}

TEST_F(TreeRendererTest, RebuildTakesNewInstancesAndNodesLeaveTheUsedListWhenNotSeen)
{
    Prototypes(true);
    // Six rows of 100 trees, x 0 to 89.1 and z 10 to 85. Being more than 500, they need at least
    // two leaves.
    for (int i = 0; i < 600; ++i)
        Tree(float(i % 100) * 0.9f, float(i / 100) * 15.0f + 10.0f);
    TerrainTreeRenderer r(store, kOrigin, kSize);
    // Camera far to the side: every leaf beyond the mesh range, no frustum given.
    Prepare(r, 1000, 10, 0, Vector3f(-200, 0, 50));
    EXPECT_TRUE(r.GetNearInstances().empty());
    const size_t used = r.GetUsedNodes().size();
    // Every tree is 200 or more from the camera: past the mesh range of 10 but well within 1000,
    // so the leaves are used as billboards.
    EXPECT_GE(used, 2u);
    for (const TreeBillboardNode* node : r.GetUsedNodes())
        EXPECT_EQ(node->usedState, 1);
    // Beyond the tree distance: none used.
    Prepare(r, 10, 10, 0, Vector3f(-200, 0, 50));
    EXPECT_TRUE(r.GetUsedNodes().empty());

    store.m_TreeInstances.resize(1);
    // Must come before the next preparation, since the old nodes still name instances 1 to 599,
    // which the store no longer has.
    r.RebuildBillboardTree();
    ASSERT_NE(r.GetBillboardRoot(), nullptr);
    EXPECT_EQ(r.GetBillboardRoot()->instances.size(), 1u);
    Prepare(r, 100, 50, 5);
    // The tree left stands at (0, 10), within the mesh range of 55.
    EXPECT_EQ(Set(r.GetNearInstances()), (std::set<uint64_t>{0}));
}

TEST_F(TreeRendererTest, AtMostFourLightsReachTheTreeLightArraysTheRestZero)
{
    Prototypes(false);
    Tree(0, 10);
    TerrainTreeRenderer r(store, kOrigin, kSize);
    std::vector<SharedLightData*> lights;
    for (int i = 0; i < 5; ++i)
    {
        SharedLightData* d = SharedLightData::Create(kMemTempAlloc);
        // Light i looks down the X axis turned by i quarter turns about Y.
        Matrix4x4f m;
        m.SetTRS(Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0, 1.5707964f * float(i), 0)), Vector3f(1, 1, 1));
        d->m_LightToWorld = m;
        // Red tells the lights apart: 0.1 for light 0 up to 0.5 for light 4.
        d->m_FinalColor = ColorRGBAf(0.1f * float(i + 1), 0.5f, 0.25f, 1.0f);
        lights.push_back(d);
    }
    // The arrays are in the global pass properties, four floats to a slot, and keep four slots
    // even when fewer lights are given. The -9 matches no expected value, so a missing array fails
    // the checks.
    auto read = [](const char* name, int slot) {
        const ShaderPropertySheet& global = GetDefaultPassContext().properties;
        const int index = global.FindProperty(FastPropertyName(name).index, kShaderPropVector);
        int count = 0;
        const float* v = index >= 0 ? static_cast<const float*>(global.GetArray(index, count)) : nullptr;
        EXPECT_EQ(count, 4) << name;
        return v != nullptr && slot < count ? Vector4f(v[4 * slot], v[4 * slot + 1], v[4 * slot + 2], v[4 * slot + 3])
                                            : Vector4f(-9, -9, -9, -9);
    };
    // Five first, then two: the second round shows that slots 2 and 3, filled by the first, are
    // set back to zero.
    for (int given : {5, 2})
    {
        SCOPED_TRACE(given);
        TreeCamera view;
        view.lightCount = std::min(given, 4);
        for (int i = 0; i < view.lightCount; ++i)
            view.lights[i] = lights[size_t(i)];
        r.PrepareForCamera(nullptr, view, 0, 100, 50, 5, nullptr);
        for (int slot = 0; slot < 4; ++slot)
        {
            const Vector4f dir = read("_TerrainTreeLightDirections", slot);
            const Vector4f col = read("_TerrainTreeLightColors", slot);
            if (slot < view.lightCount)
            {
                const Vector3f forward = lights[size_t(slot)]->GetForward();
                // The shader gets the direction towards the light, the reverse of the way it
                // looks.
                EXPECT_NEAR(dir.x, -forward.x, 1e-6f);
                EXPECT_NEAR(dir.z, -forward.z, 1e-6f);
                EXPECT_EQ(dir.w, 0.0f);
                EXPECT_FLOAT_EQ(col.x, 0.1f * float(slot + 1));
            }
            else
            {
                EXPECT_EQ(dir.x, 0.0f);
                EXPECT_EQ(dir.z, 0.0f);
                EXPECT_EQ(col.x, 0.0f);
                EXPECT_EQ(col.w, 0.0f);
            }
        }
    }
    // Four given of five: the fifth (slot 4) never counts.
    TerrainTreeRenderer::SetTreeLights(lights.data(), 5);
    // Slot 3 was zero after the round with two lights, so 0.1 x 4 can only come from this call.
    EXPECT_FLOAT_EQ(read("_TerrainTreeLightColors", 3).x, 0.4f);
    for (SharedLightData* d : lights)
        d->ReleaseReference();
}

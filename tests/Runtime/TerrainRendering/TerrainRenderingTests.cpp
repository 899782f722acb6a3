// Terrains in the camera's cull on a recording device, the component's
// change flags and lightmap data, and the manager's queries.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/PatchQuadTree.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainStartup.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A fixed size keeps pixel-based results the same on any machine. Its height of 600 is also the
// pixelHeight that the fixture's LOD helper uses.
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
};

// Keeps the vertex count of every buffer draw.
class DrawRecordingDevice : public RecordingGfxDevice
{
public:
    // Notes the counts and then forwards the call, so that the base device still records the draw
    // as usual.
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        for (int i = 0; i < rangeCount; ++i)
            vertexCounts.push_back(ranges[i].vertexCount);
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration);
    }
    std::vector<uint32_t> vertexCounts;
};

// Sets up the renderer scene, camera module and terrain manager around a recording device. Tests
// reach the terrain code in two ways: through Camera::Cull for the whole path, or by calling the
// manager or component directly with a view of their own. Both leave their results in the
// terrain's list of per-camera renderers.
class TerrainRenderingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before the test device is installed and put back after it is gone, because the
        // capabilities are global and a change would leak into later tests.
        savedCaps = GetGraphicsCaps();
        m_Scope = new ScopedTestGfxDevice(device);
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        SetScreenManager(new FixedScreen);
        BeginTestObjectWorld();
        Behaviour::RegisterClass();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        ScriptMapper::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        RegisterLightingModuleClasses();
        TerrainData::RegisterClass();
        Terrain::RegisterClass();
        FinishTestObjectWorld();
        // Carries NotifyUsers calls on terrain data to the terrains that use it, which the change
        // flag tests depend on. TearDown takes it out again.
        InstallTerrainDataChangedHandler();
        // The scene, managers and camera module are created once the classes are registered, with
        // the terrain manager last. TearDown does not simply mirror this order, since the objects
        // have to go while these services are still there.
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        CreateQuadTreeNodeRendererPool();
        CreateTerrainManager();
    }
    void TearDown() override
    {
        // Pending renderer work is finished first, while the objects and the scene still exist.
        Renderer::ProcessPendingRenderers(true);
        DestroyRootHierarchies();
        // First: each destroys the base maps it built, which the sweep would meet again.
        TerrainData::DestroyAll();
        DestroyAllTestObjects();
        // The manager goes after the terrains registered in it have been destroyed.
        DestroyTerrainManager();
        SetTerrainDataChangedHandler(nullptr);
        CleanupCullingGroups();
        UninstallCameraModule();
        ClearManagerContext();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        SetScreenManager(nullptr);
        delete m_Scope;
        GetGraphicsCaps() = savedCaps;
    }
    // The level count sets the sample grid: 1 level gives 32 intervals a side and 4 levels give
    // 256, with one sample more than intervals. The width in units is the intervals times the
    // scale, so 1 level at scale 2 is 64 wide. The name "Hills" turns up again in the patch mesh
    // names.
    TerrainData& MakeData(int levels, const Vector3f& scale = Vector3f(1, 10, 1))
    {
        TerrainData* data = NewTestObject<TerrainData>();
        data->Reset();
        data->SetName("Hills");
        data->GetHeightmap().m_Scale = scale;
        data->GetHeightmap().Resize(levels);
        return *data;
    }
    // An active terrain game object at `position` in the manager.
    Terrain& MakeTerrain(TerrainData* data, const Vector3f& position, const char* name = "Terrain")
    {
        Terrain* terrain = NewTestObject<Terrain>();
        terrain->Reset();
        // Null data becomes instance ID 0, which stands for no terrain data.
        terrain->SetTerrainData(data != nullptr ? data->GetInstanceID() : 0);
        GameObject* go = MakeTestGameObject(name, nullptr, terrain);
        go->GetTransform()->SetPosition(position);
        // Attaching to the game object may already have added the terrain. The check avoids a
        // second call, and callers can rely on the terrain being in the manager either way.
        if (!terrain->IsInManager())
            terrain->AddToManager();
        return *terrain;
    }
    // The camera keeps its default rotation. A test that needs another one turns the transform
    // afterwards.
    Camera& MakeCamera(const Vector3f& position)
    {
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        GameObject* go = MakeTestGameObject("View", nullptr, camera);
        go->GetTransform()->SetPosition(position);
        return *camera;
    }
    // The level-of-detail view is separate from the camera object, so a test can pass a distance
    // or screen height that the camera itself doesn't have.
    PatchLODCamera LOD(const Vector3f& position)
    {
        PatchLODCamera c;
        c.position = position;
        c.pixelHeight = 600.0f;
        return c;
    }
    DrawRecordingDevice device;
    GraphicsCaps savedCaps;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
};
} // namespace

// Checks the defaults first, then changes some fields and sends the terrain through the
// serialization readers.
TEST_F(TerrainRenderingTest, ANewTerrainStoresTheDefaultsAndTheSpecularColourAsItsFourBytes)
{
    Terrain* terrain = NewTestObject<Terrain>();
    terrain->Reset();
    // Red is 127 and alpha 255, so a low byte of 127 shows that alpha is not stored there. A
    // reversed byte order would give 255.
    EXPECT_EQ(terrain->m_LegacySpecular.GetUInt32() & 0xFFu, 127u);
    EXPECT_EQ(terrain->m_LegacySpecular.r, 127);
    EXPECT_EQ(terrain->m_LegacySpecular.g, 127);
    EXPECT_EQ(terrain->m_LegacySpecular.b, 127);
    EXPECT_EQ(terrain->m_LegacySpecular.a, 255);
    // Two 16-bit indices packed together, the static one in the low half and the dynamic one in
    // the high half, both at the reserved value 0xFFFF.
    EXPECT_EQ(terrain->GetLightmapIndices(), 0xFFFFFFFFu);
    // The three low bits are set. The heightmap-only test later uses bit 1 alone.
    EXPECT_EQ(terrain->m_RenderParts, 7u);
    EXPECT_FLOAT_EQ(terrain->m_HeightmapPixelError, 5.0f);
    EXPECT_FLOAT_EQ(terrain->m_LegacyShininess, 0.078125f);
    // These values differ from the defaults, so a field that was not transferred would come back
    // as its default and fail, for example 5 instead of 9.
    terrain->m_HeightmapPixelError = 9.0f;
    terrain->SetMaterialType(3);
    terrain->m_LightmapIndex = 4;
    ExpectObjectRoundTrips<Terrain>(*terrain, [](Terrain& read, RoundTripReader reader) {
        EXPECT_FLOAT_EQ(read.m_HeightmapPixelError, 9.0f) << RoundTripReaderName(reader);
        EXPECT_EQ(read.GetMaterialType(), 3) << RoundTripReaderName(reader);
        EXPECT_EQ(read.m_LightmapIndex, 4) << RoundTripReaderName(reader);
        EXPECT_EQ(read.m_LegacySpecular.GetUInt32(), ColorRGBA32(127, 127, 127, 255).GetUInt32());
    });
}

TEST_F(TerrainRenderingTest, TheDynamicLightmapScaleOffsetCombinesWithTheDynamicUVs)
{
    Terrain* terrain = NewTestObject<Terrain>();
    terrain->Reset();
    terrain->m_LightmapTilingOffsetDynamic = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    // Argument 1 asks for the dynamic lightmap and 0 for the static one. As long as the dynamic UV
    // transform is at its default, the stored tiling comes back unchanged.
    Vector4f same = terrain->GetLightmapScaleOffset(1);
    EXPECT_FLOAT_EQ(same.x, 0.5f);
    EXPECT_FLOAT_EQ(same.w, 0.2f);
    terrain->m_DynamicUVST = Vector4f(2, 2, 0.5f, 0.5f);
    // The UV transform is applied first and the lightmap tiling second. The scale is 2 * 0.5 = 1
    // and 2 * 0.25 = 0.5, and the offset is 0.5 * 0.5 + 0.1 = 0.35 and 0.5 * 0.25 + 0.2 = 0.325.
    // Applying them the other way round would give other offsets.
    const Vector4f v = terrain->GetLightmapScaleOffset(1);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 0.5f);
    EXPECT_FLOAT_EQ(v.z, 0.35f);
    EXPECT_FLOAT_EQ(v.w, 0.325f);
    // The static lightmap takes no part in this and keeps its scale of 1.
    EXPECT_FLOAT_EQ(terrain->GetLightmapScaleOffset(0).x, 1.0f);
}

// Goes through the full camera path three times: the first cull builds the patch tree, the second
// must find the same one, and the third leaves a second terrain out by its layer.
TEST_F(TerrainRenderingTest, TheCameraCullDrawsTheTerrainsPatchesAndKeepsTheTreeBetweenFrames)
{
    TerrainData& data = MakeData(2);
    // The template's shader draws the passes; "Diffuse" the base map.
    Shader* shader = NewTestObject<Shader>();
    ScriptMapper* mapper = NewTestObject<ScriptMapper>();
    mapper->AddShader(shader->GetInstanceID(), "Diffuse");
    SetManagerInSlot(kManagerScriptMapper, mapper);
    Material* material = NewTestObject<Material>();
    material->Reset();
    material->SetShader(shader);
    // Built by hand and not with MakeTerrain, so that the material type and template are set
    // before the terrain gets its data and its game object.
    Terrain* made = NewTestObject<Terrain>();
    made->Reset();
    made->SetMaterialType(3);
    made->SetMaterialTemplate(material->GetInstanceID());
    made->SetTerrainData(data.GetInstanceID());
    // Two levels at scale 1 make the terrain 64 wide, so it runs from x = -32 to 32 and lies
    // centred in front of the camera at x = 0.
    MakeTestGameObject("Terrain", nullptr, made)->GetTransform()->SetPosition(Vector3f(-32, -5, 0));
    if (!made->IsInManager())
        made->AddToManager();
    Terrain& terrain = *made;
    int32_t passes[SplatMaterials::kMaxPassMaterials] = {};
    // The pass and base-map materials are expected before the first cull has run.
    ASSERT_EQ(terrain.GetSplatMaterials()->GetPassMaterials(passes), 1);
    Material* pass = dynamic_cast<Material*>(static_cast<Object*>(PPtr<Object>(passes[0])));
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->GetShaderInstanceID(), shader->GetInstanceID());
    EXPECT_NE(terrain.GetSplatMaterials()->GetBaseMapMaterial(), 0);
    Camera& camera = MakeCamera(Vector3f(0, 20, -40));
    // A turn about x is stored as (sin, 0, 0, cos) of half the angle, here 15 degrees. From height
    // 20 the middle of the view falls 25 units over about 43.3, so it meets y = -5 near z = 3.3,
    // just inside the terrain.
    camera.GetGameObject().GetTransform()->SetLocalRotation(Quaternionf(0.2588190f, 0, 0, 0.9659258f)); // 30 down
    CameraCullResults results;
    camera.Cull(results);
    ASSERT_EQ(terrain.GetCameraRendererList().size(), 1u);
    PatchQuadTree* tree = terrain.GetCameraRendererList()[0].patchTree;
    ASSERT_NE(tree, nullptr);
    int renderers = 0;
    // The camera's list can hold other kinds of intermediate renderer, so the cast picks out the
    // terrain patches.
    for (int i = 0; i < camera.GetIntermediateRendererCount(); ++i)
        renderers += dynamic_cast<QuadTreeNodeRenderer*>(camera.GetIntermediateRenderers()[i]) != nullptr ? 1 : 0;
    EXPECT_GT(renderers, 0);
    // Rendering flattens the visible patches, which fills their meshes.
    camera.Render(results, 0);
    // Nodes that are not drawn or have no vertex buffer are passed over. The check after the loop
    // makes sure that at least one patch was really examined.
    int filled = 0;
    for (const PatchNode& n : tree->GetNodes())
        if (n.state == kPatchDrawn && n.vertexBuffer != nullptr)
        {
            ++filled;
            EXPECT_EQ(n.vertexBuffer->GetVertexCount(), uint32_t(kPatchVertexCount));
        }
    EXPECT_GT(filled, 0);
    // The list is emptied between culls, so that renderers of one cull don't mix with those of the
    // next.
    camera.ClearIntermediateRenderers();

    // The next cull reuses the camera's tree.
    CameraCullResults again;
    camera.Cull(again);
    ASSERT_EQ(terrain.GetCameraRendererList().size(), 1u);
    EXPECT_EQ(terrain.GetCameraRendererList()[0].patchTree, tree);
    camera.ClearIntermediateRenderers();

    // A camera that leaves the terrain's layer out gets none.
    Terrain& other = MakeTerrain(&data, Vector3f(500, 0, 0), "Other");
    other.GetGameObject().SetLayer(3);
    // The mask has every bit set except bit 3, the layer the second terrain was just given.
    camera.SetCullingMask(~(1u << 3));
    CameraCullResults third;
    camera.Cull(third);
    EXPECT_TRUE(other.GetCameraRendererList().empty());
    camera.ClearIntermediateRenderers();
}

// Steps the age of a renderer set by hand to both sides of the limit, then checks that a moved
// terrain is given new trees.
TEST_F(TerrainRenderingTest, ARendererSetUnusedForMoreThanAHundredFramesIsDroppedAndMovingFlushesAll)
{
    TerrainData& data = MakeData(1);
    Terrain& terrain = MakeTerrain(&data, Vector3f(0, 0, 0));
    Camera& camera = MakeCamera(Vector3f(8, 5, -10));
    ASSERT_NE(terrain.GetCameraRenderers(camera, true), nullptr);
    CameraRenderers& set = terrain.GetCameraRendererList()[0];
    const uint32_t now = set.lastFrame;
    // The counter is unsigned, so this may wrap early in a run, and the age still works out. With
    // now = 5 the value is 4294967201, and 5 minus that is 100 again in unsigned arithmetic. An
    // age of exactly 100 frames is still kept.
    set.lastFrame = now - 100u;
    terrain.RemoveStaleRenderers();
    EXPECT_EQ(terrain.GetCameraRendererList().size(), 1u);
    // Taken from the list again, since a reference from before the sweep may no longer be valid.
    terrain.GetCameraRendererList()[0].lastFrame = now - 101u;
    terrain.RemoveStaleRenderers();
    EXPECT_TRUE(terrain.GetCameraRendererList().empty());

    TerrainManager& manager = *GetTerrainManager();
    manager.CullAllTerrains(&camera, LOD(Vector3f(8, 5, -10)), ~0u);
    PatchQuadTree* first = terrain.GetCameraRendererList()[0].patchTree;
    manager.CullAllTerrains(&camera, LOD(Vector3f(8, 5, -10)), ~0u);
    EXPECT_EQ(terrain.GetCameraRendererList()[0].patchTree, first);
    // The trees built so far carry the old position, so the next cull must replace them.
    terrain.GetGameObject().GetTransform()->SetPosition(Vector3f(1, 0, 0));
    manager.CullAllTerrains(&camera, LOD(Vector3f(8, 5, -10)), ~0u);
    ASSERT_EQ(terrain.GetCameraRendererList().size(), 1u);
    // Compares the stored position and not the pointer, because a new tree could be allocated at
    // the address of the old one.
    EXPECT_FLOAT_EQ(terrain.GetCameraRendererList()[0].patchTree->GetTerrainPosition().x, 1.0f);
    camera.ClearIntermediateRenderers();
}

// Separates the flags that wait from the one that acts at once. Values planted in the tree root
// show whether the delayed steps have run.
TEST_F(TerrainRenderingTest, ChangeFlagsAccumulateUntilTheCullAndEightFlushesAtOnce)
{
    TerrainData& data = MakeData(2);
    Terrain& terrain = MakeTerrain(&data, Vector3f(0, 0, 0));
    Camera& camera = MakeCamera(Vector3f(8, 5, -10));
    // Flags 8 before any cull: nothing recorded.
    data.NotifyUsers(kTerrainChangedFlushEverythingImmediately);
    EXPECT_EQ(terrain.GetPendingChanges(), 0u);
    ASSERT_NE(terrain.GetCameraRenderers(camera, true), nullptr);
    PatchQuadTree* tree = terrain.GetCameraRendererList()[0].patchTree;
    // 123 and the drawn state are markers. The rebuild must overwrite both, so finding them
    // unchanged would mean it never reached the root.
    tree->GetRoot().maxError = 123.0f;
    tree->GetRoot().state = kPatchDrawn;
    // 1 then 4: both steps once at the next cull; the new level count is read.
    data.GetHeightmap().Resize(1);
    data.NotifyUsers(kTerrainChangedHeightmap);
    data.NotifyUsers(kTerrainChangedDelayedHeightmapUpdate);
    // The flags are combined as bits, 1 | 4 = 5, so the second notification adds to the first
    // instead of replacing it.
    EXPECT_EQ(terrain.GetPendingChanges(), 5u);
    // Called directly so that the delayed steps can be checked on their own, without a cull
    // changing the patch states afterwards.
    terrain.ApplyPendingChanges();
    EXPECT_EQ(terrain.GetPendingChanges(), 0u);
    EXPECT_EQ(tree->GetLevelCount(), 1);
    // One level means four leaf patches and a root, so 5 nodes, where two levels had 16 + 4 + 1 =
    // 21. The pointer is still the one from before the resize, so the tree was rebuilt in place.
    EXPECT_EQ(tree->GetNodes().size(), 5u);
    EXPECT_EQ(tree->GetRoot().state, kPatchHidden);
    EXPECT_NE(tree->GetRoot().maxError, 123.0f);
    data.NotifyUsers(kTerrainChangedFlushEverythingImmediately);
    // No apply step comes in between: this flag drops the renderers during the notification
    // itself.
    EXPECT_TRUE(terrain.GetCameraRendererList().empty());
}

TEST_F(TerrainRenderingTest, SettingTheSameDataKeepsTheRenderersAndOtherDataMovesTheUser)
{
    TerrainData& a = MakeData(1);
    TerrainData& b = MakeData(1);
    Terrain& terrain = MakeTerrain(&a, Vector3f(0, 0, 0));
    Camera& camera = MakeCamera(Vector3f(0, 5, -10));
    // Terrain data lists its users by the ID of the game object, not of the terrain component.
    const int32_t user = terrain.GetGameObject().GetInstanceID();
    ASSERT_EQ(a.GetUsers().size(), 1u);
    EXPECT_EQ(a.GetUsers()[0], user);
    ASSERT_NE(terrain.GetCameraRenderers(camera, true), nullptr);
    // Setting the data already in use must cost nothing. A needless flush here would force the
    // patch meshes to be built again.
    terrain.SetTerrainData(a.GetInstanceID());
    EXPECT_EQ(terrain.GetCameraRendererList().size(), 1u);
    // Changing the data has to do three things together: drop renderers built from the old
    // heights, leave the old user list and join the new one. A user left behind in the old list
    // would go on receiving its notifications.
    terrain.SetTerrainData(b.GetInstanceID());
    EXPECT_TRUE(terrain.GetCameraRendererList().empty());
    EXPECT_TRUE(a.GetUsers().empty());
    ASSERT_EQ(b.GetUsers().size(), 1u);
    EXPECT_EQ(b.GetUsers()[0], user);
}

TEST_F(TerrainRenderingTest, TheManagerKeepsOneEntryPerTerrainAndAnswersHeightsOnTheClosedSquare)
{
    TerrainManager& manager = *GetTerrainManager();
    EXPECT_EQ(GetITerrainManager(), &manager);
    TerrainData& data = MakeData(1, Vector3f(2, 10, 2));
    // 16383 is about half the largest signed 16-bit value, so with a height scale of 10 the
    // surface lies at 5.
    for (int x = 0; x < data.GetHeightmap().m_Width; ++x)
        for (int z = 0; z < data.GetHeightmap().m_Height; ++z)
            data.GetHeightmap().SetSample(x, z, 16383);
    Terrain& terrain = MakeTerrain(&data, Vector3f(10, 1, 20));
    // MakeTerrain has already put it in the manager. The second add must find the existing entry,
    // so the count stays at 1.
    manager.AddTerrain(terrain);
    EXPECT_EQ(manager.GetActiveTerrains().size(), 1u);
    EXPECT_EQ(manager.GetFirstActiveTerrain(), &terrain);
    // The terrain covers x from 10 to 74 and z from 20 to 84. Both outer corners count as inside,
    // while a point 0.01 beyond an edge does not.
    struct Case
    {
        Vector3f point;
        bool inside;
    } cases[] = {{Vector3f(10, 0, 20), true},   {Vector3f(74, 0, 84), true},      {Vector3f(74.01f, 0, 50), false},
                 {Vector3f(40, 0, 19.99f), false}, {Vector3f(40, 0, 50), true}};
    for (const Case& c : cases)
    {
        // Starts at -1, so an untouched value can't pass for a height. The expected 6 is the
        // terrain's own y of 1 plus the surface height of 5, and the height is checked only for
        // points inside.
        float h = -1.0f;
        EXPECT_EQ(manager.HeightAt(&data, Vector3f(10, 1, 20), c.point, h), c.inside) << c.point.x << " " << c.point.z;
        if (c.inside)
        {
            EXPECT_NEAR(h, 1.0f + 5.0f, 1e-3f);
        }
    }
    float h = 0;
    // An object that is not terrain data is turned down in the same way as null, with false and no
    // crash.
    EXPECT_FALSE(manager.HeightAt(&terrain, Vector3f(0, 0, 0), Vector3f(1, 0, 1), h));
    EXPECT_FALSE(manager.HeightAt(nullptr, Vector3f(0, 0, 0), Vector3f(1, 0, 1), h));
    // The width is 32 intervals * 2 = 64, whereas the height is the y scale itself and not
    // multiplied by a sample count.
    const Vector3f size = TerrainManager::GetHeightmapSize(data.GetHeightmap());
    EXPECT_FLOAT_EQ(size.x, 64.0f);
    EXPECT_FLOAT_EQ(size.y, 10.0f);
    terrain.RemoveFromManager();
    // The terrain has already left the manager, so this second removal must find nothing and do no
    // harm.
    manager.RemoveTerrain(terrain);
    EXPECT_EQ(manager.GetFirstActiveTerrain(), nullptr);
}

// Covers the two ways of renumbering lightmaps. In both, 0xFFFE and 0xFFFF are reserved values and
// not real indices, so arithmetic must leave them alone.
TEST_F(TerrainRenderingTest, LightmapIndicesShiftAndOffsetButTheReservedValuesStay)
{
    TerrainManager& manager = *GetTerrainManager();
    TerrainData& data = MakeData(1);
    Terrain& a = MakeTerrain(&data, Vector3f(0, 0, 0), "A");
    Terrain& b = MakeTerrain(&data, Vector3f(100, 0, 0), "B");
    // The shift binds tighter than the |, so this is static index 3 in the low half and 0xFFFF in
    // the high half.
    a.SetLightmapIndices(3u | 0xFFFFu << 16);
    b.SetLightmapIndices(0xFFFEu | 0xFFFFu << 16);
    // The argument is made of two 32-bit halves. The high one is -1 throughout, and the low one
    // carries the index under test.
    const uint64_t minusOne = uint64_t(uint32_t(-1)) << 32;
    // Index 3 lies below 4 and stays. With 2 in the next call it lies above and moves down by one
    // to 2, while the reserved 0xFFFE keeps its value although it is larger still.
    manager.ShiftLightmapIndices(4u | minusOne, 0);
    EXPECT_EQ(a.m_LightmapIndex, 3);
    manager.ShiftLightmapIndices(2u | minusOne, 0);
    EXPECT_EQ(a.m_LightmapIndex, 2);
    EXPECT_EQ(b.m_LightmapIndex, 0xFFFE);
    a.SetLightmapIndices(7u | 0xFFFFu << 16);
    b.SetLightmapIndices(0xFFFFu | 0xFFFFu << 16);
    // The third ID belongs to the terrain data, which has no lightmap index, so the call must cope
    // with objects that are not terrains.
    const int32_t objects[3] = {a.GetInstanceID(), b.GetInstanceID(), data.GetInstanceID()};
    manager.OffsetLightmapIndices(objects, 3, 5, 0);
    // 7 + 5 = 12. Adding 5 to a reserved 0xFFFF would give 65540, which no longer fits in 16 bits,
    // so those must be skipped.
    EXPECT_EQ(a.m_LightmapIndex, 12);
    EXPECT_EQ(a.m_LightmapIndexDynamic, 0xFFFF);
    EXPECT_EQ(b.m_LightmapIndex, 0xFFFF);
    // Patch trees follow the component.
    Camera& camera = MakeCamera(Vector3f(0, 5, -10));
    ASSERT_NE(a.GetCameraRenderers(camera, true), nullptr);
    a.SetLightmapIndices(9u | 0xFFFFu << 16);
    // The new indices reach a tree that already exists, without waiting for another cull.
    EXPECT_EQ(a.GetCameraRendererList()[0].patchTree->m_LightmapIndices, 9u | 0xFFFFu << 16);
}

// Sets up three terrains side by side: one link joins different resolutions and must be refused,
// the other joins equal ones and must hold.
TEST_F(TerrainRenderingTest, NeighboursOfAnotherResolutionWarnOncePerSideAndStayUnlinked)
{
    TerrainManager& manager = *GetTerrainManager();
    TerrainData& coarse = MakeData(1);
    TerrainData& fine = MakeData(2);
    // The coarse terrains are 32 wide and the fine one 64, so they meet edge to edge: -64 to -32,
    // -32 to 0 and 0 to 64.
    Terrain& left = MakeTerrain(&coarse, Vector3f(-32, 0, 0), "Left");
    Terrain& right = MakeTerrain(&fine, Vector3f(0, 0, 0), "Right");
    Terrain& same = MakeTerrain(&coarse, Vector3f(-64, 0, 0), "Same");
    right.m_LeftNeighbor = PPtr<Terrain>(&left);
    left.m_LeftNeighbor = PPtr<Terrain>(&same);
    Camera& camera = MakeCamera(Vector3f(0, 5, -10));
    LogCapture log;
    // Three culls meet the same mismatch, but the warning is expected once. Repeating it would
    // fill the log on each frame.
    for (int i = 0; i < 3; ++i)
    {
        manager.CullAllTerrains(&camera, LOD(Vector3f(0, 5, -10)), ~0u);
        camera.ClearIntermediateRenderers();
    }
    EXPECT_EQ(log.Count("Left neighbor of the terrain has a different heightmap resolution. Stop neighboring."), 1u)
        ;
    EXPECT_EQ(right.GetCameraRendererList()[0].patchTree->m_Left, nullptr);
    // Trees belong to a camera, so the link goes to the neighbour's tree for this same camera. It
    // can only be made when both terrains have their tree.
    EXPECT_EQ(left.GetCameraRendererList()[0].patchTree->m_Left, same.GetCameraRendererList()[0].patchTree);
}

TEST_F(TerrainRenderingTest, HeightmapOnlyTerrainsUseThePassMaterialsAtAnyDistance)
{
    TerrainData& data = MakeData(1);
    Terrain& terrain = MakeTerrain(&data, Vector3f(0, 0, 0));
    terrain.m_RenderParts = 1;
    // Nearly the whole terrain lies beyond this distance, and the view below is 5000 up. The near
    // flag on the root therefore comes from the render parts and not from closeness.
    terrain.m_SplatMapDistance = 1.0f;
    Camera& camera = MakeCamera(Vector3f(8, 5, -10));
    // Only the view is moved up, while the camera object stays at height 5. From so far away the
    // root alone is detailed enough, so it is the patch drawn.
    GetTerrainManager()->CullAllTerrains(&camera, LOD(Vector3f(8, 5000, -10)), ~0u);
    PatchQuadTree* tree = terrain.GetCameraRendererList()[0].patchTree;
    EXPECT_EQ(tree->GetRoot().state, kPatchDrawn);
    EXPECT_TRUE(tree->GetRoot().flags & kPatchNear);
    camera.ClearIntermediateRenderers();
}

// One level gives 2 x 2 patches. The first number in a name is the column and changes fastest, so
// mesh 1 is "[1][0]" and mesh 2 is "[0][1]".
TEST_F(TerrainRenderingTest, PatchMeshesComeRowByRowNamedByTheirData)
{
    TerrainData& data = MakeData(1);
    dynamic_array<Mesh*> meshes(kMemTempAlloc);
    ASSERT_TRUE(GetTerrainManager()->CreatePatchMeshes(&data, Vector3f(0, 0, 0), meshes));
    ASSERT_EQ(meshes.size(), 4u);
    EXPECT_STREQ(meshes[1]->GetName(), "Hills[1][0]");
    EXPECT_STREQ(meshes[2]->GetName(), "Hills[0][1]");
    EXPECT_EQ(meshes[0]->GetVertexCount(), uint32_t(kPatchVertexCount));
    // The meshes belong to the caller, who has to destroy them.
    for (Mesh* m : meshes)
        DestroySingleObject(m);
    EXPECT_FALSE(GetTerrainManager()->CreatePatchMeshes(nullptr, Vector3f(0, 0, 0), meshes));
}

TEST_F(TerrainRenderingTest, TheSampleViewOfRollingHillsDrawsSeveralLevelsStitchedWhereTheyMeet)
{
    // The sample's terrain and view: 257 x 257 rolling samples at a pixel
    // error of 0.1, a camera 40 above the middle, its viewport 213 pixels high.
    TerrainData& data = MakeData(4, Vector3f(1, 16, 1));
    Heightmap& map = data.GetHeightmap();
    // The samples stay between 6000 - 4500 = 1500 and 6000 + 4500 = 10500, so the cast to 16 bits
    // can't overflow.
    for (int x = 0; x < map.m_Width; ++x)
        for (int z = 0; z < map.m_Height; ++z)
            map.SetSample(x, z, int16_t(6000.0f + 2500.0f * std::sin(float(x) * 0.09f) + 2000.0f * std::cos(float(z) * 0.07f)));
    // The errors that steer the choice of level are worked out from the samples, so this follows
    // the last write and comes before the cull.
    map.PrecomputeError(0, 0, map.m_Width, map.m_Height, false);
    Terrain& terrain = MakeTerrain(&data, Vector3f(0, 0, 0));
    terrain.m_HeightmapPixelError = 0.1f;
    Camera& camera = MakeCamera(Vector3f(128, 48, 128));
    PatchLODCamera view = LOD(Vector3f(128, 48, 128));
    view.pixelHeight = 213.0f;
    GetTerrainManager()->CullAllTerrains(&camera, view, ~0u);
    PatchQuadTree* tree = terrain.GetCameraRendererList()[0].patchTree;
    std::set<int> levels;
    int stitched = 0;
    for (const PatchNode& n : tree->GetNodes())
        if (n.state == kPatchDrawn)
        {
            levels.insert(n.level);
            // The mask has one bit for each side, and 15 means that no side is stitched. A cleared
            // bit marks an edge that has to fit a coarser neighbour.
            stitched += n.edgeMask != 15 ? 1 : 0;
            // Neighbours drawn differ by one level at most.
            for (int side = 0; side < 4; ++side)
            {
                // Null means the edge of the terrain. A hidden neighbour of the same level is
                // covered by something coarser, and that has to be its direct parent: if a level 0
                // patch had a neighbour whose level 1 parent was hidden too, the two would differ
                // by at least two levels. Finer neighbours are covered when the loop reaches them.
                const PatchNode* m = tree->GetNeighbour(n, side);
                if (m != nullptr && m->state == kPatchHidden)
                {
                    const PatchNode* p = tree->GetParent(*m);
                    ASSERT_NE(p, nullptr);
                    EXPECT_NE(p->state, kPatchHidden) << n.x << ", " << n.y << " level " << n.level;
                }
            }
        }
    // Without at least two levels and one stitched patch, the checks in the loop would have had
    // little to test.
    EXPECT_GE(levels.size(), 2u);
    EXPECT_GT(stitched, 0);
    camera.ClearIntermediateRenderers();
}

// Uses boxes placed exactly on patch borders. The terrain starts at x = 100 and its four patches
// are 16 units wide.
TEST_F(TerrainRenderingTest, PatchMeshDataComesForThePatchesTheBoxOverlapsWithPositionsOnly)
{
    TerrainData& data = MakeData(1);
    dynamic_array<SharedMeshData*> out(kMemTempAlloc);
    // The box covers the lower-left patch's inside only; touching a border is no overlap.
    ASSERT_TRUE(GetTerrainManager()->CollectPatchMeshData(&data, Vector3f(100, 0, 0), out,
                                                          AABB(Vector3f(108, 0, 8), Vector3f(8, 1, 8))));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->m_VertexData.GetVertexCount(), uint32_t(kPatchVertexCount));
    // The channel mask has only its lowest bit set, for positions. Normals and texture coordinates
    // are not built.
    EXPECT_EQ(out[0]->m_VertexData.GetChannelMask(), 1u);
    // Pattern 15 is the one without stitching, so these patches use the full index set whatever
    // their neighbours would be drawn at.
    EXPECT_EQ(out[0]->GetIndexCount(), GetPatchIndexPattern(15).count);
    // The caller holds a reference to each returned mesh data and has to release it.
    out[0]->Release(kMemVertexData);
    ASSERT_TRUE(GetTerrainManager()->CollectPatchMeshData(&data, Vector3f(100, 0, 0), out,
                                                          AABB(Vector3f(116, 0, 16), Vector3f(1, 1, 1))));
    // The small box sits on the corner at (116, 16) where the four patches meet. The old entry is
    // still in the array, so a count of 4 and not 5 shows that the call starts the list afresh.
    EXPECT_EQ(out.size(), 4u);
    for (SharedMeshData* d : out)
        d->Release(kMemVertexData);
    EXPECT_FALSE(GetTerrainManager()->CollectPatchMeshData(nullptr, Vector3f(0, 0, 0), out, AABB()));
}

// ---- details ----

namespace
{
// A 64 x 64 terrain of 4 x 4 detail patches, 2 x 2 cells each, every cell
// holding one object of each of three texture prototypes, one per mode.
void AddDetails(TerrainData& data)
{
    DetailDatabase& db = data.GetDetailDatabase();
    db.m_PatchCount = 4;
    db.m_PatchSamples = 2;
    db.m_Patches.assign(16, DetailPatch());
    Texture2D* texture = NewTestObject<Texture2D>();
    texture->Reset();
    texture->InitTexture(4, 4, 5, 0, 1, -1, 0);
    db.m_DetailPrototypes.assign(3, DetailPrototype());
    // Prototype index and render mode are the same number here, so layer 2 of a patch is also mode
    // 2 in the renderer.
    for (int mode = 0; mode < 3; ++mode)
    {
        db.m_DetailPrototypes[size_t(mode)].prototypeTexture = PPtr<Texture2D>(texture->GetInstanceID());
        db.m_DetailPrototypes[size_t(mode)].renderMode = mode;
    }
    // The counts are stored layer after layer, four cells for each, which makes 12 entries in a
    // patch. With one object in each cell, a patch holds four objects of every mode.
    for (DetailPatch& p : db.m_Patches)
        for (uint8_t layer = 0; layer < 3; ++layer)
        {
            p.layerIndices.push_back(layer);
            p.numberOfObjects.insert(p.numberOfObjects.end(), 4, 1);
        }
    // Marks the prototypes as changed, so the next cull has to take them in. A test checks that
    // the flag is cleared afterwards.
    db.m_IsPrototypesDirty = true;
}

// Gives null when there is no sheet or no such vector in it. The pointer leads into the sheet's
// own storage, so the values should be read before the sheet is changed again.
const float* SheetVector(ShaderPropertySheet* sheet, const char* name)
{
    const int index = sheet != nullptr ? sheet->FindProperty(FastPropertyName(name).index, kShaderPropVector) : -1;
    return index >= 0 ? static_cast<const float*>(sheet->GetValuePtr(sheet->GetValueOffset(index))) : nullptr;
}

// Counts the entries shown in the last render. The map may hold more, because meshes out of reach
// can be kept and merely hidden.
size_t Visible(DetailRenderer& r, int mode)
{
    size_t n = 0;
    for (auto& [key, entry] : r.GetPatchMeshes(mode))
        n += entry.visible ? 1 : 0;
    return n;
}
} // namespace

// Drives the details through the camera, then changes the data in two ways to see what is dropped
// and when.
TEST_F(TerrainRenderingTest, TheCameraCullDrawsTheNearDetailPatchesWithTheirModesMaterials)
{
    TerrainData& data = MakeData(1, Vector3f(2, 10, 2));
    AddDetails(data);
    ScriptMapper* mapper = NewTestObject<ScriptMapper>();
    // The index is the render mode: 0 for billboards, 1 for vertex lit and 2 for waving grass. The
    // material checks below rely on that order.
    Shader* shaders[3];
    const char* names[3] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                            "Hidden/TerrainEngine/Details/Vertexlit",
                            "Hidden/TerrainEngine/Details/WavingDoublePass"};
    for (int i = 0; i < 3; ++i)
    {
        shaders[i] = NewTestObject<Shader>();
        mapper->AddShader(shaders[i]->GetInstanceID(), names[i]);
    }
    SetManagerInSlot(kManagerScriptMapper, mapper);
    Terrain& terrain = MakeTerrain(&data, Vector3f(0, 0, 0));
    // Patches are 16 units wide. Patch 0 is right beside the camera, while the nearest corner of
    // patch 15 at (48, 48) is about 64 away on the ground, well beyond 20.
    terrain.m_DetailObjectDistance = 20.0f;
    Camera& camera = MakeCamera(Vector3f(8, 5, -2));
    LogCapture log;
    CameraCullResults results;
    camera.Cull(results);
    EXPECT_FALSE(log.Contains("Unable to find shaders used for the terrain engine"));
    ASSERT_EQ(terrain.GetCameraRendererList().size(), 1u);
    DetailRenderer& details = *terrain.GetCameraRendererList()[0].detailRenderer;
    EXPECT_FALSE(data.GetDetailDatabase().m_IsPrototypesDirty);
    std::set<int32_t> materials;
    int drawn = 0;
    for (int i = 0; i < camera.GetIntermediateRendererCount(); ++i)
        if (auto* r = dynamic_cast<MeshIntermediateRenderer*>(camera.GetIntermediateRenderers()[i]))
        {
            ++drawn;
            materials.insert(r->GetMaterial(0));
            EXPECT_EQ(r->GetMesh()->GetVertexCount(), 4u * 4u); // four objects of one mode
        }
    // Only the patches near the camera's end of the terrain, billboards
    // only where their shader runs.
    EXPECT_GT(drawn, 0);
    // 16 patches in 3 modes would be 48 renderers, so fewer than that shows that distance or the
    // view has cut some off.
    EXPECT_LT(drawn, 16 * 3);
    for (int mode = 0; mode < 3; ++mode)
    {
        Material* m = dynamic_cast<Material*>(static_cast<Object*>(PPtr<Object>(details.GetMaterial(mode))));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetShaderInstanceID(), shaders[mode]->GetInstanceID());
        EXPECT_FLOAT_EQ(m->GetFloat(FastPropertyName("_Cutoff").index), 0.375f);
        EXPECT_EQ(materials.count(details.GetMaterial(mode)), mode == 0 && !shaders[0]->IsSupported() ? 0u : 1u);
    }
    // Presence is checked first because indexing the map would add a missing entry and hide the
    // failure.
    ASSERT_EQ(details.GetPatchMeshes(2).count(0), 1u);
    EXPECT_TRUE(details.GetPatchMeshes(2)[0].visible);
    EXPECT_FALSE(details.GetPatchMeshes(2)[15].visible);
    camera.ClearIntermediateRenderers();

    // Changed details: flag 16 drops the dirty patches at once; heights (1)
    // drop all at the next cull.
    data.GetDetailDatabase().m_Patches[0].m_Dirty = true;
    terrain.OnTerrainDataChanged(16);
    // Gone without an apply step, and only the patch marked dirty: the remaining entries survive.
    EXPECT_EQ(details.GetPatchMeshes(2).count(0), 0u);
    EXPECT_FALSE(details.GetPatchMeshes(2).empty());
    terrain.OnTerrainDataChanged(1);
    // A height change is only noted when it arrives. The meshes stand on the old surface, so
    // applying it has to drop them in all three modes.
    terrain.ApplyPendingChanges();
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_TRUE(details.GetPatchMeshes(mode).empty());

    // Details off, or no farther than 0.001: none drawn.
    terrain.m_DetailObjectDistance = 0.001f;
    camera.Cull(results);
    int after = 0;
    for (int i = 0; i < camera.GetIntermediateRendererCount(); ++i)
        after += dynamic_cast<MeshIntermediateRenderer*>(camera.GetIntermediateRenderers()[i]) != nullptr ? 1 : 0;
    EXPECT_EQ(after, 0);
    camera.ClearIntermediateRenderers();
}

// Uses a detail renderer on its own, with no camera object, and moves the view about between
// renders. The terrain stands at x = 100, so view positions are written as 100 plus the place on
// the terrain.
TEST_F(TerrainRenderingTest, TheDetailRendererCullsByDistanceCollectsUnusedPatchesAndSetsTheWavingValues)
{
    TerrainData& data = MakeData(1, Vector3f(2, 10, 2));
    AddDetails(data);
    data.GetDetailDatabase().m_WavingGrassAmount = 0.5f;
    data.GetDetailDatabase().m_WavingGrassSpeed = 2.0f;
    LogCapture log;
    DetailRenderer r(&data, Vector3f(100, 0, 0));
    // No detail shaders: "Diffuse" stands in, with one error.
    EXPECT_EQ(log.Count("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse "
                        "shader in Graphics settings."),
              1u);
    dynamic_array<IntermediateRenderer*> sink(kMemTempAlloc);
    // The renderers collected in the sink are the test's to destroy. Emptying it after a render
    // that drew something lets the next size check count that render alone.
    auto clear = [&sink] {
        for (IntermediateRenderer* x : sink)
            DestroyIntermediateRenderer(x);
        sink.clear();
    };
    DetailCamera view;
    view.position = Vector3f(100 + 8, 2, 8);
    view.up = Vector3f(0, 1, 0);
    view.back = Vector3f(0, 0, 1);
    // Forces billboards off, so the outcome doesn't depend on what the recording device reports.
    r.SetBillboardSupportedForTests(0);
    // 3 is the layer given to the renderers, true drops patches that are no longer needed, and 10
    // is the detail distance.
    r.Render(nullptr, view, 3, true, 10.0f, 1.0f, &sink);
    EXPECT_FLOAT_EQ(r.GetTerrainSize().x, 64.0f);
    // Billboards off: modes 1 and 2 only, near the camera's corner.
    EXPECT_TRUE(r.GetPatchMeshes(0).empty());
    EXPECT_GT(Visible(r, 1), 0u);
    EXPECT_GT(Visible(r, 2), 0u);
    // One renderer is handed out for each visible patch of a mode.
    EXPECT_EQ(sink.size(), Visible(r, 1) + Visible(r, 2));
    EXPECT_EQ(sink[0]->GetLayer(), 3);
    const float* wave1 = SheetVector(r.GetPropertySheet(1), "_WaveAndDistance");
    const float* wave2 = SheetVector(r.GetPropertySheet(2), "_WaveAndDistance");
    ASSERT_TRUE(wave1 != nullptr && wave2 != nullptr);
    // The third component separates the modes: it is 0 for vertex lit details and 3 for waving
    // grass. The fourth is the squared distance, 10 * 10 = 100.
    EXPECT_FLOAT_EQ(wave1[1], 0.8f);
    EXPECT_FLOAT_EQ(wave1[2], 0.0f);
    EXPECT_FLOAT_EQ(wave2[2], 3.0f);
    EXPECT_FLOAT_EQ(wave2[3], 100.0f);
    const float* right = SheetVector(r.GetPropertySheet(2), "_CameraRight");
    ASSERT_NE(right, nullptr);
    // The right vector follows from up and back and lies along x. Its sign depends on the
    // handedness, so only the length is checked.
    EXPECT_FLOAT_EQ(std::fabs(right[0]), 1.0f);
    const float* position = SheetVector(r.GetPropertySheet(0), "_CameraPosition");
    ASSERT_NE(position, nullptr);
    // The position is relative to the terrain, 108 - 100 = 8, and the fourth component is one over
    // the squared distance, 1 / 100. The sheet for mode 0 is filled although billboards are off.
    EXPECT_FLOAT_EQ(position[0], 8.0f);
    EXPECT_FLOAT_EQ(position[3], 0.01f);
    clear();

    // With collection, the far corner's patches only: the near ones go.
    const size_t nearKey = 0;
    ASSERT_EQ(r.GetPatchMeshes(2).count(int(nearKey)), 1u);
    // Patch 15 is row 3, column 3 (3 * 4 + 3) and covers 48 to 64 both ways, so this view stands
    // over it. Patch 0 ends at 16, far outside the distance of 10.
    view.position = Vector3f(100 + 60, 2, 60);
    r.Render(nullptr, view, 3, true, 10.0f, 1.0f, &sink);
    EXPECT_EQ(r.GetPatchMeshes(2).count(int(nearKey)), 0u);
    EXPECT_EQ(r.GetPatchMeshes(2).count(15), 1u);
    clear();
    // Without it, meshes stay once built, and those out of reach are hidden.
    view.position = Vector3f(100 + 8, 2, 8);
    // With collection off, patch 15 from the render before must stay in the map and only lose its
    // visible mark. Coming back to it would then not need a new mesh.
    r.Render(nullptr, view, 3, false, 10.0f, 1.0f, &sink);
    EXPECT_EQ(r.GetPatchMeshes(2).count(15), 1u);
    EXPECT_FALSE(r.GetPatchMeshes(2)[15].visible);
    EXPECT_EQ(sink.size(), Visible(r, 1) + Visible(r, 2));
    clear();

    // A camera far off the terrain: the window clamps to edge patches, none near enough.
    view.position = Vector3f(100 + 5000, 2, -5000);
    r.Render(nullptr, view, 3, true, 10.0f, 1.0f, &sink);
    EXPECT_TRUE(sink.empty());
    // Distance 0 draws nothing.
    view.position = Vector3f(100 + 8, 2, 8);
    r.Render(nullptr, view, 3, true, 0.0f, 1.0f, &sink);
    EXPECT_TRUE(sink.empty());
    // Five calls to Render so far, counting the two that drew nothing.
    EXPECT_EQ(r.GetRenderCount(), 5);
    // The sink is empty at this point, so no renderer still refers to the meshes being dropped.
    r.ClearPatchMeshes();
    EXPECT_TRUE(r.GetPatchMeshes(1).empty());
}

// The Tree component: its message bit, the zone wind of a tree without a
// wind asset, the SpeedTree wind turned off by the material, and the LOD
// levels of one asset sharing the first mesh level's wind.

#include <gtest/gtest.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Graphics/Billboard.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class TreeComponentTest : public testing::Test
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
        RegisterBillboardClasses();
        RegisterWindModuleClasses();
        Tree::RegisterClass();
        FinishTestObjectWorld();
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
        InitializeWindManager();
    }
    void TearDown() override
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        CleanupWindManager();
        EndTestObjectWorld();
    }

    // A material whose "_WindQuality" is `quality` (none when negative).
    Material* LeafMaterial(float quality)
    {
        Material* m = NewTestObject<Material>();
        if (quality >= 0.0f)
            m->GetSavedProperties().m_Floats[FastPropertyName("_WindQuality").index] = quality;
        return m;
    }

    // A game object with a mesh renderer of `material` and a Tree of `asset`.
    Tree* MeshTree(const char* name, Material* material, SpeedTreeWindAsset* asset)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->SetBounds(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1)));
        MeshFilter* filter = NewTestObject<MeshFilter>();
        GameObject* go = MakeTestGameObject(name, nullptr, filter);
        filter->SetSharedMesh(mesh->GetInstanceID());
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material != nullptr ? material->GetInstanceID() : 0, 0);
        Tree* tree = NewTestObject<Tree>();
        tree->SetWindAsset(asset != nullptr ? asset->GetInstanceID() : 0);
        go->AddComponentInternal(tree);
        return tree;
    }

    SpeedTreeWindAsset* LoadedAsset()
    {
        SpeedTreeWindAsset* asset = NewTestObject<SpeedTreeWindAsset>();
        asset->AfterLoad(0);
        return asset;
    }
};

Renderer& RendererOf(Tree& tree)
{
    return *tree.GetGameObject().QueryComponent<Renderer>();
}

void ReadVector(const ShaderPropertySheet& sheet, const char* name, float out[4])
{
    const int at = sheet.FindProperty(FastPropertyName(name).index, kShaderPropVector);
    ASSERT_GE(at, 0) << name;
    sheet.GetVector(at, out);
}
} // namespace

TEST_F(TreeComponentTest, ATreeWithoutAssetTakesTheZonesWindInItsOwnSpace)
{
    Tree* tree = MeshTree("Bush", LeafMaterial(1), nullptr);
    EXPECT_EQ(tree->GetGameObject().GetSupportedMessages() & 16u, 16u);

    // No zone: "_Wind" (0, 0, 0, 0), no SpeedTree wind.
    MessageData none;
    RendererOf(*tree).SendMessageAny(kOnWillRenderObject, none);
    ASSERT_NE(RendererOf(*tree).GetCustomProperties(), nullptr);
    float wind[4];
    ReadVector(*RendererOf(*tree).GetCustomProperties(), "_Wind", wind);
    EXPECT_EQ(wind[0], 0.0f);
    EXPECT_EQ(wind[3], 0.0f);
    EXPECT_FALSE(tree->IsSpeedTreeWindActive());

    // A zone blowing along world +z (main 2, turbulence 3, no pulse) on a
    // tree turned a quarter about y: along its local -x.
    WindZone* zone = NewTestObject<WindZone>();
    zone->Reset();
    zone->m_WindMain = 2.0f;
    zone->m_WindTurbulence = 3.0f;
    zone->m_WindPulseMagnitude = 0.0f;
    MakeTestGameObject("Zone", nullptr, zone);
    tree->GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0, 1.5707964f, 0)));
    tree->OnWillRenderObject();
    ReadVector(*RendererOf(*tree).GetCustomProperties(), "_Wind", wind);
    EXPECT_NEAR(wind[0], -2.0f, 1e-5f);
    EXPECT_NEAR(wind[2], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(wind[3], 3.0f);
}

TEST_F(TreeComponentTest, AMaterialWithoutWindQualityTurnsSpeedTreeWindOff)
{
    SpeedTreeWindAsset* asset = LoadedAsset();
    for (float quality : {0.0f, -1.0f})
    {
        SCOPED_TRACE(quality);
        Tree* tree = MeshTree("Oak", LeafMaterial(quality), asset);
        RendererOf(*tree).UnsharePropertySheet();
        tree->OnWillRenderObject();
        EXPECT_EQ(tree->GetLastWindUpdateTime(), -1.0f);
        EXPECT_EQ(RendererOf(*tree).GetCustomProperties(), nullptr);
        EXPECT_FALSE(tree->IsSpeedTreeWindActive());
    }
}

TEST_F(TreeComponentTest, LODLevelsOfOneAssetShareTheFirstMeshLevelsWind)
{
    SpeedTreeWindAsset* asset = LoadedAsset();
    // A directional zone, so that the asset's wind blows.
    WindZone* zone = NewTestObject<WindZone>();
    zone->Reset();
    MakeTestGameObject("Zone", nullptr, zone);
    Material* leaves = LeafMaterial(1);
    Tree* near = MeshTree("Near", leaves, asset);
    Tree* far = MeshTree("Far", leaves, asset);
    LODGroup* group = NewTestObject<LODGroup>();
    MakeTestGameObject("Group", nullptr, group);
    for (Tree* t : {near, far})
    {
        LOD lod;
        LODRenderer entry;
        entry.renderer = PPtr<Renderer>(RendererOf(*t).GetInstanceID());
        lod.renderers.push_back(entry);
        group->GetLODs().push_back(lod);
        RendererOf(*t).SetLODGroup(group);
    }

    // The far level draws first: the near level's tree owns the wind.
    far->OnWillRenderObject();
    EXPECT_EQ(far->GetLastWindUpdateTime(), -1.0f);
    EXPECT_EQ(near->GetLastWindUpdateTime(), 0.0f);
    EXPECT_TRUE(far->IsSpeedTreeWindActive());
    const ShaderPropertySheet* owner = RendererOf(*near).GetCustomProperties();
    const ShaderPropertySheet* shared = RendererOf(*far).GetCustomProperties();
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(owner->GetPropertyCount(), 16);
    EXPECT_EQ(shared->GetFullHash(), owner->GetFullHash());
    // The same time step again: the owner does not update twice.
    const uint32_t hash = owner->GetFullHash();
    near->OnWillRenderObject();
    EXPECT_EQ(RendererOf(*near).GetCustomProperties()->GetFullHash(), hash);

    // Its game object going: the sheet released, the flag off.
    far->WillDestroyWithGameObject();
    EXPECT_EQ(RendererOf(*far).GetCustomProperties(), nullptr);
    EXPECT_FALSE(far->IsSpeedTreeWindActive());
}

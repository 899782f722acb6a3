// Tree prototype records from their prefabs: a mesh tree's bounds, billboard
// measures, colours, cutoffs and material copies (the billboard copy on the
// shader's "BillboardShader"); the prefabs that cannot be drawn and their
// warnings; LOD trees; old data ignoring the prefab's scale; the copies'
// destruction.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Graphics/Billboard.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Terrain/TreeStore.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "tests/Runtime/Shaders/ShaderAssetFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"

using namespace shader_asset_fixture;

namespace
{
// Builds a shader property with a default value of up to four components. A float property passes
// the first one and leaves the others at 0.
SerializedProperty Property(const char* name, SerializedPropertyType type, float a, float b = 0, float c = 0,
                            float d = 0)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = type;
    p.m_DefValue[0] = a;
    p.m_DefValue[1] = b;
    p.m_DefValue[2] = c;
    p.m_DefValue[3] = d;
    return p;
}

// Material values are looked up by the index of the interned name, not by the string.
int Id(const char* name)
{
    return FastPropertyName(name).index;
}

// Extends the shader fixture with scene classes and three shaders: a tree shader that depends on a
// billboard shader, that billboard shader, and a plain one with neither properties nor dependency.
class TreePrototypeTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        // The start-up steps the player runs, the shader records among them
        // (taking the address links the unit that registers them), once for
        // the whole program as the player runs them.
        volatile auto keep = &ShaderLab::Initialize;
        (void)keep;
        // A static local is initialised once per program, so later tests skip the call. The comma
        // expression discards the call's result and yields true as the value to store.
        static const bool initialized = (RunInitializeCallbacks(), true);
        (void)initialized;
        ShaderAssetTest::SetUp();
        // The world again, with the scene classes the prefabs use.
        DestroyAllTestObjects();
        // The base fixture has already opened a world with its own class list. That world must be
        // closed before another can be opened with the larger list.
        EndTestObjectWorld();
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Shader::RegisterClass();
        ScriptMapper::RegisterClass();
        Material::RegisterClass();
        ShaderVariantCollection::RegisterClass();
        Transform::RegisterClass();
        RegisterMeshModuleClasses();
        RegisterRendererSceneModuleClasses();
        RegisterBillboardClasses();
        FinishTestObjectWorld();
        // The script mapper made by the base fixture went with the old world, so a new one is
        // created and placed in its manager slot before the shaders are registered.
        mapper = NewTestObject<ScriptMapper>();
        SetManagerInSlot(kManagerScriptMapper, mapper);

        // Its "_HalfOverCutoff" defaults to 1, so the 2 found later in a billboard copy must have
        // been written by the prototype's setup.
        SerializedShader billboard = OnePassShader("Hidden/TreeBillboard");
        billboard.m_PropInfo.m_Props = {Property("_Color", kSerializedPropertyColor, 1, 1, 1, 1),
                                        Property("_HalfOverCutoff", kSerializedPropertyFloat, 1)};
        billboardShader = Register(billboard);
        SerializedShader tree = OnePassShader("Nature/Tree");
        // A colour other than white and a cutoff are given as defaults, so results taken from this
        // shader differ from the fallbacks used for the plain one.
        tree.m_PropInfo.m_Props = {Property("_Color", kSerializedPropertyColor, 0.5f, 0.25f, 1, 1),
                                   Property("_Cutoff", kSerializedPropertyFloat, 0.25f)};
        // The dependency names the billboard shader registered just above. It is how a tree
        // material finds the shader for its billboard copy.
        tree.m_Dependencies = {{"BillboardShader", "Hidden/TreeBillboard"}};
        treeShader = Register(tree);
        plainShader = Register(OnePassShader("Plain"));
    }
    void TearDown() override
    {
        DestroyRootHierarchies();
        ShaderAssetTest::TearDown();
    }

    // A prefab with a mesh of the given bounds and a renderer of these materials.
    GameObject* MeshTree(const char* name, std::vector<Material*> materials, const AABB& bounds)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->SetBounds(bounds);
        MeshFilter* filter = NewTestObject<MeshFilter>();
        GameObject* go = MakeTestGameObject(name, nullptr, filter);
        filter->SetSharedMesh(mesh->GetInstanceID());
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(int(materials.size()));
        // A null entry fills its slot with 987654, an ID that resolves to no object. This gives a
        // slot with a missing material, which is a different case from a renderer with no slots.
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(materials[i] != nullptr ? materials[i]->GetInstanceID() : 987654, int(i));
        return go;
    }

    Shader* billboardShader = nullptr;
    Shader* treeShader = nullptr;
    Shader* plainShader = nullptr;
};
} // namespace

TEST_F(TreePrototypeTest, AMeshTreeGetsItsMeasuresColoursCutoffsAndCopies)
{
    Material* leaves = Material::CreateMaterial(treeShader, 0);
    Material* bark = Material::CreateMaterial(plainShader, 0);
    // Bounds centre (1, 2, -0.5), extents (2, 3, 1): height 6, top 5,
    // width 1.9 x max(|1 - 2|, |1 + 2|, |-0.5 - 1|, |-0.5 + 1|) = 5.7.
    GameObject* prefab = MeshTree("Oak", {leaves, bark}, AABB(Vector3f(1, 2, -0.5f), Vector3f(2, 3, 1)));
    // The scale is not uniform, so a result scaled along the wrong axis would show.
    prefab->GetTransform()->SetLocalScale(Vector3f(2, 3, 2));

    LogCapture log;
    TreePrototypeRecord record;
    record.Setup(prefab, false, 0.7f);
    EXPECT_EQ(record.kind, kTreePrototypeMesh);
    EXPECT_FLOAT_EQ(record.height, 6.0f);
    EXPECT_FLOAT_EQ(record.top, 5.0f);
    EXPECT_FLOAT_EQ(record.width, 5.7f);
    // Height, top and width come from the unscaled mesh bounds, while the centre and extents below
    // take the prefab's scale: centre y is 2 x 3 = 6 and extent x is 2 x 2 = 4.
    EXPECT_FLOAT_EQ(record.aspect, 5.7f / 6.0f);
    EXPECT_FLOAT_EQ(record.bendFactor, 0.7f);
    // Bounds scaled by the prefab's scale.
    EXPECT_FLOAT_EQ(record.centre.y, 6.0f);
    EXPECT_FLOAT_EQ(record.extents.x, 4.0f);
    ASSERT_EQ(record.meshMaterials.size(), 2u);
    // "_Cutoff" 0.25 gives 2; none gives 1. "_Color" or white.
    EXPECT_FLOAT_EQ(record.halfOverCutoff[0], 2.0f);
    EXPECT_FLOAT_EQ(record.halfOverCutoff[1], 1.0f);
    EXPECT_FLOAT_EQ(record.colors[0].g, 0.25f);
    EXPECT_FLOAT_EQ(record.colors[1].g, 1.0f);
    // The billboard copy takes the billboard shader with the tree's values;
    // the bark has none and keeps its own, with the warning.
    ASSERT_NE(record.billboardMaterials[0], nullptr);
    EXPECT_EQ(record.billboardMaterials[0]->GetShader(), billboardShader);
    EXPECT_FLOAT_EQ(record.billboardMaterials[0]->GetFloat(Id("_HalfOverCutoff")), 2.0f);
    EXPECT_EQ(record.meshMaterials[0]->GetShader(), treeShader);
    // The record works on a copy, so changes made for tree drawing do not reach the prefab's own
    // material.
    EXPECT_NE(record.meshMaterials[0], leaves);
    EXPECT_EQ(record.billboardMaterials[1]->GetShader(), plainShader);
    EXPECT_EQ(log.Count("The tree Oak must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting "
                        "will not work correctly."),
              1u);

    // Old data ignore the prefab's scale.
    TreePrototypeRecord old;
    // The same prefab with the old-data argument set to true: centre y stays 2 instead of 6, and
    // the recorded scale is 1.
    old.Setup(prefab, true, 1.0f);
    EXPECT_FLOAT_EQ(old.centre.y, 2.0f);
    EXPECT_EQ(old.scale.x, 1.0f);

    // The ID is taken before the copies are destroyed. Resolving it afterwards shows that the
    // object itself is gone and not just the record's pointer.
    const int32_t copy = record.meshMaterials[0]->GetInstanceID();
    record.DestroyMaterialCopies();
    // Each Setup made its own copies, so both records have to release theirs.
    old.DestroyMaterialCopies();
    EXPECT_EQ(record.meshMaterials[0], nullptr);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(copy)), nullptr);
}

TEST_F(TreePrototypeTest, PrefabsThatCannotBeDrawnStayInvalidWithTheirWarning)
{
    Material* leaves = Material::CreateMaterial(treeShader, 0);
    const AABB box(Vector3f(0, 1, 0), Vector3f(1, 1, 1));
    GameObject* bare = MakeTestGameObject("Bare");
    GameObject* noMaterial = MeshTree("NoMaterial", {}, box);
    // The first slot is valid and the second is not, so one good material must not be enough to
    // accept the prefab.
    GameObject* missing = MeshTree("Missing", {leaves, nullptr}, box);

    // LOD trees: a billboard before the last LOD; an LOD without renderers
    // has no bounds; a mesh renderer then a billboard is accepted.
    auto lodTree = [&](const char* name, std::vector<std::vector<Renderer*>> lods)
    {
        // The outer list holds the LODs in order and each inner list the renderers of one LOD. The
        // renderers belong to other game objects and are referenced by instance ID.
        LODGroup* group = NewTestObject<LODGroup>();
        GameObject* go = MakeTestGameObject(name, nullptr, group);
        for (auto& renderers : lods)
        {
            LOD lod;
            for (Renderer* r : renderers)
            {
                LODRenderer entry;
                entry.renderer = PPtr<Renderer>(r->GetInstanceID());
                lod.renderers.push_back(entry);
            }
            group->GetLODs().push_back(lod);
        }
        return go;
    };
    GameObject* meshPart = MeshTree("Part", {leaves}, box);
    Renderer* meshRenderer = meshPart->QueryComponent<Renderer>();
    BillboardRenderer* billboard = NewTestObject<BillboardRenderer>();
    MakeTestGameObject("Card", nullptr, billboard);
    GameObject* early = lodTree("Early", {{billboard}, {meshRenderer}});
    // The inner braces make one LOD with an empty renderer list, not a group without LODs.
    GameObject* empty = lodTree("Empty", {{}});
    GameObject* good = lodTree("Good", {{meshRenderer}, {billboard}});

    struct Case
    {
        GameObject* prefab;
        const char* warning;
    } cases[] = {
        {bare, "The tree Bare couldn't be instanced because the prefab contains no valid mesh renderer."},
        {noMaterial, "The tree NoMaterial couldn't be instanced because it has no material."},
        {missing, "The tree Missing couldn't be instanced because one of the materials is missing."},
        {early, "The tree Early couldn't be instanced because billboard can only appear as the last LOD."},
        {empty, "The tree Empty couldn't be instanced because bounds could not be determined."},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the warnings of one prefab out of the count of the
        // next.
        LogCapture log;
        TreePrototypeRecord record;
        record.Setup(c.prefab, false, 1.0f);
        EXPECT_EQ(record.kind, kTreePrototypeInvalid) << c.warning;
        EXPECT_EQ(log.Count(c.warning), 1u) << c.warning;
        // Exactly one entry means that a rejected prefab reports its first problem and no further
        // ones.
        EXPECT_EQ(log.Entries().size(), 1u) << c.warning;
    }

    LogCapture log;
    TreePrototypeRecord record;
    record.Setup(good, false, 1.0f);
    EXPECT_EQ(record.kind, kTreePrototypeLOD);
    // The record keeps the billboard renderer and the LOD group as instance IDs, so the test
    // compares IDs and not pointers.
    EXPECT_EQ(record.billboardRenderer, billboard->GetInstanceID());
    EXPECT_EQ(record.lodGroup, good->QueryComponent<LODGroup>()->GetInstanceID());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(TreePrototypeTest, TheStoreRebuildsRecordsAndDestroysTheirCopies)
{
    Material* leaves = Material::CreateMaterial(treeShader, 0);
    GameObject* prefab = MeshTree("Oak", {leaves}, AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
    TreeStore store;
    // The second prototype gets no prefab. It must yield an invalid record and one warning without
    // disturbing the first.
    store.m_TreePrototypes.resize(2);
    store.m_TreePrototypes[0].prefab = PPtr<GameObject>(prefab->GetInstanceID());
    LogCapture log;
    store.RefreshPrototypes();
    ASSERT_EQ(store.m_Records.size(), 2u);
    EXPECT_EQ(store.m_Records[0].kind, kTreePrototypeMesh);
    EXPECT_EQ(store.m_Records[1].kind, kTreePrototypeInvalid);
    EXPECT_EQ(log.Count("A tree couldn't be loaded because the prefab is missing."), 1u);
    // This ID belongs to a mesh copy from the first refresh; it must stop resolving once the
    // second refresh has built new copies.
    const int32_t first = store.m_Records[0].meshMaterials[0]->GetInstanceID();
    // A refresh destroys the copies it replaces.
    store.RefreshPrototypes();
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(first)), nullptr);
    // This time a billboard copy is followed, so that together the two checks cover both kinds of
    // copy and both ways of releasing them.
    const int32_t second = store.m_Records[0].billboardMaterials[0]->GetInstanceID();
    store.DestroyMaterialCopies();
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(second)), nullptr);
}

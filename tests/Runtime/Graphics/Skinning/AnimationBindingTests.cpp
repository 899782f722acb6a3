// The animation bindings of skinned renderers (blend-shape weights) and of
// every renderer (material slots, material properties, receive shadows),
// through a fake animation module.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Graphics/BlendShapePropertyBinding.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Player/GenericPropertyBinding.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Graphics/Skinning/SkinningTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Builds a bound curve by hand. What the index means depends on the binding: a blend-shape
// channel, a material slot, or a packed property word. Tests can therefore also pass an index that
// has gone out of range since binding.
BoundCurve Bound(Object* target, uint32_t index)
{
    BoundCurve b;
    b.targetObject = target;
    b.customBindingIndex = index;
    return b;
}
} // namespace

// Uses the plain fixture, which sets up no animation module, so the getter must return null rather
// than an unregistered binding.
TEST_F(SkinningTest, WithoutTheAnimationModuleNoBindingIsRegistered)
{
    EXPECT_EQ(GetBlendshapePropertyBinding(), nullptr);
    EXPECT_TRUE(animation.bindings.empty());
}

// Id 137 with 20 finds the blend-shape binding. Under id 25, the tests below use 21 for material
// slots, 22 for material properties and 26 for receive shadows.
TEST_F(SkinningWithAnimationTest, TheModuleReceivesEveryBinding)
{
    EXPECT_EQ(animation.Get(137, 20), GetBlendshapePropertyBinding());
    EXPECT_NE(animation.Get(137, 20), nullptr);
    EXPECT_NE(animation.Get(25, 21), nullptr);
    EXPECT_NE(animation.Get(25, 22), nullptr);
    EXPECT_NE(animation.Get(25, 26), nullptr);
}

// ---- blend shapes ----

TEST_F(SkinningWithAnimationTest, BlendShapeCurvesBindByTheChannelNamesCrc)
{
    const IAnimationBinding& b = *animation.Get(137, 20);
    Mesh* mesh = MakeSkinnedMesh(3, 0, 3);
    mesh->GetBlendShapes().channels[1].name = "Smile";
    mesh->GetBlendShapes().channels[1].nameHash = 0xc34b2c0bu; // zlib.crc32(b"Smile")
    SkinnedMeshRenderer* r = MakeRenderer(mesh);

    GenericBinding g;
    // Only the text after the prefix is hashed. BindValue later compares that hash with each
    // channel's nameHash, so the test sets the hash along with the name.
    ASSERT_TRUE(b.GenerateBinding("blendShape.Smile", false, g));
    EXPECT_EQ(g.attribute, 0xc34b2c0bu);
    // Starts at a value that is no channel, so the 1 expected below must have been written by
    // BindValue.
    uint32_t index = 99;
    EXPECT_EQ(b.BindValue(r, g, index), 100002);
    EXPECT_EQ(index, 1u);
    GenericBinding refused;
    // The prefix is case sensitive, and the next call shows that an object-reference curve is
    // refused because weights are plain floats.
    EXPECT_FALSE(b.GenerateBinding("blendshape.Smile", false, refused));
    EXPECT_FALSE(b.GenerateBinding("blendShape.Smile", true, refused));
    // The empty name hashes to 0 and finds only a channel hashed 0.
    ASSERT_TRUE(b.GenerateBinding("blendShape.", false, g));
    EXPECT_EQ(g.attribute, 0u);
    // None of the three channels has hash 0 yet, so the empty name finds nothing.
    EXPECT_EQ(b.BindValue(r, g, index), -1);
    mesh->GetBlendShapes().channels[2].nameHash = 0;
    // Channel 2 still has its old name, but its hash is now 0, so it matches: the search goes by
    // hash alone.
    EXPECT_EQ(b.BindValue(r, g, index), 100002);
    EXPECT_EQ(index, 2u);

    // Values go through the renderer's weights.
    const BoundCurve curve = Bound(r, 1);
    EXPECT_EQ(b.GetFloatValue(curve), 0.0f);
    b.SetFloatValue(curve, 35.0f);
    EXPECT_EQ(r->GetBlendShapeWeight(1), 35.0f);
    EXPECT_EQ(b.GetFloatValue(curve), 35.0f);
    LogCapture log;
    // With three channels the valid indices are 0 to 2. Index 3 is reported in the log, so the
    // renderer checks the range on each write and does not rely on the earlier bind.
    b.SetFloatValue(Bound(r, 3), 1.0f); // the mesh changed after binding
    EXPECT_EQ(log.Count("Array index (3) is out of bounds (size=3)"), 1u);
    // No mesh: unbound.
    r->SetMesh(nullptr);
    EXPECT_EQ(b.BindValue(r, g, index), -1);
}

TEST_F(SkinningWithAnimationTest, BlendShapePathsConvertBothWays)
{
    const IAnimationBinding& b = *animation.Get(137, 20);
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 0, 3));
    // An empty attribute means the path cannot be converted, as for index 3 of three channels or a
    // foreign property. Index -1 differs: it keeps the prefix and leaves the name empty.
    struct Case
    {
        const char* path;
        const char* attribute;
    } cases[] = {
        {"m_BlendShapeWeights.Array.data[2]", "blendShape.Shape2"},
        {"m_BlendShapeWeights.Array.data[3]", ""},
        {"m_BlendShapeWeights.Array.data[-1]", "blendShape."},
        {"m_Materials.Array.data[0]", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(b.SerializedPropertyPathToCurveAttribute(r, c.path), c.attribute) << c.path;
    // A plain mesh renderer has no blend shapes, so even a well-formed weight path converts to
    // nothing.
    GameObject* plain = MakeTestGameObject("Plain");
    MeshRenderer* meshRenderer = NewTestObject<MeshRenderer>();
    plain->AddComponentInternal(meshRenderer);
    EXPECT_STREQ(b.SerializedPropertyPathToCurveAttribute(meshRenderer, "m_BlendShapeWeights.Array.data[0]"), "");

    EXPECT_EQ(BlendshapePropertyBinding::PropertyPathForIndex(7), "m_BlendShapeWeights.Array.data[7]");
    GenericBinding g;
    ASSERT_TRUE(b.GenerateBinding("blendShape.Shape1", false, g));
    // The binding holds only the hash of Shape1, so the way back needs the renderer's mesh to find
    // channel 1.
    EXPECT_STREQ(b.CurveAttributeToSerializedPath(r, g), "m_BlendShapeWeights.Array.data[1]");
}

// ---- material slots ----

TEST_F(SkinningWithAnimationTest, MaterialSlotCurvesSwapMaterialsWithinTheSlots)
{
    const IAnimationBinding& b = *animation.Get(25, 21);
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 0, 0));
    r->SetMaterialCount(2);
    Material* m = Material::CreateMaterial(nullptr, 0);
    GenericBinding g;
    // These lack the index, have a negative one, have one that is not a number, or name another
    // property.
    for (const char* bad : {"m_Materials.Array.data", "m_Materials.Array.data[-1]", "m_Materials.Array.data[x]",
                            "m_Mats.Array.data[1]"})
        EXPECT_FALSE(b.GenerateBinding(bad, true, g)) << bad;
    // A slot holds an object reference, so the same path is refused for a float curve.
    EXPECT_FALSE(b.GenerateBinding("m_Materials.Array.data[1]", false, g));
    ASSERT_TRUE(b.GenerateBinding("m_Materials.Array.data[1]", true, g));
    uint32_t index = 0;
    EXPECT_EQ(b.BindValue(r, g, index), 21);
    EXPECT_EQ(index, 1u);
    // Materials pass through the binding as instance ids, not pointers.
    b.SetPPtrValue(Bound(r, 1), m->GetInstanceID());
    EXPECT_EQ(r->GetMaterial(1), m->GetInstanceID());
    EXPECT_EQ(b.GetPPtrValue(Bound(r, 1)), m->GetInstanceID());
    // Slot 2 of two binds, but does nothing.
    ASSERT_TRUE(b.GenerateBinding("m_Materials.Array.data[2]", true, g));
    // Binding does not compare the slot with the material count. The range check happens on
    // access: the write below neither stores nor adds a slot, and the read gives 0.
    EXPECT_EQ(b.BindValue(r, g, index), 21);
    b.SetPPtrValue(Bound(r, 2), m->GetInstanceID());
    EXPECT_EQ(r->GetMaterialCount(), 2);
    EXPECT_EQ(b.GetPPtrValue(Bound(r, 2)), 0);
}

// ---- material properties ----

namespace
{
// Global because the emission hook is a plain function with no context argument. It keeps its
// entries between tests, so a test clears it before use.
std::vector<std::pair<Renderer*, float>> g_Emissions;
// Keeps only the blue component, index 2, which is the one whose change triggers the call.
void RecordEmission(Renderer& r, const float color[4])
{
    g_Emissions.push_back({&r, color[2]});
}
} // namespace

TEST_F(SkinningWithAnimationTest, MaterialPropertyAttributesCarryComponentAndKind)
{
    const IAnimationBinding& b = *animation.Get(25, 22);
    GenericBinding g;
    struct Case
    {
        const char* path;
        bool ok;
        // Bits 28 and 29 hold the component, 0 to 3. Bit 30 is set for colour letters and clear
        // for vector letters, and bit 31 marks a property without a component. So .a gives 3 << 28
        // plus bit 30, or 0x70000000, while .z gives just 0x20000000.
        uint32_t bits; // bits 28-31
    } cases[] = {
        {"material._Color.a", true, (3u << 28) | 0x40000000u},
        {"material._Color.r", true, 0x40000000u},
        {"material._Color.z", true, 2u << 28},
        {"material._Glossiness", true, 0x80000000u},
        {"material._Color.q", false, 0},
        {"material._Color.ab", false, 0},
        {"materials._Color.a", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(b.GenerateBinding(c.path, false, g), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(g.attribute & 0xF0000000u, c.bits);
        // Cuts the property name out of the path: from after the first dot up to the next dot, or
        // to the end when there is no component.
        const char* name = std::strchr(c.path, '.') + 1;
        const std::string property(name, std::strcspn(name, "."));
        // The inverted CRC-32 of the name, 28 bits of it.
        EXPECT_EQ(g.attribute & 0x0FFFFFFFu, ~ComputePropertyNameHash(property.c_str()) & 0x0FFFFFFFu);
    }
    // Properties are animated as numbers, so an object-reference curve is refused.
    EXPECT_FALSE(b.GenerateBinding("material._Color", true, g));
}

TEST_F(SkinningWithAnimationTest, MaterialPropertiesAnimateThroughTheRenderersOwnSheet)
{
    const IAnimationBinding& b = *animation.Get(25, 22);
    SkinnedMeshRenderer* first = MakeRenderer(MakeSkinnedMesh(3, 0, 0), "First");
    SkinnedMeshRenderer* second = MakeRenderer(MakeSkinnedMesh(3, 0, 0), "Second");
    Material* shared = Material::CreateMaterial(nullptr, 0);
    first->SetMaterial(shared->GetInstanceID(), 0);
    second->SetMaterial(shared->GetInstanceID(), 0);

    GenericBinding g;
    ASSERT_TRUE(b.GenerateBinding("material._TintColor.g", false, g));
    uint32_t word = 0;
    ASSERT_EQ(b.BindValue(first, g, word), 100002); // generate then bind: the id behind the hash
    // Binding replaces the hash in the low 28 bits with the property id and carries the top four
    // bits over, so one word names both the property and its component.
    EXPECT_EQ(int(word & 0x0FFFFFFFu), PropertyNameToID("_TintColor"));
    EXPECT_EQ(word & 0xF0000000u, g.attribute & 0xF0000000u);
    b.SetFloatValue(Bound(first, word), 0.25f);
    EXPECT_FLOAT_EQ(b.GetFloatValue(Bound(first, word)), 0.25f);
    ASSERT_NE(first->GetCustomProperties(), nullptr);
    // The other renderer and the shared material are untouched.
    EXPECT_EQ(second->GetCustomProperties(), nullptr);
    // Reads 0 because neither the second renderer nor the shared material has the property.
    EXPECT_FLOAT_EQ(b.GetFloatValue(Bound(second, word)), 0.0f);
    EXPECT_FALSE(shared->HasProperty(PropertyNameToID("_TintColor")));

    // Repeats the round trip for a property without a component, which takes the bit 31 form.
    ASSERT_TRUE(b.GenerateBinding("material._Cutoff", false, g));
    ASSERT_EQ(b.BindValue(first, g, word), 100002);
    b.SetFloatValue(Bound(first, word), 0.75f);
    EXPECT_FLOAT_EQ(b.GetFloatValue(Bound(first, word)), 0.75f);
    // An unknown name stays unbound.
    g.attribute = (~0x0ABCDEFu & 0x0FFFFFFFu) | 0x80000000u;
    // The attribute is 0x8F543210, a well-formed property without a component, but no known name
    // has that hash, so there is no id to bind.
    EXPECT_EQ(b.BindValue(first, g, word), -1);
}

TEST_F(SkinningWithAnimationTest, OnlyTheBlueEmissionComponentOfARealtimeLightmappedRendererReachesGI)
{
    const IAnimationBinding& b = *animation.Get(25, 22);
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 0, 0));
    g_Emissions.clear();
    SetRendererEmissionChangedFunction(&RecordEmission);
    // Runs the whole path for each value: generate, bind, then set. A failed ASSERT inside leaves
    // only the lambda, not the test.
    auto set = [&](const char* path, float value) {
        GenericBinding g;
        uint32_t word = 0;
        ASSERT_TRUE(b.GenerateBinding(path, false, g));
        ASSERT_EQ(b.BindValue(r, g, word), 100002);
        b.SetFloatValue(Bound(r, word), value);
    };
    set("material._EmissionColor.b", 0.5f); // no realtime lightmap
    // From here on the renderer has a realtime lightmap, so the same blue curve that was ignored
    // above gets through.
    r->SetLightmapIndex(3, 1);
    set("material._EmissionColor.r", 0.1f);
    set("material._EmissionColor.g", 0.2f);
    set("material._EmissionColor.b", 0.7f);
    set("material._OtherColor.b", 0.9f);
    // Removed before the assertions, so a failing one cannot leave the hook installed for later
    // tests.
    SetRendererEmissionChangedFunction(nullptr);
    // Of five writes one is reported: the first came before the lightmap, red and green do not
    // trigger, and the last is another property. Its value of 0.7 shows that the new colour is
    // already in place when the hook runs.
    ASSERT_EQ(g_Emissions.size(), 1u);
    EXPECT_EQ(g_Emissions[0].first, r);
    EXPECT_FLOAT_EQ(g_Emissions[0].second, 0.7f);
}

// A bool animated as a float curve: 0 turns it off and 1 turns it on.
TEST_F(SkinningWithAnimationTest, ReceiveShadowsIsAGenericFlagProperty)
{
    const IAnimationBinding& b = *animation.Get(25, 26);
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 0, 0));
    GenericBinding g;
    ASSERT_TRUE(b.GenerateBinding("m_ReceiveShadows", false, g));
    uint32_t index = 0;
    EXPECT_EQ(b.BindValue(r, g, index), 100001);
    b.SetFloatValue(Bound(r, index), 0.0f);
    EXPECT_FALSE(r->GetReceiveShadows());
    b.SetFloatValue(Bound(r, index), 1.0f);
    EXPECT_TRUE(r->GetReceiveShadows());
}

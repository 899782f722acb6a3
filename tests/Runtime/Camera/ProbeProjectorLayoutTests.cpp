/*
 * Pins the serialized layout of projectors and reflection probes: field names, types, order,
 * alignment and some flags. Each test builds a type tree from a fresh object, cuts away the
 * inherited fields, and compares the rest with a literal table. The tree stays with the test, so
 * single nodes can be looked up in it afterwards. The projector test also writes an object to
 * bytes and reads it into a second one. Changing the order or type of a streamed field makes these
 * tables fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Runtime/Camera/PassesTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// One row of a layout table; aligned records whether the node carries kAlignBytesFlag.
struct Field
{
    std::string name, type;
    bool aligned;
};

// The object's own fields: the root's children after the behaviour's.
std::vector<Field> OwnFields(Object& object, TypeTree& tree)
{
    // The tree belongs to the caller, which goes on to read the root version and individual
    // children from it.
    BuildTypeTree(object, tree, 0);
    std::vector<Field> out;
    bool own = false;
    for (TypeTreeIterator c = tree.Root().FirstChild(); c; c = c.NextSibling())
    {
        if (own)
            out.push_back(Field{c.Name(), c.TypeName(), (c.Node().metaFlags & kAlignBytesFlag) != 0});
        // Updated after the push, so m_Enabled itself is left out and collecting starts with its
        // next sibling. If no child has that name, the result is empty and the size check in
        // ExpectFields reports it.
        own = own || std::string(c.Name()) == "m_Enabled";
    }
    return out;
}

// Looks among the root's direct children only. Without a match it returns a default iterator,
// which callers test before using the node.
TypeTreeIterator Child(TypeTree& tree, const char* name)
{
    for (TypeTreeIterator c = tree.Root().FirstChild(); c; c = c.NextSibling())
        if (std::string(c.Name()) == name)
            return c;
    return TypeTreeIterator();
}

void ExpectFields(const std::vector<Field>& got, const std::vector<Field>& want)
{
    // A size mismatch leaves this helper at once, which keeps the indexing below in range. It does
    // not end the calling test, which carries on with its next statement.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(got[i].name, want[i].name) << i;
        EXPECT_EQ(got[i].type, want[i].type) << want[i].name;
        EXPECT_EQ(got[i].aligned, want[i].aligned) << want[i].name;
    }
}

void ExpectLayerMask(TypeTreeIterator mask)
{
    ASSERT_TRUE(mask);
    EXPECT_EQ(std::string(mask.TypeName()), "BitField");
    EXPECT_EQ(mask.Node().version, 2);
    TypeTreeIterator bits = mask.FirstChild();
    ASSERT_TRUE(bits);
    EXPECT_EQ(std::string(bits.Name()), "m_Bits");
    EXPECT_EQ(std::string(bits.TypeName()), "unsigned int");
    // Both bits of the mask must be set, while other flags on the node may vary.
    EXPECT_EQ(bits.Node().metaFlags & 0x400001u, 0x400001u);
}

using ProbeProjectorLayout = PassesTest;

// Checks the layout first and then a round trip of the values. Order matters because the stream
// holds plain consecutive values: a swapped pair would shift everything read after it.
TEST_F(ProbeProjectorLayout, TheProjectorStreamsTheMaterialBeforeTheIgnoredLayers)
{
    Projector* projector = NewTestObject<Projector>();
    projector->Reset();
    EXPECT_TRUE(projector->GetEnabled());
    EXPECT_EQ(projector->GetMaterialID(), 0);
    TypeTree tree;
    const std::vector<Field> fields = OwnFields(*projector, tree);
    EXPECT_EQ(tree.Root().Node().version, 2);
    // Only the bool is aligned: it takes one byte, and the padding after it brings
    // m_OrthographicSize back to a four-byte boundary.
    ExpectFields(fields, {{"m_NearClipPlane", "float", false},
                          {"m_FarClipPlane", "float", false},
                          {"m_FieldOfView", "float", false},
                          {"m_AspectRatio", "float", false},
                          {"m_Orthographic", "bool", true},
                          {"m_OrthographicSize", "float", false},
                          {"m_Material", "PPtr<Material>", false},
                          {"m_IgnoreLayers", "BitField", false}});
    ExpectLayerMask(Child(tree, "m_IgnoreLayers"));

    Material* material = Material::CreateMaterial(MakeShader("Test/Projected", 1), 0);
    projector->SetMaterialID(material->GetInstanceID());
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(3.5f);
    projector->SetAspectRatio(2.0f);
    // 0x30 sets bits 4 and 5, so the mask must survive as a bit pattern and not just as a zero or
    // non-zero value.
    projector->SetIgnoreLayers(0x30u);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*projector, bytes, 0);
    Projector* copy = NewTestObject<Projector>();
    ReadObjectFromBuffer(*copy, bytes, 0);
    EXPECT_EQ(copy->GetMaterialID(), material->GetInstanceID());
    EXPECT_TRUE(copy->GetOrthographic());
    EXPECT_EQ(copy->GetOrthographicSize(), 3.5f);
    EXPECT_EQ(copy->GetAspectRatio(), 2.0f);
    EXPECT_EQ(copy->GetIgnoreLayers(), 0x30u);
    // Neither projector was put on a GameObject, so they are destroyed directly and not through a
    // hierarchy.
    DestroySingleObject(copy);
    DestroySingleObject(projector);
}

// Covers the probe's layout alone; no values are written or read back here.
TEST_F(ProbeProjectorLayout, TheProbeStreamsTheTablesOrderWithItsFlags)
{
    ReflectionProbe* probe = NewTestObject<ReflectionProbe>();
    probe->Reset();
    EXPECT_EQ(probe->GetBakedTextureID(), 0);
    EXPECT_EQ(probe->GetCustomBakedTextureID(), 0);
    TypeTree tree;
    const std::vector<Field> fields = OwnFields(*probe, tree);
    EXPECT_EQ(tree.Root().Node().version, 2);
    // The four bools carry no alignment of their own and fill four bytes together. The two-byte
    // m_Importance after them is the aligned one, so the texture references that follow start on a
    // four-byte boundary again.
    ExpectFields(fields, {{"m_Type", "int", false},
                          {"m_Mode", "int", false},
                          {"m_RefreshMode", "int", false},
                          {"m_TimeSlicingMode", "int", false},
                          {"m_Resolution", "int", false},
                          {"m_UpdateFrequency", "int", false},
                          {"m_BoxSize", "Vector3f", false},
                          {"m_BoxOffset", "Vector3f", false},
                          {"m_NearClip", "float", false},
                          {"m_FarClip", "float", false},
                          {"m_ShadowDistance", "float", false},
                          {"m_ClearFlags", "unsigned int", false},
                          {"m_BackGroundColor", "ColorRGBA", false},
                          {"m_CullingMask", "BitField", false},
                          {"m_IntensityMultiplier", "float", false},
                          {"m_BlendDistance", "float", false},
                          {"m_HDR", "bool", false},
                          {"m_BoxProjection", "bool", false},
                          {"m_RenderDynamicObjects", "bool", false},
                          {"m_UseOcclusionCulling", "bool", false},
                          {"m_Importance", "SInt16", true},
                          {"m_CustomBakedTexture", "PPtr<Texture>", false},
                          {"m_BakedTexture", "PPtr<Texture>", false}});
    for (const char* box : {"m_BoxSize", "m_BoxOffset"})
    {
        TypeTreeIterator node = Child(tree, box);
        ASSERT_TRUE(node);
        // Requires this flag on both box vectors without fixing their remaining flags; the box
        // name in the message tells which one failed.
        EXPECT_EQ(node.Node().metaFlags & 0x200000u, 0x200000u) << box;
    }
    ExpectLayerMask(Child(tree, "m_CullingMask"));
    DestroySingleObject(probe);
}
} // namespace

// Materials and shaders: which call each operation reaches, the by-name
// conversion on every call, the integer and vector conversions, and the
// default property names.

#include <cstdint>
#include <functional>
#include <limits>

#include "engine-api/Material.h"
#include "tests/engine-api/handles/HandleFakes.h"

using namespace handles_test;
using ZazavEngine::Color;
using ZazavEngine::Material;
using ZazavEngine::Matrix4x4;
using ZazavEngine::Shader;
using ZazavEngine::Texture;
using ZazavEngine::Vector2;
using ZazavEngine::Vector4;

namespace
{
class MaterialTest : public HandleApiTest
{
protected:
    void SetUp() override
    {
        // The base must run first: it starts the fixture and installs the fakes that later calls
        // on these two objects depend on.
        HandleApiTest::SetUp();
        material = Wrapper<Material>();
        texture = Wrapper<Texture>();
    }
    Material* material = nullptr;
    Texture* texture = nullptr;
};
} // namespace

TEST_F(MaterialTest, ConstructorsCreateWithThisObject)
{
    // The source shader has a native pointer, while the two materials below are bare objects, as a
    // constructor would find them. "self" in the log shows that the wrapper handed over the object
    // being built.
    Shader* shader = Wrapper<Shader>();
    auto* a = NewObject<Material>();
    a->ConstructWithShader(shader);
    auto* b = NewObject<Material>();
    b->ConstructWithMaterial(a);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Internal_CreateWithShader self from",
                                                 "Internal_CreateWithMaterial self from"}));
    // Through the managed constructors as game code reaches them.
    script::Class* klass = EngineClass("ZazavEngine", "Material");
    ASSERT_NE(klass, nullptr);
    // Asks for a constructor with one parameter and checks only that one is found. It does not
    // call it or tell the shader and material forms apart.
    EXPECT_NE(script::ClassGetMethodFromName(klass, ".ctor", 1), nullptr);
}

TEST_F(MaterialTest, ByNameOperationsConvertTheNameOnEveryCall)
{
    // "_Tint" is id 50 in the fake (ten times the name's length).
    Matrix4x4 m{};
    // Opposite corners of the matrix, which the fake reads as elements 0 and 15, hence "SetMatrix
    // 50 2 5".
    m.m00 = 2.0f;
    m.m33 = 5.0f;
    // Several operations share a native call: SetInt ends in SetFloat, GetInt in GetFloat and
    // SetVector in SetColor, so their expected lines carry the other name.
    struct Case
    {
        std::function<void()> call;
        // Only the second of two log lines. The first is the name conversion, which is the same
        // for all cases and is added in the loop.
        const char* expected;
    } cases[] = {
        {[&] { material->SetColor(Str("_Tint"), Color{1, 2, 3, 4}); }, "SetColor 50 1 2 3 4"},
        {[&] { material->GetColor(Str("_Tint")); }, "GetColor 50 zeroed"},
        {[&] { material->SetTexture(Str("_Tint"), texture); }, "SetTexture 50 texture"},
        {[&] { material->SetTexture(Str("_Tint"), nullptr); }, "SetTexture 50 <null>"},
        {[&] { EXPECT_EQ(material->GetTexture(Str("_Tint")), nullptr); }, "GetTexture 50"},
        {[&] { material->SetMatrix(Str("_Tint"), m); }, "SetMatrix 50 2 5"},
        {[&] { material->SetFloat(Str("_Tint"), 0.5f); }, "SetFloat 50 0.5"},
        {[&] { material->GetFloat(Str("_Tint")); }, "GetFloat 50"},
        {[&] { material->SetInt(Str("_Tint"), 3); }, "SetFloat 50 3"},
        {[&] { material->GetInt(Str("_Tint")); }, "GetFloat 50"},
        {[&] { EXPECT_TRUE(material->HasProperty(Str("_Tint"))); }, "HasProperty 50"},
        {[&] { material->SetVector(Str("_Tint"), Vector4{-1, 0.25f, 1e30f, 7}); }, "SetColor 50 -1 0.25 1.00000002e+30 7"},
    };
    for (const Case& c : cases)
    {
        for (int round = 0; round < 2; ++round) // nothing is cached between calls
        {
            // Without this the second round would be compared against four lines instead of two.
            Calls().clear();
            c.call();
            EXPECT_EQ(Calls(), (std::vector<std::string>{"PropertyToID _Tint", c.expected})) << c.expected;
        }
    }
}

// The comparison wants exactly one line, so a stray "PropertyToID" before the operation fails the
// case as surely as a wrong argument would.
TEST_F(MaterialTest, ByIdOperationsCallOnceWithoutConversion)
{
    struct Case
    {
        std::function<void()> call;
        const char* expected;
    } cases[] = {
        {[&] { material->SetColor(9, Color{0, 0, 0, 1}); }, "SetColor 9 0 0 0 1"},
        {[&] { material->GetColor(9); }, "GetColor 9 zeroed"},
        {[&] { material->SetFloat(9, 1.5f); }, "SetFloat 9 1.5"},
        {[&] { material->GetFloat(9); }, "GetFloat 9"},
        {[&] { material->HasProperty(9); }, "HasProperty 9"},
        {[&] { material->GetTexture(9); }, "GetTexture 9"},
        {[&] { material->set_shader(nullptr); }, "set_shader <null>"},
        {[&] { material->get_shader(); }, "get_shader"},
        {[&] { EXPECT_EQ(material->get_passCount(), 3); }, "get_passCount"},
        {[&] { EXPECT_TRUE(material->SetPass(1)); }, "SetPass 1"},
        {[&] { material->set_renderQueue(3000); }, "set_renderQueue 3000"},
        {[&] { material->EnableKeyword(Str("FOG")); }, "EnableKeyword FOG"},
        {[&] { material->DisableKeyword(Str("FOG")); }, "DisableKeyword FOG"},
        {[&] { material->CopyPropertiesFromMaterial(material); }, "CopyPropertiesFromMaterial object"},
        {[&] { Shader::Find(Str("Sprites/Default")); }, "Find Sprites/Default"},
        {[&] { EXPECT_TRUE(Wrapper<Shader>()->get_isSupported()); }, "get_isSupported"},
        // Placement passes the name itself.
        {[&] { material->SetTextureOffset(Str("_Mask"), Vector2{0.5f, 1}); }, "SetTextureOffset _Mask 0.5 1"},
        {[&] { material->SetTextureScale(Str("_Mask"), Vector2{2, 3}); }, "SetTextureScale _Mask 2 3"},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        c.call();
        EXPECT_EQ(Calls(), std::vector<std::string>{c.expected}) << c.expected;
    }
}

TEST_F(MaterialTest, IntegersCrossAsFloats)
{
    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold. It rounds to 16777216,
    // so large integers lose precision on the way through the float property.
    material->SetInt(Str("p"), 16777217);
    EXPECT_EQ(Script().storedFloat, 16777216.0f);
    // Reads truncate toward zero, so 2.9 gives 2 and -2.9 gives -2, not -3. 2147483520 is the
    // largest float below 2^31 and must come through exactly, while 2147483648 is the first that
    // no longer fits and is clamped. -2147483648 fits without clamping.
    struct
    {
        float stored;
        int32_t expected;
    } reads[] = {{2.9f, 2},
                 {-2.9f, -2},
                 {-0.5f, 0},
                 {16777216.0f, 16777216},
                 // Beyond 32 bits and the infinities saturate, NaN is 0.
                 {3e9f, INT32_MAX},
                 {-3e9f, INT32_MIN},
                 {2147483648.0f, INT32_MAX},
                 {-2147483648.0f, INT32_MIN},
                 {2147483520.0f, 2147483520},
                 {std::numeric_limits<float>::infinity(), INT32_MAX},
                 {-std::numeric_limits<float>::infinity(), INT32_MIN},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& r : reads)
    {
        // Written straight into the fake's slot, bypassing SetInt, so that only the conversion on
        // reading is under test.
        Script().storedFloat = r.stored;
        EXPECT_EQ(material->GetInt(Str("p")), r.expected) << r.stored;
    }
}

TEST_F(MaterialTest, VectorRoundTripsThroughTheColourUnchanged)
{
    // The components map in order x, y, z, w to r, g, b, a. -3.5 and 1e38 would expose clamping to
    // the 0 to 1 range, and 1e-40, below the smallest normal float, would turn to 0 if denormals
    // were flushed.
    material->SetVector(Str("_V"), Vector4{-3.5f, 1e-40f, 1e38f, 0.1f});
    // Reads back through the same stored colour that SetVector filled, so the comparison covers
    // both directions at once.
    const Color c = material->GetColor(Str("_V"));
    EXPECT_EQ(c.r, -3.5f);
    EXPECT_EQ(c.g, 1e-40f); // denormal passes untouched
    EXPECT_EQ(c.b, 1e38f);
    EXPECT_EQ(c.a, 0.1f);
}

TEST_F(MaterialTest, DefaultPropertiesUseOneFixedNameEach)
{
    material->GetDefaultColor();
    material->SetDefaultColor(Color{1, 1, 1, 1});
    material->GetDefaultTexture();
    material->SetDefaultTexture(texture);
    material->SetDefaultTextureOffset(Vector2{1, 2});
    material->SetDefaultTextureScale(Vector2{3, 4});
    // Taken from the constants, so the test holds for whatever names they contain and checks only
    // that they are used consistently.
    const std::string color = Material::kDefaultColorProperty;
    const std::string tex = Material::kDefaultTextureProperty;
    // Repeats the fake's rule of ten times the name's length. If that rule changes in
    // PropertyToID, this line and the one for the texture must change with it.
    const std::string colorId = std::to_string(color.size() * 10);
    const std::string texId = std::to_string(tex.size() * 10);
    // If the two names were equal, the log below could not show that colour and texture use
    // different properties.
    EXPECT_NE(color, tex);
    // Six operations give ten lines: four convert the name first and log two lines apiece, while
    // offset and scale pass the name directly and log one.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "PropertyToID " + color, "GetColor " + colorId + " zeroed",
                           "PropertyToID " + color, "SetColor " + colorId + " 1 1 1 1",
                           "PropertyToID " + tex, "GetTexture " + texId,
                           "PropertyToID " + tex, "SetTexture " + texId + " texture",
                           "SetTextureOffset " + tex + " 1 2",
                           "SetTextureScale " + tex + " 3 4",
                       }));
}

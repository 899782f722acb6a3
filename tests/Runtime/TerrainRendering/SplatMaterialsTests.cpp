// A terrain's splat materials: shaders found by name with their add-pass and
// base-map dependencies, one pass material per alphamap binding its four
// layers, the base-map material, templates, and the shader fallback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// The tests count this exact log text: none when the lookups succeed, one for a whole set of
// missing shaders. It has to match the logged wording letter for letter, or the zero count in the
// five-layer test would pass without proving anything.
const char kUnableToFind[] =
    "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in "
    "Graphics settings.";

// Each test gets its own recording device, object world, script mapper and one empty terrain data.
// A test makes its shaders and layers first, then builds a SplatMaterials, calls FindShaders to
// resolve names and Update to make or refresh the materials, and reads the results back through
// instance IDs.
class SplatMaterialsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Held by pointer rather than as a plain member so that TearDown can choose when it ends:
        // after the object world, whose objects may still hold device resources.
        m_Scope = new ScopedTestGfxDevice(device);
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        // Classes are registered between the begin and finish calls, and the first test object is
        // made only after the finish.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Shader::RegisterClass();
        ScriptMapper::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        TerrainData::RegisterClass();
        FinishTestObjectWorld();
        mapper = NewTestObject<ScriptMapper>();
        // Lookups by name go through the manager slot, while MakeShader adds to the same mapper
        // through the member, so a shader made by a test is at once findable.
        SetManagerInSlot(kManagerScriptMapper, mapper);
        data = NewTestObject<TerrainData>();
        data->Reset();
        // One level gives 32 sample intervals a side, and 32 * 2 = 64 units. The tiling numbers in
        // the tests rest on this size.
        data->GetHeightmap().m_Scale = Vector3f(2.0f, 1.0f, 2.0f);
        data->GetHeightmap().Resize(1); // 64 x 64
    }
    void TearDown() override
    {
        // Terrain data goes before the general sweep, because it destroys the base maps it built
        // itself and the sweep would otherwise meet them a second time.
        TerrainData::DestroyAll();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
        delete m_Scope;
    }

    // A named shader of the given properties and dependencies, known to the name map.
    Shader* MakeShader(const char* name, const std::vector<std::string>& properties,
                       const std::vector<std::pair<std::string, std::string>>& dependencies = {})
    {
        // Starts from a working one-pass shader and replaces its property list, so that a material
        // on it has just the properties the test names. That matters because the terrain code
        // decides by the presence of a property, such as "_Metallic0", what it has to bind.
        SerializedShader parsed = GlslOnePassShader(name);
        parsed.m_PropInfo.m_Props.clear();
        for (const std::string& p : properties)
        {
            SerializedProperty prop;
            prop.m_Name = p;
            // The type comes from the name, and the texture test wins: "_SpecularTex" contains
            // "Tex" and is a texture although it also starts with "_Spec", while "_SpecColor"
            // becomes a colour and "_Shininess" a float. The rfind(x, 0) == 0 form means "starts
            // with x".
            const bool texture = p.find("Tex") != std::string::npos || p == "_Control" ||
                                 p.rfind("_Splat", 0) == 0 || p.rfind("_Normal", 0) == 0;
            prop.m_Type = texture ? kSerializedPropertyTexture
                          : p.rfind("_Spec", 0) == 0 ? kSerializedPropertyColor
                                                     : kSerializedPropertyFloat;
            if (texture)
            {
                prop.m_DefTexture.m_TexDim = 2;
                prop.m_DefTexture.m_DefaultName = "white";
            }
            parsed.m_PropInfo.m_Props.push_back(prop);
        }
        // A pair is the role and the name of the shader that fills it. That shader need not exist
        // yet: "Test/StandardBase" is made after the shader that names it, since names are
        // resolved later in FindShaders.
        for (const auto& d : dependencies)
            parsed.m_Dependencies.push_back(SerializedShaderDependency{d.first, d.second});
        Shader* shader = NewTestObject<Shader>();
        // The shader is written to a buffer and read back instead of being filled in by hand, so
        // it takes the loading path, with AfterLoad following the read. Only then is it entered in
        // the name map.
        ReadObjectFromBuffer(*shader, WriteGlslShaderPasses(name, parsed, {{{GlslVariantDesc{GlslColorText("_Color"), {}, ""}}}}), 0);
        shader->AfterLoad(0);
        mapper->AddShader(shader->GetInstanceID(), name);
        return shader;
    }
    // The properties of a pass shader with four layer slots. The metallic variant adds
    // "_Metallic0" to "_Metallic3", and that difference alone makes one test expect
    // m_MaterialRequiresMetallic and another expect it unset.
    std::vector<std::string> PassProperties(bool metallic)
    {
        std::vector<std::string> p = {"_MainTex", "_Control", "_SpecColor", "_Shininess"};
        for (int j = 0; j < 4; ++j)
        {
            const std::string n = std::to_string(j);
            p.push_back("_Splat" + n);
            p.push_back("_Normal" + n);
            p.push_back("_Smoothness" + n);
            if (metallic)
                p.push_back("_Metallic" + n);
        }
        return p;
    }
    Texture2D* MakeTexture(int format)
    {
        Texture2D* t = NewTestObject<Texture2D>();
        t->Reset();
        t->InitTexture(4, 4, format, 0, 1, -1, 0);
        return t;
    }
    // Replaces the layers and alphamaps with new ones. Values differ from layer to layer so that a
    // wrong binding shows: layer 4 is 12 wide and has 0.4 + 0.1 * 4 = 0.8 in its last
    // specularMetallic component. Even layers use format 4, which has alpha, and odd ones format
    // 3.
    void SetLayers(int count, int alphamaps)
    {
        SplatDatabase& splat = data->GetSplatDatabase();
        splat.m_AlphamapResolution = 16;
        splat.m_BaseMapResolution = 16;
        splat.m_Splats.clear();
        for (int i = 0; i < count; ++i)
        {
            SplatPrototype p;
            p.texture = PPtr<Texture2D>(MakeTexture(i % 2 == 0 ? 4 : 3)->GetInstanceID());
            p.tileSize = Vector2f(8.0f + float(i), 16.0f);
            p.tileOffset = Vector2f(2.0f, 4.0f);
            p.smoothness = 0.25f;
            p.specularMetallic = Vector4f(0.1f, 0.2f, 0.3f, 0.4f + 0.1f * float(i));
            splat.m_Splats.push_back(p);
        }
        // The list is sized with null references, which the next call fills with real textures.
        // The base map is calculated last, once the layers and alphamaps it depends on are in
        // place. A count of 0 leaves the list empty.
        splat.m_AlphaTextures.assign(size_t(alphamaps), PPtr<Texture2D>());
        splat.CreateMissingAlphaTextures();
        splat.RecalculateBasemap(false);
    }
    // Resolves an instance ID to a material. An ID whose object has been destroyed gives null,
    // which the template test uses to show that old materials are gone, and an object of another
    // class gives null too.
    static Material* At(int32_t id) { return dynamic_cast<Material*>(static_cast<Object*>(PPtr<Object>(id))); }
    static int Id(const char* name) { return FastPropertyName(name).index; }

    RecordingGfxDevice device;
    ScriptMapper* mapper = nullptr;
    TerrainData* data = nullptr;

private:
    // Deleted by hand at the end of TearDown, after the object world has ended.
    ScopedTestGfxDevice* m_Scope = nullptr;
};

// Five layers: two alphamaps, two pass materials; slot 1 binds layer 4 as
// "_Splat0" and clears the other three; tiling and queues per slot.
TEST_F(SplatMaterialsTest, FiveLayersGiveTwoPassesWithTheSecondBindingLayerFour)
{
    // Only the first-pass shader declares dependencies. The add-pass and base-map shaders have to
    // be reached through it, which is why the base map shader can have a name of the test's own.
    Shader* add = MakeShader("Hidden/TerrainEngine/Splatmap/Standard-AddPass", PassProperties(true));
    Shader* first = MakeShader("Nature/Terrain/Standard", PassProperties(true),
                               {{"AddPassShader", "Hidden/TerrainEngine/Splatmap/Standard-AddPass"},
                                {"BaseMapShader", "Test/StandardBase"}});
    Shader* base = MakeShader("Test/StandardBase", {"_MainTex", "_MetallicTex", "_SpecularTex"});
    // At four layers a pass, layer i goes to pass i / 4, slot i % 4. Layer 4 therefore lands in
    // pass 1, slot 0, and slots 1 to 3 of that pass have no layer.
    SetLayers(5, 2);
    LogCapture log;
    // The second argument is the template's instance ID, 0 for none. The object is local to the
    // test, so it is destroyed before TearDown ends the world its materials live in.
    SplatMaterials materials(data->GetInstanceID(), 0, GetSplatShaderNames(0), ColorRGBA32(127, 127, 127, 255), 0.5f);
    materials.FindShaders();
    materials.Update();
    EXPECT_EQ(log.Count(kUnableToFind), 0u);
    EXPECT_EQ(materials.GetFirstPassShader(), first);
    EXPECT_EQ(materials.GetAddPassShader(), add);
    EXPECT_EQ(materials.GetBaseMapShader(), base);

    int32_t passes[SplatMaterials::kMaxPassMaterials] = {};
    ASSERT_EQ(materials.GetPassMaterials(passes), 2);
    Material* m0 = At(passes[0]);
    Material* m1 = At(passes[1]);
    ASSERT_NE(m0, nullptr);
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(m0->GetShader(), first);
    EXPECT_EQ(m1->GetShader(), add);
    EXPECT_EQ(m0->GetHideFlags(), 61);
    // The second pass sits one above its shader's own queue, so that it is drawn after the first
    // pass it adds to.
    EXPECT_EQ(m1->GetActualRenderQueue(), add->GetRuntimeShader()->queue + 1);
    SplatDatabase& splat = data->GetSplatDatabase();
    EXPECT_EQ(m0->GetTextureInstanceID(Id("_Control")), splat.m_AlphaTextures[0].GetInstanceID());
    EXPECT_EQ(m1->GetTextureInstanceID(Id("_Control")), splat.m_AlphaTextures[1].GetInstanceID());
    EXPECT_EQ(m1->GetTextureInstanceID(Id("_Splat0")), splat.m_Splats[4].texture.GetInstanceID());
    for (const char* cleared : {"_Splat1", "_Splat2", "_Splat3"})
        EXPECT_EQ(m1->GetTextureInstanceID(Id(cleared)), 0) << cleared;
    EXPECT_EQ(m0->GetTextureInstanceID(Id("_Splat3")), splat.m_Splats[3].texture.GetInstanceID());
    EXPECT_EQ(m0->GetTextureInstanceID(Id("_MainTex")), splat.GetBasemap()->GetInstanceID());
    // Layer 1 tiles 9 x 16 over 64 x 64, offset (2, 4): scale (64/9, 4), offset (2/9, 1/4).
    float st[4];
    m0->GetTextureScaleAndOffset(Id("_Splat1"), st);
    EXPECT_FLOAT_EQ(st[0], 64.0f / 9.0f);
    EXPECT_FLOAT_EQ(st[1], 4.0f);
    EXPECT_FLOAT_EQ(st[2], 2.0f / 9.0f);
    EXPECT_FLOAT_EQ(st[3], 0.25f);
    // Smoothness: 1 for a layer texture with alpha (RGBA32), else the layer's.
    EXPECT_FLOAT_EQ(m0->GetFloat(Id("_Smoothness0")), 1.0f);
    EXPECT_FLOAT_EQ(m0->GetFloat(Id("_Smoothness1")), 0.25f);
    // 0.8 is layer 4's last specularMetallic component. The next slot has no layer and is set to 0
    // instead of keeping some earlier value.
    EXPECT_FLOAT_EQ(m1->GetFloat(Id("_Metallic0")), 0.8f);
    EXPECT_FLOAT_EQ(m1->GetFloat(Id("_Metallic1")), 0.0f);
    // No template: the terrain's specular colour and shininess.
    EXPECT_FLOAT_EQ(m0->GetFloat(Id("_Shininess")), 0.5f);
    // The pass materials have "_Metallic0": metallic is required and the
    // base map binds the metallic companion.
    EXPECT_TRUE(splat.m_MaterialRequiresMetallic);
    Material* baseMaterial = At(materials.GetBaseMapMaterial());
    ASSERT_NE(baseMaterial, nullptr);
    EXPECT_EQ(baseMaterial->GetShader(), base);
    EXPECT_EQ(baseMaterial->GetTextureInstanceID(Id("_MainTex")), splat.GetBasemap()->GetInstanceID());
    EXPECT_EQ(baseMaterial->GetTextureInstanceID(Id("_MetallicTex")), splat.m_SpecularMetallicMap->GetInstanceID());

    // Every cull updates; a changed layer reaches its pass, nothing else
    // makes new materials.
    splat.m_Splats[1].tileSize = Vector2f(16.0f, 16.0f);
    materials.Update();
    int32_t again[SplatMaterials::kMaxPassMaterials] = {};
    ASSERT_EQ(materials.GetPassMaterials(again), 2);
    EXPECT_EQ(again[0], passes[0]);
    // Layer 1 is now 16 wide, so its scale goes from 64 / 9 to 64 / 16 = 4. The old pointer m0 can
    // still be read because the material was updated in place, as the equal IDs show.
    m0->GetTextureScaleAndOffset(Id("_Splat1"), st);
    EXPECT_FLOAT_EQ(st[0], 4.0f);
}

// "_TERRAIN_NORMAL_MAP" is on exactly in the passes with a layer that has a
// normal map, and goes again when the map does.
TEST_F(SplatMaterialsTest, TheNormalMapKeywordFollowsThePassesLayers)
{
    MakeShader("Hidden/TerrainEngine/Splatmap/Standard-AddPass", PassProperties(true));
    MakeShader("Nature/Terrain/Standard", PassProperties(true),
               {{"AddPassShader", "Hidden/TerrainEngine/Splatmap/Standard-AddPass"}, {"BaseMapShader", "Diffuse"}});
    MakeShader("Diffuse", {"_MainTex"});
    SetLayers(5, 2);
    SplatDatabase& splat = data->GetSplatDatabase();
    Texture2D* normal = MakeTexture(4);
    // Layer 4 is the only one with a normal map, so the keyword belongs in pass 1 and must stay
    // off in pass 0.
    splat.m_Splats[4].normalMap = PPtr<Texture2D>(normal->GetInstanceID());
    SplatMaterials materials(data->GetInstanceID(), 0, GetSplatShaderNames(0), ColorRGBA32(127, 127, 127, 255), 0.5f);
    materials.FindShaders();
    materials.Update();
    int32_t passes[SplatMaterials::kMaxPassMaterials] = {};
    ASSERT_EQ(materials.GetPassMaterials(passes), 2);
    // A plain substring search in the material's keyword string.
    auto has = [](int32_t id) { return At(id)->GetShaderKeywords().find("_TERRAIN_NORMAL_MAP") != std::string::npos; };
    EXPECT_FALSE(has(passes[0]));
    EXPECT_TRUE(has(passes[1]));
    EXPECT_EQ(At(passes[1])->GetTextureInstanceID(Id("_Normal0")), normal->GetInstanceID());

    splat.m_Splats[4].normalMap = PPtr<Texture2D>();
    // The map moves from pass 1 to pass 0 within a single Update, so the keyword has to be
    // switched on in one material and off in the other. Pass 1's "_Normal0" must also be cleared,
    // or it would go on referring to the old texture.
    splat.m_Splats[1].normalMap = PPtr<Texture2D>(normal->GetInstanceID());
    materials.Update();
    EXPECT_TRUE(has(passes[0]));
    EXPECT_FALSE(has(passes[1]));
    EXPECT_EQ(At(passes[1])->GetTextureInstanceID(Id("_Normal0")), 0);
}

// Passes follow the alphamap count, at most eight; a material without its
// data clears its textures.
TEST_F(SplatMaterialsTest, PassesFollowTheAlphamapsUpToEight)
{
    // This first-pass shader declares no dependencies, so the other two can only be found under
    // their own names.
    MakeShader("Nature/Terrain/Diffuse", PassProperties(false));
    MakeShader("Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", PassProperties(false));
    MakeShader("Diffuse", {"_MainTex", "_SpecularTex"});
    SplatMaterials materials(data->GetInstanceID(), 0, GetSplatShaderNames(1), ColorRGBA32(127, 127, 127, 255), 0.5f);
    materials.FindShaders();
    int32_t passes[SplatMaterials::kMaxPassMaterials] = {};
    // One object is taken through growing and shrinking counts. No alphamap still leaves one pass,
    // 11 are cut to 8, and going from 8 back to 1 must drop the surplus. The array has room for
    // the maximum, so it is reused throughout.
    for (auto [alphamaps, want] : {std::pair{0, 1}, std::pair{3, 3}, std::pair{11, 8}, std::pair{1, 1}})
    {
        SetLayers(4 * alphamaps, alphamaps);
        materials.Update();
        EXPECT_EQ(materials.GetPassMaterials(passes), want) << alphamaps;
    }
    EXPECT_FALSE(data->GetSplatDatabase().m_MaterialRequiresMetallic);
    Material* baseMaterial = At(materials.GetBaseMapMaterial());
    ASSERT_NE(baseMaterial, nullptr);
    // The same companion map that a metallic base shader receives as "_MetallicTex" is bound here
    // under "_SpecularTex", because that is the property this shader has.
    EXPECT_EQ(baseMaterial->GetTextureInstanceID(Id("_SpecularTex")),
              data->GetSplatDatabase().m_SpecularMetallicMap->GetInstanceID());

    // ID 0 takes the data away. The pass material remains but must let go of its textures, while
    // the base-map material disappears altogether.
    materials.SetTerrainData(0);
    materials.Update();
    ASSERT_EQ(materials.GetPassMaterials(passes), 1);
    EXPECT_EQ(At(passes[0])->GetTextureInstanceID(Id("_Splat0")), 0);
    EXPECT_EQ(At(passes[0])->GetTextureInstanceID(Id("_Control")), 0);
    EXPECT_EQ(materials.GetBaseMapMaterial(), 0);
}

// A template's shader draws the first pass; its properties are copied into
// every material, again when they change and without new materials; a
// template of another shader makes them all again.
TEST_F(SplatMaterialsTest, ATemplateIsCopiedOnChangeAndAnotherShaderRemakesTheMaterials)
{
    // The custom shader has "_Control" but no layer slots, so a template's shader may lack
    // properties the terrain would otherwise bind.
    Shader* custom = MakeShader("Test/Custom", {"_Color", "_MainTex", "_Control"});
    Shader* other = MakeShader("Test/Other", {"_Color", "_MainTex"});
    MakeShader("Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", PassProperties(false));
    MakeShader("Diffuse", {"_Color", "_MainTex", "_SpecularTex"});
    SetLayers(2, 1);
    Material* templ = NewTestObject<Material>();
    templ->Reset();
    templ->SetShader(custom);
    // Saved, as a stored template's colour is: the hash reads saved values.
    templ->GetSavedProperties().m_Colors[Id("_Color")] = ColorRGBAf(0, 1, 1, 1);
    const float cyan[4] = {0, 1, 1, 1};
    // The setter is given the same cyan as the saved table, so both agree before the first copy is
    // made.
    templ->SetColor(Id("_Color"), cyan);
    SplatMaterials materials(data->GetInstanceID(), templ->GetInstanceID(), GetSplatShaderNames(3),
                             ColorRGBA32(127, 127, 127, 255), 0.5f);
    materials.FindShaders();
    materials.Update();
    int32_t passes[SplatMaterials::kMaxPassMaterials] = {};
    ASSERT_EQ(materials.GetPassMaterials(passes), 1);
    const int32_t pass = passes[0], base = materials.GetBaseMapMaterial();
    EXPECT_EQ(At(pass)->GetShader(), custom);
    float c[4];
    At(pass)->GetColor(Id("_Color"), c);
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    At(base)->GetColor(Id("_Color"), c);
    EXPECT_FLOAT_EQ(c[1], 1.0f);
    // The copy keeps what the terrain binds.
    EXPECT_EQ(At(pass)->GetTextureInstanceID(Id("_Control")), data->GetSplatDatabase().m_AlphaTextures[0].GetInstanceID());

    const float red[4] = {1, 0, 0, 1};
    templ->SetColor(Id("_Color"), red);
    materials.Update();
    materials.GetPassMaterials(passes);
    // An equal ID shows that the new colour was copied into the existing material and that no
    // replacement was made.
    EXPECT_EQ(passes[0], pass);
    At(pass)->GetColor(Id("_Color"), c);
    EXPECT_FLOAT_EQ(c[0], 1.0f);

    templ->SetShader(other);
    materials.Update();
    materials.GetPassMaterials(passes);
    EXPECT_NE(passes[0], pass);
    // The old ID no longer resolves, so the replaced material was destroyed and not merely dropped
    // from the list.
    EXPECT_EQ(At(pass), nullptr);
    EXPECT_EQ(At(passes[0])->GetShader(), other);
}

// Nothing found by name: each missing shader is "Diffuse", with one error;
// without "Diffuse" either the materials are made on no shader, not crashed on.
TEST_F(SplatMaterialsTest, MissingShadersFallBackToDiffuseWithOneError)
{
    Shader* diffuse = MakeShader("Diffuse", {"_MainTex"});
    SetLayers(1, 1);
    // Opened before the materials are built, so that an error logged by the constructor would be
    // counted as well.
    LogCapture log;
    SplatMaterials materials(data->GetInstanceID(), 0, GetSplatShaderNames(2), ColorRGBA32(127, 127, 127, 255), 0.5f);
    materials.FindShaders();
    // Three lookups fail, yet the message comes once for the set, not once for each shader.
    EXPECT_EQ(log.Count(kUnableToFind), 1u);
    EXPECT_EQ(materials.GetFirstPassShader(), diffuse);
    EXPECT_EQ(materials.GetAddPassShader(), diffuse);
    EXPECT_EQ(materials.GetBaseMapShader(), diffuse);
    materials.Update();
    EXPECT_NE(materials.GetBaseMapMaterial(), 0);
}
} // namespace

// Materials: saved properties merged with the shader's defaults, the shared
// built data and its copy-on-write rule, keywords, tag overrides, instances,
// checksums, drawing a pass and the stored form.

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Shaders/ShaderAssetFixture.h"

using namespace shader_asset_fixture;

namespace
{
// Interns the name when it is new, so merely asking for an id can use up a number.
int Id(const char* name)
{
    return FastPropertyName(name).index;
}

SerializedProperty ColorProperty(const char* name, float r, float g, float b, float a)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = kSerializedPropertyColor;
    p.m_DefValue[0] = r;
    p.m_DefValue[1] = g;
    p.m_DefValue[2] = b;
    p.m_DefValue[3] = a;
    return p;
}

SerializedProperty FloatProperty(const char* name, float value)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = kSerializedPropertyFloat;
    p.m_DefValue[0] = value;
    return p;
}

// Gives the tests a one-pass shader on top of the shared asset fixture; the device and the object
// world come from the base class.
class MaterialTest : public ShaderAssetTest
{
protected:
    // Colour default white, a blend factor read from "_SrcBlend".
    Shader* ColorShader(const char* name = "Test/UnlitColor")
    {
        SerializedShader source = OnePassShader(name);
        source.m_PropInfo.m_Props = {ColorProperty("_Color", 1, 1, 1, 1), FloatProperty("_SrcBlend", 1),
                                     FloatProperty("_Glossiness", 0.5f)};
        // Naming the property here ties it to the pass's render state. That is why writing
        // _SrcBlend dirties the state key while writing _Glossiness does not.
        source.m_SubShaders[0].m_Passes[0].m_State.rtBlend[0].srcBlend.name.Init("_SrcBlend");
        return Load(source);
    }
};

TEST_F(MaterialTest, TheShadersDefaultsReachTheSavedProperties)
{
    Shader* shader = ColorShader();
    Material* material = Material::CreateMaterial(shader, 0);
    // A new material takes the name of its shader.
    EXPECT_EQ(std::string(material->GetName()), "Test/UnlitColor");
    // Creation copies the shader's defaults into the saved properties, so they are present before
    // any setter runs.
    const auto& colors = material->GetSavedProperties().m_Colors;
    ASSERT_EQ(colors.count(Id("_Color")), 1u);
    EXPECT_EQ(colors.at(Id("_Color")).r, 1.0f);
    EXPECT_EQ(colors.at(Id("_Color")).a, 1.0f);
    float c[4];
    material->GetColor(Id("_Color"), c);
    EXPECT_EQ(c[1], 1.0f);
    const float red[4] = {1, 0, 0, 1};
    material->SetColor(Id("_Color"), red);
    material->GetColor(Id("_Color"), c);
    EXPECT_EQ(c[1], 0.0f);
    // A setter writes twice: to the sheet that GetColor reads and to the saved properties that get
    // stored.
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(Id("_Color")).g, 0.0f);
    // Unknown ids.
    EXPECT_EQ(material->GetFloat(Id("_NotThere")), 0.0f);
    float st[4];
    material->GetTextureScaleAndOffset(Id("_NotThere"), st);
    // An unknown texture reads as scale 1 and offset 0, so coordinates pass through unchanged.
    EXPECT_EQ(st[0], 1.0f);
    EXPECT_EQ(st[2], 0.0f);
}

TEST_F(MaterialTest, AShaderChangeResetsTheQueueAndRenderType)
{
    Material* material = Material::CreateMaterial(ColorShader(), 0);
    material->SetCustomRenderQueue(3000);
    material->SetOverrideTag("RenderType", "Opaque");
    material->SetOverrideTag("Other", "Kept");
    // Written straight into the map because neither shader declares it. It must survive the shader
    // change even though no sheet holds it.
    material->GetSavedProperties().m_Floats[Id("_OnlySaved")] = 7.0f;
    EXPECT_EQ(material->GetSharedData()->FindTagOverride(Tag("RenderType")), Tag("Opaque"));
    SerializedShader other = OnePassShader("Test/Other");
    other.m_PropInfo.m_Props = {FloatProperty("_Glossiness", 0.1f)};
    // Set before the change, so that 0.75 has to win over the new shader's default of 0.1.
    material->SetFloat(Id("_Glossiness"), 0.75f);
    material->SetShader(Load(other));
    // Minus one means no custom queue. The queue and the RenderType override are dropped with the
    // old shader, while other tag overrides stay.
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    EXPECT_EQ(material->GetSharedData()->FindTagOverride(Tag("RenderType")), -1);
    EXPECT_EQ(material->GetSharedData()->FindTagOverride(Tag("Other")), Tag("Kept"));
    EXPECT_EQ(material->GetFloat(Id("_Glossiness")), 0.75f); // the saved value reaches the new sheet
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(Id("_OnlySaved")), 7.0f);
    // With no custom queue set, the actual queue falls back to 2000 instead of the earlier 3000.
    EXPECT_EQ(material->GetActualRenderQueue(), 2000);
}

TEST_F(MaterialTest, RenderStateWritesDirtyTheStateKey)
{
    Material* material = Material::CreateMaterial(ColorShader(), 0);
    // Creation leaves the shared data built and its state key up to date, which the checks below
    // start from.
    ASSERT_FALSE(material->GetSharedData()->stateDirty);
    material->SetFloat(Id("_Glossiness"), 0.2f);
    EXPECT_FALSE(material->GetSharedData()->stateDirty);
    const uint32_t before = material->GetSharedData()->stateKey;
    material->SetFloat(Id("_SrcBlend"), 5.0f);
    EXPECT_TRUE(material->GetSharedData()->stateDirty);
    // Acquiring recomputes a dirty key and clears the flag. It also adds a reference, which the
    // caller must release.
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    EXPECT_FALSE(data->stateDirty);
    EXPECT_NE(data->stateKey, before);
    data->ReleaseReference();
}

TEST_F(MaterialTest, AWriteWhileTheDataIsSharedCopiesFirst)
{
    Material* material = Material::CreateMaterial(ColorShader(), 0);
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    // One reference is the material's own and the other is the one just acquired. A count above
    // one is what makes the next write copy.
    ASSERT_EQ(held->GetRefCount(), 2);
    material->SetFloat(Id("_Glossiness"), 0.9f);
    EXPECT_NE(material->GetSharedData(), held);
    const int index = held->properties.FindProperty(Id("_Glossiness"), kShaderPropFloat);
    // The holder goes on seeing the shader's default of 0.5, as a user of acquired data must.
    EXPECT_EQ(held->properties.GetFloat(index), 0.5f);
    EXPECT_EQ(material->GetFloat(Id("_Glossiness")), 0.9f);
    // The material moved to its copy and gave up its reference, so only the one held here is left.
    EXPECT_EQ(held->GetRefCount(), 1);
    held->ReleaseReference();
    // Alone again: writes go in place.
    const SharedMaterialData* own = material->GetSharedData();
    material->SetFloat(Id("_Glossiness"), 0.1f);
    EXPECT_EQ(material->GetSharedData(), own);
}

TEST_F(MaterialTest, KeywordsSaveSortedAndUnique)
{
    Material* material = Material::CreateMaterial(ColorShader(), 0);
    // Out of order and with a duplicate on purpose: the string is kept as given, even through
    // AfterLoad, until a keyword is edited.
    material->SetShaderKeywordsString("MAT_KW_B MAT_KW_A MAT_KW_A");
    material->AfterLoad(0);
    EXPECT_EQ(material->GetShaderKeywords(), "MAT_KW_B MAT_KW_A MAT_KW_A"); // kept until edited
    // Editing rebuilds the string from the keyword set, which sorts it and removes the duplicate
    // as well as adding the new word.
    material->EnableKeyword("MAT_KW_C");
    EXPECT_EQ(material->GetShaderKeywords(), "MAT_KW_A MAT_KW_B MAT_KW_C");
    EXPECT_TRUE(material->GetSharedData()->stateDirty);
    material->DisableKeyword("MAT_KW_B");
    EXPECT_EQ(material->GetShaderKeywords(), "MAT_KW_A MAT_KW_C");
}

TEST_F(MaterialTest, InstancesPerRenderer)
{
    Material* shared = Material::CreateMaterial(ColorShader(), 0);
    shared->SetName("Red");
    Shader* rendererA = NewTestObject<Shader>(); // any object stands for a renderer
    Shader* rendererB = NewTestObject<Shader>();
    // The shared material does not belong to this renderer, so a copy is made and the renderer
    // recorded as its owner.
    Material* a = Material::GetInstantiatedMaterial(shared, *rendererA, 0);
    ASSERT_NE(a, shared);
    EXPECT_EQ(std::string(a->GetName()), "Red (Instance)");
    EXPECT_EQ(a->GetOwnerRendererInstanceID(), rendererA->GetInstanceID());
    EXPECT_EQ(a->GetShaderInstanceID(), shared->GetShaderInstanceID());
    // The copy's built data carries the copy's own id, not that of the material it came from.
    EXPECT_EQ(a->GetSharedData()->materialInstanceID, a->GetInstanceID());
    // Asking again for the same owner returns the same object; otherwise each call would create
    // another copy.
    EXPECT_EQ(Material::GetInstantiatedMaterial(a, *rendererA, 0), a);
    // The material passed belongs to renderer A, so B gets a copy of the copy, and the name suffix
    // is added a second time.
    Material* b = Material::GetInstantiatedMaterial(a, *rendererB, 0);
    EXPECT_EQ(std::string(b->GetName()), "Red (Instance) (Instance)");
    EXPECT_EQ(b->GetSavedProperties().m_Colors.size(), shared->GetSavedProperties().m_Colors.size());
}

TEST_F(MaterialTest, TheChecksumFollowsSavedStateOnly)
{
    Material* material = Material::CreateMaterial(ColorShader(), 0);
    const uint32_t start = material->ComputeCRC();
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    material->SetMatrix(Id("_SomeMatrix"), m);
    // The matrix is not part of the saved state, so the checksum must not move.
    EXPECT_EQ(material->ComputeCRC(), start);
    material->EnableKeyword("MAT_CRC_KEYWORD");
    const uint32_t keyed = material->ComputeCRC();
    EXPECT_NE(keyed, start);
    material->SetFloat(Id("_Glossiness"), 0.25f);
    EXPECT_NE(material->ComputeCRC(), keyed);
    // A material never built: built on the way, no crash.
    Material* bare = static_cast<Material*>(Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject,
                                                                  kCreateObjectDefault));
    EXPECT_EQ(bare->GetSharedData(), nullptr);
    bare->ComputeCRC();
}

TEST_F(MaterialTest, SetPassAppliesTheShadersPass)
{
    Material* material = Material::CreateMaterial(ColorShader(), 0);
    const int before = device.setShadersCalls;
    ShaderPassContext& context = *GetGlobalShaderPassContextPtr();
    // A copy of the mask, taken before the call, to prove that SetPass puts the context back as it
    // found it.
    const ShaderKeywordMask saved = context.keywords;
    material->EnableKeyword("MAT_PASS_KEYWORD");
    material->SetPass(0, context, 0);
    EXPECT_EQ(device.setShadersCalls, before + 1);
    EXPECT_TRUE(context.keywords == saved); // the material's keywords only for the call
    EXPECT_EQ(material->GetPassCount(), 1);

    // Data acquired earlier draws after the material moved on.
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    // The held reference makes this write copy, so the material now uses other data while the held
    // block keeps the old values.
    material->SetFloat(Id("_Glossiness"), 0.3f);
    ShaderLab::SubProgram* programs[kShaderTypeCount] = {};
    Shader* shader = material->GetShader();
    // Draws from the held block and not from the material. The programs array is filled in by the
    // call, which the vertex entry below confirms.
    Material::ApplyPassWithSharedData(*held, context, shader, shader->GetRuntimeShader()->subShaders[0]->passes[0], 0,
                                      nullptr, programs);
    EXPECT_EQ(device.setShadersCalls, before + 2);
    EXPECT_NE(programs[kShaderVertex], nullptr);
    EXPECT_TRUE(context.keywords == saved);
    held->ReleaseReference();
}

TEST_F(MaterialTest, ADestroyedShadersMaterialsDrawWithTheErrorShader)
{
    // Made before the other shader is destroyed, because that is when the materials are handed
    // over to it.
    Shader* error = MakeErrorShader();
    Shader* shader = ColorShader();
    Material* material = Material::CreateMaterial(shader, 0);
    ASSERT_EQ(material->GetSharedData()->shader, shader);
    // The material outlives its shader. The destruction itself must repoint the built data, since
    // nothing touches the material before the checks.
    DestroySingleObject(shader);
    EXPECT_EQ(material->GetSharedData()->shader, error);
    EXPECT_EQ(material->GetShader(), error);
    const int before = device.setShadersCalls;
    material->SetPass(0, *GetGlobalShaderPassContextPtr(), 0);
    EXPECT_EQ(device.setShadersCalls, before + 1);
}

// ---- stored form ----

TEST_F(MaterialTest, SavedValuesAreWrittenInNameOrder)
{
    ZazavPropertySheet sheet;
    // Interned in the opposite order to their names.
    sheet.m_Floats[Id("_ZOrderLast")] = 1.0f;
    sheet.m_Floats[Id("_AOrderFirst")] = 2.0f;
    sheet.m_Floats[Id("_MOrderMiddle")] = 3.0f;
    dynamic_array<uint8_t> bytes = WriteStructToBytes(sheet);
    // The stored form holds names as text, because an id depends on the order of interning and may
    // differ in the next run.
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t a = text.find("_AOrderFirst"), m = text.find("_MOrderMiddle"), z = text.find("_ZOrderLast");
    // Checking only the last one is enough: npos is the largest size_t, so a < m < z also proves
    // that the other two were found.
    ASSERT_NE(z, std::string::npos);
    EXPECT_LT(a, m);
    EXPECT_LT(m, z);
    ZazavPropertySheet back;
    ReadStructFromBytes(back, bytes);
    EXPECT_EQ(back.m_Floats, sheet.m_Floats);
}

TEST_F(MaterialTest, TagOverridesAndFieldsRoundTrip)
{
    Material* material = Material::CreateMaterial(ColorShader(), 0);
    material->SetOverrideTag("RenderType", "Opaque");
    material->SetCustomRenderQueue(2450);
    material->EnableKeyword("MAT_STORE_KW");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*material, bytes, 0);

    Material* back = static_cast<Material*>(Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject,
                                                                  kCreateObjectDefault));
    ReadObjectFromBuffer(*back, bytes, 0);
    // Reading fills only the saved fields; AfterLoad builds the shared data that the tag checks
    // look into.
    back->AfterLoad(0);
    EXPECT_EQ(back->GetSharedData()->FindTagOverride(Tag("RenderType")), Tag("Opaque"));
    // Only the override that was set comes back, with no extra entry added on the way.
    EXPECT_EQ(back->GetSharedData()->tagOverrides.size(), 1u);
    EXPECT_EQ(back->GetCustomRenderQueue(), 2450);
    EXPECT_EQ(back->GetShaderKeywords(), "MAT_STORE_KW");
    EXPECT_EQ(back->GetShaderInstanceID(), material->GetShaderInstanceID());
    EXPECT_EQ(back->GetSavedProperties().m_Colors, material->GetSavedProperties().m_Colors);
    // Nothing in this test sets the flags, so 5 is the value a material starts with.
    EXPECT_EQ(back->GetLightmapFlags(), 5u);
}
} // namespace

namespace
{
// A stored material of a form without the render-queue field.
struct OldMaterial
{
    std::string m_Name = "Old";
    std::string m_ShaderKeywords = "OLD_KW";
    uint32_t m_LightmapFlags = 1;
    static const char* GetTypeString() { return "Material"; }
    // The calls fix the order of the fields in the bytes, and the name strings are what a
    // converting read can match to the material's own fields.
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    }
};

TEST_F(MaterialTest, AStoredFormWithoutTheRenderQueueReadsMinusOne)
{
    OldMaterial stored;
    dynamic_array<uint8_t> bytes = WriteStructToBytes(stored);
    TypeTree tree;
    // Describes the layout the bytes were written in. It is built from the same struct so that the
    // two agree.
    BuildTypeTreeOf(stored, OldMaterial::GetTypeString(), tree, 0);
    Material* material = static_cast<Material*>(Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject,
                                                                      kCreateObjectDefault));
    MemoryCacheReader source(bytes);
    // Reads through the stored tree instead of assuming the current layout, which would misplace
    // fields because this form has fewer of them.
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    material->VirtualRedirectTransfer(transfer);
    // The field is absent from the stored tree, so it must read as "no custom queue" and not as
    // zero.
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    EXPECT_EQ(material->GetShaderKeywords(), "OLD_KW");
    // Stored as 1, unlike the 5 of a new material, so this shows that the value came from the
    // bytes.
    EXPECT_EQ(material->GetLightmapFlags(), 1u);
    EXPECT_EQ(std::string(material->GetName()), "Old");
}
} // namespace

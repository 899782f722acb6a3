// Materials over loaded shaders whose programs are GLSL ES texts, drawn on
// Mesa with SetPass then DrawBuffers: the material colour, a keyword
// variant, blending from material properties, and the error shader for a
// shader whose only variant does not compile.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBuilding.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

using namespace ShaderLab;

namespace
{
// Turns serialized shader records into live Shader objects, wraps them in materials and compares
// one pixel read back from the device. The records are either built in memory by OnePass and
// handed to Load, or read from fixture bytes by a local lambda. SetUp has to install the device,
// the pass context and the magenta error shader before a shader is loaded or drawn. Draw clears
// before each draw, so several draws in one test do not build on each other, and a magenta pixel
// tells that the error shader stood in.
int Id(const char* name)
{
    return FastPropertyName(name).index;
}

std::string Text(const std::string& color)
{
    // One text carries both stages, and the VERTEX and FRAGMENT guards pick the half to compile.
    // The vertex stage passes positions through untransformed, so the triangle's coordinates are
    // clip coordinates. The `color` argument is pasted in as a GLSL expression: "_Color" reads the
    // uniform, while a vec4 constant ignores the material's colour.
    return "#version 300 es\n"
           "#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
           "void main() { gl_Position = _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\nuniform mediump vec4 _Color;\nout mediump vec4 c;\n"
           "void main() { c = " +
           color + "; }\n#endif\n";
}

SerializedSubProgram Variant(const std::string& text, std::initializer_list<const char*> keywords = {})
{
    SerializedSubProgram sub;
    sub.m_GpuProgramType = kGpuProgramGLES3;
    sub.m_Code.assign(text.begin(), text.end());
    // Keywords are created on first use, so a test can name one that nothing has registered
    // before.
    for (const char* k : keywords)
        sub.m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrCreate(k));
    return sub;
}

// One pass; the fragment slot names the same texts as the vertex one.
SerializedShader OnePass(const char* name, const std::vector<SerializedSubProgram>& variants)
{
    SerializedShader s;
    s.m_Name = name;
    s.m_SubShaders.resize(1);
    SerializedPass pass;
    pass.m_State.m_Name = "FIRST";
    // Bits 1 and 2 (value 6) mark the same two slots of m_Programs that are filled below; the mask
    // and the slots have to agree.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    pass.m_Programs[1].m_SubPrograms = variants;
    pass.m_Programs[2].m_SubPrograms = variants;
    // No depth test or culling: the triangle always lands.
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.culling.val = 0.0f;
    s.m_SubShaders[0].m_Passes.push_back(pass);
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = kSerializedPropertyColor;
    // The default is opaque white, so a material that never sets _Color draws white, which none of
    // the expected pixels here is.
    for (float& v : color.m_DefValue)
        v = 1.0f;
    s.m_PropInfo.m_Props.push_back(color);
    return s;
}

// The shader name map in its manager slot while it lives.
struct ScopedNameMap
{
    // The destructor empties the slot but does not destroy the mapper, which is a test object and
    // goes with DestroyAllTestObjects. A local of this type ends with the test body, before
    // TearDown, so the slot is empty by the time the mapper is destroyed.
    ScopedNameMap() : mapper(NewTestObject<ScriptMapper>()) { SetManagerInSlot(kManagerScriptMapper, mapper); }
    ~ScopedNameMap() { SetManagerInSlot(kManagerScriptMapper, nullptr); }
    ScriptMapper* mapper;
};

// Each test gets a fresh fixture with its own device and object world. Objects reach the device
// through the global device slots, so TearDown destroys them while those slots are still set and
// deletes the device last.
class MaterialGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Mesa reads this variable when the display is brought up, so it has to be set before the
        // first EGL call below.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // A failed ASSERT in SetUp skips the test body but still runs TearDown, which is why
        // TearDown checks its pointers for null.
        ASSERT_TRUE(EglDisplayAvailable());
        BeginTestObjectWorld();
        // Registration has to happen between the Begin and Finish calls, and the general classes
        // NamedObject and GameManager go ahead of the concrete ones.
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Shader::RegisterClass();
        ScriptMapper::RegisterClass();
        Material::RegisterClass();
        ShaderVariantCollection::RegisterClass();
        FinishTestObjectWorld();
        // With the limit at INT_MAX no sub-shader is ruled out by its level of detail.
        SetGlobalMaximumLOD(INT_MAX);
        device = CreateGfxDeviceGLESAtLevel(2);
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        CreateGlobalShaderPassContext();
        // Loaded after the device is installed, since loading a shader may need it. Its magenta is
        // the 0xFF00FFFF that the failure tests look for.
        SetErrorShader(Load(OnePass("Hidden/InternalErrorShader", {Variant(Text("vec4(1.0, 0.0, 1.0, 1.0)"))})));

        device->BeginFrame();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        device->SetViewport(RectInt{0, 0, width, height});
        // One oversized triangle with corners (-1,-1), (-1,3) and (3,-1). Its long edge is the
        // line x + y = 2, which just touches the screen corner (1,1), so the whole viewport is
        // covered and the middle pixel is well inside.
        const float positions[9] = {-1, -1, 0, -1, 3, 0, 3, -1, 0};
        triangle = device->CreateVertexBuffer();
        device->UpdateBuffer(triangle, 0, 0, sizeof(positions), positions, 0);
    }
    void TearDown() override
    {
        if (device != nullptr && triangle != nullptr)
            device->DeleteBuffer(triangle);
        // The pending lists and the error runtime are let go while the shaders still exist;
        // destroying the objects first would leave both referring to dead shaders.
        ClearShaderPendingLists();
        Shader::ReleaseErrorRuntime();
        DestroyAllTestObjects();
        EndTestObjectWorld();
        DestroyGlobalShaderPassContext();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete device;
        device = nullptr;
    }
    // Skips the byte stream: the record is copied straight into the parsed form, then
    // PrepareForParse and AfterLoad run in that order. The form has to be filled before either
    // call, because they work from it.
    Shader* Load(const SerializedShader& parsed)
    {
        Shader* shader = NewTestObject<Shader>();
        shader->GetParsedForm() = parsed;
        shader->PrepareForParse();
        shader->AfterLoad(0);
        return shader;
    }
    // Clears to `gray`, applies the material's first pass, draws, reads the
    // middle pixel as 0xRRGGBBAA.
    uint32_t Draw(Material* material, float gray = 0.0f)
    {
        const float clear[4] = {gray, gray, gray, 1.0f};
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        // The draw below uses whatever programs and states are bound, so the pass has to be
        // applied first.
        material->SetPass(0, *GetGlobalShaderPassContextPtr(), 0);
        VertexChannelLayout layout = {};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        DrawBuffersRange range;
        range.vertexCount = 3;
        // The stride is 12 bytes, three floats per vertex, matching the three components that the
        // layout gives channel 0.
        const VertexStreamSource positionStream{triangle, 12};
        device->DrawBuffers(nullptr, &positionStream, 1, &range, 1, device->GetVertexDeclaration(layout));
        uint8_t p[4] = {};
        // EXPECT is used because ASSERT cannot return from a function with a result. The zeroed
        // buffer keeps the returned value defined if the read fails.
        EXPECT_TRUE(device->ReadPixels(width / 2, height / 2, 1, 1, p));
        // Bytes FF 00 00 FF become 0xFF0000FF. The casts come before the shifts because a byte
        // promotes to int, and 255 << 24 does not fit a signed int.
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    GfxDeviceGLES* device = nullptr;
    GfxBuffer* triangle = nullptr;
    int width = 0, height = 0;
};
} // namespace

TEST_F(MaterialGLESTest, UnlitColorDrawsRedAndItsEmissionVariantGreen)
{
    Shader* shader = Load(OnePass("Test/UnlitColor",
                                  {Variant(Text("_Color")), Variant(Text("vec4(0.0, 1.0, 0.0, 1.0)"), {"_EMISSION"})}));
    Material* material = Material::CreateMaterial(shader, 0);
    const float red[4] = {1, 0, 0, 1};
    material->SetColor(Id("_Color"), red);
    EXPECT_EQ(Draw(material), 0xFF0000FFu);
    // The same material is drawn again, so the variant choice has to follow the keyword change and
    // not stick to the first result. Green cannot come from _Color, which is still red.
    material->EnableKeyword("_EMISSION");
    EXPECT_EQ(Draw(material), 0x00FF00FFu);
}

TEST_F(MaterialGLESTest, BlendFactorsFromMaterialProperties)
{
    SerializedShader source = OnePass("Test/BlendFromProps", {Variant(Text("_Color"))});
    for (const char* name : {"_SrcBlend", "_DstBlend"})
    {
        SerializedProperty p;
        p.m_Name = name;
        p.m_Type = kSerializedPropertyFloat;
        source.m_PropInfo.m_Props.push_back(p);
    }
    // Naming a property makes the factor come from the material at draw time in place of a fixed
    // value in the pass.
    source.m_SubShaders[0].m_Passes[0].m_State.rtBlend[0].srcBlend.name.Init("_SrcBlend");
    source.m_SubShaders[0].m_Passes[0].m_State.rtBlend[0].destBlend.name.Init("_DstBlend");
    Material* material = Material::CreateMaterial(Load(source), 0);
    material->SetFloat(Id("_SrcBlend"), 1.0f); // One
    material->SetFloat(Id("_DstBlend"), 1.0f); // One
    const float quarter[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    material->SetColor(Id("_Color"), quarter);
    const uint32_t pixel = Draw(material, 0.25f);
    const int red = int(pixel >> 24);
    // With One/One the result is 0.25 + 0.25 = 0.5, or 127.5 of 255. The tolerance of 1 absorbs
    // rounding; without blending the value would be near 64.
    EXPECT_NEAR(red, 128, 1);
}

TEST_F(MaterialGLESTest, ShaderWhoseOnlyVariantFailsDrawsMagenta)
{
    // The vertex stage uses an undeclared name and cannot compile, while the fragment stage is
    // valid, so one bad half is enough to fail the variant.
    const std::string broken = "#version 300 es\n#ifdef VERTEX\nvoid main() { nonsense; }\n#endif\n"
                               "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    Material* material = Material::CreateMaterial(Load(OnePass("Test/Broken", {Variant(broken)})), 0);
    EXPECT_EQ(Draw(material), 0xFF00FFFFu);
    // A broken variant among good ones is pruned and the next best draws.
    Shader* mixed = Load(OnePass("Test/Mixed", {Variant(Text("_Color")), Variant(broken, {"_BROKEN"})}));
    Material* good = Material::CreateMaterial(mixed, 0);
    const float blue[4] = {0, 0, 1, 1};
    good->SetColor(Id("_Color"), blue);
    // The keyword makes the broken variant the best match, so blue shows that selection moved on
    // to the plain variant and did not end in the error shader.
    good->EnableKeyword("_BROKEN");
    EXPECT_EQ(Draw(good), 0x0000FFFFu);
}

TEST_F(MaterialGLESTest, ShadersReadFromStoredLZ4BlocksDraw)
{
    // Unlike Load, this goes through the stored bytes, so the serialized layout and the unpacking
    // of the program block are exercised too.
    auto read = [&](const dynamic_array<uint8_t>& bytes)
    {
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, bytes, 0);
        shader->AfterLoad(0);
        return shader;
    };
    // The fixtures place their vertices with the MVP built-in.
    Matrix4x4f identity;
    identity.SetIdentity();
    // Identity matrices leave the triangle's positions as they are, so it still covers the middle
    // pixel.
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);
    device->SetProjectionMatrix(identity);
    Shader* error = read(WriteErrorShaderFixture());
    EXPECT_STREQ(error->GetName(), "Hidden/InternalErrorShader");
    EXPECT_TRUE(error->IsSupported());
    // Its only uniform is the MVP built-in: the device's parameter set must
    // carry the matrix's location, or nothing is drawn.
    EXPECT_EQ(Draw(Material::CreateMaterial(error, 0)), 0xFF00FFFFu);

    Material* clear = Material::CreateMaterial(read(WriteClearShaderFixture()), 0);
    const float teal[4] = {0, 0.5f, 0.5f, 1};
    clear->SetColor(Id("_Color"), teal);
    const uint32_t pixel = Draw(clear);
    EXPECT_EQ(pixel >> 24, 0u);
    // Green is 0.5 * 255 = 127.5 and may round either way, while 0 and 1 map exactly to 0x00 and
    // 0xFF and are compared without tolerance.
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 128, 1);
    EXPECT_EQ(pixel & 0xFF, 0xFFu);

    // Two variants in one block: the keyword picks the second entry.
    SerializedShader parsed = GlslOnePassShader("Test/UnlitColor");
    Material* unlit = Material::CreateMaterial(
        read(WriteGlslShader("UnlitColor", parsed,
                             {{Text("_Color"), {}}, {Text("vec4(0.0, 1.0, 0.0, 1.0)"), {"_EMISSION"}}})),
        0);
    const float red[4] = {1, 0, 0, 1};
    unlit->SetColor(Id("_Color"), red);
    EXPECT_EQ(Draw(unlit), 0xFF0000FFu);
    unlit->EnableKeyword("_EMISSION");
    EXPECT_EQ(Draw(unlit), 0x00FF00FFu);
}

TEST_F(MaterialGLESTest, NamedFixturesDrawFromTheirStoredBlocks)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);
    device->SetProjectionMatrix(identity);
    // Use-passes find their shader through the name map.
    ScopedNameMap names;
    // The shader enters the name map before AfterLoad runs, and shaders read earlier are already
    // there. A shader that refers to another by name therefore has to be read after it.
    auto read = [&](const char* name)
    {
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, WriteNamedShaderFixture(name), 0);
        EXPECT_STREQ(shader->GetName(), name);
        names.mapper->AddShader(shader->GetInstanceID(), name);
        shader->AfterLoad(0);
        return shader;
    };
    const float red[4] = {1, 0, 0, 1};

    // The OpenGL ES 2 sub-shader is dropped at this level.
    Shader* unlit = read("Test/UnlitColor");
    // An ASSERT, since the next line dereferences the runtime shader.
    ASSERT_TRUE(unlit->IsSupported());
    EXPECT_EQ(unlit->GetRuntimeShader()->subShaders.size(), 1u);
    Material* material = Material::CreateMaterial(unlit, 0);
    material->SetColor(Id("_Color"), red);
    EXPECT_EQ(Draw(material), 0xFF0000FFu);
    material->EnableKeyword("_EMISSION");
    EXPECT_EQ(Draw(material), 0x00FF00FFu);
    // The broken variant is pruned: the next best one draws.
    material->DisableKeyword("_EMISSION");
    material->EnableKeyword("_BROKEN");
    // Red is the material's own colour, so the plain variant drew; the error shader would have
    // given magenta.
    EXPECT_EQ(Draw(material), 0xFF0000FFu);

    Material* blend = Material::CreateMaterial(read("Test/BlendFromProps"), 0);
    blend->SetFloat(Id("_SrcBlend"), 1.0f); // One
    blend->SetFloat(Id("_DstBlend"), 1.0f); // One
    const float quarter[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    blend->SetColor(Id("_Color"), quarter);
    EXPECT_NEAR(int(Draw(blend, 0.25f) >> 24), 128, 1);

    // By now the map holds the two shaders read above, which is where the use-pass can find its
    // target.
    Material* use = Material::CreateMaterial(read("Test/UsePass"), 0);
    use->SetColor(Id("_Color"), red);
    EXPECT_EQ(Draw(use), 0xFF0000FFu);

    Shader* grab = read("Test/GrabPass");
    ASSERT_TRUE(grab->IsSupported());
    // The passes are counted and not drawn.
    EXPECT_EQ(grab->GetRuntimeShader()->subShaders[0]->passes.size(), 2u);
}

TEST_F(MaterialGLESTest, FallbacksChainToTheFirstShaderThatRuns)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);
    device->SetProjectionMatrix(identity);
    ScopedNameMap names;
    std::vector<Shader*> shaders;
    // The order runs from C to A so that each shader's fallback is already in the map when
    // AfterLoad looks for it.
    for (const char* name : {"Test/FallbackC", "Test/FallbackB", "Test/FallbackA"})
    {
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, WriteNamedShaderFixture(name), 0);
        names.mapper->AddShader(shader->GetInstanceID(), name);
        shader->AfterLoad(0);
        shaders.push_back(shader);
    }
    // Index 2 is "Test/FallbackA", the last one read. Magenta here would mean that the chain ended
    // in the error shader.
    EXPECT_EQ(Draw(Material::CreateMaterial(shaders[2], 0)), 0x0000FFFFu);
}

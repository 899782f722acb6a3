/*
 * Builds and tears down the world that font tests run in, and makes fonts inside it. SetUp saves
 * the graphics caps, installs the recording device and registers the classes before texture state
 * is initialized. TearDown drops cached text meshes and test objects while that device is still
 * installed, then puts the caps back. The Make functions create test objects, so they need a
 * completed SetUp.
 */
#include "tests/Runtime/Text/FontTestWorld.h"

#include <fstream>
#include <iterator>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/support/objects/TestObjectWorld.h"

const char* const kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuSansBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kLiberationSansPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

void LastUploadGfxDevice::UploadTexture2D(TextureID texture, int, const uint8_t* data, int dataSize, int width,
                                          int height, int format, int, uint32_t, int, int)
{
    // The first upload of a texture creates its entry and later ones overwrite it, while
    // uploadCount goes on counting them all.
    Upload& u = last[texture];
    u.width = width;
    u.height = height;
    u.format = format;
    // An upload without bytes clears the old ones, so stale pixels never sit beside a new size.
    if (data != nullptr && dataSize > 0)
        u.data.assign(data, data + dataSize);
    else
        u.data.clear();
    ++uploadCount;
}

std::vector<char> ReadFontFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file records a failure but does not stop the test; the caller gets an empty
    // vector.
    EXPECT_TRUE(in.good()) << path;
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FontTest::SetUp()
{
    savedCaps = GetGraphicsCaps();
    GetGraphicsCaps().maxTextureSize = 4096;
    m_Scope = new ScopedTestGfxDevice(device);
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    Shader::RegisterClass();
    Material::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    Font::RegisterClass();
    Mesh::RegisterClass(); // text mesh cache entries
    TextRenderingPrivate::TextMesh::RegisterClass();
    FinishTestObjectWorld();
    InitializeTextureState();
}

void FontTest::TearDown()
{
    // Cached text meshes are Mesh objects, so the cache is emptied before the objects are
    // destroyed.
    TextRendering::TextMeshGenerator::Flush();
    DestroyAllTestObjects();
    EndTestObjectWorld();
    CleanupTextureState();
    // These hooks are global and would carry over into the next test.
    TextRendering::SetSystemFontQuery(nullptr);
    TextRendering::SetFallbackFontNamesQuery(nullptr);
    TextRendering::SetBuiltinFontProvider(nullptr);
    delete m_Scope;
    GetGraphicsCaps() = savedCaps;
}

Font* FontTest::MakeDynamicFont(const std::vector<char>& file, std::vector<std::string> names, int32_t size,
                                bool afterLoad)
{
    Font* font = NewTestObject<Font>();
    font->Reset();
    font->SetName("TestFont");
    font->SetFontSize(size);
    Texture2D* texture = NewTestObject<Texture2D>();
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    TextRendering::FontState& s = font->GetState();
    s.m_ConvertCase = TextRendering::kDynamicFont;
    s.m_FontData.assign(file.data(), file.data() + file.size());
    for (const std::string& name : names)
        s.m_FontNames.push_back(CoreString(name.c_str()));
    // Passing false leaves the font unloaded, so a test can change its state first and call
    // AfterLoad itself.
    if (afterLoad)
        font->AfterLoad(0);
    return font;
}

Font* FontTest::MakeBitmapFont(int32_t size)
{
    Font* font = NewTestObject<Font>();
    font->Reset();
    font->SetFontSize(size);
    return font;
}

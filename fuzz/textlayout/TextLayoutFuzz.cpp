// Lays arbitrary UTF-16 out on DejaVu Sans (the installed file). The first
// eight bytes pick the settings: wrap width, size, tab size, alignment, pixel
// scale, size-tag scale, flags (bit 0 markup, bit 1 pixel rounding, bit 2 best
// fit through the script generator, bit 3 out-of-bounds lines, bit 4 align by
// geometry) and the height limit; the rest is the text. Checks: finite
// vertices, at most 16382 characters, carets never going left within a line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "platform/ios/SystemFonts.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

// Filled once by SetUp and kept for the whole process; MakeFont reads it for each input, so the
// disk is touched only once.
std::vector<char>* g_File = nullptr;
// Only the embedded face: fontconfig keeps caches of its own.
bool NoSystemFonts(const char*, bool, bool, SystemFontMatch&)
{
    return false;
}
// The list ends at a null pointer, so a null first entry means no names. It is static because the
// caller gets a pointer to it after this returns.
const char* const* NoFallbackNames()
{
    static const char* const kNone[] = {nullptr};
    return kNone;
}

// Set by MakeFont and valid only until DropFont, together with g_Texture.
Font* g_Font = nullptr;
Texture2D* g_Texture = nullptr;

void SetUp()
{
    SetConsoleHook(Quiet);
    // The types are registered before TypeRegistry::Initialize, and the property names, texture
    // state and device follow. Any further type that MakeFont creates belongs in this list.
    InitializeObjectSystem();
    EditorExtension::RegisterClass();
    NamedObject::RegisterClass();
    Shader::RegisterClass();
    Material::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    Mesh::RegisterClass();
    RegisterTextModuleClasses();
    RegisterBuiltinValueTypes();
    TypeRegistry::Initialize();
    TypeRegistry::CallInitializeClass();
    FastPropertyName::InitializeRegistry();
    InitializeTextureState();
    // Static because the device setters are given its address, which has to outlive this function.
    static NullGfxDevice device;
    device.SetRenderer(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    GetGraphicsCaps().maxTextureSize = 1024;
    TextRendering::SetSystemFontQuery(&NoSystemFonts);
    TextRendering::SetFallbackFontNamesQuery(&NoFallbackNames);

    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    g_File = new std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh font per input, destroyed after it: glyphs one input placed are
// not kept for the next (nor counted as its leaks).
void MakeFont()
{
    const std::vector<char>& file = *g_File;
    Font* font = static_cast<Font*>(Object::CreateByType(TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (font->GetInstanceID() == 0)
        Object::AssignInstanceID(font);
    font->Reset();
    font->SetFontSize(16);
    Texture2D* texture =
        static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The font refers to its texture by instance ID, so the ID has to be non-zero before the PPtr
    // below is built from it.
    if (texture->GetInstanceID() == 0)
        Object::AssignInstanceID(texture);
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    TextRendering::FontState& s = font->GetState();
    s.m_ConvertCase = TextRendering::kDynamicFont;
    s.m_FontData.assign(file.data(), file.data() + file.size());
    s.m_FontNames.push_back(CoreString("DejaVu Sans"));
    // Runs last, once the font data, name, size and texture are all in place.
    font->AfterLoad(0);
    g_Font = font;
    g_Texture = texture;
}

// Pairs with MakeFont: each return after that call has to come through here. The font goes before
// the texture it refers to.
void DropFont()
{
    DestroySingleObject(g_Font);
    DestroySingleObject(g_Texture);
    g_Font = nullptr;
    g_Texture = nullptr;
}

// Aborting makes the fuzzer keep the input, and unlike assert it still works when NDEBUG is
// defined.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Looks at the three position components only; a count of zero passes.
void CheckVertices(const TextRendering::UIVertex* v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            Check(std::isfinite(v[i].position[k]));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer calls this function many times in one process, so the global setup must run just
    // once.
    static bool ready = false;
    if (!ready)
    {
        SetUp();
        ready = true;
    }
    // Bytes 0 to 7 are read unchecked below, and size - 8 would wrap around for anything shorter.
    if (size < 8)
        return 0;
    MakeFont();
    const uint8_t* p = data;
    // An odd last byte is dropped: 13 bytes leave 5 after the settings, which gives 2 units. The
    // bytes are copied because data + 8 need not be aligned for uint16_t.
    std::vector<uint16_t> text((size - 8) / 2);
    if (!text.empty())
        std::memcpy(text.data(), data + 8, text.size() * 2);

    // Zero and a negative scale are included on purpose, so both paths meet degenerate values.
    const float scales[8] = {1, 2, 0.5f, 0, -1, 1.5f, 3, 0.25f};
    const uint8_t flags = p[6];
    // This path also takes bits 5 and 6, as the overflow modes, and returns without reaching the
    // direct layout below.
    if (flags & 4)
    {
        TextRendering::TextGeneratorCache cache;
        TextRendering::TextGenerationRequest q;
        q.text = text.data();
        q.length = int32_t(text.size());
        q.utf8Length = q.length;
        q.font = g_Font;
        q.fontSize = p[1] % 64;
        q.scaleFactor = scales[p[4] % 8];
        q.richText = flags & 1;
        q.bestFit = true;
        // The two bounds are picked independently, so the minimum may exceed the maximum. Byte 7
        // also sets the height: 80 gives a maximum size of 0 and a height of 80.
        q.minSize = p[2] % 32;
        q.maxSize = p[7] % 80;
        q.horizontalOverflow = (flags >> 5) & 1;
        q.verticalOverflow = (flags >> 6) & 1;
        q.anchor = p[3] % 10;
        q.extentsWidth = float(p[0]) * 2;
        q.extentsHeight = float(p[7]);
        q.generateOutOfBounds = flags & 8;
        q.alignByGeometry = flags & 16;
        uint32_t errors = 0;
        // Reported errors do not fail the run; only the vertices and the character count are
        // judged.
        TextRendering::PopulateTextGenerator(cache, q, &errors);
        CheckVertices(cache.vertices.data(), cache.vertices.size());
        // Allows one entry more than the count check on the direct path.
        Check(cache.characters.size() <= size_t(TextRendering::kMaxLayoutCharacters) + 1);
        DropFont();
        return 0;
    }

    TextRendering::TextLayoutSettings s;
    s.font = g_Font;
    s.wrapWidth = float(p[0]) * 2;
    s.size = p[1] % 80;
    s.tabSize = int32_t(p[2] % 16);
    s.alignment = p[3] % 4;
    s.pixelScale = scales[p[4] % 8];
    s.sizeTagScale = scales[p[5] % 8];
    s.richText = flags & 1;
    s.pixelRounding = flags & 2;
    s.generateOutOfBounds = flags & 8;
    s.alignByGeometry = flags & 16;
    // Zero stands for no limit, as the largest float; other values give 4 to 1020.
    s.heightLimit = p[7] == 0 ? 3.4028235e38f : float(p[7]) * 4;
    // Four vertices for each UTF-16 unit plus one spare quad, so the buffer is not empty even for
    // empty text.
    dynamic_array<TextRendering::UIVertex> vertices(4 * text.size() + 4, kMemTempAlloc);
    TextRendering::TextLayout layout(text.data(), int32_t(text.size()), s, vertices);
    layout.Prepare();
    layout.Run(nullptr);
    // The result is dropped; the call is there only to run the code.
    layout.GetTextRect();
    Check(layout.GetCharacterCount() <= TextRendering::kMaxLayoutCharacters);
    // The buffer is sized for the worst case, so only the vertices the layout reports are checked.
    CheckVertices(vertices.data(), size_t(layout.GetVertexCount()));
    // Carets never go left within a line.
    const auto& carets = layout.cursorPositions;
    for (size_t l = 0; l < layout.lines.size(); ++l)
    {
        // A line's carets run from its first character to the next line's, or to the end of the
        // array for the last line. With starts 0 and 5 and 9 carets, the loop compares 1 to 4 and
        // then 6 to 8, each with its left neighbour; the pair 4 and 5 spans the break and is
        // skipped.
        const size_t from = size_t(layout.lines[l].startCharIdx);
        const size_t to =
            std::min(l + 1 < layout.lines.size() ? size_t(layout.lines[l + 1].startCharIdx) : carets.size(),
                     carets.size());
        // A line with fewer than two carets compares nothing. Equal positions pass, while a NaN
        // fails the comparison and aborts.
        for (size_t i = from + 1; i < to; ++i)
            Check(carets[i].x >= carets[i - 1].x);
    }
    DropFont();
    return 0;
}

// Feeds arbitrary bytes to the font reader and the rich-text parser. The
// first byte picks: bit 0 set, the rest is UTF-16 text for ParseRichText
// (its changes then drive a glyph request); clear, the rest is a stored
// Font (bit 1: byte-swapped) that is read, checked, woken with a glyph
// texture on the null device and asked for glyphs at several sizes and
// styles. Seeds: make_seeds.py.
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "platform/ios/SystemFonts.h"

namespace
{
// Console hook that SetUp installs; it drops the message and returns false for every line logged
// while inputs run.
bool Quiet(int, const char*, va_list)
{
    return false;
}

// No installed fonts: every face comes from the input.
bool NoSystemFonts(const char*, bool, bool, SystemFontMatch&)
{
    return false;
}

// Runs once per process. The classes are registered first, Texture ahead of Texture2D, and only
// then is the type registry initialized. The system font query goes in last, still before any
// input creates a Font.
void SetUp()
{
    SetConsoleHook(Quiet);
    InitializeObjectSystem();
    EditorExtension::RegisterClass();
    NamedObject::RegisterClass();
    Shader::RegisterClass();
    Material::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    RegisterTextModuleClasses();
    RegisterBuiltinValueTypes();
    TypeRegistry::Initialize();
    TypeRegistry::CallInitializeClass();
    FastPropertyName::InitializeRegistry();
    InitializeTextureState();
    // SetGfxDevice and SetRealGfxDevice are given this object's address, so it is static and lives
    // on after SetUp returns.
    static NullGfxDevice device;
    device.SetRenderer(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    GetGraphicsCaps().maxTextureSize = 1024;
    TextRendering::SetSystemFontQuery(&NoSystemFonts);
}

// Fills the object from the whole buffer through the transfer type given: the entry point uses the
// swapped reader when bit 1 is set, else the plain one. The source and reader are locals, so each
// call starts again at byte 0.
template <class Reader>
void Read(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    Reader reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
}

// Latin letters, a space, an accented letter, a CJK ideograph, a tab and a tilde. The calls below
// pass the count 8 as a literal, so it must change with the array.
const uint16_t kSample[] = {'A', 'g', ' ', 0xE9, 0x4E00, 9, 'W', '~'};

// Three sizes by two styles make six requests, each followed by queries for all eight characters,
// 48 rounds in total. The answers are dropped, as the calls only have to return.
void AskForGlyphs(Font& font)
{
    TextRendering::FontState& s = font.GetState();
    for (int32_t size : {0, 12, 40})
        for (int32_t style : {0, 3})
        {
            s.RequestCharacters(kSample, 8, size, style);
            for (uint16_t c : kSample)
            {
                TextRendering::Rectf uv, vert;
                bool flipped = false;
                s.GetCharacterRects(c, size, style, uv, vert, flipped);
                s.GetCharacterAdvance(c, size, style);
                s.HasCharacter(c);
            }
        }
    TextRendering::FindCharacterAtWidth(font, kSample, 8, 16, 1, 50.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static's initializer runs SetUp before the first input, even an empty one, and never
    // again.
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size < 1)
        return 0;
    // Bit 0 is tested first, so bit 1 counts only for fonts: 0 reads a plain font, 2 a swapped
    // one, and 3 is text just like 1.
    const uint8_t mode = data[0];
    if (mode & 1)
    {
        dynamic_array<uint16_t> text(kMemTempAlloc);
        // A trailing odd byte is dropped: with size 6, five bytes follow the mode byte, giving two
        // units and a four-byte copy.
        text.resize_uninitialized((size - 1) / 2);
        if (!text.empty())
            std::memcpy(text.data(), data + 1, text.size() * 2);
        TextRendering::TextFormatChangeList changes(kMemTempAlloc);
        TextRendering::ParseRichText(text.data(), int32_t(text.size()), changes);
        // An empty list passes whatever the validator answers; a list with entries must validate.
        if (!TextRendering::ValidateFormatChanges(changes) && !changes.empty())
            __builtin_trap();
        // Each change must start inside the text and end no later than its end. In ten units,
        // position 4 with length 6 passes and length 7 traps; position 10 traps even with length
        // 0.
        for (const TextRendering::TextFormatChange& c : changes)
            if (c.position < 0 || c.position >= int32_t(text.size()) || c.length < 0 ||
                c.position + c.length > int32_t(text.size()))
                __builtin_trap();
        return 0;
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size - 1);
    if (size > 1)
        std::memcpy(bytes.data(), data + 1, size - 1);
    Font* font = static_cast<Font*>(Object::CreateByType(TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mode & 2)
        Read<SwappedStreamReadTransfer>(*font, bytes);
    else
        Read<StreamReadTransfer>(*font, bytes);
    Texture2D* texture =
        static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Whatever references the read left are replaced before the font is checked and woken: the
    // texture made here, no material and no fallback fonts.
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->SetMaterial(PPtr<Material>());
    font->GetState().m_FallbackFonts.clear();
    font->CheckConsistency();
    font->AfterLoad(0);
    AskForGlyphs(*font);
    // A second read closes the faces that point into the old font data.
    Read<StreamReadTransfer>(*font, bytes);
    // The second read may have set the references again, so they are replaced once more before
    // AfterLoad.
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->SetMaterial(PPtr<Material>());
    font->GetState().m_FallbackFonts.clear();
    font->AfterLoad(0);
    AskForGlyphs(*font);
    // The font goes first, since it still refers to the texture.
    DestroySingleObject(font);
    DestroySingleObject(texture);
    return 0;
}

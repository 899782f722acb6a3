// Native side of ZazavEngine.Font: the glyph queries of the text module and
// the scripts' texture-rebuilt callback, which the text module reaches
// through a hook installed with this table. The text module's managed class
// record (CharacterInfo, Font.InvokeTextureRebuilt_Internal, TextGenerator,
// UICharInfo, UILineInfo, UIVertex) is built on first use and again each
// time managed classes are resolved.

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GlyphCache.h"
#include "Runtime/Utilities/UTF16String.h"

namespace
{
constexpr const char* kAssembly = "ZazavEngine.dll";
constexpr const char* kNamespace = "ZazavEngine";

// Any field can be null: before the first build, after a release, or when its lookup gave nothing.
// Code that uses one has to test it first, as InvokeTextureRebuilt does.
struct TextModuleManagedClasses
{
    ScriptingClassPtr characterInfo = nullptr;
    ScriptingMethodPtr invokeTextureRebuilt = nullptr;
    ScriptingClassPtr textGenerator = nullptr;
    ScriptingClassPtr uiCharInfo = nullptr;
    ScriptingClassPtr uiLineInfo = nullptr;
    ScriptingClassPtr uiVertex = nullptr;
};
// Shared by the whole file and read through TextClasses(), so that the first reader triggers the
// lookups.
TextModuleManagedClasses g_Classes;
// Kept apart from the pointers because a null pointer may also mean a lookup that found nothing.
// Such a lookup still counts as done and is not repeated on each use.
bool g_ClassesBuilt = false;

// Overwrites every field, so it can run again without a release in between. It is called both by
// TextClasses() and as a registered callback.
void BuildTextClasses()
{
    g_Classes.characterInfo = GetScriptingClassByName(kAssembly, kNamespace, "CharacterInfo");
    g_Classes.invokeTextureRebuilt =
        GetRequiredScriptingMethod(kAssembly, kNamespace, "Font", "InvokeTextureRebuilt_Internal");
    g_Classes.textGenerator = GetScriptingClassByName(kAssembly, kNamespace, "TextGenerator");
    g_Classes.uiCharInfo = GetScriptingClassByName(kAssembly, kNamespace, "UICharInfo");
    g_Classes.uiLineInfo = GetScriptingClassByName(kAssembly, kNamespace, "UILineInfo");
    g_Classes.uiVertex = GetScriptingClassByName(kAssembly, kNamespace, "UIVertex");
    g_ClassesBuilt = true;
}

// Pointers and flag are reset together. If the flag stayed true, TextClasses() would go on handing
// out the emptied record instead of looking the classes up again.
void ReleaseTextClasses()
{
    g_Classes = TextModuleManagedClasses{};
    g_ClassesBuilt = false;
}

// Without a MonoManager the record comes back with null fields and the flag stays false, so a
// later call tries again.
const TextModuleManagedClasses& TextClasses()
{
    if (!g_ClassesBuilt && GetMonoManagerIfExists() != nullptr)
        BuildTextClasses();
    return g_Classes;
}

// The static managed method with the font's object; an exception is logged
// by the invocation (with the font's instance id) and stops there.
void InvokeTextureRebuilt(Font& font)
{
    // TextClasses() tests only for the manager, so the domain has to be tested here, before the
    // lookup and the wrapper need it.
    if (GetMonoManagerIfExists() == nullptr || ScriptingDomainGet() == nullptr)
        return;
    ScriptingMethodPtr method = TextClasses().invokeTextureRebuilt;
    ScriptingObjectPtr managed = ScriptingWrapperFor(&font);
    if (method == nullptr || managed == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(managed);
    // Has to be set before Invoke(), since the exception is logged during that call.
    invocation.objectInstanceIDContextForException = font.GetInstanceID();
    invocation.Invoke();
}

// The static flag makes repeated calls of GetFontBindings() harmless: the callbacks and the hook
// are registered once.
void InstallHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterScriptingClassesCallbacks(&BuildTextClasses, &ReleaseTextClasses);
    TextRendering::SetTextureRebuiltScriptHook(&InvokeTextureRebuilt);
}

// The managed CharacterInfo as it crosses: flipped widened to 32 bits.
struct ManagedCharacterInfo
{
    // Scripts pass a pointer to this struct, so field order and sizes must match the managed side.
    // The offsets are index 0, uv 4, vert 20, width 36, size 40, style 44 and flipped 48, 52 bytes
    // in all.
    int32_t index;
    float uv[4];
    float vert[4];
    float width;
    int32_t size;
    int32_t style;
    int32_t flipped;
};

Font* Self(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Font>(self);
}

// The material is looked up again by its instance id, so an id that no longer leads to an object
// gives scripts null instead of a wrapper.
ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    Font* font = Self(self);
    Object* material = PPtr<Object>::Dereference(font->GetMaterial().GetInstanceID());
    return material != nullptr ? ScriptingWrapperFor(material) : nullptr;
}

// Takes a single UTF-16 unit, so a character beyond U+FFFF can't be asked about as a whole, only
// one surrogate at a time.
int32_t Font_HasCharacter(ScriptingObjectPtr self, uint16_t c)
{
    return Self(self)->GetState().HasCharacter(c) ? 1 : 0;
}

// Builds a new array of new strings on each call, so a script that changes the result does not
// change the font. A font without names gives an array of length 0.
ScriptingArrayPtr Font_get_fontNames(ScriptingObjectPtr self)
{
    const dynamic_array<CoreString>& names = Self(self)->GetState().m_FontNames;
    ScriptingArrayPtr array = ScriptingArrayNew(GetMonoManager()->GetCommonClasses().systemString,
                                                sizeof(ScriptingStringPtr), int64_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
    {
        ScriptingStringPtr name = ScriptingStringNewLength(names[i].c_str(), names[i].size());
        std::memcpy(ScriptingArrayElementAddress(array, int32_t(i), sizeof(ScriptingStringPtr)), &name, sizeof name);
    }
    return array;
}

void Font_RequestCharactersInTexture(ScriptingObjectPtr self, ScriptingStringPtr characters, int32_t size,
                                     int32_t style)
{
    Font* font = Self(self);
    const CoreString utf8 = ScriptingStringToUTF8(characters);
    if (utf8.empty())
        return;
    dynamic_array<uint16_t> units(kMemUTF16String);
    // The byte count is always enough room, as UTF-16 never needs more units than UTF-8 has bytes:
    // "a€" is 1 + 3 = 4 bytes but 2 units, and a 4-byte character becomes 2 units.
    units.resize_uninitialized(utf8.size());
    // Only the first count units are written. The rest of the buffer stays uninitialized, so count
    // and not units.size() must go to the request.
    const uint32_t count = ConvertUTF8ToUTF16(utf8.c_str(), uint32_t(utf8.size()), units.data(), uint32_t(units.size()));
    // A failure to fit is logged by the font; scripts get no result.
    font->GetState().RequestCharacters(units.data(), int32_t(count), size, style, nullptr, 0, 1.0f);
}

int32_t Font_GetCharacterInfo(ScriptingObjectPtr self, uint16_t c, ManagedCharacterInfo* info, int32_t size,
                              int32_t style)
{
    TextRendering::FontState& state = Self(self)->GetState();
    // Only a glyph already cached for this character, size and style is answered. Otherwise the
    // result is 0 and info is left untouched.
    if (!state.FindCachedCharacter(c, size, style, nullptr, 1.0f))
        return 0;
    TextRendering::Rectf uv, vert;
    bool flipped = false;
    state.GetCharacterRects(c, size, style, uv, vert, flipped, nullptr, 1.0f);
    // A null info still gets the answer 1, so the call can serve as a plain test for the glyph.
    if (info == nullptr)
        return 1;
    info->index = c;
    info->uv[0] = uv.x;
    info->uv[1] = uv.y;
    info->uv[2] = uv.width;
    info->uv[3] = uv.height;
    info->vert[0] = vert.x;
    info->vert[1] = vert.y;
    info->vert[2] = vert.width;
    info->vert[3] = vert.height;
    info->width = state.GetCharacterAdvance(c, size, style, nullptr, 1.0f);
    info->size = size;
    info->style = style;
    info->flipped = flipped ? 1 : 0;
    return 1;
}

int32_t Font_get_dynamic(ScriptingObjectPtr self)
{
    return Self(self)->IsDynamic() ? 1 : 0;
}

int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    return Self(self)->GetFontSize();
}
} // namespace

// clang-format off
#define ZZ_FONT_BINDINGS(ROW)                                                                                          \
    ROW("ZazavEngine.Font::get_material", Font_get_material)                                                           \
    ROW("ZazavEngine.Font::HasCharacter", Font_HasCharacter)                                                           \
    ROW("ZazavEngine.Font::get_fontNames", Font_get_fontNames)                                                         \
    ROW("ZazavEngine.Font::RequestCharactersInTexture", Font_RequestCharactersInTexture)                               \
    ROW("ZazavEngine.Font::GetCharacterInfo", Font_GetCharacterInfo)                                                   \
    ROW("ZazavEngine.Font::get_dynamic", Font_get_dynamic)                                                             \
    ROW("ZazavEngine.Font::get_fontSize", Font_get_fontSize)
// clang-format on

namespace
{
// The row getter stays inside the unnamed namespace, so other files can reach the rows only
// through GetFontBindings(), which installs the hook as well.
ZZ_DEFINE_BINDING_TABLE(GetFontBindingRows, ZZ_FONT_BINDINGS)
}

// Registering the rows also installs the scripts' texture-rebuilt callback.
const BindingTable& GetFontBindings()
{
    InstallHooks();
    return GetFontBindingRows();
}

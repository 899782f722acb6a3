#include "Runtime/Text/TextRenderingModule.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"

namespace TextRendering
{
namespace
{
TextRenderingModule* g_Module = nullptr;

// The built-in "Arial.ttf" once the built-in resources are ready.
Font* BuiltinArial()
{
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    if (!builtin.AreResourcesReady())
        return nullptr;
    Object* object = builtin.GetResource(TypeOf<Font>(), "Arial.ttf");
    return object != nullptr && object->Is<Font>() ? static_cast<Font*>(object) : nullptr;
}
} // namespace

ITextRendering* GetITextRendering()
{
    return g_Module;
}

int32_t TextRenderingModule::FindCharacterAtWidth(Font& font, const uint16_t* characters, int32_t count,
                                                  int32_t size, int32_t style, float width)
{
    return TextRendering::FindCharacterAtWidth(font, characters, count, size, style, width);
}

int32_t FindCharacterAtWidth(Font& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                             float width)
{
    if (characters == nullptr || count <= 0)
        return 0;
    FontState& state = font.GetState();
    // The measured glyphs are the requested ones: same size and style.
    state.RequestCharacters(characters, count, size, style, nullptr, 0, 1.0f);
    float sum = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const float advance = state.GetCharacterAdvance(characters[i], size, style, nullptr, 1.0f);
        if (advance == 0)
            return -1;
        sum += advance;
        if (width < sum)
            return i;
    }
    return count;
}

void TextModuleFrameHook()
{
}
} // namespace TextRendering

void InitializeTextModule()
{
    using namespace TextRendering;
    if (g_Module != nullptr)
        return;
    void* p = ZZ_MALLOC_ALIGNED(kMemFont, sizeof(TextRenderingModule), alignof(TextRenderingModule));
    g_Module = new (p) TextRenderingModule();
    SetBuiltinFontProvider(&BuiltinArial);
}

void CleanupTextModule()
{
    using namespace TextRendering;
    if (g_Module == nullptr)
        return;
    SetBuiltinFontProvider(nullptr);
    g_Module->~TextRenderingModule();
    ZZ_FREE(kMemFont, g_Module);
    g_Module = nullptr;
}

void RegisterTextModuleCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.initializeModule.Register(&InitializeTextModule);
    registry.cleanupModule.Register(&CleanupTextModule);
}

void RegisterTextModuleClasses()
{
    Font::RegisterClass();
}

/*
 * Publishes the text module to the rest of the engine and ties the text mesh cache to its events.
 * Set-up creates the module object, supplies the built-in font and installs a frame hook that ages
 * the cache and a scene-load callback that empties it; clean-up undoes these. The interface's
 * calls forward to the cache or, for the width search, to the font's state. Generators cross the
 * interface as untyped pointers, so callers must hand back only what GetTextMeshGenerator gave
 * them.
 */
#include "Runtime/Text/TextRenderingModule.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/GlyphCache.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace TextRendering
{
namespace
{
TextRenderingModule* g_Module = nullptr;

// The built-in "Arial.ttf" once the built-in resources are ready.
Font* BuiltinArial()
{
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    // Returning null this early makes TextMeshGenerator::Get return null for requests without a
    // font, rather than cache an entry for them.
    if (!builtin.AreResourcesReady())
        return nullptr;
    Object* object = builtin.GetResource(TypeOf<Font>(), "Arial.ttf");
    return object != nullptr && object->Is<Font>() ? static_cast<Font*>(object) : nullptr;
}

void FlushGenerators()
{
    TextMeshGenerator::Flush();
}
} // namespace

ITextRendering* GetITextRendering()
{
    return g_Module;
}

void* TextRenderingModule::GetTextMeshGenerator(const TextMeshRequest& request)
{
    return TextMeshGenerator::Get(request);
}

void TextRenderingModule::GetCursorPosition(void* generator, const float rect[4], int32_t index, float out[2])
{
    // Set first, so the caller gets 0, 0 for a null generator.
    out[0] = out[1] = 0;
    if (generator == nullptr)
        return;
    const Vector2f p = static_cast<TextMeshGenerator*>(generator)->GetCursorPosition(
        Rectf{rect[0], rect[1], rect[2], rect[3]}, index);
    out[0] = p.x;
    out[1] = p.y;
}

int32_t TextRenderingModule::GetCursorIndexAtPosition(void* generator, const float rect[4], float x, float y)
{
    if (generator == nullptr)
        return 0;
    return static_cast<TextMeshGenerator*>(generator)->GetCursorIndexAtPosition(
        Rectf{rect[0], rect[1], rect[2], rect[3]}, Vector2f(x, y));
}

void TextRenderingModule::FlushTextMeshGenerators()
{
    TextMeshGenerator::Flush();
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
        // An advance of exactly 0 ends the search with -1, even if earlier characters fitted.
        const float advance = state.GetCharacterAdvance(characters[i], size, style, nullptr, 1.0f);
        if (advance == 0)
            return -1;
        sum += advance;
        // With advances of 10 each and a width of 25, the sums 10 and 20 pass and 30 exceeds it,
        // so the result is 2. A sum equal to the width still fits.
        if (width < sum)
            return i;
    }
    return count;
}

void TextModuleFrameHook()
{
    TextMeshGenerator::CollectUnused();
}
} // namespace TextRendering

void InitializeTextModule()
{
    using namespace TextRendering;
    // A second call must not register the callbacks twice or leak the first module.
    if (g_Module != nullptr)
        return;
    void* p = ZZ_MALLOC_ALIGNED(kMemFont, sizeof(TextRenderingModule), alignof(TextRenderingModule));
    g_Module = new (p) TextRenderingModule();
    SetBuiltinFontProvider(&BuiltinArial);
    TextRenderingFrameHook = &TextModuleFrameHook;
    GetGlobalCallbacks().sceneLoadOperationFinished.Register(&FlushGenerators);
}

void CleanupTextModule()
{
    using namespace TextRendering;
    if (g_Module == nullptr)
        return;
    SetBuiltinFontProvider(nullptr);
    // Cleared only if still ours, so a hook installed by someone else survives.
    if (TextRenderingFrameHook == &TextModuleFrameHook)
        TextRenderingFrameHook = nullptr;
    GetGlobalCallbacks().sceneLoadOperationFinished.Unregister(&FlushGenerators);
    // Placement new built the object, so it is destroyed by hand and its memory goes back to the
    // same label.
    g_Module->~TextRenderingModule();
    ZZ_FREE(kMemFont, g_Module);
    g_Module = nullptr;
    // The cache is separate from the module object and needs its own flush, here after both
    // callbacks that reach it are unhooked.
    TextMeshGenerator::Flush();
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
    TextRenderingPrivate::TextMesh::RegisterClass();
}

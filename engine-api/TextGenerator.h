#pragma once

// ZazavEngine.TextGenerator: a string and a settings record turned into
// glyph quads, cursor positions and line records by the engine's text
// generation. The managed side validates the settings against the font,
// keeps a one-entry cache keyed on the last text and settings, fills its
// result lists on their first read after a generation and reports errors.
// Also the UI vertex, character and line records (the font is engine-api/Font.h).

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/Font.h"
#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Object.h"
#include "engine-api/Rect.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "engine-api/Vector4.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
struct UIVertex
{
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;
};

struct UICharInfo
{
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    Vector2 cursorPos;
    float charWidth;
};

struct UILineInfo
{
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    int32_t startCharIdx;
    int32_t height;
    float topY;
};

// Text generation error flags.
enum : int32_t
{
    kTextGenerationErrorNone = 0,
    kTextGenerationErrorCustomSizeOnNonDynamicFont = 1,
    kTextGenerationErrorCustomStyleOnNonDynamicFont = 2,
    kTextGenerationErrorNoFont = 4,
};

struct TextGenerationSettings
{
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    Font* font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    int32_t fontStyle;
    int32_t textAnchor;
    bool alignByGeometry;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    int32_t verticalOverflow;
    int32_t horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds;

    static bool CompareColors(Color left, Color right);
    static bool CompareVector2(Vector2 left, Vector2 right);
    // Field by field, the float ones approximately, the font last.
    bool Equals(TextGenerationSettings other);
    bool EqualsBoxed(script::Object* other);
};
struct TextGenerationSettingsNative
{
};
// The font field is a reference: neither direction copies anything.
void TextGenerationSettings_ToNative(const TextGenerationSettings& managed, TextGenerationSettingsNative& native);
void TextGenerationSettings_FromNative(const TextGenerationSettingsNative& native, TextGenerationSettings& managed);
void TextGenerationSettings_Cleanup(TextGenerationSettingsNative& native);

class TextGenerator;
// clang-format off
#define ZZ_TEXTGENERATOR_INTERNAL_CALLS(ICALL)                                                                         \
    ICALL(s_Init, "ZazavEngine.TextGenerator::Init()", void(TextGenerator*))                                           \
    ICALL(s_Dispose_cpp, "ZazavEngine.TextGenerator::Dispose_cpp()", void(TextGenerator*))                             \
    ICALL(s_INTERNAL_CALL_Populate_Internal_cpp,                                                                       \
          "ZazavEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(ZazavEngine.TextGenerator,System.String,"    \
          "ZazavEngine.Font,ZazavEngine.Color&,System.Int32,System.Single,System.Single,ZazavEngine.FontStyle,"        \
          "System.Boolean,System.Boolean,System.Int32,System.Int32,ZazavEngine.VerticalWrapMode,"                      \
          "ZazavEngine.HorizontalWrapMode,System.Boolean,ZazavEngine.TextAnchor,System.Single,System.Single,"          \
          "System.Single,System.Single,System.Boolean,System.Boolean,ZazavEngine.TextGenerationError&)",               \
          int32_t(TextGenerator*, script::String*, Font*, const Color*, int32_t, float, float, int32_t, int32_t,       \
                  int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, float, float, float, float, int32_t,  \
                  int32_t, int32_t*))                                                                                  \
    ICALL(s_INTERNAL_get_rectExtents, "ZazavEngine.TextGenerator::INTERNAL_get_rectExtents(ZazavEngine.Rect&)",        \
          void(TextGenerator*, Rect*))                                                                                 \
    ICALL(s_GetVerticesInternal, "ZazavEngine.TextGenerator::GetVerticesInternal(System.Object)",                      \
          void(TextGenerator*, script::Object*))                                                                       \
    ICALL(s_GetCharactersInternal, "ZazavEngine.TextGenerator::GetCharactersInternal(System.Object)",                  \
          void(TextGenerator*, script::Object*))                                                                       \
    ICALL(s_GetLinesInternal, "ZazavEngine.TextGenerator::GetLinesInternal(System.Object)",                            \
          void(TextGenerator*, script::Object*))                                                                       \
    ICALL(s_get_characterCount, "ZazavEngine.TextGenerator::get_characterCount()", int32_t(TextGenerator*))            \
    ICALL(s_get_lineCount, "ZazavEngine.TextGenerator::get_lineCount()", int32_t(TextGenerator*))
// clang-format on

class TextGenerator : public HandleObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_TEXTGENERATOR_INTERNAL_CALLS)
    ~TextGenerator() override { engine_api::FinalizeFromCollector(*this); }

    static constexpr int32_t kDefaultCapacity = 50;
    static TextGenerator* New(int32_t initialCapacity = kDefaultCapacity);
    void Construct() { ConstructWithCapacity(kDefaultCapacity); }
    void ConstructWithCapacity(int32_t initialCapacity);

    // Dispose_cpp releases the native generator and leaves the pointer; the
    // pointer is cleared here, so a later collection releases nothing.
    void Dispose()
    {
        s_Dispose_cpp(this);
        m_Ptr = nullptr;
    }
    void Finalize()
    {
        engine_api::RunHandleFinalizer([&] { Dispose(); }, [] {});
    }

    void Invalidate() { m_HasGenerated = false; }
    void GetVertices(script::List<UIVertex>* vertices) { s_GetVerticesInternal(this, vertices); }
    void GetCharacters(script::List<UICharInfo>* characters) { s_GetCharactersInternal(this, characters); }
    void GetLines(script::List<UILineInfo>* lines) { s_GetLinesInternal(this, lines); }
    script::List<UIVertex>* get_verts();
    script::List<UICharInfo>* get_characters();
    script::List<UILineInfo>* get_lines();
    Rect get_rectExtents()
    {
        Rect result{};
        s_INTERNAL_get_rectExtents(this, &result);
        return result;
    }
    int32_t get_characterCount() { return s_get_characterCount(this); }
    int32_t get_characterCountVisible() { return get_characterCount() - 1; }
    int32_t get_lineCount() { return s_get_lineCount(this); }

    bool Populate(script::String* text, TextGenerationSettings settings)
    {
        return PopulateWithError(text, settings) == kTextGenerationErrorNone;
    }
    bool PopulateWithErrors(script::String* text, TextGenerationSettings settings, ZazavEngine::Object* context);
    int32_t PopulateWithError(script::String* text, TextGenerationSettings settings);
    int32_t PopulateAlways(script::String* text, TextGenerationSettings settings);
    float GetPreferredWidth(script::String* text, TextGenerationSettings settings);
    float GetPreferredHeight(script::String* text, TextGenerationSettings settings);
    static TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);

    // Fields after the native pointer, in the managed order.
    script::String* m_LastString = nullptr;
    TextGenerationSettings m_LastSettings{};
    bool m_HasGenerated = false;
    int32_t m_LastValid = kTextGenerationErrorNone;
    script::List<UIVertex>* m_Verts = nullptr;
    script::List<UICharInfo>* m_Characters = nullptr;
    script::List<UILineInfo>* m_Lines = nullptr;
    bool m_CachedVerts = false;
    bool m_CachedCharacters = false;
    bool m_CachedLines = false;
};
struct TextGeneratorNative
{
};
void TextGenerator_ToNative(const TextGenerator& managed, TextGeneratorNative& native);
void TextGenerator_FromNative(const TextGeneratorNative& native, TextGenerator& managed);
void TextGenerator_Cleanup(TextGeneratorNative& native);

void RegisterUIVertex(script::ImageBuilder& image);
void RegisterUICharInfo(script::ImageBuilder& image);
void RegisterUILineInfo(script::ImageBuilder& image);
void RegisterTextGenerationSettings(script::ImageBuilder& image);
void RegisterTextGenerator(script::ImageBuilder& image);
} // namespace ZazavEngine

#include "engine-api/TextGenerator.h"

#include "engine-api/Debug.h"
#include "engine-api/Marshalling.h"
#include "engine-api/MathUtil.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
const char kSizeAndStyleWarning[] =
    "Font size and style overrides are only supported for dynamic fonts. Font '{0}' is not dynamic.";
const char kBestFitWarning[] = "BestFit is only supported for dynamic fonts. Font '{0}' is not dynamic.";
const char kCustomSizeError[] = "Font '{0}' is not dynamic, which is required to override its size";
const char kCustomStyleError[] = "Font '{0}' is not dynamic, which is required to override its style";

bool SameText(script::String* a, script::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    const int32_t length = script::StringLength(a);
    if (length != script::StringLength(b))
        return false;
    const char16_t* x = script::StringChars(a);
    const char16_t* y = script::StringChars(b);
    for (int32_t i = 0; i < length; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

script::ArrayOf<script::Object*> OneArgument(script::Object* value)
{
    script::ArrayOf<script::Object*> args = script::ArrayOf<script::Object*>::New(1);
    args[0] = value;
    return args;
}

template <class T> script::List<T>* NewList(int32_t capacity)
{
    script::List<T>* list = script::List<T>::New();
    list->_items = script::ArrayOf<T>::New(capacity);
    return list;
}
} // namespace

// ---------------------------------------------------------------------------
// TextGenerationSettings

bool TextGenerationSettings::CompareColors(Color left, Color right)
{
    return MathUtil::ApproxEqual(left.r, right.r) && MathUtil::ApproxEqual(left.g, right.g) &&
           MathUtil::ApproxEqual(left.b, right.b) && MathUtil::ApproxEqual(left.a, right.a);
}

bool TextGenerationSettings::CompareVector2(Vector2 left, Vector2 right)
{
    return MathUtil::ApproxEqual(left.x, right.x) && MathUtil::ApproxEqual(left.y, right.y);
}

bool TextGenerationSettings::Equals(TextGenerationSettings other)
{
    return CompareColors(color, other.color) && fontSize == other.fontSize &&
           MathUtil::ApproxEqual(scaleFactor, other.scaleFactor) && resizeTextMinSize == other.resizeTextMinSize &&
           resizeTextMaxSize == other.resizeTextMaxSize && MathUtil::ApproxEqual(lineSpacing, other.lineSpacing) &&
           fontStyle == other.fontStyle && richText == other.richText && textAnchor == other.textAnchor &&
           alignByGeometry == other.alignByGeometry && resizeTextForBestFit == other.resizeTextForBestFit &&
           updateBounds == other.updateBounds && horizontalOverflow == other.horizontalOverflow &&
           verticalOverflow == other.verticalOverflow && CompareVector2(generationExtents, other.generationExtents) &&
           CompareVector2(pivot, other.pivot) && generateOutOfBounds == other.generateOutOfBounds &&
           ZazavEngine::Object::op_Equality(font, other.font);
}

bool TextGenerationSettings::EqualsBoxed(script::Object* other)
{
    if (other == nullptr || script::ObjectGetClass(other) != script::ClassOf<TextGenerationSettings>())
        return false;
    return Equals(*static_cast<TextGenerationSettings*>(script::Unbox(other)));
}

void TextGenerationSettings_ToNative(const TextGenerationSettings&, TextGenerationSettingsNative&)
{
    engine_api::RaiseReferenceFieldMarshal("font", "TextGenerationSettings");
}
void TextGenerationSettings_FromNative(const TextGenerationSettingsNative&, TextGenerationSettings&)
{
    engine_api::RaiseReferenceFieldMarshal("font", "TextGenerationSettings");
}
void TextGenerationSettings_Cleanup(TextGenerationSettingsNative&) {}

// ---------------------------------------------------------------------------
// TextGenerator

TextGenerator* TextGenerator::New(int32_t initialCapacity)
{
    auto* generator = static_cast<TextGenerator*>(script::ObjectNewOrRaise(script::ClassOf<TextGenerator>()));
    generator->ConstructWithCapacity(initialCapacity);
    return generator;
}

void TextGenerator::ConstructWithCapacity(int32_t initialCapacity)
{
    m_Verts = NewList<UIVertex>((initialCapacity + 1) * 4);
    m_Characters = NewList<UICharInfo>(initialCapacity + 1);
    m_Lines = NewList<UILineInfo>(20);
    s_Init(this);
}

script::List<UIVertex>* TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        m_CachedVerts = true;
    }
    return m_Verts;
}

script::List<UICharInfo>* TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

script::List<UILineInfo>* TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
{
    const bool live = ZazavEngine::Object::op_Implicit(settings.font);
    if (live && settings.font->get_dynamic())
        return settings;
    if (settings.fontSize != 0 || settings.fontStyle != 0)
    {
        if (live)
            Debug::LogWarningFormat(settings.font, script::StringNew(kSizeAndStyleWarning),
                                    OneArgument(settings.font->get_name()));
        settings.fontSize = 0;
        settings.fontStyle = 0;
    }
    if (settings.resizeTextForBestFit)
    {
        if (live)
            Debug::LogWarningFormat(settings.font, script::StringNew(kBestFitWarning),
                                    OneArgument(settings.font->get_name()));
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

int32_t TextGenerator::PopulateWithError(script::String* text, TextGenerationSettings settings)
{
    if (m_HasGenerated && SameText(text, m_LastString) && settings.Equals(m_LastSettings))
        return m_LastValid;
    return PopulateAlways(text, settings);
}

int32_t TextGenerator::PopulateAlways(script::String* text, TextGenerationSettings settings)
{
    m_LastString = text;
    m_HasGenerated = true;
    m_CachedVerts = m_CachedCharacters = m_CachedLines = false;
    m_LastSettings = settings;
    const TextGenerationSettings v = ValidatedSettings(settings);
    int32_t error = kTextGenerationErrorNone;
    if (!ZazavEngine::Object::op_Implicit(v.font))
        error = kTextGenerationErrorNoFont;
    else
        s_INTERNAL_CALL_Populate_Internal_cpp(
            this, text, v.font, &v.color, v.fontSize, v.scaleFactor, v.lineSpacing, v.fontStyle, v.richText ? 1 : 0,
            v.resizeTextForBestFit ? 1 : 0, v.resizeTextMinSize, v.resizeTextMaxSize, v.verticalOverflow,
            v.horizontalOverflow, v.updateBounds ? 1 : 0, v.textAnchor, v.generationExtents.x, v.generationExtents.y,
            v.pivot.x, v.pivot.y, v.generateOutOfBounds ? 1 : 0, v.alignByGeometry ? 1 : 0, &error);
    m_LastValid = error;
    return error;
}

bool TextGenerator::PopulateWithErrors(script::String* text, TextGenerationSettings settings, ZazavEngine::Object* context)
{
    const int32_t error = PopulateWithError(text, settings);
    if (error == kTextGenerationErrorNone)
        return true;
    if ((error & kTextGenerationErrorCustomSizeOnNonDynamicFont) != 0)
        Debug::LogErrorFormat(context, script::StringNew(kCustomSizeError), OneArgument(settings.font));
    if ((error & kTextGenerationErrorCustomStyleOnNonDynamicFont) != 0)
        Debug::LogErrorFormat(context, script::StringNew(kCustomStyleError), OneArgument(settings.font));
    return false;
}

float TextGenerator::GetPreferredWidth(script::String* text, TextGenerationSettings settings)
{
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithError(text, settings);
    return get_rectExtents().m_Width;
}

float TextGenerator::GetPreferredHeight(script::String* text, TextGenerationSettings settings)
{
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithError(text, settings);
    return get_rectExtents().m_Height;
}

void TextGenerator_ToNative(const TextGenerator&, TextGeneratorNative&)
{
    engine_api::RaiseUnmarshallableField("m_LastSettings", "TextGenerator");
}
void TextGenerator_FromNative(const TextGeneratorNative&, TextGenerator&)
{
    engine_api::RaiseUnmarshallableField("m_LastSettings", "TextGenerator");
}
void TextGenerator_Cleanup(TextGeneratorNative&) {}

// ---------------------------------------------------------------------------
// Registration

void RegisterUIVertex(script::ImageBuilder& image)
{
    image.ValueType<UIVertex>("ZazavEngine", "UIVertex")
        .Field("position", &UIVertex::position)
        .Field("normal", &UIVertex::normal)
        .Field("color", &UIVertex::color)
        .Field("uv0", &UIVertex::uv0)
        .Field("uv1", &UIVertex::uv1)
        .Field("tangent", &UIVertex::tangent);
}

void RegisterUICharInfo(script::ImageBuilder& image)
{
    image.ValueType<UICharInfo>("ZazavEngine", "UICharInfo")
        .Field("cursorPos", &UICharInfo::cursorPos)
        .Field("charWidth", &UICharInfo::charWidth);
}

void RegisterUILineInfo(script::ImageBuilder& image)
{
    image.ValueType<UILineInfo>("ZazavEngine", "UILineInfo")
        .Field("startCharIdx", &UILineInfo::startCharIdx)
        .Field("height", &UILineInfo::height)
        .Field("topY", &UILineInfo::topY);
}

void RegisterTextGenerationSettings(script::ImageBuilder& image)
{
    using S = TextGenerationSettings;
    image.ValueType<S>("ZazavEngine", "TextGenerationSettings")
        .Field("font", &S::font)
        .Field("color", &S::color)
        .Field("fontSize", &S::fontSize)
        .Field("lineSpacing", &S::lineSpacing)
        .Field("richText", &S::richText)
        .Field("scaleFactor", &S::scaleFactor)
        .Field("fontStyle", &S::fontStyle)
        .Field("textAnchor", &S::textAnchor)
        .Field("alignByGeometry", &S::alignByGeometry)
        .Field("resizeTextForBestFit", &S::resizeTextForBestFit)
        .Field("resizeTextMinSize", &S::resizeTextMinSize)
        .Field("resizeTextMaxSize", &S::resizeTextMaxSize)
        .Field("updateBounds", &S::updateBounds)
        .Field("verticalOverflow", &S::verticalOverflow)
        .Field("horizontalOverflow", &S::horizontalOverflow)
        .Field("generationExtents", &S::generationExtents)
        .Field("pivot", &S::pivot)
        .Field("generateOutOfBounds", &S::generateOutOfBounds)
        .Method("CompareColors", &S::CompareColors, script::kMethodPrivate)
        .Method("CompareVector2", &S::CompareVector2, script::kMethodPrivate)
        .Method("Equals", &S::Equals)
        .VirtualMethod("Equals", &S::EqualsBoxed);
}

void RegisterTextGenerator(script::ImageBuilder& image)
{
    using G = TextGenerator;
    constexpr uint32_t kCtor =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    image.Class<G>("ZazavEngine", "TextGenerator")
        .Sealed()
        .Implements(script::ClassFromName(script::GetCorlib(), "System", "IDisposable"))
        .Field("m_Ptr", &G::m_Ptr, script::kFieldPrivate)
        .Field("m_LastString", &G::m_LastString, script::kFieldPrivate)
        .Field("m_LastSettings", &G::m_LastSettings, script::kFieldPrivate)
        .Field("m_HasGenerated", &G::m_HasGenerated, script::kFieldPrivate)
        .Field("m_LastValid", &G::m_LastValid, script::kFieldPrivate)
        .Field("m_Verts", &G::m_Verts, script::kFieldPrivate)
        .Field("m_Characters", &G::m_Characters, script::kFieldPrivate)
        .Field("m_Lines", &G::m_Lines, script::kFieldPrivate)
        .Field("m_CachedVerts", &G::m_CachedVerts, script::kFieldPrivate)
        .Field("m_CachedCharacters", &G::m_CachedCharacters, script::kFieldPrivate)
        .Field("m_CachedLines", &G::m_CachedLines, script::kFieldPrivate)
        .Method(".ctor", &G::Construct, kCtor)
        .Method(".ctor", &G::ConstructWithCapacity, kCtor)
        .VirtualMethod("Dispose", &G::Dispose)
        .Method("Finalize", &G::Finalize, script::kMethodFamily | script::kMethodVirtual)
        .Method("Invalidate", &G::Invalidate)
        .Method("GetVertices", &G::GetVertices)
        .Method("GetCharacters", &G::GetCharacters)
        .Method("GetLines", &G::GetLines)
        .Property("verts", &G::get_verts)
        .Property("characters", &G::get_characters)
        .Property("lines", &G::get_lines)
        .Property("rectExtents", &G::get_rectExtents)
        .Property("characterCount", &G::get_characterCount)
        .Property("characterCountVisible", &G::get_characterCountVisible)
        .Property("lineCount", &G::get_lineCount)
        .Method("Populate", &G::Populate)
        .Method("PopulateWithErrors", &G::PopulateWithErrors)
        .Method("PopulateWithError", &G::PopulateWithError, script::kMethodPrivate)
        .Method("PopulateAlways", &G::PopulateAlways, script::kMethodPrivate)
        .Method("GetPreferredWidth", &G::GetPreferredWidth)
        .Method("GetPreferredHeight", &G::GetPreferredHeight)
        .Method("ValidatedSettings", &G::ValidatedSettings, script::kMethodPrivate);
}
} // namespace ZazavEngine

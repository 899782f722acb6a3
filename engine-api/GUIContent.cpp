/*
 * Builds the bundles of text, image and tooltip that controls draw, and registers them and the
 * clip stack with the script runtime. A control given a plain string or texture goes through a
 * Temp method, which refills one long-lived object and returns it, so the value lasts until the
 * next wrap of that kind. StaticConstruct makes those objects, so TempText, TempImage and
 * ClearTemporaries initialise the class before touching them. TempTexts returns separate objects
 * instead, because a toolbar needs its texts side by side.
 */
#include "engine-api/GUIContent.h"

#include "engine-api/Marshalling.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// One empty string for every wrap: a wrap allocates nothing.
script::String* Empty()
{
    // Made on first use, since StaticConstruct already needs the string while it builds the shared
    // contents.
    if (GUIContent::s_EmptyString == nullptr)
        GUIContent::s_EmptyString = script::StringNew("");
    return GUIContent::s_EmptyString;
}
} // namespace

void GUIContent::Construct()
{
    m_Text = Empty();
    m_Image = nullptr;
    m_Tooltip = Empty();
}

void GUIContent::ConstructText(script::String* text)
{
    // The text is stored as given, so a null stays null; just the tooltip gets the empty string.
    m_Text = text;
    m_Image = nullptr;
    m_Tooltip = Empty();
}

void GUIContent::ConstructFull(script::String* text, Texture* image, script::String* tooltip)
{
    m_Text = text;
    m_Image = image;
    m_Tooltip = tooltip;
}

void GUIContent::ConstructCopy(GUIContent* other)
{
    if (other == nullptr)
        script::RaiseNullReference(nullptr);
    // A shallow copy: both contents then refer to the same strings and texture.
    m_Text = other->m_Text;
    m_Image = other->m_Image;
    m_Tooltip = other->m_Tooltip;
}

GUIContent* GUIContent::New(script::String* text)
{
    auto* content = script::New<GUIContent>();
    content->ConstructText(text);
    return content;
}

void GUIContent::StaticConstruct()
{
    auto empty = [] {
        auto* c = script::New<GUIContent>();
        c->Construct();
        return c;
    };
    s_Text = empty();
    s_Image = empty();
    s_TextImage = empty();
    // Kept apart from the temporaries, because the group code in GUI and GUILayout recognises "no
    // content" by comparing pointers with this object.
    s_None = New(Empty());
}

GUIContent* GUIContent::TempText(script::String* text)
{
    // s_Text is null until StaticConstruct has run, so initialisation has to come before the first
    // write.
    script::ClassInit(script::ClassOf<GUIContent>());
    // Wrapping "A" and then "B" returns the same pointer twice, and both holders then read "B".
    s_Text->m_Text = text;
    s_Text->m_Tooltip = Empty();
    return s_Text;
}

GUIContent* GUIContent::TempImage(Texture* image)
{
    script::ClassInit(script::ClassOf<GUIContent>());
    // m_Text is left alone here; Construct set it to the empty string.
    s_Image->m_Image = image;
    s_Image->m_Tooltip = Empty();
    return s_Image;
}

script::ArrayOf<GUIContent*> GUIContent::TempTexts(script::ArrayOf<script::String*> texts)
{
    if (!texts)
        script::RaiseNullReference(nullptr);
    auto out = script::ArrayOf<GUIContent*>::New(texts.Length());
    // A null element becomes a content with null text, and an empty array gives an empty array.
    for (int32_t i = 0; i < texts.Length(); ++i)
        out[i] = New(texts[i]);
    return out;
}

void GUIContent::ClearTemporaries()
{
    script::ClassInit(script::ClassOf<GUIContent>());
    s_Text->m_Text = nullptr;
    s_Text->m_Tooltip = Empty();
    s_Image->m_Image = nullptr;
    s_Image->m_Tooltip = Empty();
    s_TextImage->m_Text = nullptr;
    s_TextImage->m_Image = nullptr;
}

void RegisterGUIContent(script::ImageBuilder& image)
{
    constexpr uint32_t kCtor =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    constexpr uint32_t kShared = script::kFieldPrivate | script::kFieldStatic;
    // The .ctor entries share one name and are told apart by signature, as are the Temp overloads.
    image.Class<GUIContent>("ZazavEngine", "GUIContent")
        .Serializable()
        .Field("m_Text", &GUIContent::m_Text, script::kFieldPrivate)
        .Field("m_Image", &GUIContent::m_Image, script::kFieldPrivate)
        .Field("m_Tooltip", &GUIContent::m_Tooltip, script::kFieldPrivate)
        .Static("s_Text", &GUIContent::s_Text, kShared)
        .Static("s_Image", &GUIContent::s_Image, kShared)
        .Static("s_TextImage", &GUIContent::s_TextImage, kShared)
        .Static("s_EmptyString", &GUIContent::s_EmptyString, kShared)
        .Static("none", &GUIContent::s_None, script::kFieldPublic | script::kFieldStatic)
        .StaticConstructor(&GUIContent::StaticConstruct)
        .Constructor(&GUIContent::Construct)
        .Method(".ctor", &GUIContent::ConstructText, kCtor)
        .Method(".ctor", &GUIContent::ConstructFull, kCtor)
        .Method(".ctor", &GUIContent::ConstructCopy, kCtor)
        .Property("text", &GUIContent::get_text, &GUIContent::set_text)
        .Property("image", &GUIContent::get_image, &GUIContent::set_image)
        .Property("tooltip", &GUIContent::get_tooltip, &GUIContent::set_tooltip)
        .Method("Temp", &GUIContent::TempText)
        .Method("Temp", &GUIContent::TempImage)
        .Method("Temp", &GUIContent::TempTexts)
        .Method("ClearTemporaries", &GUIContent::ClearTemporaries);
}

void RegisterGUIClip(script::ImageBuilder& image)
{
    image.Class<GUIClip>("ZazavEngine", "GUIClip")
        .Method(ZZ_MEMBER(GUIClip, Push))
        .Method(ZZ_MEMBER(GUIClip, Pop));
}

// Has no members, as both conversions raise before anything could be written.
struct GUIContentNative
{
};

// Declared [[noreturn]] in the header, so the raise must never come back here.
void GUIContentToNative(const GUIContent&, GUIContentNative*)
{
    engine_api::RaiseReferenceFieldMarshal("m_Image", "GUIContent");
}

void GUIContentFromNative(const GUIContentNative*, GUIContent&)
{
    engine_api::RaiseReferenceFieldMarshal("m_Image", "GUIContent");
}
} // namespace ZazavEngine

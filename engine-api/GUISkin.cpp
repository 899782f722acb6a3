/*
 * Keeps a GUI skin's twenty built-in styles and its custom styles in one table looked up by
 * case-folded name. The font and style setters shown here end in Apply, which rebuilds the whole
 * table, while a skin that has no table yet gets one at its first lookup or enumeration. Lookups
 * scan the table, and GetStyle falls back to an error style shared between skins when the name is
 * missing. MakeCurrent selects the skin that GUI code draws with, passes on its font and tells the
 * listeners. The last function registers the class, its serialized fields and the related GUI
 * classes with the script runtime.
 */
#include "engine-api/GUISkin.h"

#include <string>

#include "engine-api/Attributes.h"
#include "engine-api/Debug.h"
#include "engine-api/Event.h"
#include "engine-api/GUILayout.h"
#include "engine-api/GUILayoutUtility.h"
#include "engine-api/GUITextField.h"
#include "engine-api/TextEditor.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// Indexed by slot minus one, so the order has to match the field list in BuiltinField: slot 7 is
// "window" here and m_window there. Moving one entry alone would file styles under the wrong
// names.
const char* const GUISkin::kBuiltinKeys[kBuiltinCount] = {
    "box",
    "button",
    "toggle",
    "label",
    "textfield",
    "textarea",
    "window",
    "horizontalslider",
    "horizontalsliderthumb",
    "verticalslider",
    "verticalsliderthumb",
    "horizontalscrollbar",
    "horizontalscrollbarthumb",
    "horizontalscrollbarleftbutton",
    "horizontalscrollbarrightbutton",
    "verticalscrollbar",
    "verticalscrollbarthumb",
    "verticalscrollbarupbutton",
    "verticalscrollbardownbutton",
    "scrollview",
};

namespace
{
// The table's key: an ordinal match without regard to case folds each UTF-16
// unit's ASCII and Latin-1 letters; other units compare as they are.
std::u16string FoldKey(script::String* name)
{
    // A null name raises a null-argument error naming "key", whichever public method it was passed
    // to.
    if (name == nullptr)
        script::RaiseArgumentNull("key");
    const char16_t* chars = script::StringChars(name);
    std::u16string key(chars, chars + script::StringLength(name));
    // Adding 32 maps 'B' (0x42) to 'b' (0x62) and 0xC9 to 0xE9. 0xD7 is left out because it is the
    // multiplication sign, and adding 32 would turn it into the division sign, 0xF7.
    for (char16_t& c : key)
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = char16_t(c + 32);
    return key;
}

// The form for the built-in keys: it widens each char to one UTF-16 unit and folds A to Z only, so
// its input must be non-null ASCII to compare equal with the other overload's result.
std::u16string FoldKey(const char* ascii)
{
    std::u16string key;
    for (const char* p = ascii; *p != '\0'; ++p)
        key.push_back(char16_t(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p));
    return key;
}
} // namespace

// Leaves the built-in style fields alone and the table unbuilt; BuildStyleCache fills both in when
// first needed.
void GUISkin::Construct()
{
    m_Settings = script::New<GUISettings>();
    m_Settings->Construct();
    m_Styles.clear();
    m_StylesBuilt = false;
    ScriptableObject::Construct();
    // The single element starts out null, which BuildStyleCache skips, so a new skin has an array
    // but contributes no custom style.
    m_CustomStyles = script::ArrayOf<GUIStyle*>::New(1);
}

// Maps a slot from 1 to kBuiltinCount to its member. The returned reference is to the member
// itself, not to the local pointer array, so it stays valid after the return and can be assigned
// through.
GUIStyle*& GUISkin::BuiltinField(int32_t slot)
{
    GUIStyle** fields[kBuiltinCount] = {&m_box,
                                        &m_button,
                                        &m_toggle,
                                        &m_label,
                                        &m_textField,
                                        &m_textArea,
                                        &m_window,
                                        &m_horizontalSlider,
                                        &m_horizontalSliderThumb,
                                        &m_verticalSlider,
                                        &m_verticalSliderThumb,
                                        &m_horizontalScrollbar,
                                        &m_horizontalScrollbarThumb,
                                        &m_horizontalScrollbarLeftButton,
                                        &m_horizontalScrollbarRightButton,
                                        &m_verticalScrollbar,
                                        &m_verticalScrollbarThumb,
                                        &m_verticalScrollbarUpButton,
                                        &m_verticalScrollbarDownButton,
                                        &m_ScrollView};
    // Slots count from 1, so 0 is rejected along with anything above kBuiltinCount before the
    // array is indexed.
    if (slot < 1 || slot > kBuiltinCount)
        script::RaiseArgumentOutOfRange("slot");
    return *fields[slot - 1];
}

// The default font is global to GUIStyle, so it follows this change only when this skin is the
// current one; another skin's font takes effect when MakeCurrent runs.
void GUISkin::set_font(Font* font)
{
    m_Font = font;
    if (Object::op_Equality(this, s_Current))
        GUIStyle::SetDefaultFont(font);
    Apply();
}

// Passing null does not leave the slot empty: the rebuild in Apply puts a newly constructed style
// there.
void GUISkin::SetBuiltin(int32_t slot, GUIStyle* style)
{
    BuiltinField(slot) = style;
    Apply();
}

void GUISkin::set_customStyles(script::ArrayOf<GUIStyle*> styles)
{
    m_CustomStyles = styles;
    Apply();
}

// A null custom-style array is only logged; the rebuild still runs and enters the built-in styles
// alone.
void GUISkin::Apply()
{
    if (m_CustomStyles.Get() == nullptr)
        Debug::Log(script::StringNew("GUISkin: there is no custom-style array; the table holds the built-in styles."));
    BuildStyleCache();
}

// Rebuilds the table from the fields in full. Keys are copied out of the style names, so renaming
// a custom style or replacing an array element later goes unnoticed by lookups until this runs
// again.
void GUISkin::BuildStyleCache()
{
    // Every slot gets a style first, because the naming loop below calls set_name on each one
    // without a null check.
    for (int32_t slot = 1; slot <= kBuiltinCount; ++slot)
        if (BuiltinField(slot) == nullptr)
        {
            GUIStyle* style = script::New<GUIStyle>();
            style->Construct();
            BuiltinField(slot) = style;
        }
    // Collected in a local so that a raise on a custom style's null name leaves the previous table
    // in place.
    std::vector<Entry> table;
    // Keeps keys unique. A custom style named "Button" folds to "button" and takes over the
    // built-in entry at index 1, while the m_button field still holds the original style.
    auto enter = [&](std::u16string key, GUIStyle* style) {
        for (Entry& e : table)
            if (e.key == key)
            {
                e.style = style; // a later style wins, the key keeps its place
                return;
            }
        table.push_back({std::move(key), style});
    };
    // Slot 7, the window, goes in ahead of the text field and text area. The built-in keys are all
    // different, so this affects only the order in which styles are enumerated, not what a lookup
    // finds.
    const int32_t order[kBuiltinCount] = {1, 2, 3, 4, 7, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    for (int32_t slot : order)
    {
        GUIStyle* style = BuiltinField(slot);
        enter(FoldKey(kBuiltinKeys[slot - 1]), style);
        // Each build writes the key back as the style's name, so any other name given to a
        // built-in style is lost here.
        style->set_name(script::StringNew(kBuiltinKeys[slot - 1]));
    }
    // Custom styles come after the built-in ones so that they win when names match.
    if (m_CustomStyles.Get() != nullptr)
        for (int32_t i = 0; i < m_CustomStyles.Length(); ++i)
            if (GUIStyle* style = m_CustomStyles[i]; style != nullptr)
                enter(FoldKey(style->get_name()), style);
    m_Styles = std::move(table);
    m_StylesBuilt = true;
    // Mirrors the table index for index in a script array, which is what GetStyles returns. A new
    // array is allocated for each build, so an enumerator already running keeps walking the old
    // one.
    m_StyleRoots = script::ArrayOf<GUIStyle*>::New(int32_t(m_Styles.size()));
    for (size_t i = 0; i < m_Styles.size(); ++i)
        m_StyleRoots[int32_t(i)] = m_Styles[i].style;
    // The error style is static, so every skin's build sets the same object again to red text and
    // stretching height, undoing changes made to those two settings.
    GUIStyle* error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color{1.0f, 0.0f, 0.0f, 1.0f});
}

// Returns null for an unknown name without logging; GetStyle adds the warning and the fallback. A
// null name on a live skin raises from FoldKey.
GUIStyle* GUISkin::FindStyle(script::String* styleName)
{
    // Tested before the lazy build, so a destroyed skin is reported and its table is not rebuilt.
    if (!Object::op_Implicit(this))
    {
        Debug::LogError(script::StringNew("GUISkin.FindStyle: the skin has been destroyed."));
        return nullptr;
    }
    if (!m_StylesBuilt)
        BuildStyleCache();
    const std::u16string key = FoldKey(styleName);
    for (const Entry& e : m_Styles)
        if (e.key == key)
            return e.style;
    return nullptr;
}

// Returns the shared error style instead of null when nothing matches, so changing a returned
// style after a misspelt name affects every skin's fallback.
GUIStyle* GUISkin::GetStyle(script::String* styleName)
{
    if (GUIStyle* style = FindStyle(styleName))
        return style;
    const char16_t* chars = script::StringChars(styleName);
    std::u16string text = u"GUISkin.GetStyle: no style '";
    text.append(chars, chars + script::StringLength(styleName));
    text += u"' in skin '";
    // The name is read only while the skin is alive; for a destroyed skin the message shows empty
    // quotes.
    if (script::String* name = Object::op_Implicit(this) ? get_name() : nullptr)
        text.append(script::StringChars(name), script::StringChars(name) + script::StringLength(name));
    text += u"', event type ";
    Event* current = Event::get_current();
    // Outside event handling there may be no current event, and the message then says "none" in
    // place of the raw type number.
    const std::string type = current != nullptr ? std::to_string(current->get_type()) : std::string("none");
    text.append(type.begin(), type.end());
    Debug::LogWarning(script::StringNewUTF16(text.data(), int32_t(text.size())));
    return get_error();
}

void GUISkin::MakeCurrent()
{
    // The skin and the default font are switched before the delegate runs, so listeners already
    // see the new state.
    s_Current = this;
    GUIStyle::SetDefaultFont(m_Font);
    if (m_SkinChanged != nullptr)
    {
        // The delegate's exception is caught in a local and raised again for the caller. The
        // switch is not undone: the skin stays current even when a listener fails.
        script::Object* exception = nullptr;
        script::DelegateInvoke(m_SkinChanged, nullptr, &exception);
        if (exception != nullptr)
            script::Raise(exception);
    }
}

script::ArrayOf<GUIStyle*> GUISkin::GetStyles()
{
    if (!m_StylesBuilt)
        BuildStyleCache();
    return m_StyleRoots;
}

// The enumerator holds the array as it was at this call, so rebuilding the skin during a loop does
// not change what the loop visits.
GUISkin::Enumerator* GUISkin::GetEnumerator()
{
    auto* e = script::New<Enumerator>();
    e->styles = GetStyles();
    return e;
}

script::Object* GUISkin::Enumerator::get_Current()
{
    // Covers both ends: an index below zero before the first step and one past the last element
    // after the end.
    if (currentIndex < 0 || currentIndex >= styles.Length())
        script::RaiseCorlib("System", "InvalidOperationException", "Enumeration has not started or has ended.");
    return styles[currentIndex];
}

// Creates the style on first use, but its red text comes from BuildStyleCache; until some skin has
// built its table this is a plain style.
GUIStyle* GUISkin::get_error()
{
    if (s_Error == nullptr)
    {
        s_Error = script::New<GUIStyle>();
        s_Error->Construct();
    }
    return s_Error;
}

void RegisterGUISkin(script::ImageBuilder& image)
{
    using C = GUISkin;
    constexpr uint32_t kStored = script::kFieldPrivate;
    constexpr uint32_t kTransient = script::kFieldPrivate | script::kFieldNotSerialized;
    // Listeners left from an earlier registration are dropped, so the event starts empty.
    C::m_SkinChanged = nullptr;
    // Either lookup may yield null, in which case the matching Implements call below is skipped
    // and registration carries on.
    script::Class* enumerable = script::ClassFromName(script::GetCorlib(), "System.Collections", "IEnumerable");
    script::Class* enumerator = script::ClassFromName(script::GetCorlib(), "System.Collections", "IEnumerator");
    RegisterGUISettingsFields();
    script::ClassBuilder b = image.Class<C>("ZazavEngine", "GUISkin");
    image.Delegate<void()>("ZazavEngine", "GUISkin/SkinChangedDelegate");
    using E = C::Enumerator;
    script::ClassBuilder nested = image.Class<E>("ZazavEngine", "GUISkin/Enumerator").Sealed();
    if (enumerator != nullptr)
        nested.Implements(enumerator);
    nested.Field("styles", &E::styles, script::kFieldPrivate)
        .Field("currentIndex", &E::currentIndex, script::kFieldPrivate)
        .Property("Current", &E::get_Current)
        .VirtualMethod("MoveNext", &E::MoveNext)
        .VirtualMethod("Reset", &E::Reset);
    if (enumerable != nullptr)
        b.Implements(enumerable);
    // Each Attribute call applies to the field named just before it, so a new field needs its
    // SerializeField directly after it. The style fields are private and persist through that
    // attribute, whereas m_StyleRoots is marked as not serialized because a build derives it from
    // them.
    b.Parent<ScriptableObject>()
        .Serializable()
        .Field("m_Font", &C::m_Font, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_box", &C::m_box, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_button", &C::m_button, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_toggle", &C::m_toggle, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_label", &C::m_label, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_textField", &C::m_textField, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_textArea", &C::m_textArea, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_window", &C::m_window, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_horizontalSlider", &C::m_horizontalSlider, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_horizontalSliderThumb", &C::m_horizontalSliderThumb, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_verticalSlider", &C::m_verticalSlider, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_verticalSliderThumb", &C::m_verticalSliderThumb, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_horizontalScrollbar", &C::m_horizontalScrollbar, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_horizontalScrollbarThumb", &C::m_horizontalScrollbarThumb, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_horizontalScrollbarLeftButton", &C::m_horizontalScrollbarLeftButton, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_horizontalScrollbarRightButton", &C::m_horizontalScrollbarRightButton, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_verticalScrollbar", &C::m_verticalScrollbar, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_verticalScrollbarThumb", &C::m_verticalScrollbarThumb, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_verticalScrollbarUpButton", &C::m_verticalScrollbarUpButton, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_verticalScrollbarDownButton", &C::m_verticalScrollbarDownButton, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_ScrollView", &C::m_ScrollView, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_CustomStyles", &C::m_CustomStyles, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Attribute<ZazavEngine::FormerlySerializedAsAttribute>(
            []() -> script::Object* { return ZazavEngine::FormerlySerializedAsAttribute::New("customStyles"); })
        .Field("m_Settings", &C::m_Settings, kStored)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_StyleRoots", &C::m_StyleRoots, kTransient)
        .Static("current", &C::s_Current, script::kFieldPublic | script::kFieldStatic)
        .Static("ms_Error", &C::s_Error, script::kFieldPrivate | script::kFieldStatic)
        .Static("m_SkinChanged", &C::m_SkinChanged, script::kFieldPrivate | script::kFieldStatic)
        .Constructor(&C::Construct)
        .Method("OnEnable", &C::OnEnable, script::kMethodPrivate)
        .Property("font", &C::get_font, &C::set_font)
        .Property("box", &C::get_box, &C::set_box)
        .Property("button", &C::get_button, &C::set_button)
        .Property("toggle", &C::get_toggle, &C::set_toggle)
        .Property("label", &C::get_label, &C::set_label)
        .Property("textField", &C::get_textField, &C::set_textField)
        .Property("customStyles", &C::get_customStyles, &C::set_customStyles)
        .Property("settings", &C::get_settings)
        .Property("error", &C::get_error)
        .Method(ZZ_MEMBER(C, Apply))
        .Method(ZZ_MEMBER(C, BuildStyleCache))
        .Method(ZZ_MEMBER(C, FindStyle))
        .Method(ZZ_MEMBER(C, GetStyle))
        .Method(ZZ_MEMBER(C, MakeCurrent))
        .VirtualMethod("GetEnumerator", &C::GetEnumerator)
        .Method(ZZ_MEMBER(C, ClearStatics));
    // Registering the skin also registers these classes, so a caller must not register them
    // separately.
    RegisterGUIControls(image);
    RegisterGUILayoutClasses(image);
    RegisterGUILayout(image);
    RegisterGUIWindows(image);
    RegisterTextEditor(image);
    RegisterGUIStateStore(image);
}
} // namespace ZazavEngine

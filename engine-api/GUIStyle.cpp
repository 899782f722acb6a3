/*
 * Gives scripts their view of the engine's GUI style records. A GUIStyle holds a pointer to one
 * native record, and the GUIStyleState and RectOffset objects it hands out are wrappers over
 * pointers obtained from that record, made on first request and then kept in the style's fields.
 * Reads, writes, measuring and drawing go through the static s_ entry points, with results coming
 * back through the addresses of locals. A wrapper that has a source style borrows its memory, so
 * just the standalone ones release theirs when finalized. The closing functions describe the types
 * and their members to the script image.
 */
#include "engine-api/GUIStyle.h"

#include <atomic>
#include <cmath>

#include "engine-api/Debug.h"
#include "engine-api/Event.h"
#include "engine-api/GUISkin.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/Marshalling.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/ZazavString.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// ---- RectOffset ----

void RectOffset::ConstructForStyle(GUIStyle* sourceStyle, void* source)
{
    // The source style does more than name the origin: a non-null value marks m_Ptr as borrowed,
    // and Finalize reads it to decide whether to release the data.
    m_SourceStyle = sourceStyle;
    m_Ptr = source;
}

// script::New is called without arguments, so the constructor body is run as a separate step
// before the wrapper is handed out. GetOffset keeps the result in the style's field.
RectOffset* RectOffset::ForStyle(GUIStyle* sourceStyle, void* source)
{
    RectOffset* offset = script::New<RectOffset>();
    offset->ConstructForStyle(sourceStyle, source);
    return offset;
}

void RectOffset::Finalize()
{
    engine_api::RunHandleFinalizer(
        [&] {
            // An offset made for a style points into that style's record, which GUIStyle::Finalize
            // cleans up. Releasing it here as well would free memory the style still uses, so the
            // cleanup is limited to offsets without a source style.
            if (m_SourceStyle == nullptr)
                s_Cleanup(this);
        },
        [] {});
}

// The arithmetic is done by the engine from this offset's data. The rectangle is a by-value copy,
// so passing its address cannot change the caller's rectangle.
Rect RectOffset::Add(Rect rect)
{
    Rect out{};
    s_INTERNAL_CALL_Add(this, &rect, &out);
    return out;
}

// Counterpart of Add with the same calling pattern: a copied input, and a zeroed result for the
// engine to fill.
Rect RectOffset::Remove(Rect rect)
{
    Rect out{};
    s_INTERNAL_CALL_Remove(this, &rect, &out);
    return out;
}

script::String* RectOffset::ToString()
{
    // Format takes an array of objects, so each integer is boxed first. The array order must
    // follow the placeholders: left 1, right 2, top 3 and bottom 4 give "RectOffset (l:1 r:2 t:3
    // b:4)".
    auto args = script::ArrayOf<script::Object*>::New(4);
    const int32_t values[4] = {get_left(), get_right(), get_top(), get_bottom()};
    for (int32_t i = 0; i < 4; ++i)
        args[i] = script::Box(script::ClassOf<int32_t>(), &values[i]);
    return ZazavString::Format("RectOffset (l:{0} r:{1} t:{2} b:{3})", args);
}

// Empty because neither conversion below moves any data: both just raise the marshalling error for
// the reference field m_SourceStyle.
struct RectOffsetNative
{
};

void RectOffsetToNative(const RectOffset&, RectOffsetNative*)
{
    engine_api::RaiseReferenceFieldMarshal("m_SourceStyle", "RectOffset");
}

void RectOffsetFromNative(const RectOffsetNative*, RectOffset&)
{
    engine_api::RaiseReferenceFieldMarshal("m_SourceStyle", "RectOffset");
}

// ---- GUIStyleState ----

void GUIStyleState::ConstructForStyle(GUIStyle* style, void* source)
{
    m_SourceStyle = style;
    m_Ptr = source;
}

// The order matters: the background getter is handed the state object, so m_SourceStyle and m_Ptr
// have to be set before it is called. Its result is kept in m_Background, so a new wrapper starts
// out matching the record.
GUIStyleState* GUIStyleState::GetForStyle(GUIStyle* style, void* source)
{
    GUIStyleState* state = script::New<GUIStyleState>();
    state->ConstructForStyle(style, source);
    state->m_Background = s_GetBackgroundInternal(state);
    return state;
}

// Same steps as GetForStyle, but the background comes from the getter meant for deserialization.
// InternalOnAfterDeserialize uses this one; GetState uses the other.
GUIStyleState* GUIStyleState::ProduceFromDeserialization(GUIStyle* style, void* source)
{
    GUIStyleState* state = script::New<GUIStyleState>();
    state->ConstructForStyle(style, source);
    state->m_Background = s_GetBackgroundInternalFromDeserialization(state);
    return state;
}

void GUIStyleState::Finalize()
{
    engine_api::RunHandleFinalizer(
        [&] {
            // Same ownership rule as for RectOffset: a state that belongs to a style leaves the
            // memory to the style.
            if (m_SourceStyle == nullptr)
                s_Cleanup(this);
        },
        [] {});
}

void GUIStyleState::set_background(Texture2D* texture)
{
    // Two places hold the background, the native record and the m_Background reference. Both are
    // written here, since changing one alone would leave them disagreeing.
    s_SetBackgroundInternal(this, texture);
    m_Background = texture;
}

// ---- GUIStyle ----

void GUIStyle::Finalize()
{
    // No source style is tested here, unlike in the two wrapper classes: a style is the owner of
    // its record, and its state and offset wrappers point into it.
    engine_api::RunHandleFinalizer([&] { s_Cleanup(this); }, [] {});
}

// Made on the first call and then shared. All callers get the same object, so a property changed
// on it shows wherever this style is used.
GUIStyle* GUIStyle::get_none()
{
    if (s_None == nullptr)
    {
        s_None = script::New<GUIStyle>();
        s_None->Construct();
    }
    return s_None;
}

// Returns a reference to the field itself, so that callers can fill the cache in place. The same
// index is also passed to the engine, so the order of this list must agree with the engine's
// numbering. The "on" variants sit four places after their plain ones: 1 is m_Hover and 5 is
// m_OnHover. The caller must keep the index within 0 to kStateCount - 1.
GUIStyleState*& GUIStyle::StateField(int32_t index)
{
    GUIStyleState** fields[kStateCount] = {&m_Normal,   &m_Hover,   &m_Active,   &m_Focused,
                                           &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    return *fields[index];
}

// Works like StateField, with its own numbering: 0 border, 1 margin, 2 padding, 3 overflow. The
// registration below lists padding before margin, but that order has no bearing on these indices.
RectOffset*& GUIStyle::OffsetField(int32_t index)
{
    RectOffset** fields[kOffsetCount] = {&m_Border, &m_Margin, &m_Padding, &m_Overflow};
    return *fields[index];
}

GUIStyleState* GUIStyle::GetState(int32_t index)
{
    // A reference to the style's field, not a copy of the pointer: the assignment below is what
    // stores the wrapper, and later calls return that same object.
    GUIStyleState*& cached = StateField(index);
    if (cached == nullptr)
    {
        void* source = nullptr;
        s_INTERNAL_CALL_GetStyleStatePtr(this, index, &source);
        cached = GUIStyleState::GetForStyle(this, source);
    }
    return cached;
}

void GUIStyle::SetState(int32_t index, GUIStyleState* state)
{
    // The raise comes first because m_Ptr is read from the argument below.
    if (state == nullptr)
        script::RaiseNullReference(nullptr);
    // The data is copied into this style's state: a cached wrapper stays and
    // shows the copy.
    s_AssignStyleState(this, index, state->m_Ptr);
}

// The same fill-on-first-use scheme as GetState. An offset wrapper caches nothing from the record
// apart from the pointer, so there is no further value to fetch.
RectOffset* GUIStyle::GetOffset(int32_t index)
{
    RectOffset*& cached = OffsetField(index);
    if (cached == nullptr)
    {
        void* source = nullptr;
        s_INTERNAL_CALL_GetRectOffsetPtr(this, index, &source);
        cached = RectOffset::ForStyle(this, source);
    }
    return cached;
}

void GUIStyle::SetOffset(int32_t index, RectOffset* offset)
{
    if (offset == nullptr)
        script::RaiseNullReference(nullptr);
    // Just the argument's data pointer is handed over. The object passed in does not become this
    // style's wrapper, and the cached field is left as it was.
    s_AssignRectOffset(this, index, offset->m_Ptr);
}

namespace
{
// Counts over all styles, beside the per-style m_AfterDeserializeCalls. It is atomic so that
// increments made on different threads are not lost.
std::atomic<int64_t> g_AfterDeserializeCalls{0};
}

int64_t GUIStyle::AfterDeserializeCallCount()
{
    // Relaxed order is enough for a bare count. It promises nothing about other memory, so a
    // reader must not conclude from the number that some style's fields are ready to read.
    return g_AfterDeserializeCalls.load(std::memory_order_relaxed);
}

void GUIStyle::InternalOnAfterDeserialize()
{
    // Both counters go up before the font and the states are refreshed, so they count calls begun,
    // not calls finished.
    ++m_AfterDeserializeCalls;
    g_AfterDeserializeCalls.fetch_add(1, std::memory_order_relaxed);
    // m_FontInternal is a cached reference that is not serialized, so after a load it has to be
    // fetched again from the record.
    m_FontInternal = s_GetFontInternalDuringLoadingThread(this);
    // Every state wrapper is made again over the loaded record; the offset
    // wrappers point into the same record and stay.
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        // Unlike GetState, this overwrites a field that is already filled: an old wrapper's
        // m_Background was read before the load and could be out of date. A script that kept an
        // earlier state object therefore holds a different object from the one the style now
        // returns.
        void* source = nullptr;
        s_INTERNAL_CALL_GetStyleStatePtr(this, i, &source);
        StateField(i) = GUIStyleState::ProduceFromDeserialization(this, source);
    }
}

Vector2 GUIStyle::get_contentOffset()
{
    Vector2 v{};
    s_INTERNAL_get_contentOffset(this, &v);
    return v;
}

// Reads the engine's Internal_clipOffset value. The registration below exposes this one getter
// under two property names, clipOffset and Internal_clipOffset.
Vector2 GUIStyle::get_clipOffset()
{
    Vector2 v{};
    s_INTERNAL_get_Internal_clipOffset(this, &v);
    return v;
}

void GUIStyle::set_font(Font* font)
{
    // The engine's record and the cached reference are updated together, as with a state's
    // background.
    s_SetFontInternal(this, font);
    m_FontInternal = font;
}

float GUIStyle::get_lineHeight()
{
    // Halves go to the even neighbour (14.5 → 14, 15.5 → 16).
    return std::nearbyint(s_Internal_GetLineHeight(m_Ptr));
}

bool GUIStyle::get_heightDependsOnWidth()
{
    // Width affects height just when text can wrap. A fixed height settles the matter, without
    // word wrap the width adds no lines, and an image-only style has no text to wrap. With
    // fixedHeight 0, wordWrap on and ImageLeft the answer is true; with fixedHeight 20 it is false
    // whatever the rest says.
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != ImagePosition::ImageOnly;
}

void GUIStyle::Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // Filled by position, so the values must stay in the order of the struct's fields: hover,
    // active, on, keyboard focus. The last four are integers, hence the conversion of each bool to
    // 1 or 0.
    GUIStyleDrawArguments a{m_Ptr, position, isHover ? 1 : 0, isActive ? 1 : 0, on ? 1 : 0, hasKeyboardFocus ? 1 : 0};
    s_Internal_Draw(content, &a);
}

void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // Runs GUIContent's class initialization before its static none content is asked for.
    script::ClassInit(script::ClassOf<GUIContent>());
    Draw(position, GUIContent::get_none(), isHover, isActive, on, hasKeyboardFocus);
}

// The text and image overloads differ from the content overload just in wrapping their argument in
// a GUIContent first; the flags pass through unchanged.
void GUIStyle::Draw(Rect position, script::String* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Draw(position, GUIContent::TempText(text), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Draw(position, GUIContent::TempImage(image), isHover, isActive, on, hasKeyboardFocus);
}

// Takes a control's id in place of the hover, active and focus flags, and passes the id on to the
// engine. Null content is logged and ends the call before the engine is reached.
void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    if (content == nullptr)
    {
        Debug::LogError(script::StringNew("GUIStyle.Draw: the content is null, so nothing is drawn."));
        return;
    }
    s_INTERNAL_CALL_Internal_Draw2(m_Ptr, &position, content, controlID, on ? 1 : 0);
}

namespace
{
// The text cursor's colour this moment: the skin's cursor colour while the
// flash is in its visible half (always with a flash speed of 0), else clear.
Color CursorColorNow()
{
    // The cast gives null both when no skin is set and when the object is of another type. Either
    // way there are no settings, and the cursor colour is fully transparent.
    GUISkin* skin = dynamic_cast<GUISkin*>(GUI::s_Skin);
    GUISettings* settings = skin != nullptr ? skin->get_settings() : nullptr;
    if (settings == nullptr)
        return Color{0.0f, 0.0f, 0.0f, 0.0f};
    const float s = settings->get_cursorFlashSpeed();
    // Time is measured from the flash offset, so moving the offset to the present restarts the
    // cycle in its visible half.
    const float t = Time::get_realtimeSinceStartup() - GUIStyle::s_Internal_GetCursorFlashOffset();
    // The flash speed is the length of a full cycle in seconds. With s = 1, t = 0.3 gives 0.3 and
    // the cursor shows, while t = 1.7 gives 0.7 and it is clear. The test for 0 must come first:
    // fmod by 0 yields NaN, which is not less than 0.5, so the cursor would stay hidden instead of
    // steady.
    if (s == 0.0f || std::fmod(t, s) / s < 0.5f)
        return settings->get_cursorColor();
    return Color{0.0f, 0.0f, 0.0f, 0.0f};
}
} // namespace

void GUIStyle::DrawCursor(Rect position, GUIContent* content, int32_t /*controlID*/, int32_t character)
{
    Event* current = Event::get_current();
    // Without a current event, or with one whose type is not 7, nothing is drawn. In the hidden
    // half of the flash the draw call below is still made, with a clear colour.
    if (current == nullptr || current->get_type() != 7)
        return;
    Color color = CursorColorNow();
    s_INTERNAL_CALL_Internal_DrawCursor(m_Ptr, &position, content, character, &color);
}

void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID,
                                     int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                                     bool drawSelectionAsComposition)
{
    // The event serves just to find the mouse position and may be null. Its type is not tested
    // here, unlike in DrawCursor, so choosing the right event is left to the caller.
    Event* current = Event::get_current();
    GUIStyleDrawWithTextSelectionArguments a{};
    a.target = m_Ptr;
    a.position = position;
    a.firstPos = firstSelectedCharacter;
    a.lastPos = lastSelectedCharacter;
    a.cursorColor = CursorColorNow();
    GUISkin* skin = dynamic_cast<GUISkin*>(GUI::s_Skin);
    GUISettings* settings = skin != nullptr ? skin->get_settings() : nullptr;
    // Without skin settings the selection falls back to an opaque light blue and stays visible,
    // whereas the cursor colour falls back to clear.
    a.selectionColor = settings != nullptr ? settings->get_selectionColor() : Color{0.5f, 0.5f, 1.0f, 1.0f};
    // The null test must stay on the left: it keeps the mouse position from being read when there
    // is no event, and hover is then 0.
    a.isHover = current != nullptr && position.Contains(current->get_mousePosition()) ? 1 : 0;
    a.isActive = controlID == GUIUtility::get_hotControl() ? 1 : 0;
    a.on = 0;
    // Holding keyboard focus is not enough for the focused look: the static s_ShowKeyboardFocus,
    // which scripts see as showKeyboardFocus, must be on too.
    a.hasKeyboardFocus = controlID == GUIUtility::get_keyboardControl() && s_ShowKeyboardFocus ? 1 : 0;
    a.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
    s_Internal_DrawWithTextSelection(content, &a);
}

// Static, and given the native record pointer directly, the value other draw calls take from
// m_Ptr. No GUIStyle object is needed.
void GUIStyle::DrawPrefixLabel(void* style, Rect position, GUIContent* content, int32_t controlID, bool on)
{
    s_INTERNAL_CALL_Internal_DrawPrefixLabel(style, &position, content, controlID, on ? 1 : 0);
}

void GUIStyle::SetMouseTooltip(script::String* tooltip, Rect screenRect)
{
    s_INTERNAL_CALL_SetMouseTooltip(this, tooltip, &screenRect);
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    Vector2 v{};
    s_Internal_CalcSize(m_Ptr, content, &v);
    return v;
}

Vector2 GUIStyle::CalcSizeWithConstraints(GUIContent* content, Vector2 constraints)
{
    Vector2 v{};
    s_INTERNAL_CALL_Internal_CalcSizeWithConstraints(m_Ptr, content, &constraints, &v);
    return v;
}

// The two widths are written through the caller's own pointers, with no local copy in between as
// in CalcSize.
void GUIStyle::CalcMinMaxWidth(GUIContent* content, float* minWidth, float* maxWidth)
{
    s_Internal_CalcMinMaxWidth(m_Ptr, content, minWidth, maxWidth);
}

Vector2 GUIStyle::CalcScreenSize(Vector2 contentSize)
{
    // Each axis is decided separately. A nonzero fixed size is used as it is, with no padding or
    // rounding; otherwise the padding on both sides is added and the sum rounded up, so a fraction
    // of a pixel is not cut off. Content of 50.2 by 20 with padding 4 left, 4 right, 2 top and 2
    // bottom gives 58.2, so 59, by 24. A fixedHeight of 30 would make it 59 by 30.
    RectOffset* padding = get_padding();
    const float fixedWidth = get_fixedWidth(), fixedHeight = get_fixedHeight();
    const float width = fixedWidth != 0.0f
                            ? fixedWidth
                            : std::ceil(contentSize.x + float(padding->get_left()) + float(padding->get_right()));
    const float height = fixedHeight != 0.0f
                             ? fixedHeight
                             : std::ceil(contentSize.y + float(padding->get_top()) + float(padding->get_bottom()));
    return Vector2{width, height};
}

// Goes from a character index to a pixel position; GetCursorStringIndex goes the other way. The
// two correspond just when given the same rectangle and content.
Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
{
    Vector2 v{};
    s_INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, &position, content, cursorStringIndex, &v);
    return v;
}

int32_t GUIStyle::GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition)
{
    return s_INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, &position, content, &cursorPixelPosition);
}

script::String* GUIStyle::ToString()
{
    // The name is already a script object, so it needs no boxing, unlike the integers in
    // RectOffset::ToString. A style named box prints as GUIStyle 'box'.
    auto args = script::ArrayOf<script::Object*>::New(1);
    args[0] = get_name();
    return ZazavString::Format("GUIStyle '{0}'", args);
}

// Lets a script give a style name where a GUIStyle is expected. The name is looked up in the
// current skin, so the same string can yield different styles under different skins.
GUIStyle* GUIStyle::op_Implicit(script::String* name)
{
    GUISkin* current = GUISkin::get_current();
    // The skin is tested through the engine object's own bool conversion, not by comparing the
    // pointer with null. A missing skin ends in the error style here, and a name missing from the
    // skin ends in it inside GetStyle.
    if (!ZazavEngine::Object::op_Implicit(current))
    {
        Debug::LogError(script::StringNew("A GUIStyle by name needs a current GUISkin, and there is none: look "
                                          "styles up by name inside OnGUI."));
        return GUISkin::get_error();
    }
    return current->GetStyle(name);
}

// ---- registration ----

void RegisterTextClipping(script::ImageBuilder& image)
{
    // The numbers are what scripts see, so they must equal the values of the C++ enumerators.
    image.Enum<TextClipping>("ZazavEngine", "TextClipping").Constant("Overflow", 0).Constant("Clip", 1);
}

void RegisterImagePosition(script::ImageBuilder& image)
{
    image.Enum<ImagePosition>("ZazavEngine", "ImagePosition")
        .Constant("ImageLeft", 0)
        .Constant("ImageAbove", 1)
        .Constant("ImageOnly", 2)
        .Constant("TextOnly", 3);
}

namespace
{
void FillRectOffset(script::ClassBuilder& b)
{
    using C = RectOffset;
    // Both constructors are registered under the name .ctor. These flags keep the wrapper
    // constructor private to scripts, while the special-name bits mark it as a constructor.
    constexpr uint32_t kInternalCtor =
        script::kMethodPrivate | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    // Not serializable classes: styles are stored through the GUI module's
    // own records (no module, no style fields).
    b.Field("m_Ptr", &C::m_Ptr, script::kFieldPrivate)
        .Field("m_SourceStyle", &C::m_SourceStyle, script::kFieldPrivate | script::kFieldInitOnly)
        .Constructor(&C::Construct)
        .Method(".ctor", &C::ConstructForStyle, kInternalCtor)
        .Method("Finalize", &C::Finalize, script::kMethodFamily | script::kMethodVirtual)
        .Property("left", &C::get_left, &C::set_left)
        .Property("right", &C::get_right, &C::set_right)
        .Property("top", &C::get_top, &C::set_top)
        .Property("bottom", &C::get_bottom, &C::set_bottom)
        .Property("horizontal", &C::get_horizontal)
        .Property("vertical", &C::get_vertical)
        .Method(ZZ_MEMBER(C, Add))
        .Method(ZZ_MEMBER(C, Remove))
        .VirtualMethod("ToString", &C::ToString);
}

void FillGUIStyleState(script::ClassBuilder& b)
{
    using C = GUIStyleState;
    constexpr uint32_t kInternalCtor =
        script::kMethodPrivate | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    // The two factories are private in the script view; the C++ code of GUIStyle calls them
    // directly and is not affected by these flags.
    constexpr uint32_t kInternalStatic = script::kMethodPrivate | script::kMethodHideBySig | script::kMethodStatic;
    // m_Background is left out of serialization because it mirrors the native record and is read
    // again whenever a state wrapper is made for a style.
    b.Field("m_Ptr", &C::m_Ptr, script::kFieldPrivate)
        .Field("m_SourceStyle", &C::m_SourceStyle, script::kFieldPrivate | script::kFieldInitOnly)
        .Field("m_Background", &C::m_Background, script::kFieldPrivate | script::kFieldNotSerialized)
        .Constructor(&C::Construct)
        .Method(".ctor", &C::ConstructForStyle, kInternalCtor)
        .Method("GetForStyle", &C::GetForStyle, kInternalStatic)
        .Method("ProduceFromDeserialization", &C::ProduceFromDeserialization, kInternalStatic)
        .Method("Finalize", &C::Finalize, script::kMethodFamily | script::kMethodVirtual)
        .Property("background", &C::get_background, &C::set_background)
        .Method(ZZ_MEMBER(C, set_textColor));
}

void FillGUIStyle(script::ClassBuilder& b)
{
    using C = GUIStyle;
    // Used for the state, offset and font fields: they are caches over the native record, refilled
    // on demand or after a load, so storing them would duplicate the record's data.
    constexpr uint32_t kCached = script::kFieldPrivate | script::kFieldNotSerialized;
    using DrawFlags = void (C::*)(Rect, bool, bool, bool, bool);
    using DrawContent = void (C::*)(Rect, GUIContent*, bool, bool, bool, bool);
    using DrawText = void (C::*)(Rect, script::String*, bool, bool, bool, bool);
    using DrawImage = void (C::*)(Rect, Texture*, bool, bool, bool, bool);
    using DrawControl = void (C::*)(Rect, GUIContent*, int32_t, bool);
    using DrawControlOff = void (C::*)(Rect, GUIContent*, int32_t);
    using DrawSelection = void (C::*)(Rect, GUIContent*, int32_t, int32_t, int32_t, bool);
    using DrawSelectionPlain = void (C::*)(Rect, GUIContent*, int32_t, int32_t, int32_t);
    // Draw and DrawWithTextSelection are overloaded, so &C::Draw alone does not say which function
    // is meant. The casts to the member-pointer types above pick one each, and a new overload
    // needs a type of its own there.
    b.Field("m_Ptr", &C::m_Ptr, script::kFieldPrivate)
        .Field("m_Normal", &C::m_Normal, kCached)
        .Field("m_Hover", &C::m_Hover, kCached)
        .Field("m_Active", &C::m_Active, kCached)
        .Field("m_Focused", &C::m_Focused, kCached)
        .Field("m_OnNormal", &C::m_OnNormal, kCached)
        .Field("m_OnHover", &C::m_OnHover, kCached)
        .Field("m_OnActive", &C::m_OnActive, kCached)
        .Field("m_OnFocused", &C::m_OnFocused, kCached)
        .Field("m_Border", &C::m_Border, kCached)
        .Field("m_Padding", &C::m_Padding, kCached)
        .Field("m_Margin", &C::m_Margin, kCached)
        .Field("m_Overflow", &C::m_Overflow, kCached)
        .Field("m_FontInternal", &C::m_FontInternal, kCached)
        .Static("showKeyboardFocus", &C::s_ShowKeyboardFocus, script::kFieldPublic | script::kFieldStatic)
        .Static("s_None", &C::s_None, script::kFieldPrivate | script::kFieldStatic)
        .Constructor(&C::Construct)
        .Method(".ctor", &C::ConstructCopy,
                script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName |
                    script::kMethodRTSpecialName)
        .Method("Finalize", &C::Finalize, script::kMethodFamily | script::kMethodVirtual)
        .Method("InternalOnAfterDeserialize", &C::InternalOnAfterDeserialize, script::kMethodPrivate)
        .Method(ZZ_MEMBER(C, ClearStatics))
        .Property("none", &C::get_none)
        .Property("name", &C::get_name, &C::set_name)
        .Property("imagePosition", &C::get_imagePosition, &C::set_imagePosition)
        .Property("alignment", &C::get_alignment, &C::set_alignment)
        .Property("wordWrap", &C::get_wordWrap, &C::set_wordWrap)
        .Property("clipping", &C::get_clipping, &C::set_clipping)
        .Property("contentOffset", &C::get_contentOffset, &C::set_contentOffset)
        .Property("clipOffset", &C::get_clipOffset, &C::set_clipOffset)
        .Property("Internal_clipOffset", &C::get_clipOffset, &C::set_clipOffset)
        .Property("fixedWidth", &C::get_fixedWidth, &C::set_fixedWidth)
        .Property("fixedHeight", &C::get_fixedHeight, &C::set_fixedHeight)
        .Property("stretchWidth", &C::get_stretchWidth, &C::set_stretchWidth)
        .Property("stretchHeight", &C::get_stretchHeight, &C::set_stretchHeight)
        .Property("fontSize", &C::get_fontSize, &C::set_fontSize)
        .Property("fontStyle", &C::get_fontStyle, &C::set_fontStyle)
        .Property("richText", &C::get_richText, &C::set_richText)
        .Property("normal", &C::get_normal, &C::set_normal)
        .Property("hover", &C::get_hover, &C::set_hover)
        .Property("active", &C::get_active, &C::set_active)
        .Property("focused", &C::get_focused, &C::set_focused)
        .Property("onNormal", &C::get_onNormal, &C::set_onNormal)
        .Property("onHover", &C::get_onHover, &C::set_onHover)
        .Property("onActive", &C::get_onActive, &C::set_onActive)
        .Property("onFocused", &C::get_onFocused, &C::set_onFocused)
        .Property("border", &C::get_border, &C::set_border)
        .Property("margin", &C::get_margin, &C::set_margin)
        .Property("padding", &C::get_padding, &C::set_padding)
        .Property("overflow", &C::get_overflow, &C::set_overflow)
        .Property("font", &C::get_font, &C::set_font)
        .Property("lineHeight", &C::get_lineHeight)
        .Property("heightDependsOnWidth", &C::get_heightDependsOnWidth)
        .Method("Draw", static_cast<DrawContent>(&C::Draw))
        .Method("Draw", static_cast<DrawFlags>(&C::Draw))
        .Method("Draw", static_cast<DrawText>(&C::Draw))
        .Method("Draw", static_cast<DrawImage>(&C::Draw))
        .Method("Draw", static_cast<DrawControl>(&C::Draw))
        .Method("Draw", static_cast<DrawControlOff>(&C::Draw))
        .Method(ZZ_MEMBER(C, DrawCursor))
        .Method("DrawWithTextSelection", static_cast<DrawSelection>(&C::DrawWithTextSelection))
        .Method("DrawWithTextSelection", static_cast<DrawSelectionPlain>(&C::DrawWithTextSelection))
        .Method("DrawPrefixLabel", &C::DrawPrefixLabel, script::kMethodPrivate | script::kMethodStatic)
        .Method(ZZ_MEMBER(C, SetMouseTooltip))
        .Method(ZZ_MEMBER(C, SetDefaultFont))
        .Method(ZZ_MEMBER(C, CalcSize))
        .Method(ZZ_MEMBER(C, CalcSizeWithConstraints))
        .Method(ZZ_MEMBER(C, CalcHeight))
        .Method(ZZ_MEMBER(C, CalcMinMaxWidth))
        .Method(ZZ_MEMBER(C, CalcScreenSize))
        .Method(ZZ_MEMBER(C, GetCursorPixelPosition))
        .Method(ZZ_MEMBER(C, GetCursorStringIndex))
        .Method(ZZ_MEMBER(C, GetNumCharactersThatFitWithinWidth))
        .VirtualMethod("ToString", &C::ToString)
        .Method("op_Implicit", &C::op_Implicit,
                script::kMethodPublic | script::kMethodStatic | script::kMethodSpecialName | script::kMethodHideBySig);
}
} // namespace

// The three classes name each other in their members: all three exist before
// any member is added.
void RegisterGUIStyle(script::ImageBuilder& image)
{
    script::ClassBuilder offset = image.Class<RectOffset>("ZazavEngine", "RectOffset");
    script::ClassBuilder state = image.Class<GUIStyleState>("ZazavEngine", "GUIStyleState");
    script::ClassBuilder style = image.Class<GUIStyle>("ZazavEngine", "GUIStyle");
    // Once the three classes exist, the order of these fill calls is free.
    FillRectOffset(offset);
    FillGUIStyleState(state);
    FillGUIStyle(style);
}
} // namespace ZazavEngine

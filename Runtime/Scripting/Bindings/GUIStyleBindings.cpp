// Native side of ZazavEngine.GUIStyle, GUIStyleState and RectOffset: each
// managed object points to a native record (a state or offset of a style
// points into that style); the style calls hand a record and a converted
// GUIContent to the GUI module to draw, place a cursor or measure. The
// GUILayer's hit test is bound beside its class (GUILayerBindings.cpp).

#include <string>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/GUIContentConversion.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Utilities/UTF16String.h"

namespace
{
// Managed calls arrive through a table of name-to-function rows and work on native records whose
// address sits in the managed object's cached pointer. Init and InitCopy fill that pointer,
// Cleanup frees the record and clears it, and the accessors in between resolve it through Record,
// which raises when it is null. Drawing and measuring calls take the style's raw address instead,
// convert the managed content or text and hand it to the GUI module. The draw calls return early
// outside a repaint event, while the measuring calls do not look at the event. Textures and fonts
// are held as instance IDs, with 0 for none.
template <class T> T& Record(ScriptingObjectPtr self)
{
    // The cached pointer carries no type, so T has to be the record type that belongs to the
    // managed class of self. A null self and an object whose record was already cleaned up both
    // end as a null record here.
    T* record = self != nullptr ? static_cast<T*>(ScriptingObjectGetCachedPtr(self)) : nullptr;
    // The return below dereferences without a second test, so it depends on the raise leaving this
    // function.
    if (record == nullptr)
        RaiseNullReferenceException("GetRef");
    return *record;
}

// For bindings that receive the managed style object; those that receive the record's address go
// through StylePtr.
GUIStyle& Style(ScriptingObjectPtr self)
{
    return Record<GUIStyle>(self);
}

// Style pointers passed explicitly are the managed side's own records.
GUIStyle& StylePtr(void* style)
{
    // Only null is caught. Any other value is taken as the address of a living GUIStyle, so the
    // managed style that owns the record must not have been cleaned up before the call.
    if (style == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<GUIStyle*>(style);
}

// Drawing, measuring and tooltip calls that need GUI state fetch it here, so a call made while no
// states exist becomes a managed exception instead of reaching GetCurrentGUIState.
GUIState& Current()
{
    if (!GUIStatesExist())
        RaiseInvalidOperationException("The immediate-mode GUI module is not running.");
    return GetCurrentGUIState();
}

// Turns a managed reference into the number a record stores. A null reference and a managed object
// without a native one both give 0, so assigning either clears the field.
int32_t InstanceIDOf(ScriptingObjectPtr managed)
{
    Object* object = managed != nullptr ? static_cast<Object*>(ScriptingObjectGetCachedPtr(managed)) : nullptr;
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The reverse of InstanceIDOf: 0 comes back as null without a lookup, so a field that was cleared
// reads as null.
ScriptingObjectPtr ManagedFor(int32_t instanceID)
{
    return instanceID != 0 ? ScriptingWrapperForInstanceID(instanceID) : nullptr;
}

// A missing rectangle becomes a default GUIRectf rather than an exception. The two draws that take
// an argument struct pass the address of a member, so the null branch serves the calls with a
// separate rect parameter.
GUIRectf ToRect(const ManagedRect* r)
{
    return r != nullptr ? GUIRectf{r->x, r->y, r->width, r->height} : GUIRectf{};
}

// The range is half open. With a count of 4, indices 0 to 3 pass, while -1 and 4 raise; for 4 the
// message reads "Index 4 is outside 0 to 3."
void CheckIndex(int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        RaiseIndexOutOfRangeException("Index %d is outside 0 to %d.", index, count - 1);
}

// Fixes the numbering that the managed side uses for offsets: 0 border, 1 margin, 2 padding, 3
// overflow. Reading and assigning both go through here, so a changed order would redirect both
// without any error.
RectOffset& OffsetAt(GUIStyle& style, int32_t index)
{
    // Has to precede the array read, and its count has to equal the array's length.
    CheckIndex(index, 4);
    // The array holds addresses, so the returned reference leads to the style's own member and
    // stays valid after this local array is gone.
    RectOffset* offsets[4] = {&style.border, &style.margin, &style.padding, &style.overflow};
    return *offsets[index];
}

// ---- ZazavEngine.GUIStyleState ----

void GUIStyleState_Init(ScriptingObjectPtr self)
{
    // Tested before the allocation, so a null self cannot leave a record that nobody owns.
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    // From here the managed object owns the record, and Cleanup has to free it under the same
    // memory label. The pointer is stored without regard to an earlier one, so Init is meant for
    // an object that has no record yet.
    ScriptingObjectSetCachedPtr(self, NewWithLabel<GUIStyleState>(kMemEditorGui));
}

// Unlike Init, this accepts a null self and does nothing.
void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    // Only a record made by Init may be deleted here. A state obtained from GetStyleStatePtr lies
    // inside its style and is released with that style.
    DeleteObjectWithLabel(static_cast<GUIStyleState*>(ScriptingObjectGetCachedPtr(self)), kMemEditorGui);
    // With the pointer cleared, a later accessor call raises in Record instead of touching freed
    // memory.
    ScriptingObjectSetCachedPtr(self, nullptr);
}

void GUIStyleState_SetBackgroundInternal(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // The record keeps the texture's ID, not a pointer to it; passing null stores 0.
    Record<GUIStyleState>(self).background = InstanceIDOf(texture);
}

// Two managed names are bound to this function, the plain getter and the one for deserialization,
// so a change here affects both.
ScriptingObjectPtr GUIStyleState_GetBackgroundInternal(ScriptingObjectPtr self)
{
    return ManagedFor(Record<GUIStyleState>(self).background);
}

void GUIStyleState_INTERNAL_set_textColor(ScriptingObjectPtr self, const ManagedColor* color)
{
    // A null color leaves the stored one as it is. Record is not reached in that case, so even a
    // null self raises nothing.
    if (color != nullptr)
        Record<GUIStyleState>(self).textColor = ColorRGBAf(color->r, color->g, color->b, color->a);
}

// ---- ZazavEngine.RectOffset ----

void RectOffset_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    // The same ownership as for a state: the managed object holds the record until
    // RectOffset_Cleanup frees it under this label.
    ScriptingObjectSetCachedPtr(self, NewWithLabel<RectOffset>(kMemEditorGui));
}

void RectOffset_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    // Meant for offsets that RectOffset_Init allocated. An offset obtained from GetRectOffsetPtr
    // is a member of its style and must not be freed on its own.
    DeleteObjectWithLabel(static_cast<RectOffset*>(ScriptingObjectGetCachedPtr(self)), kMemEditorGui);
    ScriptingObjectSetCachedPtr(self, nullptr);
}

// NAME serves both as the suffix of the two functions and as the field they touch, so it has to be
// a RectOffset member: left gives RectOffset_get_left and RectOffset_set_left. The binding table
// lists these generated names by hand, so a new field needs its two rows there as well. Values are
// stored without a range check.
#define ZZ_OFFSET_ACCESSORS(NAME)                                                                                      \
    int32_t RectOffset_get_##NAME(ScriptingObjectPtr self) { return Record<RectOffset>(self).NAME; }                 \
    void RectOffset_set_##NAME(ScriptingObjectPtr self, int32_t v) { Record<RectOffset>(self).NAME = v; }
ZZ_OFFSET_ACCESSORS(left)
ZZ_OFFSET_ACCESSORS(right)
ZZ_OFFSET_ACCESSORS(top)
ZZ_OFFSET_ACCESSORS(bottom)
#undef ZZ_OFFSET_ACCESSORS

// Stored offsets may be any int32: the sums wrap as the managed side's do.
int32_t WrappingSum(int32_t a, int32_t b)
{
    // Signed overflow is undefined in C++, so the addition is done on unsigned values and
    // converted back: 2147483647 + 1 gives -2147483648. Small values, negative ones included, add
    // up as usual: -3 + 5 is 2.
    return int32_t(uint32_t(a) + uint32_t(b));
}

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    const RectOffset& o = Record<RectOffset>(self);
    // Uses the wrapping sum because the setters accept any left and right, including pairs whose
    // sum does not fit.
    return WrappingSum(o.left, o.right);
}

int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    const RectOffset& o = Record<RectOffset>(self);
    return WrappingSum(o.top, o.bottom);
}

// Single precision, each integer converted, left to right.
void RectOffset_INTERNAL_CALL_Add(ScriptingObjectPtr self, const ManagedRect* rect, ManagedRect* out)
{
    // Grows the rectangle outwards. With left 2, right 3, top 4 and bottom 5, the rect (10, 20,
    // 100, 50) becomes (8, 16, 105, 59): the right edge moves from 110 to 113, which is the right
    // offset. The integer sums of get_horizontal and get_vertical are not used, since they could
    // wrap. The result is built completely before it is stored, so out may be the same rectangle
    // as rect.
    const RectOffset& o = Record<RectOffset>(self);
    *out = ManagedRect{rect->x - float(o.left), rect->y - float(o.top), rect->width + float(o.left) + float(o.right),
                       rect->height + float(o.top) + float(o.bottom)};
}

void RectOffset_INTERNAL_CALL_Remove(ScriptingObjectPtr self, const ManagedRect* rect, ManagedRect* out)
{
    // Mirrors Add: with the same offsets, (8, 16, 105, 59) returns to (10, 20, 100, 50). Nothing
    // clamps the size, so a width of 4 with left 3 and right 3 comes out as -2.
    const RectOffset& o = Record<RectOffset>(self);
    *out = ManagedRect{rect->x + float(o.left), rect->y + float(o.top), rect->width - float(o.left) - float(o.right),
                       rect->height - float(o.top) - float(o.bottom)};
}

// ---- ZazavEngine.GUIStyle: the record ----

void GUIStyle_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    // The border, margin, padding and overflow are members of the record, so this one allocation
    // also provides the offsets that GetRectOffsetPtr hands out.
    ScriptingObjectSetCachedPtr(self, NewWithLabel<GUIStyle>(kMemEditorGui));
}

void GUIStyle_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    // The source is resolved before anything is allocated, so a null or cleaned-up other raises
    // and leaves self unchanged.
    const GUIStyle& source = Style(other);
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    // The new record is separate from the source: later setters on self write to this one, and
    // each of the two objects frees its own.
    ScriptingObjectSetCachedPtr(self, NewWithLabel<GUIStyle>(kMemEditorGui, source));
}

void GUIStyle_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    // Addresses handed out by GetStyleStatePtr and GetRectOffsetPtr lead into this record, so
    // managed states and offsets that still hold them must not be used after this.
    DeleteObjectWithLabel(static_cast<GUIStyle*>(ScriptingObjectGetCachedPtr(self)), kMemEditorGui);
    ScriptingObjectSetCachedPtr(self, nullptr);
}

ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self)
{
    return ScriptingStringFromEngine(Style(self).name);
}

void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The record keeps its name as UTF-8, so the text is converted on the way in and again in the
    // getter.
    Style(self).name = ScriptingStringToUTF8(name);
}

void GUIStyle_INTERNAL_CALL_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index, void** out)
{
    GUIStyle& style = Style(self);
    // Raises before out is written. What the caller then receives is the address of the style's
    // own slot, not a copy, so changes made through it show in the style at once, and it is good
    // only as long as the style's record.
    CheckIndex(index, GUIStyle::kStateCount);
    *out = &style.states[index];
}

void GUIStyle_AssignStyleState(ScriptingObjectPtr self, int32_t index, void* state)
{
    GUIStyle& style = Style(self);
    // The index is judged before the pointer, so a wrong index together with a null state raises
    // the index exception.
    CheckIndex(index, GUIStyle::kStateCount);
    if (state == nullptr)
        RaiseNullReferenceException("GetRef");
    // Copies the values into the slot and does not keep the pointer, so the caller still owns its
    // state and may free it. The slot keeps its address, so managed states that already point to
    // it stay valid and see the new values.
    style.states[index] = *static_cast<const GUIStyleState*>(state);
}

void GUIStyle_INTERNAL_CALL_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index, void** out)
{
    *out = &OffsetAt(Style(self), index);
}

void GUIStyle_AssignRectOffset(ScriptingObjectPtr self, int32_t index, void* offset)
{
    // Style and index are resolved first, so a null offset raises only after both have passed; the
    // target is not written until then.
    RectOffset& target = OffsetAt(Style(self), index);
    if (offset == nullptr)
        RaiseNullReferenceException("GetRef");
    // A copy by value, as in AssignStyleState: later edits to the source offset do not reach the
    // style.
    target = *static_cast<const RectOffset*>(offset);
}

// NAME is the managed property and FIELD the member behind it. They are separate because they can
// differ: clipping is stored in textClipping. The number is stored as given, so a value outside
// the managed enumeration is not stopped here.
#define ZZ_STYLE_INT(NAME, FIELD)                                                                                      \
    int32_t GUIStyle_get_##NAME(ScriptingObjectPtr self) { return Style(self).FIELD; }                               \
    void GUIStyle_set_##NAME(ScriptingObjectPtr self, int32_t v) { Style(self).FIELD = v; }
// Goes through the conversion helpers in both directions, so the managed and native forms of a
// boolean need not be the same type.
#define ZZ_STYLE_BOOL(NAME, FIELD)                                                                                     \
    ScriptingBool GUIStyle_get_##NAME(ScriptingObjectPtr self) { return ScriptingBoolFromNative(Style(self).FIELD); } \
    void GUIStyle_set_##NAME(ScriptingObjectPtr self, ScriptingBool v) { Style(self).FIELD = ScriptingBoolToNative(v); }
#define ZZ_STYLE_FLOAT(NAME, FIELD)                                                                                    \
    float GUIStyle_get_##NAME(ScriptingObjectPtr self) { return Style(self).FIELD; }                                 \
    void GUIStyle_set_##NAME(ScriptingObjectPtr self, float v) { Style(self).FIELD = v; }
// Each property generated here needs a ZZ_STYLE_ROWS entry with the same NAME in the table below;
// without it the functions exist but managed code cannot reach them through this table.
ZZ_STYLE_INT(imagePosition, imagePosition)
ZZ_STYLE_INT(alignment, alignment)
ZZ_STYLE_INT(clipping, textClipping)
ZZ_STYLE_INT(fontSize, fontSize)
ZZ_STYLE_INT(fontStyle, fontStyle)
ZZ_STYLE_BOOL(wordWrap, wordWrap)
ZZ_STYLE_BOOL(richText, richText)
ZZ_STYLE_BOOL(stretchWidth, stretchWidth)
ZZ_STYLE_BOOL(stretchHeight, stretchHeight)
ZZ_STYLE_FLOAT(fixedWidth, fixedWidth)
ZZ_STYLE_FLOAT(fixedHeight, fixedHeight)
#undef ZZ_STYLE_INT
#undef ZZ_STYLE_BOOL
#undef ZZ_STYLE_FLOAT

void GUIStyle_INTERNAL_get_contentOffset(ScriptingObjectPtr self, ManagedVector2* out)
{
    // Read into a local first, so if Style raises, the caller's vector has not been touched.
    const Vector2f v = Style(self).contentOffset;
    *out = ManagedVector2{v.x, v.y};
}

void GUIStyle_INTERNAL_set_contentOffset(ScriptingObjectPtr self, const ManagedVector2* v)
{
    Style(self).contentOffset = Vector2f(v->x, v->y);
}

void GUIStyle_INTERNAL_get_Internal_clipOffset(ScriptingObjectPtr self, ManagedVector2* out)
{
    const Vector2f v = Style(self).clipOffset;
    *out = ManagedVector2{v.x, v.y};
}

void GUIStyle_INTERNAL_set_Internal_clipOffset(ScriptingObjectPtr self, const ManagedVector2* v)
{
    Style(self).clipOffset = Vector2f(v->x, v->y);
}

void GUIStyle_SetFontInternal(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    // Stored as an ID like a state's background; a null font leaves 0 in the style.
    Style(self).font = InstanceIDOf(font);
}

ScriptingObjectPtr GUIStyle_GetFontInternal(ScriptingObjectPtr self)
{
    // Also bound as GetFontInternalDuringLoadingThread, so whatever is added here has to suit that
    // use too.
    return ManagedFor(Style(self).font);
}

void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    // Takes no self: the font is set for the GUI as a whole, not for one style. A null font passes
    // 0.
    SetGUIDefaultFont(InstanceIDOf(font));
}

// ---- ZazavEngine.GUIStyle: drawing and measuring ----

struct ManagedDrawArguments
{
    // The managed caller's struct is read in place through a pointer, so the order, width and
    // number of these fields have to match its managed declaration exactly. A field added on one
    // side alone would shift those after it.
    void* style;
    ManagedRect position;
    // Held as 32-bit integers rather than ScriptingBool, which is why the draw call compares each
    // with 0; any nonzero value counts as true.
    int32_t isHover, isActive, on, hasKeyboardFocus;
};

struct ManagedDrawWithTextSelectionArguments
{
    // Bound to its managed counterpart field by field, like ManagedDrawArguments, with the text
    // positions and the two colors placed between the rectangle and the flags.
    void* style;
    ManagedRect position;
    int32_t firstPos, lastPos;
    ManagedColor cursorColor, selectionColor;
    int32_t isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};

ColorRGBAf ToColor(const ManagedColor& c)
{
    return ColorRGBAf(c.r, c.g, c.b, c.a);
}

// Does not ask for the current GUI state, so unlike CalcSize it raises no exception when no states
// exist.
float GUIStyle_Internal_GetLineHeight(void* style)
{
    return StylePtr(style).GetLineHeight();
}

void GUIStyle_Internal_Draw(ScriptingObjectPtr content, const ManagedDrawArguments* a)
{
    // State and style are checked before the event type, so a wrong call raises during every event
    // and not just when something is painted.
    GUIState& state = Current();
    GUIStyle& style = StylePtr(a->style);
    // Leaving before the content is converted spares that work during layout and input events,
    // when nothing is drawn.
    if (state.GetCurrentEvent().type != kGUIRepaint)
        return;
    // The converted content sits in a record shared between calls, so it has to be used up before
    // the next conversion.
    style.Draw(state, ToRect(&a->position), ConvertSharedGUIContent(content), a->isHover != 0,
                 a->isActive != 0, a->on != 0, a->hasKeyboardFocus != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(void* style, const ManagedRect* rect, ScriptingObjectPtr content,
                                           int32_t controlID, ScriptingBool on)
{
    GUIState& state = Current();
    GUIStyle& s = StylePtr(style);
    if (state.GetCurrentEvent().type != kGUIRepaint)
        return;
    // Passes a control ID where Internal_Draw passes hover, active and focus flags, so those are
    // left to DrawControl; only the on state comes from the caller.
    DrawControl(s, state, ToRect(rect), ConvertSharedGUIContent(content), controlID, ScriptingBoolToNative(on));
}

void GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, const ManagedRect* rect, ScriptingObjectPtr content,
                                                     int32_t controlID, ScriptingBool on)
{
    // Being static, it is built once and filled again by each later call, so its content is good
    // only until the next prefix label is drawn.
    static NativeGUIContent prefixContent; // its own record: the shared one stays untouched
    GUIState& state = Current();
    GUIStyle& s = StylePtr(style);
    if (state.GetCurrentEvent().type != kGUIRepaint)
        return;
    DrawControl(s, state, ToRect(rect), ConvertGUIContent(content, prefixContent), controlID,
                ScriptingBoolToNative(on));
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(void* style, const ManagedRect* rect, ScriptingObjectPtr content,
                                                int32_t position, const ManagedColor* color)
{
    GUIState& state = Current();
    GUIStyle& s = StylePtr(style);
    if (state.GetCurrentEvent().type != kGUIRepaint)
        return;
    // The color is read without a null test, in contrast to the rect, so the caller has to supply
    // one. The position goes on as given, with no check against the length of the text.
    s.DrawCursor(state, ToRect(rect), ConvertSharedGUIContent(content), position, ToColor(*color));
}

void GUIStyle_Internal_DrawWithTextSelection(ScriptingObjectPtr content,
                                             const ManagedDrawWithTextSelectionArguments* a)
{
    GUIState& state = Current();
    GUIStyle& s = StylePtr(a->style);
    if (state.GetCurrentEvent().type != kGUIRepaint)
        return;
    // The two positions are passed in the caller's order, neither sorted nor clamped here. The
    // cursor color comes before the selection color, and since both have the same type, swapping
    // them would compile without complaint.
    s.DrawWithTextSelection(state, ToRect(&a->position), ConvertSharedGUIContent(content), a->isHover != 0,
                                  a->isActive != 0, a->on != 0, a->hasKeyboardFocus != 0, a->firstPos, a->lastPos,
                                  ToColor(a->cursorColor), ToColor(a->selectionColor),
                                  a->drawSelectionAsComposition != 0);
}

float GUIStyle_Internal_GetCursorFlashOffset()
{
    IMGUIModule* module = GetIMGUIModule();
    // Hands back the time of the last input on the current display and leaves the flashing itself
    // to the caller. A missing module gives 0 here, where calls that go through Current raise.
    return module != nullptr ? module->GetManager().GetLastInputTime(CurrentGUIDisplay()) : 0.0f;
}

std::u16string ToUTF16(ScriptingStringPtr text)
{
    const CoreString utf8 = ScriptingStringToUTF8(text);
    // One UTF-16 unit per UTF-8 byte is always enough room: a one-byte letter needs 1 unit, a
    // three-byte character such as the euro sign needs 1, and a four-byte emoji needs 2.
    std::u16string out(utf8.size(), u'\0');
    // The conversion runs first, as the argument of resize, and its result then cuts the string to
    // the units written. For "a€" the buffer starts with 4 units and ends with 2; without the cut,
    // zero characters would trail the text and be measured or shown with it.
    out.resize(ConvertUTF8ToUTF16(utf8.c_str(), uint32_t(utf8.size()), reinterpret_cast<uint16_t*>(out.data()),
                                  uint32_t(out.size())));
    return out;
}

// The style's record is checked before the tooltip is converted.
void GUIStyle_INTERNAL_CALL_SetMouseTooltip(ScriptingObjectPtr self, ScriptingStringPtr tooltip, const ManagedRect*)
{
    Style(self);
    // The tooltip goes to the GUI state and not into the style, which takes no further part once
    // its record has been resolved.
    SetMouseTooltip(Current(), ToUTF16(tooltip));
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const ManagedRect* rect,
                                                            ScriptingObjectPtr content, int32_t index,
                                                            ManagedVector2* out)
{
    // No repaint test here or in the measuring calls below: the managed side needs the answer
    // during other events too, for instance to place a cursor on a click.
    const Vector2f p = StylePtr(style).GetCursorPixelPosition(Current(), ToRect(rect),
                                                      ConvertSharedGUIContent(content), index);
    *out = ManagedVector2{p.x, p.y};
}

int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, const ManagedRect* rect,
                                                             ScriptingObjectPtr content, const ManagedVector2* point)
{
    // The reverse of GetCursorPixelPosition: a point goes in and an index into the content's text
    // comes out. The style, rect and content have to be those used for drawing, or the index will
    // not fit what is on screen.
    return StylePtr(style).GetCursorStringIndex(Current(), ToRect(rect), ConvertSharedGUIContent(content),
                                        Vector2f(point->x, point->y));
}

int32_t GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(void* style, ScriptingStringPtr text, float width)
{
    // Works on plain text instead of a GUIContent, so the shared content record is left alone and
    // no current GUI state is asked for.
    return StylePtr(style).GetNumCharactersThatFitWithinWidth(ToUTF16(text), width);
}

void GUIStyle_Internal_CalcSize(void* style, ScriptingObjectPtr content, ManagedVector2* out)
{
    const Vector2f size = StylePtr(style).CalcSize(Current(), ConvertSharedGUIContent(content));
    *out = ManagedVector2{size.x, size.y};
}

void GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints(void* style, ScriptingObjectPtr content,
                                                             const ManagedVector2* constraints, ManagedVector2* out)
{
    // The overload with a third argument. The constraints are read without a null test, so the
    // caller has to supply them.
    const Vector2f size = StylePtr(style).CalcSize(Current(), ConvertSharedGUIContent(content),
                                           Vector2f(constraints->x, constraints->y));
    *out = ManagedVector2{size.x, size.y};
}

float GUIStyle_Internal_CalcHeight(void* style, ScriptingObjectPtr content, float width)
{
    return StylePtr(style).CalcHeight(Current(), ConvertSharedGUIContent(content), width);
}

void GUIStyle_Internal_CalcMinMaxWidth(void* style, ScriptingObjectPtr content, float* minWidth, float* maxWidth)
{
    // The caller's two variables are passed on directly and receive the results, so both pointers
    // have to be valid.
    StylePtr(style).CalcMinMaxWidth(Current(), ConvertSharedGUIContent(content), *minWidth, *maxWidth);
}

// Builds both rows of a property from one word: clipping gives the name
// ZazavEngine.GUIStyle::get_clipping paired with GUIStyle_get_clipping, and likewise for set. NAME
// therefore has to be the first argument given to ZZ_STYLE_INT, ZZ_STYLE_BOOL or ZZ_STYLE_FLOAT,
// not the field.
#define ZZ_STYLE_ROWS(ROW, NAME)                                                                                       \
    ROW("ZazavEngine.GUIStyle::get_" #NAME, GUIStyle_get_##NAME)                                                       \
    ROW("ZazavEngine.GUIStyle::set_" #NAME, GUIStyle_set_##NAME)
// ROW is itself a macro, supplied by whoever expands the list, so the rows carry only name and
// function. Each string has to match the managed class and method exactly, because the compiler
// checks the function but not the text. Every line except the last ends in a backslash; a row
// added at the end needs one on the line before it.
#define ZZ_GUISTYLE_BINDINGS(ROW)                                                                                      \
    ROW("ZazavEngine.GUIStyle::Init", GUIStyle_Init)                                                                   \
    ROW("ZazavEngine.GUIStyle::InitCopy", GUIStyle_InitCopy)                                                           \
    ROW("ZazavEngine.GUIStyle::Cleanup", GUIStyle_Cleanup)                                                             \
    ROW("ZazavEngine.GUIStyle::get_name", GUIStyle_get_name)                                                           \
    ROW("ZazavEngine.GUIStyle::set_name", GUIStyle_set_name)                                                           \
    ROW("ZazavEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr", GUIStyle_INTERNAL_CALL_GetStyleStatePtr)               \
    ROW("ZazavEngine.GUIStyle::AssignStyleState", GUIStyle_AssignStyleState)                                           \
    ROW("ZazavEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr", GUIStyle_INTERNAL_CALL_GetRectOffsetPtr)               \
    ROW("ZazavEngine.GUIStyle::AssignRectOffset", GUIStyle_AssignRectOffset)                                           \
    ZZ_STYLE_ROWS(ROW, imagePosition)                                                                                  \
    ZZ_STYLE_ROWS(ROW, alignment)                                                                                      \
    ZZ_STYLE_ROWS(ROW, clipping)                                                                                       \
    ZZ_STYLE_ROWS(ROW, fontSize)                                                                                       \
    ZZ_STYLE_ROWS(ROW, fontStyle)                                                                                      \
    ZZ_STYLE_ROWS(ROW, wordWrap)                                                                                       \
    ZZ_STYLE_ROWS(ROW, richText)                                                                                       \
    ZZ_STYLE_ROWS(ROW, stretchWidth)                                                                                   \
    ZZ_STYLE_ROWS(ROW, stretchHeight)                                                                                  \
    ZZ_STYLE_ROWS(ROW, fixedWidth)                                                                                     \
    ZZ_STYLE_ROWS(ROW, fixedHeight)                                                                                    \
    ROW("ZazavEngine.GUIStyle::INTERNAL_get_contentOffset", GUIStyle_INTERNAL_get_contentOffset)                       \
    ROW("ZazavEngine.GUIStyle::INTERNAL_set_contentOffset", GUIStyle_INTERNAL_set_contentOffset)                       \
    ROW("ZazavEngine.GUIStyle::INTERNAL_get_Internal_clipOffset", GUIStyle_INTERNAL_get_Internal_clipOffset)           \
    ROW("ZazavEngine.GUIStyle::INTERNAL_set_Internal_clipOffset", GUIStyle_INTERNAL_set_Internal_clipOffset)           \
    ROW("ZazavEngine.GUIStyle::SetFontInternal", GUIStyle_SetFontInternal)                                             \
    ROW("ZazavEngine.GUIStyle::GetFontInternal", GUIStyle_GetFontInternal)                                             \
    ROW("ZazavEngine.GUIStyle::GetFontInternalDuringLoadingThread", GUIStyle_GetFontInternal)                          \
    ROW("ZazavEngine.GUIStyle::SetDefaultFont", GUIStyle_SetDefaultFont)                                               \
    ROW("ZazavEngine.GUIStyle::Internal_GetLineHeight", GUIStyle_Internal_GetLineHeight)                               \
    ROW("ZazavEngine.GUIStyle::Internal_Draw", GUIStyle_Internal_Draw)                                                 \
    ROW("ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", GUIStyle_INTERNAL_CALL_Internal_Draw2)                   \
    ROW("ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel", GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel) \
    ROW("ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor", GUIStyle_INTERNAL_CALL_Internal_DrawCursor)         \
    ROW("ZazavEngine.GUIStyle::Internal_DrawWithTextSelection", GUIStyle_Internal_DrawWithTextSelection)               \
    ROW("ZazavEngine.GUIStyle::Internal_GetCursorFlashOffset", GUIStyle_Internal_GetCursorFlashOffset)                 \
    ROW("ZazavEngine.GUIStyle::INTERNAL_CALL_SetMouseTooltip", GUIStyle_INTERNAL_CALL_SetMouseTooltip)                 \
    ROW("ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",                                         \
        GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition)                                                        \
    ROW("ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex",                                           \
        GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex)                                                          \
    ROW("ZazavEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth",                                           \
        GUIStyle_Internal_GetNumCharactersThatFitWithinWidth)                                                          \
    ROW("ZazavEngine.GUIStyle::Internal_CalcSize", GUIStyle_Internal_CalcSize)                                         \
    ROW("ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints",                                        \
        GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints)                                                       \
    ROW("ZazavEngine.GUIStyle::Internal_CalcHeight", GUIStyle_Internal_CalcHeight)                                     \
    ROW("ZazavEngine.GUIStyle::Internal_CalcMinMaxWidth", GUIStyle_Internal_CalcMinMaxWidth)                           \
    ROW("ZazavEngine.GUIStyleState::Init", GUIStyleState_Init)                                                         \
    ROW("ZazavEngine.GUIStyleState::Cleanup", GUIStyleState_Cleanup)                                                   \
    ROW("ZazavEngine.GUIStyleState::SetBackgroundInternal", GUIStyleState_SetBackgroundInternal)                       \
    ROW("ZazavEngine.GUIStyleState::GetBackgroundInternal", GUIStyleState_GetBackgroundInternal)                       \
    ROW("ZazavEngine.GUIStyleState::GetBackgroundInternalFromDeserialization", GUIStyleState_GetBackgroundInternal)    \
    ROW("ZazavEngine.GUIStyleState::INTERNAL_set_textColor", GUIStyleState_INTERNAL_set_textColor)                     \
    ROW("ZazavEngine.RectOffset::Init", RectOffset_Init)                                                               \
    ROW("ZazavEngine.RectOffset::Cleanup", RectOffset_Cleanup)                                                         \
    ROW("ZazavEngine.RectOffset::get_left", RectOffset_get_left)                                                       \
    ROW("ZazavEngine.RectOffset::set_left", RectOffset_set_left)                                                       \
    ROW("ZazavEngine.RectOffset::get_right", RectOffset_get_right)                                                     \
    ROW("ZazavEngine.RectOffset::set_right", RectOffset_set_right)                                                     \
    ROW("ZazavEngine.RectOffset::get_top", RectOffset_get_top)                                                         \
    ROW("ZazavEngine.RectOffset::set_top", RectOffset_set_top)                                                         \
    ROW("ZazavEngine.RectOffset::get_bottom", RectOffset_get_bottom)                                                   \
    ROW("ZazavEngine.RectOffset::set_bottom", RectOffset_set_bottom)                                                   \
    ROW("ZazavEngine.RectOffset::get_horizontal", RectOffset_get_horizontal)                                           \
    ROW("ZazavEngine.RectOffset::get_vertical", RectOffset_get_vertical)                                               \
    ROW("ZazavEngine.RectOffset::INTERNAL_CALL_Add", RectOffset_INTERNAL_CALL_Add)                                     \
    ROW("ZazavEngine.RectOffset::INTERNAL_CALL_Remove", RectOffset_INTERNAL_CALL_Remove)
} // namespace

// Stands outside the unnamed namespace so that GetGUIStyleBindings can be linked from other source
// files, while the functions it lists stay private to this one. It has to follow them, since its
// rows name them.
ZZ_DEFINE_BINDING_TABLE(GetGUIStyleBindings, ZZ_GUISTYLE_BINDINGS)

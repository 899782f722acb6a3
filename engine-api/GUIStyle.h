/*
 * Exposes the native GUI style records to script code, mostly as thin accessors that forward to
 * the internal-call slots listed in the ICALL tables. A GUIStyle hands out its parts by index,
 * eight states and four offsets, by asking native code for the address of a sub-record and
 * wrapping it, so a write through such a wrapper changes the style itself. Property calls pass the
 * managed object, while measuring and most drawing calls pass the raw m_Ptr. One of the Construct
 * methods has to run before an object is used, because no C++ constructor declared here creates or
 * attaches a record.
 */
#pragma once

// ZazavEngine.GUIStyle, GUIStyleState and RectOffset: handles of the native
// style records the immediate-mode GUI draws and measures with. A state or
// offset wrapper taken from a style points into the style's record and holds
// the style, so the record outlives every wrapper; only free-standing states
// and offsets own (and free) their records. The wrappers are made once per
// style and cached: GUI code reads styles many times a frame.

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/Font.h"
#include "engine-api/GUIContent.h"
#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Rect.h"
#include "engine-api/Texture.h"
#include "engine-api/Vector2.h"

namespace script
{
// A forward declaration is enough, since the Register functions at the end take the builder only
// by reference.
class ImageBuilder;
}

namespace ZazavEngine
{
// Declared ahead because the types refer to each other: offsets and states take a GUIStyle pointer
// before that class is defined, and GUIStyle returns pointers to both.
class GUIStyle;
class RectOffset;
class GUIStyleState;

// The numbers themselves cross into native code: set_clipping(Clip) sends 1, and get_clipping
// casts whatever integer comes back without a range check. Renumbering a value would change its
// meaning on the native side.
enum class TextClipping : int32_t
{
    // A text clipping mode, not to be confused with GUIStyle::kOverflow, which is the index of an
    // offset and has the value 3.
    Overflow = 0,
    Clip = 1,
};

// Converted to and from int32_t by plain casts in GUIStyle, so these values also have to stay as
// they are.
enum class ImagePosition : int32_t
{
    ImageLeft = 0,
    ImageAbove = 1,
    ImageOnly = 2,
    TextOnly = 3,
};

// clang-format off
#define ZZ_RECTOFFSET_INTERNAL_CALLS(ICALL)                                                                            \
    ICALL(s_Init, "ZazavEngine.RectOffset::Init()", void(RectOffset*))                                                 \
    ICALL(s_Cleanup, "ZazavEngine.RectOffset::Cleanup()", void(RectOffset*))                                           \
    ICALL(s_get_left, "ZazavEngine.RectOffset::get_left()", int32_t(RectOffset*))                                      \
    ICALL(s_set_left, "ZazavEngine.RectOffset::set_left(System.Int32)", void(RectOffset*, int32_t))                    \
    ICALL(s_get_right, "ZazavEngine.RectOffset::get_right()", int32_t(RectOffset*))                                    \
    ICALL(s_set_right, "ZazavEngine.RectOffset::set_right(System.Int32)", void(RectOffset*, int32_t))                  \
    ICALL(s_get_top, "ZazavEngine.RectOffset::get_top()", int32_t(RectOffset*))                                        \
    ICALL(s_set_top, "ZazavEngine.RectOffset::set_top(System.Int32)", void(RectOffset*, int32_t))                      \
    ICALL(s_get_bottom, "ZazavEngine.RectOffset::get_bottom()", int32_t(RectOffset*))                                  \
    ICALL(s_set_bottom, "ZazavEngine.RectOffset::set_bottom(System.Int32)", void(RectOffset*, int32_t))                \
    ICALL(s_get_horizontal, "ZazavEngine.RectOffset::get_horizontal()", int32_t(RectOffset*))                          \
    ICALL(s_get_vertical, "ZazavEngine.RectOffset::get_vertical()", int32_t(RectOffset*))                              \
    ICALL(s_INTERNAL_CALL_Add,                                                                                         \
          "ZazavEngine.RectOffset::INTERNAL_CALL_Add(ZazavEngine.RectOffset,ZazavEngine.Rect&,ZazavEngine.Rect&)",     \
          void(RectOffset*, Rect*, Rect*))                                                                             \
    ICALL(s_INTERNAL_CALL_Remove,                                                                                      \
          "ZazavEngine.RectOffset::INTERNAL_CALL_Remove(ZazavEngine.RectOffset,ZazavEngine.Rect&,ZazavEngine.Rect&)",  \
          void(RectOffset*, Rect*, Rect*))
// clang-format on

// Four integer insets: left, right, top, bottom.
class RectOffset : public HandleObject
{
public:
    // Makes the table's s_ names callable in this class. In each entry the quoted text gives the
    // managed signature and the last argument the C++ one, and the two must agree. For an instance
    // method such as Init() the text leaves the object out while the C++ type takes it as first
    // parameter; the INTERNAL_CALL_ entries name it in both. A managed Rect& is a Rect* here.
    ZZ_INTERNAL_CALLS(ZZ_RECTOFFSET_INTERNAL_CALLS)
    ~RectOffset() override { engine_api::FinalizeFromCollector(*this); }

    // Owns a new native record (all insets 0).
    void Construct() { s_Init(this); }
    // A view of a style's record: shares it and keeps the style alive.
    void ConstructForStyle(GUIStyle* sourceStyle, void* source);
    // Returns a wrapper for a record that already exists at source, whereas ConstructForStyle
    // fills in an object the caller already has. No s_Init belongs on this path: it would create a
    // second record instead of sharing the style's.
    static RectOffset* ForStyle(GUIStyle* sourceStyle, void* source);
    // Only an offset that owns its record frees it.
    void Finalize();

    // The accessors go straight to the record and the wrapper keeps no copy of the insets. Two
    // wrappers of one record therefore see each other's writes: after set_left(4) on one,
    // get_left() on the other reads the same changed record.
    int32_t get_left() { return s_get_left(this); }
    void set_left(int32_t v) { s_set_left(this, v); }
    int32_t get_right() { return s_get_right(this); }
    void set_right(int32_t v) { s_set_right(this, v); }
    int32_t get_top() { return s_get_top(this); }
    void set_top(int32_t v) { s_set_top(this, v); }
    int32_t get_bottom() { return s_get_bottom(this); }
    void set_bottom(int32_t v) { s_set_bottom(this, v); }
    // Horizontal and vertical are read-only: the call table has no setter for them, so only the
    // four single insets can be written.
    int32_t get_horizontal() { return s_get_horizontal(this); }
    int32_t get_vertical() { return s_get_vertical(this); }
    // The rectangle is taken by value, so the caller's own copy stays as it was. The native call
    // returns void and takes two Rect addresses, so the result has to come back through memory and
    // is then returned by value.
    Rect Add(Rect rect);
    // Uses a slot of the same shape as Add, so swapping the two slots by mistake would still
    // compile.
    Rect Remove(Rect rect);
    script::String* ToString() override;

    // Stays null on an offset made with Construct. On a view it is the reference that keeps the
    // style from being collected; without it m_Ptr could be left pointing into a freed record.
    script::Object* m_SourceStyle = nullptr;
};

// The marshalled form: none (the style field is a reference). Both
// directions raise "Cannot marshal field 'm_SourceStyle' of type
// 'RectOffset': Reference type field marshaling is not supported."
struct RectOffsetNative;
// Neither conversion ever returns, and the compiler may treat code after a call as unreachable.
// RectOffsetNative is therefore left an incomplete type that is only passed around by pointer.
[[noreturn]] void RectOffsetToNative(const RectOffset& managed, RectOffsetNative* native);
[[noreturn]] void RectOffsetFromNative(const RectOffsetNative* native, RectOffset& managed);
// Empty because neither conversion can ever have filled a native form, so there is nothing to
// release.
inline void RectOffsetCleanup(RectOffsetNative*) {}

// clang-format off
#define ZZ_GUISTYLESTATE_INTERNAL_CALLS(ICALL)                                                                         \
    ICALL(s_Init, "ZazavEngine.GUIStyleState::Init()", void(GUIStyleState*))                                           \
    ICALL(s_Cleanup, "ZazavEngine.GUIStyleState::Cleanup()", void(GUIStyleState*))                                     \
    ICALL(s_GetBackgroundInternal, "ZazavEngine.GUIStyleState::GetBackgroundInternal()",                               \
          Texture2D*(GUIStyleState*))                                                                                  \
    ICALL(s_GetBackgroundInternalFromDeserialization,                                                                  \
          "ZazavEngine.GUIStyleState::GetBackgroundInternalFromDeserialization()", Texture2D*(GUIStyleState*))         \
    ICALL(s_SetBackgroundInternal, "ZazavEngine.GUIStyleState::SetBackgroundInternal(ZazavEngine.Texture2D)",         \
          void(GUIStyleState*, Texture2D*))                                                                            \
    ICALL(s_INTERNAL_set_textColor, "ZazavEngine.GUIStyleState::INTERNAL_set_textColor(ZazavEngine.Color&)",          \
          void(GUIStyleState*, Color*))
// clang-format on

// The look of one interaction state: background texture and text colour.
class GUIStyleState : public HandleObject
{
public:
    // Two entries read the background, one for normal use and one for styles still being loaded.
    // They have the same C++ type, so the compiler will not notice if the wrong one is called.
    ZZ_INTERNAL_CALLS(ZZ_GUISTYLESTATE_INTERNAL_CALLS)
    ~GUIStyleState() override { engine_api::FinalizeFromCollector(*this); }

    // A free-standing state owning its record.
    void Construct() { s_Init(this); }
    // Attaches this object to the record at source, which belongs to the style. It takes the place
    // of Construct, and calling both on one object would mix up an owned record with a borrowed
    // one.
    void ConstructForStyle(GUIStyle* style, void* source);
    // The factory for styles that have finished loading; during a load, ProduceFromDeserialization
    // takes its place.
    static GUIStyleState* GetForStyle(GUIStyle* style, void* source);
    // The same for a style being loaded: reads the background through the
    // call that is safe while assets load.
    static GUIStyleState* ProduceFromDeserialization(GUIStyle* style, void* source);
    // Freeing is right only for a state that made its record through Construct. Calling s_Cleanup
    // for a state taken from a style would free memory that the style still uses and will free
    // itself.
    void Finalize();

    // Asks the native record each time and does not return m_Background, so the answer is what the
    // GUI will really draw with.
    Texture2D* get_background() { return s_GetBackgroundInternal(this); }
    // Two places have to change together here: the native record, which is used for drawing, and
    // m_Background, which holds the managed reference. If only the first changed, the old texture
    // would stay referenced and the new one would not be.
    void set_background(Texture2D* texture);
    // The native call wants an address, and that of the by-value parameter is valid only until
    // this method returns. The table has no matching getter, so the colour can be written but not
    // read back through this class.
    void set_textColor(Color color) { s_INTERNAL_set_textColor(this, &color); }

    // Null for a state made with Construct; otherwise the reference that keeps the style's record
    // alive for as long as this wrapper exists.
    script::Object* m_SourceStyle = nullptr;
    Texture2D* m_Background = nullptr; // keeps the texture referenced
};

class GUISkin;

// clang-format off
#define ZZ_GUISTYLE_INTERNAL_CALLS(ICALL)                                                                              \
    ICALL(s_Init, "ZazavEngine.GUIStyle::Init()", void(GUIStyle*))                                                     \
    ICALL(s_InitCopy, "ZazavEngine.GUIStyle::InitCopy(ZazavEngine.GUIStyle)", void(GUIStyle*, GUIStyle*))              \
    ICALL(s_Cleanup, "ZazavEngine.GUIStyle::Cleanup()", void(GUIStyle*))                                               \
    ICALL(s_get_name, "ZazavEngine.GUIStyle::get_name()", script::String*(GUIStyle*))                                  \
    ICALL(s_set_name, "ZazavEngine.GUIStyle::set_name(System.String)", void(GUIStyle*, script::String*))               \
    ICALL(s_INTERNAL_CALL_GetStyleStatePtr,                                                                            \
          "ZazavEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr(ZazavEngine.GUIStyle,System.Int32,System.IntPtr&)",    \
          void(GUIStyle*, int32_t, void**))                                                                            \
    ICALL(s_AssignStyleState, "ZazavEngine.GUIStyle::AssignStyleState(System.Int32,System.IntPtr)",                   \
          void(GUIStyle*, int32_t, void*))                                                                             \
    ICALL(s_INTERNAL_CALL_GetRectOffsetPtr,                                                                            \
          "ZazavEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(ZazavEngine.GUIStyle,System.Int32,System.IntPtr&)",    \
          void(GUIStyle*, int32_t, void**))                                                                            \
    ICALL(s_AssignRectOffset, "ZazavEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)",                   \
          void(GUIStyle*, int32_t, void*))                                                                             \
    ICALL(s_get_imagePosition, "ZazavEngine.GUIStyle::get_imagePosition()", int32_t(GUIStyle*))                        \
    ICALL(s_set_imagePosition, "ZazavEngine.GUIStyle::set_imagePosition(ZazavEngine.ImagePosition)",                  \
          void(GUIStyle*, int32_t))                                                                                    \
    ICALL(s_get_alignment, "ZazavEngine.GUIStyle::get_alignment()", int32_t(GUIStyle*))                                \
    ICALL(s_set_alignment, "ZazavEngine.GUIStyle::set_alignment(ZazavEngine.TextAnchor)", void(GUIStyle*, int32_t))    \
    ICALL(s_get_clipping, "ZazavEngine.GUIStyle::get_clipping()", int32_t(GUIStyle*))                                  \
    ICALL(s_set_clipping, "ZazavEngine.GUIStyle::set_clipping(ZazavEngine.TextClipping)", void(GUIStyle*, int32_t))    \
    ICALL(s_get_fontSize, "ZazavEngine.GUIStyle::get_fontSize()", int32_t(GUIStyle*))                                  \
    ICALL(s_set_fontSize, "ZazavEngine.GUIStyle::set_fontSize(System.Int32)", void(GUIStyle*, int32_t))                \
    ICALL(s_get_fontStyle, "ZazavEngine.GUIStyle::get_fontStyle()", int32_t(GUIStyle*))                                \
    ICALL(s_set_fontStyle, "ZazavEngine.GUIStyle::set_fontStyle(ZazavEngine.FontStyle)", void(GUIStyle*, int32_t))     \
    ICALL(s_get_wordWrap, "ZazavEngine.GUIStyle::get_wordWrap()", int32_t(GUIStyle*))                                  \
    ICALL(s_set_wordWrap, "ZazavEngine.GUIStyle::set_wordWrap(System.Boolean)", void(GUIStyle*, int32_t))              \
    ICALL(s_get_richText, "ZazavEngine.GUIStyle::get_richText()", int32_t(GUIStyle*))                                  \
    ICALL(s_set_richText, "ZazavEngine.GUIStyle::set_richText(System.Boolean)", void(GUIStyle*, int32_t))              \
    ICALL(s_get_stretchWidth, "ZazavEngine.GUIStyle::get_stretchWidth()", int32_t(GUIStyle*))                          \
    ICALL(s_set_stretchWidth, "ZazavEngine.GUIStyle::set_stretchWidth(System.Boolean)", void(GUIStyle*, int32_t))      \
    ICALL(s_get_stretchHeight, "ZazavEngine.GUIStyle::get_stretchHeight()", int32_t(GUIStyle*))                        \
    ICALL(s_set_stretchHeight, "ZazavEngine.GUIStyle::set_stretchHeight(System.Boolean)", void(GUIStyle*, int32_t))    \
    ICALL(s_get_fixedWidth, "ZazavEngine.GUIStyle::get_fixedWidth()", float(GUIStyle*))                                \
    ICALL(s_set_fixedWidth, "ZazavEngine.GUIStyle::set_fixedWidth(System.Single)", void(GUIStyle*, float))             \
    ICALL(s_get_fixedHeight, "ZazavEngine.GUIStyle::get_fixedHeight()", float(GUIStyle*))                              \
    ICALL(s_set_fixedHeight, "ZazavEngine.GUIStyle::set_fixedHeight(System.Single)", void(GUIStyle*, float))           \
    ICALL(s_INTERNAL_get_contentOffset, "ZazavEngine.GUIStyle::INTERNAL_get_contentOffset(ZazavEngine.Vector2&)",     \
          void(GUIStyle*, Vector2*))                                                                                   \
    ICALL(s_INTERNAL_set_contentOffset, "ZazavEngine.GUIStyle::INTERNAL_set_contentOffset(ZazavEngine.Vector2&)",     \
          void(GUIStyle*, Vector2*))                                                                                   \
    ICALL(s_INTERNAL_get_Internal_clipOffset,                                                                          \
          "ZazavEngine.GUIStyle::INTERNAL_get_Internal_clipOffset(ZazavEngine.Vector2&)", void(GUIStyle*, Vector2*))   \
    ICALL(s_INTERNAL_set_Internal_clipOffset,                                                                          \
          "ZazavEngine.GUIStyle::INTERNAL_set_Internal_clipOffset(ZazavEngine.Vector2&)", void(GUIStyle*, Vector2*))   \
    ICALL(s_SetFontInternal, "ZazavEngine.GUIStyle::SetFontInternal(ZazavEngine.Font)", void(GUIStyle*, Font*))        \
    ICALL(s_GetFontInternal, "ZazavEngine.GUIStyle::GetFontInternal()", Font*(GUIStyle*))                              \
    ICALL(s_GetFontInternalDuringLoadingThread, "ZazavEngine.GUIStyle::GetFontInternalDuringLoadingThread()",         \
          Font*(GUIStyle*))                                                                                            \
    ICALL(s_SetDefaultFont, "ZazavEngine.GUIStyle::SetDefaultFont(ZazavEngine.Font)", void(Font*))                     \
    ICALL(s_Internal_GetLineHeight, "ZazavEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)", float(void*))       \
    ICALL(s_Internal_Draw,                                                                                             \
          "ZazavEngine.GUIStyle::Internal_Draw(ZazavEngine.GUIContent,ZazavEngine.Internal_DrawArguments&)",          \
          void(GUIContent*, GUIStyleDrawArguments*))                                                                   \
    ICALL(s_INTERNAL_CALL_Internal_Draw2,                                                                              \
          "ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,ZazavEngine.Rect&,"                       \
          "ZazavEngine.GUIContent,System.Int32,System.Boolean)",                                                       \
          void(void*, Rect*, GUIContent*, int32_t, int32_t))                                                           \
    ICALL(s_INTERNAL_CALL_Internal_DrawPrefixLabel,                                                                    \
          "ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel(System.IntPtr,ZazavEngine.Rect&,"             \
          "ZazavEngine.GUIContent,System.Int32,System.Boolean)",                                                       \
          void(void*, Rect*, GUIContent*, int32_t, int32_t))                                                           \
    ICALL(s_INTERNAL_CALL_Internal_DrawCursor,                                                                         \
          "ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor(System.IntPtr,ZazavEngine.Rect&,"                  \
          "ZazavEngine.GUIContent,System.Int32,ZazavEngine.Color&)",                                                   \
          void(void*, Rect*, GUIContent*, int32_t, Color*))                                                            \
    ICALL(s_Internal_DrawWithTextSelection,                                                                            \
          "ZazavEngine.GUIStyle::Internal_DrawWithTextSelection(ZazavEngine.GUIContent,"                              \
          "ZazavEngine.Internal_DrawWithTextSelectionArguments&)",                                                     \
          void(GUIContent*, GUIStyleDrawWithTextSelectionArguments*))                                                  \
    ICALL(s_Internal_GetCursorFlashOffset, "ZazavEngine.GUIStyle::Internal_GetCursorFlashOffset()", float())           \
    ICALL(s_INTERNAL_CALL_SetMouseTooltip,                                                                             \
          "ZazavEngine.GUIStyle::INTERNAL_CALL_SetMouseTooltip(ZazavEngine.GUIStyle,System.String,ZazavEngine.Rect&)", \
          void(GUIStyle*, script::String*, Rect*))                                                                     \
    ICALL(s_INTERNAL_CALL_Internal_GetCursorPixelPosition,                                                             \
          "ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,ZazavEngine.Rect&,"      \
          "ZazavEngine.GUIContent,System.Int32,ZazavEngine.Vector2&)",                                                 \
          void(void*, Rect*, GUIContent*, int32_t, Vector2*))                                                          \
    ICALL(s_INTERNAL_CALL_Internal_GetCursorStringIndex,                                                               \
          "ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex(System.IntPtr,ZazavEngine.Rect&,"        \
          "ZazavEngine.GUIContent,ZazavEngine.Vector2&)",                                                              \
          int32_t(void*, Rect*, GUIContent*, Vector2*))                                                                \
    ICALL(s_Internal_GetNumCharactersThatFitWithinWidth,                                                               \
          "ZazavEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth(System.IntPtr,System.String,"            \
          "System.Single)",                                                                                            \
          int32_t(void*, script::String*, float))                                                                      \
    ICALL(s_Internal_CalcSize,                                                                                         \
          "ZazavEngine.GUIStyle::Internal_CalcSize(System.IntPtr,ZazavEngine.GUIContent,ZazavEngine.Vector2&)",       \
          void(void*, GUIContent*, Vector2*))                                                                          \
    ICALL(s_INTERNAL_CALL_Internal_CalcSizeWithConstraints,                                                            \
          "ZazavEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,"                       \
          "ZazavEngine.GUIContent,ZazavEngine.Vector2&,ZazavEngine.Vector2&)",                                         \
          void(void*, GUIContent*, Vector2*, Vector2*))                                                                \
    ICALL(s_Internal_CalcHeight,                                                                                       \
          "ZazavEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,ZazavEngine.GUIContent,System.Single)",            \
          float(void*, GUIContent*, float))                                                                            \
    ICALL(s_Internal_CalcMinMaxWidth,                                                                                  \
          "ZazavEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,ZazavEngine.GUIContent,System.Single&,"       \
          "System.Single&)",                                                                                           \
          void(void*, GUIContent*, float*, float*))
// clang-format on

// The records the two drawing calls take by reference, in their field order.
struct GUIStyleDrawArguments
{
    // Internal_Draw has no style parameter of its own, so the style to draw with has to arrive
    // through this pointer. It is untyped, like the raw record pointer that the other drawing
    // calls take first.
    void* target;
    Rect position;
    // Booleans are widened to 32 bits, as in the call tables. Native code reads the record by
    // position, so the order is part of the contract: swapping isHover and on would compile and
    // simply draw the wrong look.
    int32_t isHover, isActive, on, hasKeyboardFocus;
};
// Not an extension of GUIStyleDrawArguments, even though it starts with the same two fields: the
// selection range and the colours come before the flags. A pointer to one record must not be
// passed as the other.
struct GUIStyleDrawWithTextSelectionArguments
{
    void* target;
    Rect position;
    int32_t firstPos, lastPos;
    Color cursorColor, selectionColor;
    // The first four flags keep the order used in GUIStyleDrawArguments, and the composition flag
    // follows them.
    int32_t isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};

// Unlike the state and offset wrappers, this class has no m_SourceStyle field: both of its
// Construct methods obtain a record of the style's own, by s_Init or by s_InitCopy.
class GUIStyle : public HandleObject
{
public:
    // Entries with a GUIStyle* parameter are given the managed object; those with a leading void*
    // are given m_Ptr, as CalcHeight does. Any object pointer converts silently to void*, so
    // passing this where m_Ptr is meant would compile. Booleans and enums travel as int32_t.
    ZZ_INTERNAL_CALLS(ZZ_GUISTYLE_INTERNAL_CALLS)
    ~GUIStyle() override { engine_api::FinalizeFromCollector(*this); }

    enum
    {
        // Valid state indices are 0 to 7, from get_normal to get_onFocused.
        kStateCount = 8,
        // Valid offset indices are 0 to 3, kBorder to kOverflow.
        kOffsetCount = 4,
    };
    // Offset indices of the native calls.
    enum
    {
        kBorder = 0,
        kMargin = 1,
        // Margin comes before padding in this numbering, but m_Padding is declared before m_Margin
        // further down. Always go from an index to its field through OffsetField, never by the
        // field's position.
        kPadding = 2,
        kOverflow = 3,
    };

    // Only the native record is made here. The wrapper fields keep their null initialisers, so
    // states and offsets cost nothing until they are read.
    void Construct() { s_Init(this); }
    // No null check here: the native copy raises on a null style.
    void ConstructCopy(GUIStyle* other) { s_InitCopy(this, other); }
    // Ends the life of the record that the wrappers point into. This is why each wrapper holds a
    // reference to its style: the collector must not reach this point while one of them is still
    // in use.
    void Finalize();
    // The engine calls this by name after it loaded a style.
    void InternalOnAfterDeserialize();
    // Drops only the cached empty style. s_ShowKeyboardFocus is static as well but keeps its
    // value.
    static void ClearStatics() { s_None = nullptr; }
    // s_None starts as null and returns to null in ClearStatics, so the style has to be made on
    // demand. Callers share the cached instance, and changing it would affect everyone who uses
    // it.
    static GUIStyle* get_none();

    script::String* get_name() { return s_get_name(this); }
    void set_name(script::String* name) { s_set_name(this, name); }
    ImagePosition get_imagePosition() { return ImagePosition(s_get_imagePosition(this)); }
    void set_imagePosition(ImagePosition v) { s_set_imagePosition(this, int32_t(v)); }
    // A plain integer here, although the managed signature names ZazavEngine.TextAnchor. No cast
    // or range check stands between the caller and the native call.
    int32_t get_alignment() { return s_get_alignment(this); }
    void set_alignment(int32_t v) { s_set_alignment(this, v); }
    // Any nonzero result counts as true, while the setter sends exactly 1 or 0. The other boolean
    // properties follow the same pattern.
    bool get_wordWrap() { return s_get_wordWrap(this) != 0; }
    void set_wordWrap(bool v) { s_set_wordWrap(this, v ? 1 : 0); }
    TextClipping get_clipping() { return TextClipping(s_get_clipping(this)); }
    void set_clipping(TextClipping v) { s_set_clipping(this, int32_t(v)); }
    float get_fixedWidth() { return s_get_fixedWidth(this); }
    void set_fixedWidth(float v) { s_set_fixedWidth(this, v); }
    float get_fixedHeight() { return s_get_fixedHeight(this); }
    void set_fixedHeight(float v) { s_set_fixedHeight(this, v); }
    bool get_stretchWidth() { return s_get_stretchWidth(this) != 0; }
    void set_stretchWidth(bool v) { s_set_stretchWidth(this, v ? 1 : 0); }
    bool get_stretchHeight() { return s_get_stretchHeight(this) != 0; }
    void set_stretchHeight(bool v) { s_set_stretchHeight(this, v ? 1 : 0); }
    int32_t get_fontSize() { return s_get_fontSize(this); }
    void set_fontSize(int32_t v) { s_set_fontSize(this, v); }
    FontStyle get_fontStyle() { return FontStyle(s_get_fontStyle(this)); }
    void set_fontStyle(FontStyle v) { s_set_fontStyle(this, int32_t(v)); }
    bool get_richText() { return s_get_richText(this) != 0; }
    void set_richText(bool v) { s_set_richText(this, v ? 1 : 0); }
    // The native getter returns void and writes through a Vector2 pointer, so the body needs a
    // local to receive the value and cannot be a one-line forward.
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 v) { s_INTERNAL_set_contentOffset(this, &v); }
    Vector2 get_clipOffset();
    // The public name is clipOffset, but the native property behind it is called
    // Internal_clipOffset; search for that name when tracing the call.
    void set_clipOffset(Vector2 v) { s_INTERNAL_set_Internal_clipOffset(this, &v); }

    // The eight states, in the native calls' index order.
    GUIStyleState* GetState(int32_t index);
    // The slot behind this takes the index and a raw record pointer, not the wrapper object. The
    // index has to be 0 to 7, the same range that StateField covers.
    void SetState(int32_t index, GUIStyleState* state);
    // These named accessors only fix the index. Since the wrapper points into this style's record,
    // get_normal()->set_textColor(c) changes the style directly, and no set_normal call is needed
    // afterwards.
    GUIStyleState* get_normal() { return GetState(0); }
    void set_normal(GUIStyleState* s) { SetState(0, s); }
    GUIStyleState* get_hover() { return GetState(1); }
    void set_hover(GUIStyleState* s) { SetState(1, s); }
    GUIStyleState* get_active() { return GetState(2); }
    void set_active(GUIStyleState* s) { SetState(2, s); }
    GUIStyleState* get_focused() { return GetState(3); }
    void set_focused(GUIStyleState* s) { SetState(3, s); }
    // The on- variants lie four above their plain counterparts: hover is 1 and onHover 5, focused
    // is 3 and onFocused 7.
    GUIStyleState* get_onNormal() { return GetState(4); }
    void set_onNormal(GUIStyleState* s) { SetState(4, s); }
    GUIStyleState* get_onHover() { return GetState(5); }
    void set_onHover(GUIStyleState* s) { SetState(5, s); }
    GUIStyleState* get_onActive() { return GetState(6); }
    void set_onActive(GUIStyleState* s) { SetState(6, s); }
    GUIStyleState* get_onFocused() { return GetState(7); }
    void set_onFocused(GUIStyleState* s) { SetState(7, s); }

    // Works as GetState does, with its own index range of 0 to 3. The native call delivers the
    // record's address through a void** parameter, and OffsetField supplies the slot where the
    // wrapper is cached.
    RectOffset* GetOffset(int32_t index);
    // The native side receives a raw record pointer here too, so the offset's m_Ptr is what
    // counts, not the wrapper's identity.
    void SetOffset(int32_t index, RectOffset* offset);
    RectOffset* get_border() { return GetOffset(kBorder); }
    void set_border(RectOffset* o) { SetOffset(kBorder, o); }
    RectOffset* get_margin() { return GetOffset(kMargin); }
    void set_margin(RectOffset* o) { SetOffset(kMargin, o); }
    RectOffset* get_padding() { return GetOffset(kPadding); }
    void set_padding(RectOffset* o) { SetOffset(kPadding, o); }
    RectOffset* get_overflow() { return GetOffset(kOverflow); }
    void set_overflow(RectOffset* o) { SetOffset(kOverflow, o); }

    // Reads the font from the native record, not from m_FontInternal.
    Font* get_font() { return s_GetFontInternal(this); }
    // The native font and m_FontInternal have to be changed together, for the same reason as the
    // texture in GUIStyleState::set_background.
    void set_font(Font* font);
    // The native line height, rounded half to even.
    float get_lineHeight();
    // The call table has no entry for this, so the answer has to be worked out from other
    // properties of the style. It can change when they do and should not be cached by callers.
    bool get_heightDependsOnWidth();
    // One static flag shared by all styles, not a property of this one.
    static bool get_showKeyboardFocus() { return s_ShowKeyboardFocus; }
    static void set_showKeyboardFocus(bool v) { s_ShowKeyboardFocus = v; }

    // Here the caller decides the four interaction flags itself; the overloads with a controlID
    // take only the on flag. A bare nullptr as second argument would not compile, because it fits
    // the content, text and image overloads equally well.
    void Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, script::String* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    // A null content logs an error and draws nothing.
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool on);
    // Forwards with on set to false, so the handling of null content is the same as in the longer
    // overload.
    void Draw(Rect position, GUIContent* content, int32_t controlID) { Draw(position, content, controlID, false); }
    // The native call also needs the address of a Color, which the caller is not asked for, so the
    // method has to supply the cursor colour itself.
    void DrawCursor(Rect position, GUIContent* content, int32_t controlID, int32_t character);
    // The caller gives only the range and the composition flag. The colours and the four
    // interaction flags in the argument record have to be filled in by this method before the
    // native call.
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter, bool drawSelectionAsComposition);
    // Shorthand for ordinary selections: passes false for drawSelectionAsComposition.
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter)
    {
        DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
    }
    // Static, and takes the raw record pointer in place of a style object. A bare pointer keeps
    // nothing alive, so the caller must hold on to the owning style until the call returns.
    static void DrawPrefixLabel(void* style, Rect position, GUIContent* content, int32_t controlID, bool on);
    // Unlike most drawing calls, its slot takes the GUIStyle object itself and not m_Ptr.
    void SetMouseTooltip(script::String* tooltip, Rect screenRect);
    static void SetDefaultFont(Font* font) { s_SetDefaultFont(font); }

    // The size comes back through a Vector2 pointer, so the body needs a local for it, unlike
    // CalcHeight, whose native call returns its float directly.
    Vector2 CalcSize(GUIContent* content);
    // The slot takes two Vector2 addresses of the same type, one for the constraints and one for
    // the result. The compiler cannot tell if they are swapped.
    Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 constraints);
    float CalcHeight(GUIContent* content, float width) { return s_Internal_CalcHeight(m_Ptr, content, width); }
    // Both widths come back through the pointers, so the caller provides storage for each.
    void CalcMinMaxWidth(GUIContent* content, float* minWidth, float* maxWidth);
    // A content size grown by the padding (rounded up), or the fixed size.
    Vector2 CalcScreenSize(Vector2 contentSize);
    // Goes from a string index to a pixel position, and GetCursorStringIndex goes the other way.
    // For the two to match, both need the same position and content.
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex);
    int32_t GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition);
    // Measures a bare string, not a GUIContent, so an image plays no part in the count.
    int32_t GetNumCharactersThatFitWithinWidth(script::String* text, float width)
    {
        return s_Internal_GetNumCharactersThatFitWithinWidth(m_Ptr, text, width);
    }

    script::String* ToString() override;
    // A name to a style of the current skin, or the error style.
    static GUIStyle* op_Implicit(script::String* name);

    // The cached wrappers, null until first read.
    GUIStyleState* m_Normal = nullptr;
    // The eight state fields are declared in index order, m_Normal for 0 up to m_OnFocused for 7.
    GUIStyleState* m_Hover = nullptr;
    GUIStyleState* m_Active = nullptr;
    GUIStyleState* m_Focused = nullptr;
    GUIStyleState* m_OnNormal = nullptr;
    GUIStyleState* m_OnHover = nullptr;
    GUIStyleState* m_OnActive = nullptr;
    GUIStyleState* m_OnFocused = nullptr;
    RectOffset* m_Border = nullptr;
    // Second in declaration order but index 2 in the native numbering; m_Margin, declared after
    // it, is index 1.
    RectOffset* m_Padding = nullptr;
    RectOffset* m_Margin = nullptr;
    RectOffset* m_Overflow = nullptr;
    // Managed reference to the font, beside the native one that get_font reads. Like the wrapper
    // fields above it, it has to be registered with the type; a new managed field added here needs
    // the same, or the collector would not know about it.
    Font* m_FontInternal = nullptr;
    // Loads of this style (no managed reference: need not be registered).
    int32_t m_AfterDeserializeCalls = 0;
    // Loads of any style since start-up (statistics; tests).
    static int64_t AfterDeserializeCallCount();

    // Returns a reference to the pointer field, so one call serves both to test for a cached
    // wrapper and to store a new one. StateField(5), for example, stands for m_OnHover.
    GUIStyleState*& StateField(int32_t index);
    // This is where the two orders meet: index 1 has to give m_Margin and index 2 m_Padding,
    // although the fields are declared the other way round.
    RectOffset*& OffsetField(int32_t index);

    // An inline static is defined right here in the header, and all source files that include it
    // share the one variable.
    static inline bool s_ShowKeyboardFocus = true;
    // Holds a managed object from a static, outside any instance; ClearStatics sets it back to
    // null.
    static inline GUIStyle* s_None = nullptr;
};

// The two enums have registration functions of their own. RegisterGUIStyle covers only the three
// classes, so calling it alone leaves both enums unregistered.
void RegisterTextClipping(script::ImageBuilder& image);
void RegisterImagePosition(script::ImageBuilder& image);
// RectOffset, GUIStyleState and GUIStyle together.
void RegisterGUIStyle(script::ImageBuilder& image);
} // namespace ZazavEngine

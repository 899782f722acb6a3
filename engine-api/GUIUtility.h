#pragma once

// ZazavEngine.GUIUtility: the per-pass state of the immediate-mode GUI (control
// ids, hot and keyboard control, the pass check, the copy buffer) and the
// entry points through which the engine brackets every OnGUI call;
// ZazavEngine.GUI's pass-wide skin and changed flag; ZazavEngine.ExitGUIException,
// which ends a pass early without being reported.

#include <cstdint>
#include <initializer_list>

#include "engine-api/Color.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Rect.h"
#include "engine-api/SystemCopyBuffer.h"
#include "engine-api/Vector2.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
// Native is obsolete; its notice:
inline constexpr const char* kFocusTypeNativeObsolete =
    "FocusType.Native now behaves the same as FocusType.Passive in all OS cases. (ZazavUpgradable) -> Passive";
enum class FocusType : int32_t
{
    Native = 2,
    Keyboard = 1,
    Passive = 2,
};

#define ZZ_GUIUTILITY_INTERNAL_CALLS(ICALL)                                                                            \
    ICALL(s_GetControlID, "ZazavEngine.GUIUtility::GetControlID(System.Int32,ZazavEngine.FocusType)",                  \
          int32_t(int32_t, int32_t))                                                                                   \
    ICALL(s_INTERNAL_CALL_Internal_GetNextControlID2,                                                                  \
          "ZazavEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,ZazavEngine.FocusType,"      \
          "ZazavEngine.Rect&)",                                                                                        \
          int32_t(int32_t, int32_t, Rect*))                                                                            \
    ICALL(s_Internal_GetHotControl, "ZazavEngine.GUIUtility::Internal_GetHotControl()", int32_t())                     \
    ICALL(s_Internal_SetHotControl, "ZazavEngine.GUIUtility::Internal_SetHotControl(System.Int32)", void(int32_t))     \
    ICALL(s_get_keyboardControl, "ZazavEngine.GUIUtility::get_keyboardControl()", int32_t())                           \
    ICALL(s_set_keyboardControl, "ZazavEngine.GUIUtility::set_keyboardControl(System.Int32)", void(int32_t))           \
    ICALL(s_Internal_GetDefaultSkin, "ZazavEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)",                 \
          script::Object*(int32_t))                                                                                    \
    ICALL(s_Internal_GetPixelsPerPoint, "ZazavEngine.GUIUtility::Internal_GetPixelsPerPoint()", float())               \
    ICALL(s_get_mouseUsed, "ZazavEngine.GUIUtility::get_mouseUsed()", int32_t())                                       \
    ICALL(s_set_mouseUsed, "ZazavEngine.GUIUtility::set_mouseUsed(System.Boolean)", void(int32_t))                     \
    ICALL(s_set_textFieldInput, "ZazavEngine.GUIUtility::set_textFieldInput(System.Boolean)", void(int32_t))           \
    ICALL(s_Internal_GetGUIDepth, "ZazavEngine.GUIUtility::Internal_GetGUIDepth()", int32_t())                         \
    ICALL(s_Internal_ExitGUI, "ZazavEngine.GUIUtility::Internal_ExitGUI()", void())

class GUIUtility : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GUIUTILITY_INTERNAL_CALLS)

    static int32_t GetControlID(int32_t hint, int32_t focusType) { return s_GetControlID(hint, focusType); }
    static int32_t GetControlIDInRect(int32_t focusType, Rect position)
    {
        return Internal_GetNextControlID2(0, focusType, position);
    }
    static int32_t GetControlIDWithHintInRect(int32_t hint, int32_t focusType, Rect position)
    {
        return Internal_GetNextControlID2(hint, focusType, position);
    }
    static int32_t Internal_GetNextControlID2(int32_t hint, int32_t focusType, Rect position)
    {
        Rect local = position;
        return s_INTERNAL_CALL_Internal_GetNextControlID2(hint, focusType, &local);
    }
    static int32_t get_hotControl() { return s_Internal_GetHotControl(); }
    static void set_hotControl(int32_t id) { s_Internal_SetHotControl(id); }
    static int32_t get_keyboardControl() { return s_get_keyboardControl(); }
    static void set_keyboardControl(int32_t id) { s_set_keyboardControl(id); }
    static script::Object* GetDefaultSkin() { return s_Internal_GetDefaultSkin(s_SkinMode); }
    static float get_pixelsPerPoint() { return s_Internal_GetPixelsPerPoint(); }
    static script::String* get_systemCopyBuffer() { return SystemCopyBuffer::get(); }
    static void set_systemCopyBuffer(script::String* text) { SystemCopyBuffer::set(text); }
    static bool get_mouseUsed() { return s_get_mouseUsed() != 0; }
    static void set_mouseUsed(bool value) { s_set_mouseUsed(value ? 1 : 0); }
    // The textFieldInput property, set only.
    static void set_textFieldInput(bool value) { s_set_textFieldInput(value ? 1 : 0); }
    static void Internal_ExitGUI() { s_Internal_ExitGUI(); }

    // Raises an argument error outside a GUI pass.
    static void CheckOnGUI();

    // The engine's entry points around each OnGUI call.
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(script::Object* exception);

    static inline int32_t s_SkinMode = 0;
    static inline int32_t s_OriginalID = 0;
};

class GUIContent;
class GUIStyle;
class GUISkin;

// clang-format off
#define ZZ_GUI_INTERNAL_CALLS(ICALL)                                                                                   \
    ICALL(s_get_changed, "ZazavEngine.GUI::get_changed()", int32_t())                                                  \
    ICALL(s_set_changed, "ZazavEngine.GUI::set_changed(System.Boolean)", void(int32_t))                                \
    ICALL(s_get_enabled, "ZazavEngine.GUI::get_enabled()", int32_t())                                                  \
    ICALL(s_set_enabled, "ZazavEngine.GUI::set_enabled(System.Boolean)", void(int32_t))                                \
    ICALL(s_Internal_SetTooltip, "ZazavEngine.GUI::Internal_SetTooltip(System.String)", void(script::String*))         \
    ICALL(s_SetNextControlName, "ZazavEngine.GUI::SetNextControlName(System.String)", void(script::String*))           \
    ICALL(s_FocusControl, "ZazavEngine.GUI::FocusControl(System.String)", void(script::String*))                       \
    ICALL(s_INTERNAL_CALL_DoLabel,                                                                                     \
          "ZazavEngine.GUI::INTERNAL_CALL_DoLabel(ZazavEngine.Rect&,ZazavEngine.GUIContent,System.IntPtr)",            \
          void(Rect*, GUIContent*, void*))                                                                             \
    ICALL(s_INTERNAL_CALL_DoButton,                                                                                    \
          "ZazavEngine.GUI::INTERNAL_CALL_DoButton(ZazavEngine.Rect&,ZazavEngine.GUIContent,System.IntPtr)",           \
          int32_t(Rect*, GUIContent*, void*))                                                                          \
    ICALL(s_INTERNAL_CALL_DoToggle,                                                                                    \
          "ZazavEngine.GUI::INTERNAL_CALL_DoToggle(ZazavEngine.Rect&,System.Int32,System.Boolean,"                    \
          "ZazavEngine.GUIContent,System.IntPtr)",                                                                     \
          int32_t(Rect*, int32_t, int32_t, GUIContent*, void*))                                                       \
    ICALL(s_INTERNAL_CALL_DoWindow,                                                                                    \
          "ZazavEngine.GUI::INTERNAL_CALL_DoWindow(System.Int32,ZazavEngine.Rect&,ZazavEngine.GUI/WindowFunction,"      \
          "ZazavEngine.GUIContent,ZazavEngine.GUIStyle,System.IntPtr,ZazavEngine.GUISkin,System.Boolean,"              \
          "System.Boolean,ZazavEngine.Rect&)",                                                                          \
          void(int32_t, Rect*, script::Delegate*, GUIContent*, GUIStyle*, void*, script::Object*, int32_t, int32_t,    \
               Rect*))                                                                                                 \
    ICALL(s_FocusWindow, "ZazavEngine.GUI::FocusWindow(System.Int32)", void(int32_t))                                  \
    ICALL(s_BringWindowToFront, "ZazavEngine.GUI::BringWindowToFront(System.Int32)", void(int32_t))
// clang-format on

// The GUI class: its pass-wide skin and flags, and the controls scripts call
// from OnGUI, once per GUI event: each draws on repaint, reacts to input on
// the other events and returns the control's new value.
class GUI : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GUI_INTERNAL_CALLS)

    static bool get_changed() { return s_get_changed() != 0; }
    static void set_changed(bool value) { s_set_changed(value ? 1 : 0); }
    // Both check that a GUI pass runs.
    static script::Object* get_skin();
    static void set_skin(script::Object* skin);
    // Null or a destroyed skin: the default skin.
    static void SetSkinOrDefault(script::Object* skin);

    static bool get_enabled() { return s_get_enabled() != 0; }
    static void set_enabled(bool value) { s_set_enabled(value ? 1 : 0); }
    static void set_tooltip(script::String* text) { s_Internal_SetTooltip(text); }
    static void SetNextControlName(script::String* name) { s_SetNextControlName(name); }
    static void FocusControl(script::String* name) { s_FocusControl(name); }

    // The skin the controls read their default styles from (a null-reference
    // error without one).
    static GUISkin* CurrentSkin();

    static void Label(Rect position, script::String* text);
    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static void Box(Rect position, script::String* text);
    static void Box(Rect position, script::String* text, GUIStyle* style);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static bool Button(Rect position, script::String* text);
    static bool Button(Rect position, script::String* text, GUIStyle* style);
    static bool Button(Rect position, GUIContent* content, GUIStyle* style);
    static bool Toggle(Rect position, bool value, script::String* text);
    static bool Toggle(Rect position, bool value, GUIContent* content, GUIStyle* style);

    static int32_t Toolbar(Rect position, int32_t selected, script::ArrayOf<GUIContent*> contents, GUIStyle* style);
    static int32_t SelectionGrid(Rect position, int32_t selected, script::ArrayOf<GUIContent*> contents,
                                 int32_t xCount, GUIStyle* style);
    // A null style becomes the skin's button; each position's style is the
    // skin's style named base + suffix, else the middle one (else the style).
    static void FindGridStyles(GUIStyle** style, GUIStyle** first, GUIStyle** middle, GUIStyle** last,
                               script::String* firstSuffix, script::String* middleSuffix, script::String* lastSuffix);
    static int32_t CalcGridHorizontalSpacing(int32_t xCount, GUIStyle* style, GUIStyle* first, GUIStyle* middle,
                                             GUIStyle* last);
    static int32_t DoButtonGrid(Rect position, int32_t selected, script::ArrayOf<GUIContent*> contents,
                                int32_t xCount, GUIStyle* style, GUIStyle* first, GUIStyle* middle, GUIStyle* last);
    static script::ArrayOf<Rect> ComputeButtonRects(Rect position, int32_t count, int32_t xCount, float buttonWidth,
                                                    float buttonHeight, GUIStyle* style, GUIStyle* first,
                                                    GUIStyle* middle, GUIStyle* last, bool addBorders);
    // The button containing the point, else -1, or with nearestAllowed the
    // nearest (ties to the lower index).
    static int32_t GetGridSelectionAt(script::ArrayOf<Rect> rects, Vector2 point, bool nearestAllowed);

    // Windows: declared each frame from OnGUI (the window record lives in the
    // engine); each answers the window's rect, which a drag may have moved.
    // The function (a GUI.WindowFunction, void(int id)) runs in the engine's
    // window passes through CallWindowDelegate.
    static Rect Window(int32_t id, Rect clientRect, script::Delegate* function, script::String* text);
    static Rect Window(int32_t id, Rect clientRect, script::Delegate* function, GUIContent* content,
                       GUIStyle* style);
    // The one window in front of all that nothing behind reacts to.
    static Rect ModalWindow(int32_t id, Rect clientRect, script::Delegate* function, GUIContent* content,
                            GUIStyle* style);
    static Rect DoWindow(int32_t id, Rect clientRect, script::Delegate* function, GUIContent* content,
                         GUIStyle* style, GUISkin* skin, bool forceRect, bool modal);
    static void FocusWindow(int32_t id) { s_FocusWindow(id); }
    static void BringWindowToFront(int32_t id) { s_BringWindowToFront(id); }
    // Within a window function: a mouse down inside `position` (window
    // coordinates) drags the window.
    static void DragWindow(Rect position);
    // The engine's call into a window function: the window's skin for the
    // call, the function with its id; the skin put back after.
    static void CallWindowDelegate(script::Delegate* function, int32_t id, GUISkin* skin, int32_t forceRect,
                                   float width, float height, GUIStyle* style);
    // The window whose function runs, -1 outside one.
    static inline int32_t s_CurrentWindowID = -1;
    static inline int32_t s_DragHash = 0;
    static inline Vector2 s_DragGrab{0.0f, 0.0f};

    static void BeginGroup(Rect position, GUIContent* content, GUIStyle* style);
    static void EndGroup();

    // The single-line editable field: returns the text after this event.
    static script::String* TextField(Rect position, script::String* text);
    static void DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                            GUIStyle* style);
    static void DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                            GUIStyle* style, script::String* secureText);
    // secureText null: not a password field; maxLength negative: no limit.
    static void DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                            GUIStyle* style, script::String* secureText, char16_t maskChar);
    // The password as mask characters on repaint and mouse down, else as it is.
    static script::String* GetMaskedText(script::String* password, char16_t maskChar);
    // The field that opened the on-screen keyboard last, -1 for none.
    static inline int32_t hotTextField = -1;

    static inline script::Object* s_Skin = nullptr;
    // One hint per control kind: the hash codes of fixed words.
    static inline int32_t s_BoxHash = 0, s_ToggleHash = 0, s_ButtonGridHash = 0, s_BeginGroupHash = 0,
                          s_SliderHash = 0, s_RepeatButtonHash = 0, s_ScrollviewHash = 0;
    static void StaticConstruct();
};

void RegisterGUIControls(script::ImageBuilder& image);

#define ZZ_GUISETTINGS_INTERNAL_CALLS(ICALL)                                                                           \
    ICALL(s_Internal_GetCursorFlashSpeed, "ZazavEngine.GUISettings::Internal_GetCursorFlashSpeed()", float())

// The text-editing settings every skin carries.
class GUISettings : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GUISETTINGS_INTERNAL_CALLS)
    void Construct() {}

    bool get_doubleClickSelectsWord() { return doubleClickSelectsWord; }
    bool get_tripleClickSelectsLine() { return tripleClickSelectsLine; }
    Color get_cursorColor() { return cursorColor; }
    // Negative (the default -1) or NaN: the platform's flash speed.
    float get_cursorFlashSpeed();
    Color get_selectionColor() { return selectionColor; }

    bool doubleClickSelectsWord = true;
    bool tripleClickSelectsLine = true;
    Color cursorColor{1.0f, 1.0f, 1.0f, 1.0f};
    float cursorFlashSpeed = -1.0f;
    Color selectionColor{0.5f, 0.5f, 1.0f, 1.0f};
};

class ExitGUIException : public script::Exception
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    void Construct();
};

// Marks a behaviour's OnGUI with the displays it draws on (one bit per
// display); without it OnGUI draws on display 0 only.
class GUITargetAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    // No display named: display 0.
    void Construct(script::ArrayOf<int32_t> displays);
    static GUITargetAttribute* New(std::initializer_list<int32_t> displays);
    // The mask of the attribute on the class's method (this class, then its
    // parents), -1 without one.
    static int32_t GetGUITargetAttrValue(script::Object* klass, script::String* method);

    int32_t displayMask = 1;
};

void RegisterGUIWindows(script::ImageBuilder& image);
void RegisterFocusType(script::ImageBuilder& image);
void RegisterGUIUtility(script::ImageBuilder& image);
void RegisterGUISettings(script::ImageBuilder& image);
// GUISettings' stored fields, registered with the skin.
void RegisterGUISettingsFields();
void RegisterGUI(script::ImageBuilder& image);
void RegisterExitGUIException(script::ImageBuilder& image);
} // namespace ZazavEngine

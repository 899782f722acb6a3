#pragma once

// ZazavEngine.GUIUtility: the per-pass state of the immediate-mode GUI (control
// ids, hot and keyboard control, the pass check, the copy buffer) and the
// entry points through which the engine brackets every OnGUI call;
// ZazavEngine.GUI's pass-wide skin and changed flag; ZazavEngine.ExitGUIException,
// which ends a pass early without being reported.

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Rect.h"
#include "engine-api/SystemCopyBuffer.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
// Native is obsolete: "FocusType.Native now behaves the same as
// FocusType.Passive in all OS cases. (ZazavUpgradable) -> Passive"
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

#define ZZ_GUI_INTERNAL_CALLS(ICALL)                                                                                   \
    ICALL(s_get_changed, "ZazavEngine.GUI::get_changed()", int32_t())                                                  \
    ICALL(s_set_changed, "ZazavEngine.GUI::set_changed(System.Boolean)", void(int32_t))

// The GUI class: its pass-wide skin and changed flag.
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

    static inline script::Object* s_Skin = nullptr;
};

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

void RegisterFocusType(script::ImageBuilder& image);
void RegisterGUIUtility(script::ImageBuilder& image);
void RegisterGUISettings(script::ImageBuilder& image);
void RegisterGUI(script::ImageBuilder& image);
void RegisterExitGUIException(script::ImageBuilder& image);
} // namespace ZazavEngine

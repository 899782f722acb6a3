#pragma once

// ZazavEngine.TouchScreenKeyboard: the handle of the platform's on-screen
// keyboard. The object holds only the native keyboard's address (0 when
// there is none); the constructor's internal call creates and shows it,
// Destroy or the finalizer frees it, and afterwards every instance getter
// answers its no-keyboard value.

#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/LayerMask.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class TouchScreenKeyboard;

// The platform's order; only 0..7 are valid.
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

// Passed by reference to the native constructor; flags are 1 or 0.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// clang-format off
#define ZZ_TOUCHSCREENKEYBOARD_INTERNAL_CALLS(ICALL)                                                                   \
    ICALL(s_TouchScreenKeyboard_InternalConstructorHelper,                                                             \
          "ZazavEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(ZazavEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)", \
          void(TouchScreenKeyboard*, TouchScreenKeyboard_InternalConstructorHelperArguments*, script::String*, script::String*)) \
    ICALL(s_Destroy, "ZazavEngine.TouchScreenKeyboard::Destroy()", void(TouchScreenKeyboard*))                         \
    ICALL(s_get_text, "ZazavEngine.TouchScreenKeyboard::get_text()", script::String*(TouchScreenKeyboard*))            \
    ICALL(s_set_text, "ZazavEngine.TouchScreenKeyboard::set_text(System.String)",                                      \
          void(TouchScreenKeyboard*, script::String*))                                                                 \
    ICALL(s_set_hideInput, "ZazavEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)", void(int32_t))            \
    ICALL(s_get_active, "ZazavEngine.TouchScreenKeyboard::get_active()", int32_t(TouchScreenKeyboard*))                \
    ICALL(s_set_active, "ZazavEngine.TouchScreenKeyboard::set_active(System.Boolean)",                                 \
          void(TouchScreenKeyboard*, int32_t))                                                                         \
    ICALL(s_get_done, "ZazavEngine.TouchScreenKeyboard::get_done()", int32_t(TouchScreenKeyboard*))                    \
    ICALL(s_get_wasCanceled, "ZazavEngine.TouchScreenKeyboard::get_wasCanceled()", int32_t(TouchScreenKeyboard*))      \
    ICALL(s_get_canGetSelection, "ZazavEngine.TouchScreenKeyboard::get_canGetSelection()", int32_t())                  \
    ICALL(s_GetSelectionInternal, "ZazavEngine.TouchScreenKeyboard::GetSelectionInternal(System.Int32&,System.Int32&)", \
          void(int32_t*, int32_t*))                                                                                    \
    ICALL(s_get_visible, "ZazavEngine.TouchScreenKeyboard::get_visible()", int32_t())
// clang-format on

class TouchScreenKeyboard : public HandleObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_TOUCHSCREENKEYBOARD_INTERNAL_CALLS)
    ~TouchScreenKeyboard() override { engine_api::FinalizeFromCollector(*this); }

    void Construct(script::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                   bool secure, bool alert, script::String* textPlaceholder);

    static TouchScreenKeyboard* Open(script::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure, bool alert, script::String* textPlaceholder);
    static TouchScreenKeyboard* Open(script::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure);
    static TouchScreenKeyboard* Open(script::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline);

    void Destroy() { s_Destroy(this); }
    // Destroy, then the base finalizer, the latter also when Destroy raised.
    void Finalize()
    {
        engine_api::RunHandleFinalizer([&] { Destroy(); }, [] {});
    }

    // Platforms 8, 11, 23, 26, 30 and 31 have one; this engine reports 8.
    static bool get_isSupported();
    script::String* get_text() { return s_get_text(this); }
    void set_text(script::String* value) { s_set_text(this, value); }
    static void set_hideInput(bool value) { s_set_hideInput(value ? 1 : 0); }
    bool get_active() { return s_get_active(this) != 0; }
    void set_active(bool value) { s_set_active(this, value ? 1 : 0); }
    bool get_done() { return s_get_done(this) != 0; }
    bool get_wasCanceled() { return s_get_wasCanceled(this) != 0; }
    // The single platform keyboard's, whichever handle asks.
    static bool get_canGetSelection() { return s_get_canGetSelection() != 0; }
    // Start, then length.
    IntRange get_selection()
    {
        int32_t start = 0;
        int32_t length = 0;
        s_GetSelectionInternal(&start, &length);
        return IntRange{start, length};
    }
    static bool get_visible() { return s_get_visible() != 0; }
};

void RegisterTouchScreenKeyboardType(script::ImageBuilder& image);
void RegisterTouchScreenKeyboardArguments(script::ImageBuilder& image);
void RegisterTouchScreenKeyboard(script::ImageBuilder& image);
} // namespace ZazavEngine

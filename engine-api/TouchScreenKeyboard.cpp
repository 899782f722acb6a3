#include "engine-api/TouchScreenKeyboard.h"

#include "engine-api/Application.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void TouchScreenKeyboard::Construct(script::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                    bool multiline, bool secure, bool alert, script::String* textPlaceholder)
{
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    s_TouchScreenKeyboard_InternalConstructorHelper(this, &arguments, text, textPlaceholder);
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(script::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure, bool alert,
                                               script::String* textPlaceholder)
{
    auto* keyboard = script::New<TouchScreenKeyboard>();
    keyboard->Construct(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
    return keyboard;
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(script::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure)
{
    return Open(text, keyboardType, autocorrection, multiline, secure, false, script::StringNew(""));
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(script::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline)
{
    return Open(text, keyboardType, autocorrection, multiline, false, false, script::StringNew(""));
}

bool TouchScreenKeyboard::get_isSupported()
{
    switch (Application::get_platform())
    {
    case 8:
    case 11:
    case 23:
    case 26:
    case 30:
    case 31:
        return true;
    default:
        return false;
    }
}

void RegisterTouchScreenKeyboardType(script::ImageBuilder& image)
{
    image.Enum<TouchScreenKeyboardType>("ZazavEngine", "TouchScreenKeyboardType")
        .Constant("Default", 0)
        .Constant("ASCIICapable", 1)
        .Constant("NumbersAndPunctuation", 2)
        .Constant("URL", 3)
        .Constant("NumberPad", 4)
        .Constant("PhonePad", 5)
        .Constant("NamePhonePad", 6)
        .Constant("EmailAddress", 7);
}

void RegisterTouchScreenKeyboardArguments(script::ImageBuilder& image)
{
    using A = TouchScreenKeyboard_InternalConstructorHelperArguments;
    image.ValueType<A>("ZazavEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments")
        .Field("keyboardType", &A::keyboardType)
        .Field("autocorrection", &A::autocorrection)
        .Field("multiline", &A::multiline)
        .Field("secure", &A::secure)
        .Field("alert", &A::alert);
}

void RegisterTouchScreenKeyboard(script::ImageBuilder& image)
{
    using K = TouchScreenKeyboard;
    using Open7 = K* (*)(script::String*, TouchScreenKeyboardType, bool, bool, bool, bool, script::String*);
    using Open5 = K* (*)(script::String*, TouchScreenKeyboardType, bool, bool, bool);
    using Open4 = K* (*)(script::String*, TouchScreenKeyboardType, bool, bool);
    image.Class<K>("ZazavEngine", "TouchScreenKeyboard")
        .Sealed()
        .Field("m_Ptr", &K::m_Ptr, script::kFieldPrivate)
        .Method(".ctor", &K::Construct,
                script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName |
                    script::kMethodRTSpecialName)
        .Method("Destroy", &K::Destroy, script::kMethodPrivate | script::kMethodHideBySig)
        .Method("Finalize", &K::Finalize, script::kMethodFamily | script::kMethodVirtual)
        .Property("isSupported", &K::get_isSupported)
        .Method("Open", static_cast<Open7>(&K::Open))
        .Method("Open", static_cast<Open5>(&K::Open))
        .Method("Open", static_cast<Open4>(&K::Open))
        .Property("text", &K::get_text, &K::set_text)
        .Property("hideInput", nullptr, &K::set_hideInput)
        .Property("active", &K::get_active, &K::set_active)
        .Property("done", &K::get_done)
        .Property("wasCanceled", &K::get_wasCanceled)
        .Property("canGetSelection", &K::get_canGetSelection)
        .Property("selection", &K::get_selection)
        .Property("visible", &K::get_visible);
}
} // namespace ZazavEngine

/*
 * Routes the engine's keyboard calls through one table of function pointers, testing each pointer
 * at the call. Opening a keyboard takes two steps: the NativeKeyboard constructor creates it
 * through the table and raises a flag, and a later ApplyKeyboardShowRequest lowers the flag and
 * shows it. Text and state are asked for anew on each query; nothing is cached here.
 */
#include "Runtime/Input/OnScreenKeyboard.h"

namespace
{
KeyboardEntryPoints g_Keyboard;
bool g_ShowRequested = false;
} // namespace

void InstallKeyboardEntryPoints(const KeyboardEntryPoints& entries)
{
    // The whole table is replaced, so an entry left null in the new one disables that call even if
    // it was set before.
    g_Keyboard = entries;
}

const KeyboardEntryPoints& GetKeyboardEntryPoints()
{
    return g_Keyboard;
}

void KeyboardCreate(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                    const char* placeholder)
{
    if (g_Keyboard.create != nullptr)
        g_Keyboard.create(type, autocorrection, multiline, secure, alert, text, placeholder);
}

void KeyboardShow()
{
    if (g_Keyboard.show != nullptr)
        g_Keyboard.show();
}

void KeyboardHide()
{
    if (g_Keyboard.hide != nullptr)
        g_Keyboard.hide();
}

std::string KeyboardGetText()
{
    return g_Keyboard.getText != nullptr ? g_Keyboard.getText() : std::string();
}

void KeyboardSetText(const char* text)
{
    if (g_Keyboard.setText != nullptr)
        g_Keyboard.setText(text != nullptr ? text : "");
}

void KeyboardSetInputHidden(bool hidden)
{
    if (g_Keyboard.setInputHidden != nullptr)
        g_Keyboard.setInputHidden(hidden);
}

bool KeyboardIsActive()
{
    return g_Keyboard.isActive != nullptr && g_Keyboard.isActive();
}

bool KeyboardIsDone()
{
    return g_Keyboard.isDone != nullptr && g_Keyboard.isDone();
}

bool KeyboardWasCanceled()
{
    return g_Keyboard.wasCanceled != nullptr && g_Keyboard.wasCanceled();
}

bool KeyboardExists()
{
    return g_Keyboard.exists != nullptr && g_Keyboard.exists();
}

void KeyboardGetSelection(int* start, int* length)
{
    *start = 0;
    *length = 0;
    // The outputs were zeroed first, so skipping this call leaves (0, 0). Both pointers must be
    // valid.
    if (g_Keyboard.getSelection != nullptr && KeyboardExists())
        g_Keyboard.getSelection(start, length);
}

void RequestKeyboardShow()
{
    g_ShowRequested = true;
}

bool IsKeyboardShowRequested()
{
    return g_ShowRequested;
}

void ApplyKeyboardShowRequest()
{
    if (!g_ShowRequested)
        return;
    // Lowered before the call, so a request made while the keyboard is being shown is kept for the
    // next time.
    g_ShowRequested = false;
    KeyboardShow();
}

NativeKeyboard::NativeKeyboard(const char* text, int type, bool autocorrectionFlag, bool multilineFlag, bool secureFlag,
                               bool alertFlag, const char* placeholderText)
    : keyboardType(type), placeholder(placeholderText != nullptr ? placeholderText : ""),
      autocorrection(autocorrectionFlag), multiline(multilineFlag), secure(secureFlag), alert(alertFlag)
{
    KeyboardCreate(type, autocorrection, multiline, secure, alert, text != nullptr ? text : "", placeholder.c_str());
    RequestKeyboardShow();
}

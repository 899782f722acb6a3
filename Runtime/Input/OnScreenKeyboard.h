#pragma once

// The on-screen keyboard as the engine sees it. The shell owns the keyboard
// (its delegate, editors and the system keyboard's notifications); at
// process entry it installs its entry points here. Until then, and for an
// empty entry, a call does nothing and a query answers false, "" or (0, 0).
// The engine's side is NativeKeyboard, the record a managed
// TouchScreenKeyboard owns, and the show request the shell carries out at
// its next repaint. Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/Strings/CoreString.h"

struct KeyboardEntryPoints
{
    // Hides a keyboard shown before, configures the delegate (type,
    // autocorrection and alert through the shell's tables), applies the
    // hide-input request, clears done and canceled, marks it active.
    void (*create)(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                   const char* placeholder) = nullptr;
    void (*show)() = nullptr;
    void (*hide)() = nullptr;
    std::string (*getText)() = nullptr;
    void (*setText)(const char* text) = nullptr;
    void (*setInputHidden)(bool hidden) = nullptr;
    bool (*isActive)() = nullptr;
    bool (*isDone)() = nullptr;
    bool (*wasCanceled)() = nullptr;
    bool (*exists)() = nullptr;
    void (*getSelection)(int* start, int* length) = nullptr;
};

void InstallKeyboardEntryPoints(const KeyboardEntryPoints& entries);
const KeyboardEntryPoints& GetKeyboardEntryPoints();

// Calls through the table.
void KeyboardCreate(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                    const char* placeholder);
void KeyboardShow();
void KeyboardHide();
std::string KeyboardGetText();
void KeyboardSetText(const char* text);
void KeyboardSetInputHidden(bool hidden);
bool KeyboardIsActive();
bool KeyboardIsDone();
bool KeyboardWasCanceled();
bool KeyboardExists();
// The selected range in UTF-16 units; (0, 0) without a keyboard.
void KeyboardGetSelection(int* start, int* length);

// The show request: set when scripts open a keyboard, carried out (and
// cleared) before the shell's next repaint.
void RequestKeyboardShow();
bool IsKeyboardShowRequested();
// Shows the keyboard when a request is pending; clears the request.
void ApplyKeyboardShowRequest();

// The engine's handle of one script keyboard. Constructing it opens the
// shell's keyboard at once and requests the show; destroying it frees the
// record only (the shell keyboard stays as it is).
struct NativeKeyboard
{
    NativeKeyboard(const char* text, int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                   const char* placeholder);

    int32_t keyboardType;
    CoreString placeholder;
    bool autocorrection;
    bool multiline;
    bool secure;
    bool alert;
};

// The shell's name for the same record.
using ScreenKeyboardHandle = NativeKeyboard;

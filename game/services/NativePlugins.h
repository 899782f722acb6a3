#pragma once

// The native plug-ins' entry points as the game's scripts import them. They
// are weak: a program linked without the plug-ins answers as if the entry
// point were missing (the callers test for null and carry on).

#include <cstdint>

extern "C" {
__attribute__((weak)) char* _GetLaunchContext(void);
__attribute__((weak)) char* _GetClipboardText(void);
__attribute__((weak)) void _SetClipboardText(const char* text);
__attribute__((weak)) void _ClearAllLocalNotifications(void);
}

// The launch document's reader as the launch context calls it: the text
// buffer the caller frees, or null without the plug-in.
inline char* LaunchContext_ReadText() { return _GetLaunchContext != nullptr ? _GetLaunchContext() : nullptr; }

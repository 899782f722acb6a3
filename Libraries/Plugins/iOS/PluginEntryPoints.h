#pragma once

// The plain entry points scripts call. Strings are zero-terminated UTF-8; a
// returned string is a new malloc'd buffer that the caller takes over and
// frees.

#include <cstdint>

extern "C" {
char* _GetLaunchContext(void);

char* _GetClipboardText(void);
void _SetClipboardText(const char* text);

void* _GetLocalNotificationObj(void);
void _ClearAllLocalNotifications(void);

void _GKInitialize(const char* objectName, const char* methodName);
bool _GKIsAuthenticated(void);
void _GKVerificationSignature(const char* objectName, const char* methodName);

void _StartPatchDownload(const char* url, const char* toPath, int32_t crc, int32_t sequence);
void _CancelPatchDownload(int32_t sequence);
}

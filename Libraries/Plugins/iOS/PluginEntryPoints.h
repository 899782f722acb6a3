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

// Movie players in slots 0..7 (other slot numbers are ignored; getters
// answer 0, false or no handle).
int32_t _VideoPlayerCreate(void);
void _VideoPlayerRelease(int32_t slot);
void _VideoPlayerLoad(int32_t slot, const char* path);
void _VideoPlayerPlay(int32_t slot);
void _VideoPlayerSetLoop(int32_t slot, bool loop);
void _VideoPlayerSetVolume(int32_t slot, float volume);
void _VideoPlayerPause(int32_t slot);
void _VideoPlayerResume(int32_t slot);
void _VideoPlayerRewind(int32_t slot);
bool _VideoPlayerCanPlayToTexture(const char* path);
bool _VideoPlayerIsReady(int32_t slot);
float _VideoPlayerGetDuration(int32_t slot);
void _VideoPlayerGetVideoSize(int32_t slot, int32_t* width, int32_t* height);
void _VideoPlayerSetTextureId(int32_t slot, int32_t id);
int64_t _VideoPlayerGetFrameTexture(int32_t slot);
void _VideoPlayerSeekTo(int32_t slot, float seconds);
float _VideoPlayerGetCurrentTime(int32_t slot);
bool _VideoPlayerIsPlaying(int32_t slot);
void _VideoPlayerUnload(int32_t slot);
bool _VideoPlayerIsFinished(int32_t slot);
}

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

__attribute__((weak)) int32_t _VideoPlayerCreate(void);
__attribute__((weak)) void _VideoPlayerRelease(int32_t slot);
__attribute__((weak)) void _VideoPlayerLoad(int32_t slot, const char* path);
__attribute__((weak)) void _VideoPlayerPlay(int32_t slot);
__attribute__((weak)) void _VideoPlayerSetLoop(int32_t slot, bool loop);
__attribute__((weak)) void _VideoPlayerSetVolume(int32_t slot, float volume);
__attribute__((weak)) void _VideoPlayerPause(int32_t slot);
__attribute__((weak)) void _VideoPlayerResume(int32_t slot);
__attribute__((weak)) bool _VideoPlayerCanPlayToTexture(const char* path);
__attribute__((weak)) bool _VideoPlayerIsReady(int32_t slot);
__attribute__((weak)) float _VideoPlayerGetDuration(int32_t slot);
__attribute__((weak)) void _VideoPlayerGetVideoSize(int32_t slot, int32_t* width, int32_t* height);
__attribute__((weak)) void _VideoPlayerSetTextureId(int32_t slot, int32_t id);
__attribute__((weak)) int64_t _VideoPlayerGetFrameTexture(int32_t slot);
__attribute__((weak)) void _VideoPlayerSeekTo(int32_t slot, float seconds);
__attribute__((weak)) float _VideoPlayerGetCurrentTime(int32_t slot);
__attribute__((weak)) bool _VideoPlayerIsPlaying(int32_t slot);
__attribute__((weak)) void _VideoPlayerUnload(int32_t slot);
__attribute__((weak)) bool _VideoPlayerIsFinished(int32_t slot);
}

// The launch document's reader as the launch context calls it: the text
// buffer the caller frees, or null without the plug-in.
inline char* LaunchContext_ReadText() { return _GetLaunchContext != nullptr ? _GetLaunchContext() : nullptr; }

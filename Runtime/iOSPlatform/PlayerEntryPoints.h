#pragma once

// The engine's plain entry points for the application shell, all on the
// main thread:
//
//   PlayerInitRuntime(argc, argv);      // process entry, before UIKit
//   PlayerInitNoGraphics(bundlePath);   // launch: "<bundle>/Data", "res:" mounted
//   PlayerInitGraphics(false);          // first activation: device, surfaces, graphics
//   PlayerStartFirstScene();
//   per display frame: PlayerPrepareFrameInput(); PlayerFrame();
//   PlayerShutdown();                   // termination (runs once)
//
// A start-up stage that fails prints "   <reason>\n" and ends the process
// with status 1.

#include <cstdarg>
#include <cstdint>

class AsyncOperation;
class FileSystemHandler;

void PlayerInitRuntime(int argc, char** argv);
void PlayerInitNoGraphics(const char* bundlePath);
void PlayerInitGraphics(bool forceDirectRendering);
void PlayerStartFirstScene();
void PlayerFrame();
// One frame: the player loop, then the first scene's completion behind the
// splash, then a quit or unload request. The shell passes false.
void PlayerFrameStep(bool headless);
void PlayerPrepareFrameInput();
void PlayerSetFocus(bool focused);
void ZazavPause(int paused);
bool PlayerIsPaused();
void PlayerWillPause();
void PlayerWillResume();
// Runs once; later calls (termination after a quit handler took over, or
// after an unload) do nothing.
void PlayerShutdown();
bool PlayerIsShutDown();
void PlayerFinishRendering();
void ApplyPendingKeyboardShow();

// The shell's rendering-API codes (4 Metal, 3 OpenGL ES 3, 2 OpenGL ES 2)
// for the build's list, at most `maxCount`; at least the single entry 2.
int GetRequestedRenderingAPIs(int maxCount, int* out);
// The mapping itself, for any list of engine codes (16, 11, 8).
int MapRenderingAPIs(const int32_t* codes, int count, int maxCount, int* out);
// Replaces the build's list (tests; null restores it).
void SetBuildGraphicsAPIsOverride(const int32_t* codes, int count);

typedef bool (*LogEntryHandler)(int logType, const char* format, va_list args);
void SetLogEntryHandler(LogEntryHandler handler);

// 0 not reachable, 1 through the carrier's data network, 2 through a local
// network.
int GetInternetReachability();
int ReachabilityFromFlags(bool flagsRead, uint32_t flags);

void Vibrate();
int GetVibrateCount();
bool ShellConstantTrue();
int GetRelativeMouse(int x, int y, int* relativeX, int* relativeY);
bool IsMainDisplayIndex(int displayIndex);

// Player settings the shell reads.
int GetBackgroundBehavior();    // "iosAppInBackgroundBehavior"
bool GetAnimatedAutorotation(); // "useOSAutorotation"
int GetAccelerometerFrequency();
// The target frame rate for the display link: below 1 gives 30, above 60
// gives 60.
int GetClampedTargetFrameRate();

// The scripting runtime's start-up, once (the notification and Game Center
// bindings first); false when the runtime fails to start (the error stays
// null: the caller names the failure).
bool InitScriptingRuntime(const char* assembliesFolder, const char* configFolder, int argc, const char** argv,
                          const char** error);

// The orientations start-up applied: bit o-1 for each enabled orientation
// o (1-4), and the requested orientation (5 for automatic rotation).
struct StartupOrientation
{
    unsigned enabledMask = 0;
    int requested = 0;
};
const StartupOrientation& GetStartupOrientation();

// How the first scene loads behind an enabled splash: an operation whose
// activation the frame step releases once the splash is past its logos.
// Null (the default) loads synchronously.
typedef AsyncOperation* (*FirstSceneAsyncLoader)();
void SetFirstSceneAsyncLoader(FirstSceneAsyncLoader loader);
bool HasPendingFirstSceneLoad();

FileSystemHandler* GetAssetCatalogHandler();

// Ends the process: flushed output, no static destructors (shutdown already
// took the allocators down), and with status 0 the leak check of a
// sanitizer build.
[[noreturn]] void PlayerExitProcess(int status);

#pragma once

// Application events the shell raises between frames and the player loop
// delivers: flags set here, handled once per frame by the platform-events
// hook of the player loop. Two raises before a frame deliver one event per
// kind. Main thread only.

void QueueDisplayListChanged();

// The shell's connected screens, in order, handed to the managed display
// list (its first entry becomes the main display). Nothing happens before
// the scripts are loaded.
void UpdateDisplayList(void* const* screens, int count);
void QueueApplicationPauseNotice();  // "OnApplicationPause" with true
void QueueApplicationResumeNotice(); // "OnApplicationPause" with false

// The hook: the display list's announcement (the managed
// "Display.FireDisplaysUpdated", then the announcer seam), then the pause notice, then the
// resume notice, each only when raised. The pause notices go to every active
// game object.
void DispatchPlatformEvents();

// Installs and removes the hook in the player's frame services.
void InstallPlatformEventsHook();
void RemovePlatformEventsHook();

// Seams for tests and the run report: an observer of the display-list
// announcement, and an observer of every application notice the layer
// sends (message name and value), for tests and the run report.
void SetDisplayListAnnouncer(void (*announce)());
void SetApplicationNoticeObserver(void (*observe)(const char* message, bool value));
void SendMessageToAllActive(const char* message, bool value);

#pragma once

// The player's life cycle as the application shell drives it, all on the
// main thread:
//
//   PlayerPreInitialize();                          // process entry
//   PlayerInitEngineNoGraphics(data, app);          // managers from "globalgamemanagers"
//   PlayerInitEngineGraphics();                     // "globalgamemanagers.assets"
//   LoadFirstScene();                               // "level0" with "sharedassets0.assets"
//   while (...) PlayerFrameStep();                  // one player-loop pass a frame
//   PlayerCleanup(); PlayerPostCleanup();           // every object torn down
//
// A stage that fails prints its one console line and answers false; the
// caller exits with status 1. A failure leaves what was created so far in
// place, so PlayerCleanup and PlayerPostCleanup still run safely after it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Strings/CoreString.h"

// The version banner's text.
extern const char* const kPlayerEngineVersionText;

void PlayerPreInitialize();
bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder);
bool PlayerInitEngineGraphics();
class LoadSceneOperation;
// The first scene. Asynchronous: answers its load operation (the caller's
// reference; the caller holds its activation back and lets the frames finish
// it). Synchronous: loads it now and answers null. Null also when the VR
// splash took the load over. `loaded` tells whether the scene loaded or its
// load started; a synchronous failure prints a console line.
LoadSceneOperation* LoadFirstScene(bool asynchronous, bool* loaded);
// The synchronous form; false when the scene could not be read.
bool LoadFirstScene();
// Whether the last start of the first scene failed (its line was printed):
// a shell that runs a fixed number of frames ends with status 1 then.
bool FirstSceneLoadFailed();
void PlayerFrameStep();
void PlayerCleanup();
void PlayerPostCleanup();

// The graphics capability check: an empty answer means supported, any other
// names what is missing (the shaders install it).
typedef CoreString (*GPUSupportCheck)();
void SetGPUSupportCheck(GPUSupportCheck check);

bool IsEngineInitialized();
bool IsEngineGraphicsInitialized();

// Tears every object down: root game objects first, managers last, the
// player settings very last. Part of PlayerCleanup.
void CleanupAllObjects();
// Instance ids of the loaded scene's game objects (neither persistent nor
// flagged 4), in search order.
void CollectSceneGameObjects(dynamic_array<int32_t>& out);

// How the first scene is read. The default reads the shared-assets file and
// then the scene file whole through the persistent manager, wakes what they
// hold and gives the scene's roots to the active scene; the scene load
// operation replaces it once the persistent manager serves the load
// operations. Paths are relative to the data folder. Answers true on success.
typedef bool (*FirstSceneLoader)(const char* scenePath, const char* sharedAssetsPath);
void SetFirstSceneLoader(FirstSceneLoader loader);
bool LoadSceneFilesDirectly(const char* scenePath, const char* sharedAssetsPath);

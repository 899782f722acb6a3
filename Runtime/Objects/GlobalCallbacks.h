/*
 * Declares one array per engine event and the accessor to the single shared table. Code that
 * listens for an event and code that raises it meet at the same member, picked by name. Template
 * arguments state which values go with an event; a plain CallbackArray names none. Nothing runs
 * here apart from a compile-time check of the table's size.
 */
#pragma once

// The process-wide table of engine event arrays, zeroed at load time. The
// subsystem that raises an event owns its meaning; the arrays keep their
// fixed order.

#include "Runtime/Objects/CallbackArray.h"

// Both classes appear below only as references in template arguments, so a declaration is enough
// and their headers stay out of this one.
class AwakeQueue;
class CollectorWalker;

// The number beside a member is its position, counted from 0. With members of one size, position 5
// starts 5 * sizeof(CallbackArray) bytes into the table, so inserting or removing an entry shifts
// those after it.
struct GlobalCallbacks
{
    CallbackArray sceneLoadOperationFinished;            // 0
    CallbackArray afterSceneLoad;                        // 1: the player after a scene was loaded
    CallbackArrayT<int> sceneUnloaded;                   // 2: scene handle
    CallbackArray loadedScenesReplaced;                  // 3
    CallbackArray loadingThreadWake;                     // 4: on the loading thread
    // The queue goes by reference, so a callback works on the raiser's own object and not on a
    // copy.
    CallbackArrayT<int, AwakeQueue&, int> beforeAwakeOfLoadedScene; // 5: scene, object queue, load mode
    CallbackArrayT<int, AwakeQueue&, int> afterAwakeOfLoadedScene;  // 6
    CallbackArrayT<CollectorWalker&> garbageCollectionRoots; // 7: the unused-asset walker marks what callers keep
    CallbackArray reserved8;                             // 8
    CallbackArray unused9;                               // 9
    CallbackArray initializedEngineNoGraphics;           // 10
    CallbackArray reserved11;                            // 11
    CallbackArray initializedGraphics;                   // 12
    CallbackArray playerGraphicsStarted;                 // 13
    CallbackArray reserved14;                            // 14
    CallbackArray engineCleanupBegin;                    // 15
    CallbackArray engineCleanupBeginLate;                // 16
    CallbackArray unused17;                              // 17
    CallbackArray unused18;                              // 18
    CallbackArray unused19;                              // 19
    CallbackArray unused20;                              // 20
    CallbackArray unused21;                              // 21
    CallbackArray reserved22;                            // 22
    CallbackArray reserved23;                            // 23
    CallbackArrayT<bool> playerPaused;                   // 24: paused flag
    CallbackArray reserved25;                            // 25
    CallbackArray playerQuit;                            // 26
    CallbackArray reserved27;                            // 27
    CallbackArray unused28;                              // 28
    CallbackArray unused29;                              // 29
    CallbackArray unused30;                              // 30
    CallbackArray graphicsStartup;                       // 31
    CallbackArray beforeLoadSceneByBuildIndex;           // 32
    CallbackArray reserved33;                            // 33
    CallbackArray reserved34;                            // 34
    CallbackArray reserved35;                            // 35
    CallbackArray reserved36;                            // 36
    CallbackArray unused37;                              // 37
    CallbackArray unused38;                              // 38
    CallbackArray unused39;                              // 39
    CallbackArray unused40;                              // 40
    CallbackArray reserved41;                            // 41
    CallbackArray reserved42;                            // 42
    CallbackArray reserved43;                            // 43
    CallbackArray unused44;                              // 44
    CallbackArray unused45;                              // 45
    // 46: every log message: message, stack trace, log type, main thread.
    CallbackArrayT<const char*, const char*, int, bool> logMessage;
    // Both arguments are int, so the compiler cannot catch them being swapped.
    CallbackArrayT<int, int> activeSceneChanged;         // 47: previous, new scene
    CallbackArray reserved48;                            // 48
    CallbackArray reserved49;                            // 49
    CallbackArray reserved50;                            // 50
};

// Positions 0 to 50 make 51 arrays. An added or removed entry breaks the equality, as does a typed
// array that changes the total size. Two swapped entries of equal size still pass, so the order
// must be kept by hand.
static_assert(sizeof(GlobalCallbacks) == 51 * sizeof(CallbackArray), "51 arrays of one layout");

GlobalCallbacks& GetGlobalCallbacks();

#pragma once

// Graphics device events and render events for native plug-ins. Two
// channels: callbacks registered at run time through the native plug-in
// interface, and a table of plug-ins linked into the application (empty in
// this program; the loops over it then do nothing). Main thread only.

#include "Runtime/Objects/CallbackArray.h"

enum GfxDeviceEventType
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

// Run with the event type, in registration order (with their user data when
// registered with it).
CallbackArrayT<int>& GetGraphicsDeviceEventCallbacks();

// Called by the Metal and OpenGL ES devices when created (initialise; Metal
// passes its native device object) and destroyed (shutdown, no object).
// Initialise records the device type.
void SendGraphicsDeviceEvent(void* deviceInterface, int deviceType, int eventType);

// The device type of the last device that reported its initialisation: 16
// Metal, the OpenGL ES device's own API number; 0 before any.
int GetPluginDeviceType();

// The graphics device's plug-in event operation forwards here.
void IssuePluginRenderEvent(int eventID);

struct LinkedPlugin
{
    int (*getAudioEffectDefinitions)(void*** definitionsOut) = nullptr;
    void (*graphicsDeviceEvent)(void* deviceInterface, int deviceType, int eventType) = nullptr;
    void (*renderEvent)(int eventID) = nullptr;
};

// The linked-plug-in table: created empty at start-up, freed at shutdown.
void InitializeLinkedPlugins();
void CleanupLinkedPlugins();
// For plug-ins linked into the application; nothing calls it in this program.
void RegisterLinkedPlugin(const LinkedPlugin& plugin);
int GetLinkedPluginCount();
// Number of effect definitions; 0 for an index past the table or a plug-in
// without audio effects.
int GetLinkedPluginAudioEffects(int index, void*** definitionsOut);

#pragma once

// The capability record's completion once the device has started, and the
// start-up check that turns away GPUs and drivers the player cannot run on.

#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/CallbackArray.h"

// Run by GraphicsCaps::FinishDeviceInit, in registration order.
CallbackArray& GetGraphicsCapsReadyCallbacks();

// Empty when the player can run; else the message. The renderer code and
// colour space default to the current device's and the player settings'.
std::string CheckGpuSupport(const GraphicsCaps& caps);
std::string CheckGpuSupport(const GraphicsCaps& caps, int renderer, int activeColorSpace);

// Makes the device call FinishDeviceInit after creation and ReleaseStrings
// after destruction.
void InstallGraphicsCapsHooks();
void RemoveGraphicsCapsHooks();

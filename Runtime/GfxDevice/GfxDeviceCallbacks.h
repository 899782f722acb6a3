#pragma once

// The device code's three static callback lists. The device raises only the
// first, `beforeResourcesReleased`, when it is about to be destroyed, while
// its buffers can still be deleted: owners of device buffers and of one-frame
// renderers that hold them let go there. The other two lists are places for
// modules to register font-texture rebuilds and text mesh flushes; nothing
// raises them. Main thread only.

#include "Runtime/Objects/CallbackArray.h"

struct GfxDeviceCallbacks
{
    CallbackArray beforeResourcesReleased;
    CallbackArray fontTexturesLost;
    CallbackArray textMeshesLost;
};

GfxDeviceCallbacks& GetGfxDeviceCallbacks();

/*
 * Holds the process-wide callback lists, built on the first call.
 */
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"

GfxDeviceCallbacks& GetGfxDeviceCallbacks()
{
    static GfxDeviceCallbacks callbacks;
    return callbacks;
}

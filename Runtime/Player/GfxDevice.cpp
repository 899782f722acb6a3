/*
 * Keeps the process-wide current device and the render-frame counter, and implements the null
 * device, which records calls instead of drawing. SetGfxDevice only swaps the pointer, so the
 * device's lifetime stays with the caller.
 */
#include "Runtime/Player/GfxDevice.h"

#include <cassert>

#include "Runtime/Player/PlayerLoop.h"

namespace
{
GfxDevice* g_GfxDevice = nullptr;
uint32_t g_RenderFrameCounter = 0;

// Slot 60: with the threaded client's graphics jobs the frame ends here.
void GfxDeviceEndOfFrameHook()
{
    if (g_GfxDevice == nullptr || g_GfxDevice->IsEndOfFrameOnMainThread())
        return;
    // The wait comes first so that no async job is still running when the dynamic vertex buffers'
    // frame is ended.
    g_GfxDevice->WaitForAsyncJobs();
    g_GfxDevice->EndDynamicVertexBufferFrame(GetNextRenderFrameNumber());
}
} // namespace

bool NullGfxDevice::HandleInvalidState()
{
    counts.handleInvalidState++;
    // A true answer without restoring leaves the device invalid, which lets a test exercise a
    // caller's retry limit.
    if (m_HandleAnswer && m_HandleRestores)
        m_Valid = true;
    return m_HandleAnswer;
}

void NullGfxDevice::BeginFrame()
{
    counts.beginFrame++;
    m_InsideFrame = true;
}

void NullGfxDevice::EndFrame()
{
    counts.endFrame++;
    m_InsideFrame = false;
}

void NullGfxDevice::SetInvertProjectionMatrix(bool invert)
{
    if (!invert)
        counts.invertProjectionCleared++;
}

void NullGfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB)
{
    counts.asyncUploads++;
    lastAsyncTimeSlice = timeSliceMs;
    lastAsyncBufferSize = bufferSizeMB;
}

void NullGfxDevice::SetActiveDisplay(int displayIndex)
{
    counts.setActiveDisplay++;
    lastActiveDisplay = displayIndex;
}

void NullGfxDevice::EndDynamicVertexBufferFrame(uint32_t renderFrame)
{
    counts.endDynamicVBFrame++;
    lastRenderFrame = renderFrame;
}

GfxDevice& GetGfxDevice()
{
    // The assert disappears in builds with NDEBUG, so callers that may run without a device ask
    // IsGfxDevicePresent first.
    assert(g_GfxDevice != nullptr && "no graphics device");
    return *g_GfxDevice;
}

bool IsGfxDevicePresent()
{
    return g_GfxDevice != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    g_GfxDevice = device;
}

GfxDevice& GetRealGfxDevice()
{
    return GetGfxDevice();
}

uint32_t GetNextRenderFrameNumber()
{
    // The first number handed out is 1; the unsigned counter wraps to 0 after its maximum.
    return ++g_RenderFrameCounter;
}

void InstallGfxDeviceEndOfFrameHook()
{
    PlayerLoopHooks[60] = &GfxDeviceEndOfFrameHook;
}

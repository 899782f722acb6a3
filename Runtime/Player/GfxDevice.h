#pragma once

// The graphics device as the player sees it, and a null device that draws
// nothing and counts what it was asked. The graphics subsystem replaces both
// with its own device; the operations here are the ones the player uses.

#include <cstdint>

class GfxDevice
{
public:
    virtual ~GfxDevice() = default;

    // False after a device loss.
    virtual bool IsValidState() = 0;
    // True when the device is usable again.
    virtual bool HandleInvalidState() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual bool IsInsideFrame() const = 0;
    // Presents with no target.
    virtual void PresentFrame() = 0;
    virtual void SetInvertProjectionMatrix(bool invert) = 0;
    virtual void ResetFrameStats() = 0;
    virtual void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB) = 0;
    virtual bool GetSRGBWrite() const = 0;
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual void SetActiveDisplay(int displayIndex) = 0;
    virtual void FlushFrameAsyncWork() = 0;
    // The end-of-frame query: true unless the threaded client runs with
    // graphics jobs, in which case slot 60 finishes the frame.
    virtual bool IsEndOfFrameOnMainThread() const = 0;
    virtual void WaitForAsyncJobs() = 0;
    virtual void EndDynamicVertexBufferFrame(uint32_t renderFrame) = 0;
    // 16 = Metal.
    virtual int GetRenderer() const = 0;

    // Bracket each native plug-in render event: the plug-in may change any
    // render state, so the device saves what it caches and re-reads it after.
    virtual void BeforePluginRender() {}
    virtual void AfterPluginRender() {}

    // VR events (0 after late update, 1 end of an eye, 2 before render, 3 end
    // of frame, 4 device start, 5 stop rendering, 6 window recreation, 8
    // first eye of a frame, 9 shutdown); the answer goes back to the VR device.
    virtual intptr_t SendVREvent(int code, intptr_t argument) { return 0; }
};

// Draws nothing; every operation is counted so tests can check the frame.
class NullGfxDevice final : public GfxDevice
{
public:
    struct Counts
    {
        int beginFrame = 0;
        int endFrame = 0;
        int present = 0;
        int invertProjectionCleared = 0;
        int resetFrameStats = 0;
        int asyncUploads = 0;
        int handleInvalidState = 0;
        int flushAsyncWork = 0;
        int waitForAsyncJobs = 0;
        int endDynamicVBFrame = 0;
        int setActiveDisplay = 0;
        int beforePluginRender = 0;
        int afterPluginRender = 0;
        int vrEvents = 0;
    };

    bool IsValidState() override { return m_Valid; }
    bool HandleInvalidState() override;
    void BeginFrame() override;
    void EndFrame() override;
    bool IsInsideFrame() const override { return m_InsideFrame; }
    void PresentFrame() override { counts.present++; }
    void SetInvertProjectionMatrix(bool invert) override;
    void ResetFrameStats() override { counts.resetFrameStats++; }
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB) override;
    bool GetSRGBWrite() const override { return m_SRGBWrite; }
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    void SetActiveDisplay(int displayIndex) override;
    void FlushFrameAsyncWork() override { counts.flushAsyncWork++; }
    bool IsEndOfFrameOnMainThread() const override { return m_EndOfFrameOnMainThread; }
    void WaitForAsyncJobs() override { counts.waitForAsyncJobs++; }
    void EndDynamicVertexBufferFrame(uint32_t renderFrame) override;
    int GetRenderer() const override { return 4; } // none of the real ones
    void BeforePluginRender() override { counts.beforePluginRender++; }
    void AfterPluginRender() override { counts.afterPluginRender++; }
    intptr_t SendVREvent(int code, intptr_t argument) override
    {
        counts.vrEvents++;
        lastVREvent = code;
        return 0;
    }

    // Scripting for tests: validity, what handling the invalid state does
    // (answer, and whether it makes the device valid), the end-of-frame query.
    void SetValid(bool valid) { m_Valid = valid; }
    void SetInvalidStateHandling(bool answer, bool restores)
    {
        m_HandleAnswer = answer;
        m_HandleRestores = restores;
    }
    void SetEndOfFrameOnMainThread(bool value) { m_EndOfFrameOnMainThread = value; }

    Counts counts;
    int lastAsyncTimeSlice = 0;
    int lastAsyncBufferSize = 0;
    int lastActiveDisplay = -1;
    uint32_t lastRenderFrame = 0;
    int lastVREvent = -1;

private:
    bool m_Valid = true;
    bool m_HandleAnswer = true;
    bool m_HandleRestores = true;
    bool m_InsideFrame = false;
    bool m_SRGBWrite = false;
    bool m_EndOfFrameOnMainThread = true;
};

// The current device; null until one is created.
GfxDevice& GetGfxDevice();
bool IsGfxDevicePresent();
void SetGfxDevice(GfxDevice* device);
// The device that executes commands: the render-thread device once a threaded
// client exists; this program has none, so it is the current device.
GfxDevice& GetRealGfxDevice();

// Process-wide render-frame counter: each call hands out the next number.
uint32_t GetNextRenderFrameNumber();

// Installs slot 60: device creation does this just before graphics start-up.
void InstallGfxDeviceEndOfFrameHook();

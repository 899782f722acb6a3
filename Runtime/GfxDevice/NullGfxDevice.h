/*
 * Answers the device interface in three ways: counted calls raise a field of counts, some setters
 * keep a value that a getter returns, and the remaining calls do nothing or give a fixed answer. A
 * test scripts validity and the end-of-frame query first, runs the code under test, and then reads
 * counts and the last... fields. Nothing in the class resets these, so they add up over the life
 * of the device. Creating a surface reports success, while reading pixels back reports failure.
 */
#pragma once

// The renderer-4 device: draws nothing and counts what it was asked, so CPU
// code and tests run without a GPU. It is what a client created without a
// real device reports.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"

class NullGfxDevice : public GfxDevice
{
public:
    // The fields start at 0 and the struct is reachable through the public counts member, so a
    // test can assign a fresh Counts to begin a new measurement.
    struct Counts
    {
        int beginFrame = 0;
        int endFrame = 0;
        int present = 0;
        // Raised only by calls that pass false; calls with true go to the base class uncounted.
        int invertProjectionCleared = 0;
        int resetFrameStats = 0;
        int asyncUploads = 0;
        // Counts the calls themselves, whether the scripted answer is true or false.
        int handleInvalidState = 0;
        int endAllGeometryJobs = 0;
        int syncAsyncRenderJobs = 0;
        int endDynamicVBOFrame = 0;
        int setActiveDisplay = 0;
        int beforePluginRender = 0;
        int afterPluginRender = 0;
        int vrEvents = 0;
        int clears = 0;
        int draws = 0;
    };

    NullGfxDevice();
    ~NullGfxDevice() override;

    // Counted operations.
    bool IsValidState() override { return m_Valid; }
    bool HandleInvalidState() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override { counts.present++; }
    void SetInvertProjectionMatrix(bool invert) override;
    void ResetFrameStats() override;
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, uint32_t flags) override;
    bool SetActiveDisplay(int displayIndex) override;
    void EndAllGeometryJobs() override;
    // A scripted answer, true until a test changes it through SetEndsDynamicVBOFrameOnMainThread.
    bool EndsDynamicVBOFrameOnMainThread() const override { return m_EndsDynamicVBOFrameOnMainThread; }
    void SyncAsyncRenderJobs() override;
    void EndDynamicVBOFrame(uint32_t frameNumber) override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    void IssueVRDeviceEvent(int eventID, intptr_t data) override;

    // The rest draws nothing and keeps the little state callers read back.
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override { counts.clears++; }
    // The four Create calls return objects that the device owns and keeps until it is destroyed,
    // so callers hold plain pointers and never free them.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // The four state setters drop their argument, so which state object is current cannot be read
    // back from this device.
    void SetBlendState(const DeviceBlendState* state) override {}
    void SetRasterState(const DeviceRasterState* state) override {}
    void SetDepthState(const DeviceDepthState* state) override {}
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override {}
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    // This flag and the cull mode below go through base class setters instead of members of this
    // class.
    void SetInvertCulling(bool invert) override { SetInvertCullingFlag(invert); }
    void SetForceCullMode(int cullMode) override { SetForceCullModeValue(cullMode); }
    void SetWireframe(bool wire) override { m_Wireframe = wire; }
    bool GetWireframe() const override { return m_Wireframe; }
    void SetMirroredTransform(bool mirrored) override { m_Mirrored = mirrored; }
    void SetViewport(const RectInt& rect) override { m_Viewport = rect; }
    RectInt GetViewport() const override { return m_Viewport; }
    // Setting a rectangle also turns the scissor on. Code that saves and restores it must
    // therefore check IsScissorEnabled first, or it would enable a scissor that was off.
    void SetScissorRect(const RectInt& rect) override
    {
        m_Scissor = rect;
        m_ScissorEnabled = true;
    }
    // The rectangle is kept, so GetScissorRect still returns the last one set.
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(int shaderType, int count, const GfxTextureBinding* textures) override {}
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override {}
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override {}
    void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                              GpuProgramParamSet* const params[kShaderTypeCount],
                              const ShaderPropertySheet* properties) override
    {
    }
    bool IsShaderActive(int shaderType) const override { return false; }
    // Not empty like its neighbours: the sub-program object exists even though nothing is drawn,
    // so it still has to be passed on for deletion.
    void DestroySubProgram(void* subProgram) override { DeleteGfxSubProgram(subProgram); }
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override {}
    // The reference is left as it is, so the caller's surface pointer stays the same after the
    // call.
    void DiscardContents(RenderSurfaceBase*& surface) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
    // Colour and depth surfaces have the same size here because no platform fields are added to
    // the base struct.
    size_t GetRenderSurfaceStructSize(bool color) const override { return sizeof(RenderSurfaceBase); }
    // Reports success without creating anything, so callers carry on as they would with a real
    // surface.
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int colorFormat) override { return true; }
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override {}
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t bits, uint32_t keepMask) override
    {
        // Bits in keepMask survive, the others are cleared, and then bits is added. With flags
        // 0110, keepMask 0010 and bits 1000 the result is 1010. A null surface is ignored.
        if (surface != nullptr)
            surface->flags = (surface->flags & keepMask) | bits;
    }
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace) override
    {
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override
    {
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override
    {
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override
    {
    }
    void DeleteTexture(TextureID texture) override {}
    // There is no GPU to wait for, so a caller that polls this goes on at once.
    bool IsFrameReady() override { return true; }
    void Finish() override {}
    // Returns false and leaves rgba untouched, so the caller must not use the buffer as pixels.
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override { return false; }
    bool CaptureScreenshot(ImageReference& image, int left, int bottom, int width, int height, int destinationX,
                           int destinationY) override
    {
        return false;
    }
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override
    {
    }
    void BeforeDrawCall() override {}
    void RecreateResources() override {}
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargets(const RenderSurfaceSetup& setup) override;

    // Scripting for tests: validity, what handling the invalid state does
    // (answer, and whether it makes the device valid), the end-of-frame query.
    void SetValid(bool valid) { m_Valid = valid; }
    // With (true, true) the next HandleInvalidState makes the device valid; with (true, false) it
    // answers true but the device stays invalid, which lets a test cover a recovery that did not
    // work.
    void SetInvalidStateHandling(bool answer, bool restores)
    {
        m_HandleAnswer = answer;
        m_HandleRestores = restores;
    }
    void SetEndsDynamicVBOFrameOnMainThread(bool value) { m_EndsDynamicVBOFrameOnMainThread = value; }
    bool IsMirrored() const { return m_Mirrored; }

    Counts counts;
    int lastAsyncTimeSlice = 0;
    int lastAsyncBufferSize = 0;
    // Starts at -1, so display 0 can be told apart from no call at all.
    int lastActiveDisplay = -1;
    // Starts at 0, which is also a possible frame number; counts.endDynamicVBOFrame tells whether
    // a call was made.
    uint32_t lastDynamicVBOFrame = 0;
    int lastVREvent = -1;

private:
    // The defaults describe a healthy device: it is valid, and if a test makes it invalid, the
    // first HandleInvalidState brings it back.
    bool m_Valid = true;
    bool m_HandleAnswer = true;
    bool m_HandleRestores = true;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_Mirrored = false;
    bool m_ScissorEnabled = false;
    bool m_EndsDynamicVBOFrameOnMainThread = true;
    RectInt m_Viewport;
    RectInt m_Scissor;
    RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    // Starts at 1 while the colour slots are null, so before the first SetRenderTargets the device
    // reports one active target without a surface.
    int m_ActiveColorCount = 1;
    // State objects live as long as the device.
    dynamic_array<void*> m_StateObjects{kMemGfxDevice};
};

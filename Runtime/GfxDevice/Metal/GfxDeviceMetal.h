/*
 * Implements the engine's threadable graphics device on Metal. State objects and vertex
 * declarations come from caches that the device owns. Several setters just record a pointer or
 * flag, so a call here need not reach an encoder until a later draw. The active targets, the open
 * pass, the dirty flags and the current pipeline form one shared state that has to agree with the
 * encoder in use. Compute buffers are kept by id along with the command buffers that last wrote
 * them, which is what a CPU access has to wait on.
 */
#pragma once

// The Metal device: one command buffer per frame from the shell's queue,
// render encoders opened lazily by the first clear or draw, cached pipeline,
// depth-stencil and sampler states, per-draw constant blocks in the shared
// ring, and a reversed depth range. At most four frames run ahead of the GPU.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/BufferMetalImpl.h"
#include "Runtime/GfxDevice/Metal/ConstantBufferRingMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalDeviceFactory.h"
#include "Runtime/GfxDevice/Metal/MetalFrames.h"
#include "Runtime/GfxDevice/Metal/RenderPipelineMetal.h"
#include "Runtime/GfxDevice/Metal/StatesMetal.h"

// Used here through pointers alone, so a forward declaration is enough.
class GpuProgramParamSet;

// A compute kernel: its pipeline state (shared with the device's cache) and
// its thread-group size.
struct ComputeProgramMetal
{
    metal::Ref<metal::ComputePipelineState> state;
    // Metal takes the group size as an argument of the dispatch and not from the pipeline state,
    // so it has to be kept beside the state. The default is one thread per group in each
    // direction.
    uint32_t threadGroupSize[3] = {1, 1, 1};
};

// The Metal part of colour and depth surfaces.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    // Colour: the render target; depth: the depth texture.
    metal::Ref<metal::Texture> texture;
    // Bit 2: render into the single-sample texture, no resolve.
    uint8_t metalFlags;
    // Colour: the single-sample resolve target; depth: the stencil texture.
    metal::Ref<metal::Texture> resolveTexture;
    // Has no initialiser, and neither has metalFlags: both hold whatever the code that makes the
    // surface puts there.
    int32_t depthFormat;
    // A second depth and stencil pair beside texture and resolveTexture, which hold the depth
    // surface's main pair.
    metal::Ref<metal::Texture> singleSampleDepth;
    metal::Ref<metal::Texture> singleSampleStencil;
    // The load and store bytes have no storage of their own: they are the first two bytes of the
    // base's deviceValue. Assigning deviceValue therefore overwrites both, and writing through
    // either reference changes deviceValue. On a little-endian machine a deviceValue of 0x0201
    // reads as load 1 and store 2.
    uint8_t& PendingLoad() { return reinterpret_cast<uint8_t*>(&deviceValue)[0]; }
    uint8_t& PendingStore() { return reinterpret_cast<uint8_t*>(&deviceValue)[1]; }
};
enum : uint8_t
{
    // A mask for RenderSurfaceMetal::metalFlags, not a bit number: 4 is 1 shifted left by 2, so it
    // is tested with a bitwise and.
    kMetalSurfaceSingleSample = 4,
};

// A counting semaphore of frame slots.
class FrameSemaphoreMetal
{
public:
    void Signal();
    void Wait();
    // Not const, because m_Mutex is not mutable and a const method could not lock it. The result
    // may be out of date as soon as it is returned if other threads signal or wait.
    int Count();

private:
    std::mutex m_Mutex;
    // A condition variable can wake without a signal, so a waiter has to test m_Count again under
    // m_Mutex before it takes a slot.
    std::condition_variable m_Changed;
    // Starts with no free slots: slots have to be signalled in before a Wait can get through.
    int m_Count = 0;
};

// The two binder bases are private, so only the device itself can pass itself on as a
// MetalBufferBinder or MetalComputeBufferBinder; other code sees just the GfxThreadableDevice.
class GfxDeviceMetal : public GfxThreadableDevice, private MetalBufferBinder, private MetalComputeBufferBinder
{
public:
    GfxDeviceMetal(const metal::Ref<metal::Device>& device, const metal::Ref<metal::CommandQueue>& queue);
    ~GfxDeviceMetal() override;

    // ---- state ----
    void InvalidateState() override;
    // Metal clears an attachment through the load action when a render encoder starts, and then
    // the whole of it. BeginPass takes the same four values for that purpose; ClearByDrawing is
    // the other way, for clears that a load action cannot do.
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override { return m_States.CreateBlendState(state); }
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override { return m_States.CreateDepthState(state); }
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        return m_States.CreateStencilState(state);
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        return m_States.CreateRasterState(state);
    }
    // Only the pointer is kept, so the state must stay alive while it is set. Metal builds
    // blending into the render pipeline state, which is why there is no dirty flag for it as there
    // is for raster and depth-stencil state: a change has to lead to another pipeline at the draw.
    void SetBlendState(const DeviceBlendState* state) override { m_Blend = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    // Depth and stencil arrive by separate calls, but Metal has one object for both. They
    // therefore share m_DepthStencilDirty, and a change to either calls for a new combined state.
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wire) override;
    // Metal's fill mode is 0 for filled triangles and 1 for lines, so a non-zero m_FillMode means
    // wireframe.
    bool GetWireframe() const override { return m_FillMode != 0; }
    void SetMirroredTransform(bool mirrored) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;

    // ---- viewport and scissor ----
    void SetViewport(const RectInt& rect) override;
    // Answers from the copy, as GetScissorRect does: a change to m_Viewport alone is not seen by
    // callers.
    RectInt GetViewport() const override { return m_ViewportCopy; }
    void SetScissorRect(const RectInt& rect) override;
    // Metal encoders have no switch for the scissor test; drawing without a scissor means a
    // rectangle that covers the whole render target.
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return m_ScissorCopy; }

    // ---- programs and textures ----
    void SetTextures(int shaderType, int count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int programType, const void* code, size_t codeSize,
                                 CreateGpuProgramOutput& output) override;
    bool IsShaderActive(int shaderType) const override;
    void DestroySubProgram(void* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    // The three arrays run in parallel and are indexed by shader type, as are m_StagePrograms and
    // m_StageParams.
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              GpuProgramParamSet* const params[kShaderTypeCount],
                              const uint8_t* const propertyBuffers[kShaderTypeCount]) override;

    // ---- buffers and draws ----
    IndexBuffer* CreateIndexBuffer() override { return CreateBuffer(GfxBuffer::kIndexBuffer); }
    VertexBuffer* CreateVertexBuffer() override { return CreateBuffer(GfxBuffer::kVertexBuffer); }
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data, uint32_t flags) override;
    // Opens a write that EndBufferWrite must close. The closing call is told how many bytes were
    // written, so that number can differ from the size asked for here.
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    // Index and vertex buffers are both made by CreateBuffer as the same class, differing in their
    // kind, so one lookup serves for both.
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override { return GetNativeVertexBufferPointer(buffer); }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        return m_Declarations.GetVertexDeclaration(layout);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    struct Stream
    {
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
    };
    // The draw with explicit strides and channel mask.
    void DrawBuffersMetal(GfxBuffer* indexBuffer, const Stream* streams, int streamCount, const DrawBuffersRange* ranges,
                          int rangeCount, VertexDeclaration* declaration, uint32_t channelMask);
    // No streams or declaration are passed, so the vertex program has to make its vertices from
    // the vertex and instance ids or from buffers it reads itself.
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int firstIndex) override;
    // The counts are read by the GPU when the draw runs, not by the CPU at this call. Metal
    // expects four 32-bit values, 16 bytes in all, for this form and five, 20 bytes, for the
    // indexed one.
    void DrawNullGeometryIndirect(int topology, ComputeBufferID arguments, uint32_t byteOffset) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         uint32_t byteOffset) override;
    void BeforeDrawCall() override;
    DynamicVBO* CreateDynamicVBO() override;

    // ---- render surfaces ----
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_Active.depth; }
    int GetActiveRenderTargetCount() const override { return m_Active.colorCount; }
    // The bool makes no difference, since one struct serves for colour and depth. The size has to
    // cover the Metal fields too, not just the RenderSurfaceBase part.
    size_t GetRenderSurfaceStructSize(bool) const override { return sizeof(RenderSurfaceMetal); }
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int colorFormat) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t bits, uint32_t keepMask) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    // Metal fixes the attachments when a render encoder is created, so a real change of targets
    // cannot be made inside an open pass: that pass has to end and a later one start with the new
    // targets.
    void SetRenderTargets(const RenderSurfaceSetup& setup) override;

    // ---- textures ----
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height,
                              int elementCount, int format, int mipCount, uint32_t uploadFlags,
                              int colorSpace) override;
    // Texture records are kept outside this class by id. Deleting a texture and unregistering a
    // native one come to the same thing here: the record is removed.
    void DeleteTexture(TextureID texture) override { RemoveTextureRecordMetal(texture); }
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override { RemoveTextureRecordMetal(texture); }
    void SetTextureName(TextureID texture, const char* name) override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;

    // ---- frame ----
    bool IsFrameReady() override { return true; }
    void BeginFrame() override;
    // Only the inside-frame flag changes. Nothing is committed, so encoded work is still in the
    // command buffer afterwards.
    void EndFrame() override { SetInsideFrame(false); }
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    void Finish() override {}
    void RecreateResources() override {}

    // ---- readback ----
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override;
    bool CaptureScreenshot(ImageReference& image, int left, int bottom, int width, int height, int destinationX,
                           int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;

    // ---- misc ----
    void* GetNativeGfxDevice() override { return m_Device.get(); }
    int QueryReturningZero() override { return 0; }
    bool SetActiveDisplay(int) override { return false; }
    void OnDeviceCreated(bool) override {}
    int Init(int) override { return 0; }
    uint32_t GetActiveFramebuffer() override { return 0; }
    void SetLineAntialiasing(bool) override {}
    // Has no override because it adds a new virtual function instead of implementing one from the
    // interface.
    virtual int MetalOwnQuery() { return 0; }

    // ---- compute ----
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    // Leaves the caller's handles untouched, so they must not be taken for objects made by the
    // device. The constant data itself comes with UpdateComputeConstantBuffers.
    void CreateComputeConstantBuffers(int, const uint32_t*, ComputeConstantBufferHandle*) override {}
    void DestroyComputeConstantBuffers(int, ComputeConstantBufferHandle*) override {}
    void UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int* bindPoints) override;
    void UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureBindPoints,
                                int samplerCount, const uint32_t* samplers, int bufferCount,
                                const ComputeBufferID* buffers, const int* bufferBindPoints,
                                const ComputeBufferID* counterBuffers) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, int groupsX, int groupsY, int groupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        uint32_t byteOffset) override;
    // The interface hands random-write targets over one by one; they are
    // bound, as written, by the next UpdateComputeResources.
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override { m_RandomWrite.clear(); }
    bool HasActiveRandomWriteTarget() const override { return !m_RandomWrite.empty(); }

    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    // Null for every id; GetComputeBufferMetal is the way to the Metal buffer.
    void* GetNativeComputeBufferPointer(ComputeBufferID) override { return nullptr; }
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    // The CPU may read the contents only once the GPU has finished the last command buffer that
    // writes them; see WaitForWriter.
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    // Lets a count made on the GPU feed an indirect draw. With byteOffset 4, for example, it lands
    // in the second 32-bit argument, the instance count, if the arguments start at byte 0.
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset) override;
    // The compute buffer's Metal buffer, or none (tests, the plug-in table).
    metal::Buffer* GetComputeBufferMetal(ComputeBufferID buffer) const;
    bool IsComputeBufferPending(ComputeBufferID buffer) const;
    size_t ComputePipelineCacheSize() const { return m_ComputePipelines.size(); }

    // ---- for the shell's display textures ----
    // With a texture and no id, a new id; a non-zero id is registered for
    // the texture (marked external).
    TextureID RegisterExternalTexture(TextureID id, const metal::Ref<metal::Texture>& texture);
    struct ExternalSurfaceDescription
    {
        // One sample means no multisampling.
        int width = 0, height = 0, samples = 1;
        bool backBuffer = false;
    };
    // The surface (a new one when none is given) set up for a texture the
    // shell stores into it afterwards; flag 0x40 makes a placeholder.
    RenderSurfaceBase* SetupExternalRenderSurface(RenderSurfaceBase* surface, bool color, int dimension, TextureID id,
                                                  uint64_t pixelFormat, uint32_t flags,
                                                  const ExternalSurfaceDescription& description);
    // The display's surfaces become the active target (one colour target,
    // applied without the comparison).
    void SetDisplayAsRenderTarget();
    // The 4 x 4 placeholder texture (made on the first request) registered
    // for the id with point-free sampling: filter 1, wrap 1, anisotropy 1.
    void RegisterPlaceholderTexture(TextureID id);

    // ---- for the shell and the tests ----
    const metal::Ref<metal::CommandBuffer>& GetCurrentCommandBuffer() const { return m_CommandBuffer; }
    // Returns a reference to the member, not a snapshot: it follows the device to the next
    // encoder. Code that needs this very encoder later has to copy the Ref.
    const metal::Ref<metal::RenderCommandEncoder>& GetRenderEncoder() const { return m_Encoder; }
    bool IsPassOpen() const { return m_PassOpen; }
    // Ends the open render pass (plug-ins that encode themselves).
    void EndRenderEncoder() { EndPass(); }
    MetalFrames& GetFrames() { return m_Frames; }
    ConstantBufferRingMetal& GetRing() { return m_Ring; }
    PipelineCacheMetal& GetPipelineCache() { return m_Pipelines; }
    StateCacheMetal& GetStateCache() { return m_States; }
    FinalBlitMetal& GetFinalBlit() { return m_FinalBlit; }
    const metal::Ref<metal::Buffer>& GetDefaultAttributeBuffer() const { return m_DefaultAttributes; }
    const metal::Ref<metal::Device>& GetMetalDevice() const { return m_Device; }
    int SemaphoreCount() { return m_Semaphore.Count(); }
    bool IsMultisampleDepthResolveAvailable() const { return m_DepthResolve; }
    // Public although the base that declares it is private, so other code can bind through the
    // device without being able to treat it as a binder.
    void BindBuffer(int stage, const metal::Ref<metal::Buffer>& buffer, size_t offset, int index) override;
    // The display copy (Final Blit) onto the shell's target.
    bool PrepareFinalBlit(const metal::Ref<metal::Texture>& target) { return m_FinalBlit.Prepare(*m_Device, target); }
    // PrepareFinalBlit has to succeed for the target first, as a Metal pipeline is built for
    // particular attachment formats.
    void DrawFinalBlit(TextureID source);

private:
    // Gets an id instead of a buffer, because compute buffers live in m_ComputeBuffers and their
    // Metal buffers are found from there.
    void BindComputeBufferParam(int stage, uint32_t bufferId, int bindIndex) override;
    BufferMetalImpl* CreateBuffer(GfxBuffer::Kind kind);
    void BeginPass(uint32_t clearFlags, const float color[4], float clearDepth, int stencil);
    void EnsurePass();
    // Metal allows one open encoder at a time on a command buffer. The render pass must be ended
    // before compute or blit work is encoded, and before the command buffer is committed;
    // EndComputeEncoder is the counterpart for the other direction.
    void EndPass();
    void EndComputeEncoder();
    void NewCommandBuffer();
    void RereadCommandQueue();
    // Stalls the CPU until the GPU is done, as a readback needs. A committed command buffer takes
    // no more encoding, so work that follows needs a new one.
    void CommitAndWait();
    bool PrepareDraw(VertexDeclaration* declaration, const Stream* streams, int streamCount, uint32_t channelMask,
                     bool& usesDefault, int& base);
    void ApplyStates();
    // Texture and sampler have separate unit numbers because Metal keeps them in separate argument
    // tables.
    bool BindTextureAndSampler(int stage, int unit, int samplerUnit, TextureID id);
    void WriteBuiltinMatrices();
    void ClearByDrawing(uint32_t flags, const float color[4]);
    void MakeClearPrograms();
    // Viewport and scissor belong to the encoder, so each new one needs them again. Metal also
    // requires the scissor rectangle to lie within the render target, which makes the result
    // depend on the active targets.
    void ApplyViewportAndScissor();
    void CountDraw(int topology, uint32_t count, uint32_t vertices, uint32_t instances, bool batch);
    metal::Ref<metal::Texture> MakeSurfaceTexture(RenderSurfaceMetal& surface, uint64_t format);
    void MakeSingleSampleDepth(RenderSurfaceMetal& surface);
    // rows and rowBytes are outputs. Row n starts n * rowBytes into rows, so callers have to step
    // by rowBytes and not by width times the pixel size.
    metal::Ref<metal::Texture> ReadSurfacePixels(RenderSurfaceMetal* surface, int x, int y, int width, int height,
                                           std::vector<uint8_t>& rows, size_t& rowBytes);
    // No total size is passed, so data must hold every mip level and element that the other
    // arguments describe.
    void UploadTexture(TextureID id, int dimension, int format, const uint8_t* data, size_t elementSize, int width,
                       int height, int depth, int mipCount, int colorSpace);

    // Declared first and so destroyed last: members go in reverse order, and the caches, buffers
    // and encoders below are released while this reference still holds the device.
    metal::Ref<metal::Device> m_Device;
    metal::Ref<metal::CommandQueue> m_Queue;
    MetalFrames m_Frames;
    FrameSemaphoreMetal m_Semaphore;
    metal::Ref<metal::CommandBuffer> m_CommandBuffer;
    metal::Ref<metal::RenderCommandEncoder> m_Encoder;
    metal::Ref<metal::ComputeCommandEncoder> m_ComputeEncoder;
    metal::Ref<metal::RenderPassDescriptor> m_Pass;
    ConstantBufferRingMetal m_Ring;
    // Plain pointers that do not keep the programs alive. A program being destroyed must not stay
    // in here, or a later draw would use it.
    GpuProgramMetal* m_StagePrograms[kShaderTypeCount] = {};
    const GpuProgramParamSet* m_StageParams[kShaderTypeCount] = {};
    PipelineCacheMetal m_Pipelines;
    StateCacheMetal m_States;
    VertexDeclarationCacheMetal m_Declarations;
    FinalBlitMetal m_FinalBlit;

    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    // Starts at -1, outside the 0 to 255 of an 8-bit stencil value.
    int32_t m_StencilReference = -1;
    // Cleared by a state reset: the next SetStencilState counts as a change
    // while the reference itself is kept for the new encoder.
    bool m_StencilReferenceKnown = false;
    // The dirty flags start set because a new Metal encoder has default state and inherits nothing
    // from the one before. For the same reason they must be set again whenever an encoder is
    // opened, even if the engine's state has not changed.
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    // Holds units 0 to 31 for each shader type, so a unit must be checked against 32 before it is
    // used as an index. The entries describe the current encoder only; m_RebindAll says that they
    // cannot be relied on to skip a binding.
    TextureID m_BoundTextures[kShaderTypeCount][32] = {};
    bool m_RebindAll = true;
    // Compared by address to avoid setting the same pipeline twice. It holds for one encoder: a
    // new encoder has no pipeline, so a value left over from the last would wrongly skip the call.
    metal::RenderPipelineState* m_CurrentPipeline = nullptr;
    bool m_Mirrored = false;
    uint8_t m_FillMode = 0;
    bool m_SRGBWrite = false;

    RenderSurfaceSetup m_Active;
    RectInt m_Viewport, m_Scissor, m_ViewportCopy, m_ScissorCopy;
    bool m_PassOpen = false;
    bool m_DepthResolve = false;
    // Starts at -1, which no frame number counted up from zero can match.
    int64_t m_BackBufferFrame = -1;
    RenderSurfaceMetal* m_BackColor = nullptr;
    RenderSurfaceMetal* m_BackDepth = nullptr;

    metal::Ref<metal::Buffer> m_DefaultAttributes;
    GpuProgramMetal* m_ClearPrograms[2] = {};
    GpuProgramParamSet* m_ClearParams[2] = {};

    struct ComputeBufferMetal
    {
        // Where counterOffset is 4 the elements start after the counter: element 2 with a stride
        // of 16 lies at 4 + 2 * 16 = 36, not at 32.
        metal::Ref<metal::Buffer> buffer;
        // -1 stands for no mapped range, since 0 is a valid offset.
        int64_t mappedOffset = -1;
        int64_t mappedSize = -1;
        int32_t reserved = 0;
        // 4 when the first 4 bytes hold the append or counter value.
        int32_t counterOffset = 0;
        // Command buffers of the last GPU writes into the data and into the
        // counter.
        metal::Ref<metal::CommandBuffer> lastWriter;
        metal::Ref<metal::CommandBuffer> counterWriter;
        // Written by a command buffer not yet waited for.
        bool pending = false;
    };
    // Map nodes do not move, so a reference to one entry stays valid while others are added or
    // removed.
    std::map<ComputeBufferID, ComputeBufferMetal> m_ComputeBuffers;
    // Takes the writer by reference so that one routine serves for both lastWriter and
    // counterWriter and can clear the one it waited for. If the writer is the command buffer still
    // being encoded, it has to be committed first: waiting on an uncommitted one would never end.
    void WaitForWriter(ComputeBufferMetal& buffer, metal::Ref<metal::CommandBuffer>& writer);
    // When written is true, the current command buffer has to be noted as the buffer's writer;
    // otherwise a later CPU read would not know to wait for it.
    void BindComputeBuffer(ComputeBufferID id, int index, bool written);
    ComputeProgramMetal* m_ComputeProgram = nullptr;
    // As with m_CurrentPipeline, this is valid only for the compute encoder on which it was set.
    metal::ComputePipelineState* m_CurrentComputePipeline = nullptr;
    struct ComputePipelineEntry
    {
        // Keeps the function alive while its address is the map key. Without this reference the
        // address could be reused by another function, which would then find the wrong pipeline.
        metal::Ref<metal::Function> function;
        metal::Ref<metal::ComputePipelineState> state;
    };
    std::map<metal::Function*, ComputePipelineEntry> m_ComputePipelines;
    struct RandomWriteTarget
    {
        int bindPoint;
        uint32_t id;
    };
    std::vector<RandomWriteTarget> m_RandomWrite;
};

// Creates the device on the shell's Metal device (MetalShell.h), with its
// caps; none without one.
GfxDeviceMetal* CreateMetalGfxDevice();
// Points the Metal native plug-in table at the current Metal device (its
// Metal device, command buffer, encoder and surface textures); run at engine
// initialisation, after the table is registered.
void PublishMetalPluginInterface();
// Fills the graphics caps for a Metal device.
void FillGraphicsCapsMetal(const metal::Device& device, uint64_t physicalMemoryMB);

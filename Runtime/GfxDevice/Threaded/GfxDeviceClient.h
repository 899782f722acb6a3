/*
 * Declares the calling side of a graphics device whose real counterpart may run on another thread,
 * along with the state keys, recording slots and factory functions it depends on. Operations are
 * written through one current stream, while the current slot gathers what a display list would
 * take over: patches, called lists and whether replay is possible. BeginRecording and EndRecording
 * bracket a recording, and a mark set in between makes the end return no list. Getters with a body
 * here answer from members, while calls that need a result, such as ReadPixels or Finish, have to
 * wait for the worker's signal when threaded.
 */
#pragma once

// GfxDeviceClient: the device the engine talks to when the real device runs
// behind it. Threaded, every operation becomes a command in the main ring
// that the render thread's worker replays; single-threaded, operations go to
// the real device at once and are only recorded while a display list is
// being recorded. Either way the client keeps on the calling thread what the
// engine asks back (matrices, viewport, scissor, targets, statistics, state
// objects), so queries never wait for the render thread.
//
// Sections of the implementation: construction and attachment; state and
// matrices; state objects; textures, shaders and properties; buffers and
// draws; geometry jobs and batching; skinning; render surfaces; textures;
// frames and synchronisation; immediate mode and read-back; statistics;
// names and native pointers; compute; stereo, displays and async work;
// display-list recording.

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Threads/ThreadUtility.h"

class GfxDeviceWorker;
class GfxDisplayList;
class StreamBuffer;
class ThreadedVertexDeclarationCache;
struct ClientRenderSurface;

// One per recording depth: the stream and what a display list takes over.
struct StreamSlot
{
    // Slot 0 holds the main stream, and GetMainStream returns that one at whatever recording depth
    // the client is.
    StreamBuffer* stream = nullptr;
    GpuPatchInfo patches;
    // One operation that cannot be replayed is enough to deny the whole list, so this stays set
    // for the rest of the recording; MarkNotReplayable sets it.
    bool notReplayable = false;
    bool shadersBound = false;
    uint8_t programActive[kShaderTypeCount] = {};
    uint32_t stencilOrMask = 0;
    // Lists called while recording; the new list takes their references.
    std::vector<GfxDisplayList*> calledLists;
    void Reset();
};

// A state description's bytes, ordered by length, then bytewise (what
// std::vector's own order gives equal-length keys; GCC 12 misreads that
// one's memcmp bound as unbounded).
struct GfxStateKeyLess
{
    // Has to be a strict weak ordering for std::map: a key is not less than itself, as equal bytes
    // give a memcmp of 0. Two keys meet in one entry when their lengths and bytes match, so
    // padding inside a description needs fixed values, or equal states would get separate entries.
    bool operator()(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const
    {
        // Length decides first, so memcmp below sees equal lengths and cannot read past the
        // shorter key. The one-byte key {9} therefore sorts before the two-byte key {1, 1},
        // although 9 is greater than 1.
        if (a.size() != b.size())
            return a.size() < b.size();
        // The lengths are equal here, so an empty `a` means an empty `b` too: the result is false,
        // which makes them the same key, and a possibly null data() stays out of memcmp. For {1,
        // 2} and {1, 3} memcmp is negative, so the first is less.
        return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
    }
};
using GfxStateCache = std::map<std::vector<uint8_t>, void*, GfxStateKeyLess>;

// Engine calls arrive through GfxDevice; GfxDeviceClientLink is the narrow side used during
// creation, which exposes the worker and accepts the real device. The cached state lies in plain
// members without a lock, so calls and queries belong on one thread at a time.
class GfxDeviceClient : public GfxDevice, public GfxDeviceClientLink
{
public:
    // flags: creation flags (bit 0 threaded, 3 no real device, 5 secondary).
    GfxDeviceClient(bool threaded, uint32_t flags, uint32_t streamSize);
    ~GfxDeviceClient() override;

    // ---- creation link ----
    GfxDeviceWorkerLink* GetWorker() override;
    // Before this has run m_Real and m_RealThreadable still have their null defaults, so
    // GetRealDevice can return null early in the client's life.
    void AttachRealDevice(GfxDevice& real) override;

    // ---- display lists ----
    bool BeginRecording();
    // False, and no list, when something recorded cannot be replayed; the
    // recording runs once with `properties` either way.
    bool EndRecording(GfxDisplayList** outList, const ShaderPropertySheet* properties);

    // ---- what the worker, the lists and the dynamic VBO use ----
    bool IsThreaded() const { return m_Threaded; }
    // Kept apart from IsThreaded because a single-threaded client also has to write commands while
    // a display list is being recorded.
    bool IsSerializing() const { return m_Serialize; }
    int GetRecordingDepth() const { return m_RecordingDepth; }
    // Dereferences a pointer that starts null, so a stream must have been set. Recording can
    // change which stream is current, so do not hold the reference across BeginRecording or
    // EndRecording.
    StreamBuffer& GetCurrentStream() { return *m_CurrentStream; }
    StreamBuffer* GetMainStream() { return m_Slots[0].stream; }
    StreamSlot& GetCurrentSlot() { return *m_CurrentSlot; }
    GfxDeviceWorker* GetDeviceWorker() { return m_Worker; }
    GfxDevice* GetRealDevice() { return m_Real; }
    uint32_t GetPresentCount() const { return m_PresentCount; }
    int32_t GetCPUFenceCounter() const { return m_CPUFence; }
    void SetCPUFenceCounter(int32_t value) { m_CPUFence = value; }
    // Writes the data block of a command: by address, in pieces, or inline.
    void WriteDataBlock(const void* data, uint32_t size, bool byAddress);

    // ---- GfxDevice ----
    void InvalidateState() override;
    // Empty on this side, as is AfterPluginRender: neither call becomes a command, so the worker
    // learns nothing of them.
    void BeforePluginRender() override {}
    void AfterPluginRender() override {}
    int GetContextLevel() const override;
    void SetMaxBufferedFrames(int count) override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void BlendBarrier() override;
    // Threaded, the returned object is the client's own and its `real` is filled in when the
    // worker replays the create command. Setting it later on the same stream works because
    // commands are replayed in order. The other three state kinds follow the same pattern.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRefOrMask(uint32_t bits) override;
    void SetSRGBWrite(bool enable) override;
    // Answers from the client's copy, so the value may be ahead of the real device while the
    // matching command still waits in the ring. GetWireframe, GetViewport and GetScissorRect work
    // the same way.
    bool GetSRGBWrite() override { return m_SRGBWrite != 0; }
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe != 0; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetMirroredTransform(bool mirrored) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    // The state has more than two values: it starts at -1, and this test treats everything but 1
    // as disabled.
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(int shaderType, int count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    // Threaded, the sheet crosses as a serialised blob and the worker rebuilds it, so the caller's
    // sheet can change as soon as the call returns.
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    // Threaded, the sheet crosses by pointer and the worker releases one reference after applying
    // it. A reference must be handed over with the command, and the sheet must stay unchanged
    // until the command has run.
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int programType, const void* code, size_t codeSize,
                                 CreateGpuProgramOutput& output) override;
    // Threaded, the worker receives one block of values per stage that has a program, and no
    // property sheet, so the properties have to be resolved on this side.
    void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                              GpuProgramParamSet* const params[kShaderTypeCount],
                              const ShaderPropertySheet* properties) override;
    bool IsShaderActive(int shaderType) const override;
    void DestroySubProgram(void* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    // Null `data` is a case of its own: the command says whether bytes follow, and the real device
    // is given null when they do not.
    void UpdateConstantBuffer(int id, int size, const void* data) override;

    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    // With bit 0 of `flags` set, the worker reads the data through its address rather than from
    // the stream, so the bytes must stay valid until the command has run.
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data, uint32_t flags) override;
    // Threaded, the real buffer is untouched until EndBufferWrite, whose command carries offset,
    // length and bytes together. A write that is begun but not ended therefore has no effect
    // there.
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    // Threaded, the worker frees the wrapper object as well as the real buffer, so the pointer is
    // dead to the caller from here on.
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;

    void ScheduleGeometryJobs(JobFunc jobFunction, const GeometryJobBufferRecord* records, int count) override;
    // The chunk handed out carries an identity made up on this side; the worker files the real
    // chunk under it, so a draw can be issued before the real chunk exists.
    void ScheduleDynamicVBOGeometryJobs(JobForEachFunc jobFunction, JobFunc finishFunction,
                                        DynamicVBOGeometryJobHeader& header, int topology,
                                        DynamicVBOChunkHandle* outChunk) override;
    // The command's low 24 bits tell the real device which job slot to end, so both sides must
    // give a job the same slot index.
    void EndGeometryJob(GeometryJobFence fence) override;
    bool RunsGeometryJobsLater() const override { return m_Threaded; }
    void EndAllGeometryJobs() override;
    void BeginDynamicBatching(const void* channelInfo, uint32_t channelMask, uint32_t stride,
                              VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                              int topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const void* vertices, uint32_t firstVertex, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t indexCount, uint32_t meshFlags) override;
    void EndDynamicBatching(int transformType) override;
    void RecordSetPassCall() override;
    // The worker drops the reference when it reaches the command, so data used by earlier commands
    // in the stream outlives them. The next two release calls work alike, differing in the memory
    // label.
    void ReleaseSharedMeshData(ThreadSharedObject* data) override;
    void ReleaseSharedTextureData(ThreadSharedObject* data) override;
    void ReleaseAsyncCommandHeader(ThreadSharedObject* header) override;

    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(GfxBuffer* source, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                   const GPUSkinningInfo* info) override;

    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    void IgnoreNextUnresolveOnCurrentRenderTarget() override;
    void IgnoreNextUnresolveOnRS(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    // Colour and depth surfaces share one size, so the argument has no influence on the result.
    size_t GetRenderSurfaceStructSize(bool color) const override { return 48; }
    // Threaded, this yields a proxy whose `real` is set when the worker runs the command. Code on
    // this side must not follow `real` right after the call.
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    // Threaded, the command sends no signal back, so the return value cannot report a failure of
    // the real device. The worker sets kSurfaceNoAPIObjects in the surface's flags instead; the
    // depth version does the same.
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int colorFormat) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void AliasTextureToRenderSurface(RenderSurfaceBase* surface, TextureID texture) override;
    bool IsRenderTextureSizeSupported(int width, int height) const override;
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t bits, uint32_t keepMask) override;

    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    // Bit 0 of `uploadFlags` makes the worker read `data` by address, which obliges the caller to
    // keep it alive until the upload has run. Otherwise the bytes travel in the stream.
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace) override;
    // Has no flags and so no by-address form: threaded, the bytes go through the stream.
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height,
                              int elementCount, int format, int mipCount, uint32_t uploadFlags,
                              int colorSpace) override;
    // `faceDataSize` covers one face, so the worker expects faceDataSize * cubeCount * 6 bytes:
    // 1024 bytes per face and 2 cubes make 12288.
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width, int cubeCount,
                                int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                            int destinationElement, int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX,
                           int destinationY) override;
    // Needs an answer from the real device: threaded, the worker writes both tile sizes through
    // the command and then signals, so the storage must live until the wait is over.
    void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace,
                             int& tileWidth, int& tileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize,
                                 int rowPitch) override;
    bool IsFrameReady() override;
    void FlushDeferredCleanup() override;

    void BeginFrame() override;
    void EndFrame() override;
    // The null index stands for the default display. The present command then carries no index,
    // and the worker calls the real device's plain PresentFrame.
    void PresentFrame() override { PresentFrameToDisplay(nullptr); }
    void PresentFrameToDisplay(const int* displayIndex) override;
    void EndDynamicVBOFrame(uint32_t frameNumber) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void ResetDynamicResources() override;
    void Flush() override;
    // Unlike Flush, this is answered with a signal once the real device has finished, so a
    // threaded caller has to wait for it.
    void Finish() override;
    // The worker counts passed fences and steps over 0 when the count wraps. The numbers given out
    // here have to follow the same rule, or waits would be off by one after a wrap.
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    // The worker takes the device back and signals; ReleaseThreadOwnership makes it let go and
    // signal. Between the release and the next acquire the worker leaves queued program requests
    // alone unless a command tells it to serve them.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int topology, const uint32_t* channelMask = nullptr) override;
    void ImmediateEnd() override;
    // Threaded, the worker writes the pixels and the success byte through pointers and then
    // signals, so `rgba` must stay valid for the whole wait.
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override;
    bool CaptureScreenshot(ImageReference& image, int left, int bottom, int width, int height, int destinationX,
                           int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall() override;
    void SetupBackBuffer(void* nativeContext) override;

    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    // Has the worker copy its statistics under a mutex; no signal follows, so a copy read straight
    // afterwards may still be the earlier one.
    void SynchronizeStats() override;

    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void RecreateResources() override {}
    void FlushCommands() override;
    int GetDefaultRenderTextureFormat() override;
    int GetDefaultHDRRenderTextureFormat() override;
    void* GetNativeGfxDevice() override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface) override;
    void DispatchPluginDeviceEvent(int eventType) override;
    void IssuePluginEvent(GfxPluginRenderEvent callback, int eventID) override;

    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelDescription& kernel,
                                        void* constantBuffers, ComputeProgramResources& resources,
                                        uint32_t flags) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    // The worker keeps at most kMaxComputeBuffersPerCall entries of one call and drops the rest
    // after reading them.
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
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(int topology, ComputeBufferID arguments, uint32_t byteOffset) override;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int firstIndex) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         uint32_t byteOffset) override;

    void SetStereoTarget(int eye) override;
    void SetSinglePassStereo(int mode) override;
    void IssueVRDeviceEvent(int eventID, intptr_t data) override;
    bool IsVRRenderingSupported() override;
    int GetStateCacheSeed() override { return int(m_StateCacheSeed); }
    bool SetActiveDisplay(int displayIndex) override;
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, uint32_t flags) override;
    void SyncAsyncResourceUpload(uint32_t fence, void* upload, int timeSliceMs, int bufferSizeMB) override;
    bool EndsDynamicVBOFrameOnMainThread() const override;
    void CopyStateFrom(const GfxDevice& other) override;
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargets(const RenderSurfaceSetup& setup) override;

private:
    StreamBuffer& S() { return *m_CurrentStream; }
    void Submit();
    void WriteId(int id);
    // Submits, then waits on the worker's call-and-wait semaphore.
    void SubmitAndWait();
    // Marks the slot of the current recording, so call it while that recording is open.
    void MarkNotReplayable() { m_CurrentSlot->notReplayable = true; }
    bool HasWorkerThread() const;
    void SetContentsState(RenderSurfaceBase* surface, uint32_t state);
    void SetActiveContentsState(uint32_t state);
    // The worker ignores a name whose last byte is not zero, so the length written must include
    // the terminator: "abc" takes 4 bytes.
    void WriteString(int id, const void* object, const char* name);
    GfxThreadableDevice* Threadable() { return m_RealThreadable; }

    uint32_t m_CreationFlags;
    GfxDeviceWorker* m_Worker = nullptr;
    GfxDevice* m_Real = nullptr;
    GfxThreadableDevice* m_RealThreadable = nullptr;
    bool m_Threaded;
    bool m_Serialize;
    int32_t m_RecordingDepth = 0;
    // Must change together with m_CurrentSlot, since commands go to this stream while patches and
    // called lists are noted in the slot.
    StreamBuffer* m_CurrentStream = nullptr;
    StreamSlot m_Slots[2];
    StreamSlot* m_CurrentSlot = nullptr;
    ThreadId m_OwnerThread;

    GfxStateCache m_StateCaches[4];

    RectInt m_Viewport;
    RectInt m_Scissor;
    int32_t m_ScissorState = -1;
    RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    // Starts at 1 while the array above holds nulls, so a counted target can still be null.
    int32_t m_ActiveColorCount = 1;
    bool m_RandomWriteTargetBound = false;
    int32_t m_OwnershipNesting = 0;
    int32_t m_CPUFence = 0;
    uint32_t m_StateCacheSeed = 0;
    uint32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    uint8_t m_Wireframe = 0;
    uint8_t m_SRGBWrite = 0;
    bool m_InBaseUpdate = false;
    ThreadedVertexDeclarationCache* m_DeclarationCache = nullptr;
    // Reused scratch for shader values (no allocation per draw once grown).
    std::vector<uint8_t> m_ValueScratch;
};

// The process-wide list of per-thread command streams and the list of
// streams handed back. Nothing in the client adds to the first list yet;
// the worker hands a stream back when it returns from one (10172).
void RegisterThreadStream(StreamBuffer* stream);
// Nothing on the main thread; elsewhere moves a registered stream to the
// handed-back list.
void UnregisterThreadStream(StreamBuffer* stream);
size_t GetHandedBackThreadStreamCount();

// Installs the client and worker creators in the device factory, so device
// creation can put the real device behind a client.
void InstallThreadedGfxDeviceFactory();

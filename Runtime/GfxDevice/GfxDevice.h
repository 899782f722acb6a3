#pragma once

// GfxDevice: the one way to the GPU. Renderers, textures, meshes, shaders,
// cameras and the player loop call its virtual operations and never a
// graphics API. The base class keeps the state every device shares (built-in
// shader values, matrices, render-state flags, back-buffer surfaces, frame
// statistics, the lazily made DynamicVBO, the live-buffer lists, the
// geometry-job tables) and gives each operation a default body; 56 have none.
// A device is used from one thread at a time (the thread that owns it).
//
// Sections of the interface, in slot order: lifetime; clearing and render
// state; matrices; viewport and scissor; textures, programs and parameters;
// buffers and drawing; geometry jobs and batching; GPU skinning; render
// surfaces; textures; frame and synchronisation; immediate mode; read-back;
// statistics; miscellaneous; compute; stereo and displays; asynchronous work.
// Then the non-virtual operations and the fields.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Threads/JobQueue.h"
#include "platform/threads/PlatformAtomicWord.h"

class GfxImmediateMode;

// A geometry-job fence: low 24 bits a job slot, high 8 bits a generation.
typedef uint32_t GeometryJobFence;

// What a geometry job writes into: mapped buffer memory.
struct GeometryJobData
{
    void* vertexData = nullptr;
    uint32_t vertexSize = 0;
    void* indexData = nullptr;
    uint32_t indexSize = 0;
    void* userData = nullptr;
};

// One job of ScheduleGeometryJobs: its fence, the block the job receives,
// and the buffer ranges to map for it.
struct GeometryJobBufferRecord
{
    GeometryJobFence fence = 0;
    GeometryJobData* output = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexSize = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexSize = 0;
};

// One record of ScheduleDynamicVBOGeometryJobs: what it will write, and
// where (filled by the scheduling).
struct DynamicVBOGeometryJobRecord
{
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    void* vertexData = nullptr;
    uint16_t* indexData = nullptr;
    void* userData = nullptr;
};

// The job group of ScheduleDynamicVBOGeometryJobs; the job function runs
// once per record with the header and the record's index.
struct DynamicVBOGeometryJobHeader
{
    GeometryJobFence fence = 0;
    DynamicVBOGeometryJobRecord* records = nullptr;
    int count = 0;
    void* userData = nullptr;
};

// One empty entry of the per-stage built-in matrix lists.
struct BuiltinMatrixParam
{
    int32_t location = -1;
    uint16_t rows = 0;
    uint16_t columns = 0;
    int32_t constantBuffer = 0;
    uint64_t reserved = 0;
    uint8_t flag = 0;
};
typedef BuiltinMatrixParam BuiltinMatrixParams[kBuiltinObjectMatrixCount];

// A texture slot of the built-in values block.
struct BuiltinTextureSlot
{
    uint32_t values[5];
};

// The values shaders receive under the built-in names.
struct BuiltinShaderValues
{
    Vector4f vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    BuiltinTextureSlot textures[kBuiltinTextureCount];
};

// A job of ExecuteAsync; the device sets itself as the record's device.
struct GfxAsyncJobRecord
{
    virtual ~GfxAsyncJobRecord() = default;
    virtual void Release() { delete this; }
    class GfxDevice* device = nullptr;
};
typedef void (*GfxAsyncJobFunc)(GfxAsyncJobRecord* record, void* userData);

// A pass's work item as the device sees it: the shared loop object (Arg,
// reference counted, released through ReleaseAsyncObject once the render
// thread is done with it) and its per-job scratch records (ArgScratch, whose
// Release is the job-finished operation).
struct GfxDeviceAsyncCommand
{
    typedef ThreadSharedObject Arg;
    typedef GfxAsyncJobRecord ArgScratch;
};

typedef void (*GfxPluginRenderEvent)(int eventID);

// How a shader sub-program handed to DestroySubProgram is finally freed,
// once the device has finished with it. The shader module installs it.
typedef void (*GfxSubProgramDeleter)(void* subProgram);
void SetGfxSubProgramDeleter(GfxSubProgramDeleter deleter);
void DeleteGfxSubProgram(void* subProgram);

class GfxDevice
{
public:
    GfxDevice();

    // ---- lifetime, state reset and device-wide settings ----
    virtual ~GfxDevice();
    virtual void InvalidateState();
    virtual void BeforePluginRender() { InvalidateState(); }
    virtual void AfterPluginRender() { InvalidateState(); }
    virtual int GetContextLevel() const { return 0; }
    virtual void SetShaderHardwareTier(int tier);
    virtual void SetMaxBufferedFrames(int count) { m_MaxBufferedFrames = count; }

    // ---- clearing and render state ----
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool invert);
    virtual void BlendBarrier() {}
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetStencilRefOrMask(uint32_t bits) { m_StencilRefOrMask = bits; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetInvertCulling(bool invert) = 0;
    virtual void SetForceCullMode(int cullMode) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // ---- transform matrices ----
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual const Matrix4x4f& GetWorldViewMatrix() const;
    virtual const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    virtual const Matrix4x4f& GetViewMatrix() const { return m_BuiltinValues.matrices[kBuiltinMatrixView]; }
    virtual const Matrix4x4f& GetProjectionMatrix() const { return m_ProjectionMatrix; }
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const
    {
        return m_BuiltinValues.matrices[kBuiltinMatrixProjection];
    }
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLTextureCoords, bool invertY) const;
    virtual void SetMirroredTransform(bool mirrored) = 0;

    // ---- viewport and scissor (pixels, origin bottom left) ----
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;

    // ---- textures bound for drawing, GPU programs, shader parameters ----
    virtual void SetTextures(int shaderType, int count, const GfxTextureBinding* textures) = 0;
    virtual void SetTextureParams(TextureID texture, const GfxTextureParams& params) = 0;
    virtual void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) = 0;
    virtual void SetShaderPropertiesShared(const ShaderPropertySheet& properties)
    {
        SetShaderPropertiesCopied(properties);
    }
    virtual GpuProgram* CreateGpuProgram(int programType, const void* code, size_t codeSize,
                                         CreateGpuProgramOutput& output);
    virtual void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                                      GpuProgramParamSet* const params[kShaderTypeCount],
                                      const ShaderPropertySheet* properties) = 0;
    virtual bool IsShaderActive(int shaderType) const = 0;
    // The geometry code's names for the three above: a sheet's values to the
    // programs bound now (copied, or a shared per-renderer sheet the threaded
    // client passes by reference), and whether the bound shader has a stage
    // (meshes ask for kShaderHull and kShaderDomain).
    void ApplyBuiltinsToBoundPrograms(const ShaderPropertySheet& sheet) { SetShaderPropertiesCopied(sheet); }
    void ApplyBuiltinsToBoundProgramsShared(const ShaderPropertySheet& sheet) { SetShaderPropertiesShared(sheet); }
    bool IsShaderStageActive(int stage) const { return IsShaderActive(stage); }
    virtual void DestroySubProgram(void* subProgram) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void UpdateConstantBuffer(int id, int size, const void* data) {}

    // ---- buffers and drawing ----
    virtual IndexBuffer* CreateIndexBuffer() { return nullptr; }
    virtual VertexBuffer* CreateVertexBuffer() { return nullptr; }
    virtual void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data, uint32_t flags)
    {
    }
    virtual void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) { return nullptr; }
    virtual void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) {}
    virtual void DeleteBuffer(GfxBuffer* buffer) {}
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) { return nullptr; }
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
    {
    }

    // ---- geometry jobs, dynamic batching, shared data released here ----
    virtual void ScheduleGeometryJobs(JobFunc jobFunction, const GeometryJobBufferRecord* records, int count);
    virtual void ScheduleDynamicVBOGeometryJobs(JobForEachFunc jobFunction, JobFunc finishFunction,
                                                DynamicVBOGeometryJobHeader& header, int topology,
                                                DynamicVBOChunkHandle* outChunk);
    virtual void EndGeometryJob(GeometryJobFence fence);
    // True when geometry jobs may run after the call that scheduled and
    // ended them returned (a threaded device's worker runs them later):
    // what they read must then outlive the caller's frame. Their header and
    // records live until the finish function ran either way.
    virtual bool RunsGeometryJobsLater() const { return false; }
    // Ends the job of one slot whose fence another device issued: the client
    // numbers the jobs of the real device behind it.
    void EndGeometryJobAtSlot(uint32_t index);
    virtual void EndAllGeometryJobs();
    virtual void SyncAsyncRenderJobs();
    virtual void BeginDynamicBatching(const void* channelInfo, uint32_t channelMask, uint32_t stride,
                                      VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                                      int topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const void* vertices, uint32_t firstVertex,
                                  uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                  uint32_t meshFlags);
    virtual void EndDynamicBatching(int transformType);
    virtual void RecordSetPassCall() { m_Stats.draw.setPassCalls++; }
    virtual void ReleaseSharedMeshData(ThreadSharedObject* data);
    virtual void ReleaseSharedTextureData(ThreadSharedObject* data);
    virtual void ReleaseAsyncCommandHeader(ThreadSharedObject* header);

    // ---- GPU skinning (unsupported by default) ----
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) {}
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) {}
    virtual void SkinOnGPU(GfxBuffer* source, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                           const GPUSkinningInfo* info)
    {
    }

    // ---- render surfaces and render targets ----
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                        int depth, int dimension, int colorFormat, uint32_t flags);
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int dimension, int depthFormat, uint32_t flags);
    virtual void DestroyRenderSurface(RenderSurfaceBase*& surface);
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) {}
    virtual void DiscardContents(RenderSurfaceBase*& surface) = 0;
    virtual void IgnoreNextUnresolveOnCurrentRenderTarget() {}
    virtual void IgnoreNextUnresolveOnRS(RenderSurfaceBase* surface) {}
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() const = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    virtual int GetCurrentTargetWidth() const;
    virtual int GetCurrentTargetHeight() const;
    virtual RenderSurfaceBase* GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    virtual size_t GetRenderSurfaceStructSize(bool color) const = 0;
    virtual RenderSurfaceBase* AllocRenderSurface(bool color);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int colorFormat) = 0;
    virtual bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) = 0;
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual void AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    virtual void AliasTextureToRenderSurface(RenderSurfaceBase* surface, TextureID texture) {}
    virtual bool IsRenderTextureSizeSupported(int width, int height) const;
    virtual void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t bits, uint32_t keepMask) = 0;

    // ---- textures ----
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture) {}
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                 int height, int format, int mipCount, uint32_t uploadFlags, int usage,
                                 int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                        int y, int width, int height, int format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                   int format, int mipCount, uint32_t uploadFlags, int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                                 int format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height,
                                      int elementCount, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
    {
    }
    virtual void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width,
                                        int cubeCount, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
    {
    }
    virtual void GenerateMips(RenderSurfaceBase* surface) {}
    virtual void CopyTexture(TextureID source, TextureID destination) {}
    virtual void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                                    int destinationElement, int destinationMip)
    {
    }
    virtual void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width,
                                   int height, TextureID destination, int destinationElement, int destinationMip,
                                   int destinationX, int destinationY)
    {
    }
    // Tile size 1 x 1: no sparse textures.
    virtual void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace,
                                     int& tileWidth, int& tileHeight)
    {
        tileWidth = 1;
        tileHeight = 1;
    }
    virtual void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data,
                                         int dataSize, int rowPitch)
    {
    }
    virtual bool IsFrameReady() = 0;
    virtual void FlushDeferredCleanup() {}

    // ---- frame, device loss, synchronisation ----
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrameToDisplay(const int* displayIndex) { PresentFrame(); }
    // Ends the DynamicVBO's frame (DynamicVBO::BeginFrame with the number)
    // in command order on the device's thread.
    virtual void EndDynamicVBOFrame(uint32_t frameNumber);
    // The geometry code's name for it, with DynamicVBO::AdvanceMainFrame's id.
    void ResetDynamicVBO(uint32_t frameId) { EndDynamicVBOFrame(frameId); }
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void ResetDynamicResources() {}
    virtual void Flush() {}
    virtual void Finish() = 0;
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t fence) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    // ---- immediate mode ----
    virtual void ImmediateShape(int shape, float x, float y, float z, float size);
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(int topology, const uint32_t* channelMask = nullptr);
    virtual void ImmediateEnd();

    // ---- read-back, draw preparation, back buffer ----
    virtual bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) = 0;
    virtual bool CaptureScreenshot(ImageReference& image, int left, int bottom, int width, int height, int destinationX,
                                   int destinationY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                                       int height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void EmptyHook() {}
    virtual void SetupBackBuffer(void* nativeContext) {}

    // ---- statistics ----
    virtual void ResetFrameStats() { m_Stats.ResetFrame(); }
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveDrawStats() { m_SavedStats.CopyDrawStatsFrom(m_Stats); }
    virtual void RestoreDrawStats() { m_Stats.CopyDrawStatsFrom(m_SavedStats); }
    virtual void SynchronizeStats() {}

    // ---- miscellaneous ----
    virtual void SetGlobalDepthBias(float bias, float slopeBias)
    {
        m_GlobalDepthBias = bias;
        m_GlobalSlopeDepthBias = slopeBias;
    }
    virtual void SetTextureName(TextureID texture, const char* name) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) {}
    virtual void SetBufferName(GfxBuffer* buffer, const char* name) {}
    virtual void SetGpuProgramName(GpuProgram* program, const char* name) {}
    // 1 while a static batch draws, 2 while a dynamic batch draws, 0 after.
    virtual void SetBatchingContext(int kind) {}
    virtual void RecreateResources() = 0;
    virtual void FlushCommands() {}
    virtual int GetDefaultRenderTextureFormat() { return 0; }
    virtual int GetDefaultHDRRenderTextureFormat() { return 2; }
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual intptr_t GetNativeTexturePointer(TextureID texture) { return 0; }
    virtual void* GetNativeVertexBufferPointer(GfxBuffer* buffer) { return nullptr; }
    virtual void* GetNativeIndexBufferPointer(GfxBuffer* buffer) { return nullptr; }
    virtual void* GetNativeComputeBufferPointer(ComputeBufferID buffer) { return nullptr; }
    virtual RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface) { return surface; }
    virtual void DispatchPluginDeviceEvent(int eventType);
    // The device's own initialise or shutdown event to the native plug-ins,
    // with its API object and renderer code.
    enum
    {
        kPluginDeviceEventInitialize = 0,
        kPluginDeviceEventShutdown = 1,
    };
    void NotifyPluginsOfDeviceEvent(void* deviceInterface, int eventType);
    virtual void IssuePluginEvent(GfxPluginRenderEvent callback, int eventID);

    // ---- compute, and draws without vertex buffers ----
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID buffer) {}
    virtual void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) {}
    virtual void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) {}
    virtual void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) {}
    virtual void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset) {}
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture) {}
    virtual void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) {}
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasActiveRandomWriteTarget() const { return false; }
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) { return nullptr; }
    virtual void DestroyComputeProgram(ComputeProgramHandle& program) {}
    virtual void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelDescription& kernel,
                                                void* constantBuffers, ComputeProgramResources& resources,
                                                uint32_t flags)
    {
    }
    virtual void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferHandle* outBuffers)
    {
    }
    virtual void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) {}
    virtual void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) {}
    virtual void DestroyComputeBuffer(ComputeBufferID buffer) {}
    virtual void SetComputeUniform(ComputeProgramHandle program, const ComputeUniformParam& param, size_t size,
                                   const void* data)
    {
    }
    virtual void UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers, uint32_t dirtyMask,
                                              const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                              const int* bindPoints)
    {
    }
    virtual void UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureBindPoints,
                                        int samplerCount, const uint32_t* samplers, int bufferCount,
                                        const ComputeBufferID* buffers, const int* bufferBindPoints,
                                        const ComputeBufferID* counterBuffers)
    {
    }
    virtual void SetComputeProgram(ComputeProgramHandle program) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle program, int groupsX, int groupsY, int groupsZ) {}
    virtual void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                uint32_t byteOffset)
    {
    }
    virtual void DrawNullGeometry(int topology, int vertexCount, int instanceCount) {}
    virtual void DrawNullGeometryIndirect(int topology, ComputeBufferID arguments, uint32_t byteOffset) {}
    virtual void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                         int firstIndex)
    {
    }
    virtual void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                                 uint32_t byteOffset)
    {
    }

    // ---- stereo, virtual reality and displays ----
    virtual void SetStereoTarget(int eye) {}
    virtual void SetSinglePassStereo(int mode) {}
    virtual void IssueVRDeviceEvent(int eventID, intptr_t data);
    virtual bool IsVRRenderingSupported() { return true; }
    virtual int GetStateCacheSeed() { return 0; }
    virtual int QueryReturningZero() { return 0; }
    // Answers whether the device handled the display switch.
    virtual bool SetActiveDisplay(int displayIndex) { return false; }

    // ---- asynchronous uploads, render jobs, state copy, targets ----
    virtual void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, uint32_t flags);
    virtual void SyncAsyncResourceUpload(uint32_t fence, void* upload, int timeSliceMs, int bufferSizeMB);
    virtual bool HasPendingAsyncRenderJobs() const { return false; }
    virtual bool EndsDynamicVBOFrameOnMainThread() const { return true; }
    virtual void CopyStateFrom(const GfxDevice& other);
    virtual void ExecuteAsync(int count, GfxAsyncJobFunc jobFunction, GfxAsyncJobRecord** records, void* userData,
                              const JobFence& dependsOn);
    // Drawing goes on into the bound colour and depth surfaces without a
    // clear (the threaded client's bookkeeping; nothing on direct devices).
    virtual void MarkCurrentTargetsKept() {}
    virtual DynamicVBO* CreateDynamicVBO() = 0;
    virtual void SetRenderTargets(const RenderSurfaceSetup& setup) = 0;

    // ---- non-virtual operations on the base state ----
    // The render loops' names for the work-item entry points.
    void ExecuteJobs(int count, GfxAsyncJobFunc jobFunction, GfxDeviceAsyncCommand::ArgScratch** scratches,
                     void* userData, const JobFence& dependsOn)
    {
        ExecuteAsync(count, jobFunction, scratches, userData, dependsOn);
    }
    void ReleaseAsyncObject(GfxDeviceAsyncCommand::Arg* object) { ReleaseAsyncCommandHeader(object); }
    DynamicVBO& GetDynamicVBO();
    DynamicVBO* GetDynamicVBOIfExists() const { return m_DynamicVBO.load(__ATOMIC_ACQUIRE); }
    void DeleteDynamicVBO();
    void RegisterBuffer(GfxBuffer* buffer);
    void UnregisterBuffer(GfxBuffer* buffer);
    int GetRegisteredBufferCount(GfxBuffer::Kind kind) const;
    void DeleteDefaultBuffers();
    // kind 0: white colour then zeros; kind 1: 00 00 FF 00 FF 00 00 00.
    VertexBuffer* GetDefaultVertexBuffer(int kind, int vertexCount);
    void SetRenderTargetsAndRecord(const RenderSurfaceSetup& setup);
    RenderSurfaceBase* CreateRenderSurfaceAlias(TextureID texture, const RenderSurfaceBase* surface);
    void SetStereoEyeIndex(int eye);
    static RectInt FlipRectToTopLeft(const RectInt& rect, int targetHeight);
    GeometryJobFence CreateGeometryJobFence();

    // Accessors of the base state.
    int GetRenderer() const { return m_Renderer; }
    void SetRenderer(int renderer) { m_Renderer = renderer; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    bool IsRecording() const { return m_IsRecording; }
    bool IsInitialized() const { return m_Initialized; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    // Rows read back from a render target come upside down and must be flipped.
    bool GetReadbackFlip() const { return m_ReadbackFlip; }
    void SetReadbackFlip(bool flip) { m_ReadbackFlip = flip; }
    bool GetInvertCulling() const { return m_InvertCulling; }
    int GetForceCullMode() const { return m_ForceCullMode; }
    uint32_t GetStencilRefOrMask() const { return m_StencilRefOrMask; }
    // Stencil reference of a pass drawn with the stencil state left alone.
    void SetStencilRef(int reference) { m_StencilRef = reference; }
    int GetStencilRef() const { return m_StencilRef; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    int GetStereoEyeIndex() const { return m_StereoEyeIndex; }
    BuiltinShaderValues& GetBuiltinValues() { return m_BuiltinValues; }
    const BuiltinShaderValues& GetBuiltinValues() const { return m_BuiltinValues; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }
    const BuiltinMatrixParams* GetStageBuiltinMatrixParams(int stage) const { return m_StageBuiltinMatrices[stage]; }
    void SetStageBuiltinMatrixParams(int stage, const BuiltinMatrixParams* params);
    int32_t GetLastRenderTargetMip() const { return m_LastRenderTarget[0]; }
    GfxImmediateMode& GetImmediateMode();
    // Front faces are clockwise while an even number of winding flags is set.
    bool IsFrontFaceClockwise(bool mirrored, bool countInvertProjection) const;

protected:
    // The base sets these while a device initialises.
    void SetDeviceSpecificValue(int value) { m_DeviceSpecific = value; }
    void SetInitialized(bool initialized) { m_Initialized = initialized; }
    void SetRecording(bool recording) { m_IsRecording = recording; }
    void SetInvertCullingFlag(bool invert) { m_InvertCulling = invert; }
    void SetForceCullModeValue(int mode) { m_ForceCullMode = mode; }

    BuiltinShaderValues m_BuiltinValues;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldViewMatrix;
    enum : uint32_t
    {
        kWorldDirty = 1,
        kViewDirty = 2,
        kProjectionDirty = 4,
    };
    mutable uint32_t m_MatrixDirty = 0;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame = false;
    bool m_IsRecording = false;
    bool m_Initialized = false;
    int32_t m_LastRenderTarget[3] = {-1, 0, 0};
    int32_t m_StereoEyeIndex = 0;
    int32_t m_SinglePassStereo = 0;
    VertexBuffer* m_DefaultVertexBuffers[2] = {};
    const BuiltinMatrixParams* m_StageBuiltinMatrices[kShaderTypeCount];
    BuiltinMatrixParams m_DefaultBuiltinMatrices;
    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    uint32_t m_StencilRefOrMask = 0;
    int32_t m_StencilRef = 0;
    bool m_InvertProjectionMatrix = false;
    bool m_ReadbackFlip = false;
    bool m_InvertCulling = false;
    int32_t m_ForceCullMode = -1;
    int32_t m_Renderer = kGfxRendererNone;
    int32_t m_MaxBufferedFrames = 1;
    int32_t m_DeviceSpecific = 0;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    // Back-buffer records the base allocated (SetBackBufferColorDepthSurface).
    bool m_OwnsBackBufferRecords[2] = {};
    GfxImmediateMode* m_ImmediateMode = nullptr;

    struct GeometryJobSlot
    {
        GfxBuffer* mappedVertexBuffer = nullptr;
        GfxBuffer* mappedIndexBuffer = nullptr;
        uint32_t vertexBytes = 0;
        uint32_t indexBytes = 0;
        JobFence fence;
        uint32_t dynamicVBOVertexCount = 0;
        uint32_t dynamicVBOIndexCount = 0;
        bool usesDynamicVBO = false;
    };
    void EndGeometryJobSlot(GeometryJobSlot& slot);
    dynamic_array<GeometryJobSlot> m_GeometryJobSlots;
    DynamicVBOChunkHandle m_GeometryJobChunk;
    bool m_HasGeometryJobChunk = false;
    // Fence-handle allocator: entry i holds the handle last issued for slot
    // i (index in the low 24 bits, generation above); free entries chain
    // through m_FenceFreeNext.
    dynamic_array<uint32_t> m_FenceHandles;
    dynamic_array<int32_t> m_FenceFreeNext;
    dynamic_array<uint8_t> m_FenceLive;
    int32_t m_FenceFreeHead = -1;
    dynamic_array<JobFence> m_PendingAsyncRenderJobs;

    // Made lazily under the process-wide mutex, read without it once set.
    AtomicWord<DynamicVBO*> m_DynamicVBO{nullptr};
    // Heads of the two live-buffer lists (vertex, index).
    GfxBuffer* m_BufferLists[2] = {};

    // Dynamic batching (BeginDynamicBatching .. EndDynamicBatching).
    struct DynamicBatchState
    {
        bool open = false;
        uint64_t startTime = 0;
        uint32_t channelMask = 0;
        uint32_t stride = 0;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        uint32_t totalVertices = 0;
        uint32_t totalIndices = 0;
        uint32_t meshCount = 0;
        int topology = 0;
        VertexDeclaration* declaration = nullptr;
        DynamicVBOChunkHandle chunk;
        uint8_t* vertexWrite = nullptr;
        uint16_t* indexWrite = nullptr;
    } m_DynamicBatch;
};

// The abstract base of the devices that can run behind a client; adds five
// operations after the 218 of GfxDevice.
class GfxThreadableDevice : public GfxDevice
{
public:
    // Called once right after creation, between the client's
    // AcquireThreadOwnership and ReleaseThreadOwnership.
    virtual void OnDeviceCreated(bool calledFromRenderThread) = 0;
    virtual void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                      GpuProgramParamSet* const params[kShaderTypeCount],
                                      const uint8_t* const propertyBuffers[kShaderTypeCount]) = 0;
    virtual int Init(int contextLevel) = 0;
    virtual uint32_t GetActiveFramebuffer() = 0;
    virtual void SetLineAntialiasing(bool enable) = 0;

    // Threadable devices bind programs with SetShadersThreadable.
    void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                              GpuProgramParamSet* const params[kShaderTypeCount],
                              const ShaderPropertySheet* properties) override;
};

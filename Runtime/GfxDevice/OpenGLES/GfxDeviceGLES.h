/*
 * Turns the engine's device calls into OpenGL state, resources and draws, with the last requested
 * state mirrored on the CPU in DeviceStateGLES and the random-write and barrier bookkeeping in
 * ComputeStateGLES. State objects are made first, kept in maps by value, and then passed back to
 * the Set calls as pointers; programs, buffers and surfaces are likewise created before a draw or
 * dispatch names them. Init has to succeed before GL work starts, and the mirror must be reset
 * whenever something else has changed the context. GL calls belong on the thread where the context
 * is current.
 */
#pragma once

// The OpenGL ES device: renderer codes 8 (ES 2), 11 (ES 3.x) and 17
// (desktop GL through the same code). It runs on the thread that owns the
// GL context: start-up keeps it direct on the main thread, but as a
// threadable device it can also run behind the command-stream client, whose
// render thread then holds the context (AcquireThreadOwnership and
// ReleaseThreadOwnership move it between threads).
//
// Programs are GlslGpuProgramGLES (GlslGpuProgramGLES.cpp, their parameters
// in GlslParametersGLES.cpp); buffers and draws are in DrawBuffersGLES.cpp,
// compute and memory barriers in ComputeGLES.cpp, copies, grabs and
// read-back in ReadbackGLES.cpp. The dynamic VBO still only hands out
// scratch memory and draws nothing.

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/OpenGLES/ContextGLES.h"
#include "Runtime/GfxDevice/OpenGLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/OpenGLES/DrawBuffersGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLWrapperGLES.h"

// State objects the device hands out; their addresses identify them.
struct DeviceBlendStateGLES : DeviceBlendState
{
    // The ready-made GL values. maskedVariant below is mutable because states travel as const
    // pointers, yet the variant is attached after creation; it is a plain pointer, so destroying
    // this state does not free it.
    GLBlendStateGLES gl;
    // The variant with all eight write masks 0, made on demand.
    mutable const DeviceBlendStateGLES* maskedVariant = nullptr;
};
struct DeviceDepthStateGLES : DeviceDepthState
{
    uint8_t write;
    uint8_t compareIndex;
    // Sixteen bits are enough for a GL comparison enum: GL_NEVER to GL_ALWAYS are 0x0200 to
    // 0x0207.
    uint16_t glFunction;
};
struct DeviceStencilStateGLES : DeviceStencilState
{
    GLStencilStateGLES gl;
};
// Adds nothing to the engine's raster state, so there is no pre-translated GL form here as there
// is for blend and stencil.
struct DeviceRasterStateGLES : DeviceRasterState
{
};

// Map key that compares a state description as raw bytes. The order has no numeric meaning, it
// only has to be consistent. Because memcmp sees all N bytes, padding or unused bytes must be
// filled with a fixed value before a lookup; otherwise two equal descriptions would produce two
// state objects, and comparing states by address would stop working.
template <size_t N> struct ByteKey
{
    std::array<uint8_t, N> bytes;
    bool operator<(const ByteKey& o) const { return std::memcmp(bytes.data(), o.bytes.data(), N) < 0; }
};

class GlslGpuProgramGLES;
class TransformFeedbackSkinningGLES;
struct GpuValueParam;
struct TextureRecordGLES;

// Barrier types (index of the GL bit) and the masks draws and dispatches
// flush with.
enum : int
{
    // A type names how the data will be used next, not how it was written. In GL, incoherent
    // shader writes to images, storage buffers and atomic counters need glMemoryBarrier with the
    // bit of the later use: a buffer filled by compute and then read as indices needs the
    // element-array bit.
    kBarrierVertexAttrib = 0,
    kBarrierElementArray = 1,
    kBarrierUniform = 2,
    kBarrierTextureFetch = 3,
    // From here on the number is no longer the bit's shift, because GL leaves 0x10 unused: type 4
    // is 0x20, type 5 is 0x40, and type 12 is 0x2000. Shifting 1 by the type would give the wrong
    // bit for these entries.
    kBarrierImageAccess = 4,
    kBarrierCommand = 5,
    kBarrierPixelBuffer = 6,
    kBarrierTextureUpdate = 7,
    kBarrierBufferUpdate = 8,
    kBarrierFramebuffer = 9,
    kBarrierTransformFeedback = 10,
    kBarrierAtomicCounter = 11,
    kBarrierShaderStorage = 12,
    // Sizes lastBarrier in ComputeStateGLES, so a new type must go before it.
    kBarrierTypeCount = 13,
};
enum : uint32_t
{
    // The masks hold GL barrier bits, not 1 << type. 0x3C2F is vertex attributes, elements,
    // uniforms and texture fetch (0x0F), images (0x20), framebuffer (0x400), transform feedback
    // (0x800), atomic counters (0x1000) and shader storage (0x2000).
    kBarrierMaskDraw = 0x3C2F,
    // The draw mask without vertex attributes, elements and framebuffer (0x3C2F minus 0x403),
    // since a dispatch has no vertex input and no render target.
    kBarrierMaskDispatch = 0x382C,
    // The draw mask plus the command bit 0x40, needed because the GPU reads the arguments of an
    // indirect call from a buffer that a shader may have just written.
    kBarrierMaskIndirect = 0x3C6F,
    // These three are flags for a compute buffer, unrelated to the barrier masks above although
    // they share the enum. They combine by OR: an append buffer that also supplies indirect
    // arguments has 0x102.
    kComputeBufferAppend = 1u << 1,
    kComputeBufferCounter = 1u << 2,
    kComputeBufferIndirect = 1u << 8,
};

// Record behind a ComputeBufferID. The data and counter buffers are plain pointers, so deleting
// the record alone does not release them; the code that removes a record has to deal with both.
struct ComputeBufferGLES
{
    DataBufferGLES* data = nullptr;
    uint64_t count = 0, stride = 0;
    uint32_t flags = 0;
    // Starts at 0, the same as the initial lastBarrier entries and below the initial barrierStamp
    // of 1, so a buffer that no shader has written is distinguishable from one stamped with the
    // current value.
    uint64_t lastWriteStamp = 0;
    DataBufferGLES* counter = nullptr;
    int32_t counterBinding = -1, counterOffset = 0;
    // Index into counterSlots, or -1 for no slot. The slot table points back at this record, so
    // the slot must be cleared before the record is destroyed.
    int32_t sharedSlot = -1;
    // Kept apart from lastWriteStamp because the counter lives in a different buffer object from
    // the data and can be written at a different time.
    uint64_t counterStamp = 0;
};

struct ComputeStateGLES
{
    ~ComputeStateGLES();
    // Owns the records, and the unique_ptr keeps a record's address fixed while the map grows,
    // which the raw pointers in counterSlots depend on.
    std::map<uint32_t, std::unique_ptr<ComputeBufferGLES>> buffers;
    // Unlike buffers above, this map holds plain pointers: erasing an entry or destroying the map
    // leaves the DataBufferGLES alive, and so does dropping sharedCounterBuffer.
    std::map<uint32_t, DataBufferGLES*> constantBuffers;
    DataBufferGLES* sharedCounterBuffer = nullptr;
    ComputeBufferGLES* counterSlots[256] = {};
    struct Target
    {
        uint32_t texture = 0, buffer = 0;
    } targets[8];
    // An index, not a count: -1 means no target is set, while 0 already means that one is.
    // HasActiveRandomWriteTarget tests against -1 for this reason.
    int highestTarget = -1;
    // Indexed by barrier type, not by GL bit. Tracking types separately matters because a barrier
    // issued for one kind of use does not make the data visible to another: after a texture-fetch
    // barrier, an indirect call on the same data still needs the command bit.
    uint64_t lastBarrier[kBarrierTypeCount] = {};
    // Starts at 1 so that 0 stays free for resources without a recorded write. Being 64 bits wide,
    // it does not wrap in practice, so older and newer stamps keep their order.
    uint64_t barrierStamp = 1;
    uint32_t pendingBarriers = 0;
    uint32_t barrierMask = kBarrierMaskDraw;
};

// CPU-side mirror of the context. Its value depends on matching GL: if other code changes the
// context while the mirror stays as it was, a set that looks redundant could be skipped although
// the GL state differs.
struct DeviceStateGLES
{
    GLWrapperGLES* wrapper = nullptr;
    uint32_t transformDirty = 7;
    uint32_t vertexInputDirty = 0;
    UniformBufferSetGLES uniformBuffers;
    struct Unit
    {
        // Starts as kGLDeletedName rather than 0 because 0 is a real GL binding, the default
        // texture. Starting from 0 would claim knowledge of a unit that has not been set yet;
        // activeUnit uses the same marker for the selected unit.
        uint32_t texture = kGLDeletedName;
        uint32_t samplerMode = 4;
        uint32_t dimension = 0;
    } units[kGLMaxTextureUnits];
    int unitsInUse = 0;
    uint32_t activeUnit = kGLDeletedName;
    uint32_t samplers[4] = {};
    // The four current pointers refer to state objects and do not own them; ownership sits in the
    // maps further down. Removing a map entry while one of these still points at it would leave a
    // dangling pointer.
    const DeviceDepthStateGLES* currentDepthState = nullptr;
    const DeviceStencilStateGLES* currentStencilState = nullptr;
    const DeviceBlendStateGLES* currentBlendState = nullptr;
    const DeviceRasterStateGLES* currentRasterState = nullptr;
    // The state last asked for, before the global bias and a forced cull
    // mode were applied to it: what a change of either starts from again.
    const DeviceRasterStateGLES* requestedRasterState = nullptr;
    // Finding or inserting by value gives equal descriptions one shared object. std::map with
    // unique_ptr keeps the objects at fixed addresses as entries are added, so pointers already
    // handed out stay valid.
    std::map<ByteKey<4>, std::unique_ptr<DeviceDepthStateGLES>> depthStates;
    std::map<ByteKey<12>, std::unique_ptr<DeviceStencilStateGLES>> stencilStates;
    std::map<ByteKey<68>, std::unique_ptr<DeviceBlendStateGLES>> blendStates;
    // Twelve bytes, the combined size of the three values CreateRasterStateFromValues takes: two
    // 32-bit integers and one float. A further raster value would need a larger key, or states
    // that differ only in it would be merged.
    std::map<ByteKey<12>, std::unique_ptr<DeviceRasterStateGLES>> rasterStates;
    const DeviceDepthStateGLES* defaultDepthState = nullptr;
    const DeviceBlendStateGLES* defaultBlendState = nullptr;
    RectInt viewport, scissor;
    uint32_t currentStencilRef = 0;
    uint8_t mirrored = 0, scissorEnabled = 0, srgbWriteRequested = 0;
    // Holds -1 at first, which equals neither 0 nor 1, so the value in the context counts as
    // unknown whichever way srgbWriteRequested is set.
    int32_t srgbWriteCurrent = -1;
    int32_t unusedSrgbWord = -1;
    // Not owned. ForgetProgram exists so that a program being destroyed does not stay behind here;
    // a later allocation at the same address could otherwise be mistaken for the program already
    // in use.
    GlslGpuProgramGLES* currentProgram = nullptr;
    const GpuProgramParamSet* currentParams = nullptr;
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    // Defined out of line because m_Skinning is a unique_ptr to a class that is only
    // forward-declared here; the constructor and destructor both need the complete type to be able
    // to destroy it.
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    static const char* GetContextLevelName(int level);

    GLWrapperGLES& Wrapper() { return m_Wrapper; }
    // Hands out the live mirror, not a copy, so writing through the reference changes what the
    // device believes is set without issuing a GL call.
    DeviceStateGLES& State() { return m_State; }
    ContextMapGLES* Contexts() { return contextMap.get(); }
    FramebufferCacheGLES* GetCurrentFramebufferCache() const;
    // The list does not own its surfaces, so a surface has to be taken out before it is destroyed,
    // or GeneratePendingMipmaps would work on a dangling pointer.
    std::vector<RenderSurfaceRecordGLES*>& PendingMipmapSurfaces() { return pendingMipmapSurfaces; }
    void GeneratePendingMipmaps();

    // Device-level operations kept with the wrapper's cache.
    void DeviceUseProgram(uint32_t program, bool isPatch, uint32_t patchVertices);
    void DeviceBindTexture(uint32_t name, int dimension, uint32_t unit, uint32_t samplerMode);
    void DeviceResetState();

    // Clears the bound target whatever the write masks of the current states.
    void ClearWithWriteMasks(bool color, bool depth, bool stencil, const float colorValue[4], float depthValue,
                             int stencilValue);

    // Works from a plain description and returns a const pointer to the shared object. Passing the
    // same description again should yield the same address, so callers must not delete or modify
    // the result.
    const DeviceBlendStateGLES* CreateBlendStateFromDesc(const GLBlendDesc& desc);
    const DeviceDepthStateGLES* CreateDepthStateFromKey(uint8_t write, uint8_t compareIndex);
    const DeviceStencilStateGLES* CreateStencilStateFromDesc(const GLStencilDesc& desc);
    const DeviceRasterStateGLES* CreateRasterStateFromValues(int cullMode, int depthBias, float slopeBias);

    // GfxDevice
    int GetContextLevel() const override;
    // After foreign GL code has run, the mirrored state no longer proves anything about the
    // context. The plugin hooks below mark the two ends of such a stretch.
    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int cullMode) override;
    // Accepted and ignored, because OpenGL ES has no polygon mode. GetWireframe reports false even
    // after SetWireframe(true), so callers cannot use it to read back their request.
    void SetWireframe(bool wire) override {}
    bool GetWireframe() const override { return false; }
    void SetMirroredTransform(bool mirrored) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    // Does nothing; a request to invert the projection leaves the device's state as it was.
    void SetInvertProjectionMatrix(bool invert) override {}
    void SetViewport(const RectInt& rect) override;
    // Answers from the mirror, which avoids a glGet and the driver synchronisation it can cause.
    // The result is the recorded rectangle, as with the scissor getters below.
    RectInt GetViewport() const override { return m_State.viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.scissorEnabled != 0; }
    RectInt GetScissorRect() const override { return m_State.scissor; }
    void BlendBarrier() override;
    void UpdateConstantBuffer(int id, int size, const void* data) override;

    // GPU skinning by transform feedback, behind the GPU-skinning capability.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(GfxBuffer* source, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                   const GPUSkinningInfo* info) override;
    void ClearSkinningPrograms();
    TransformFeedbackSkinningGLES& Skinning();

    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsFrameReady() override { return true; }
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override;
    void RecreateResources() override;
    void SetupBackBuffer(void* nativeContext) override;
    void Flush() override;
    void Finish() override;
    // A GL context can be current on only one thread at a time, so the old thread must release it
    // before the new one acquires it. The wrapper and the mirror move along with it and have no
    // lock in this class.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void BeforeDrawCall() override;
    int QueryReturningZero() override { return 0; }
    bool SetActiveDisplay(int displayIndex) override { return false; }
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override;
    bool CaptureScreenshot(ImageReference& image, int left, int bottom, int width, int height, int destinationX,
                           int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    DynamicVBO* CreateDynamicVBO() override;

    // Shaders and their parameters.
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int shaderType) const override;
    void DestroySubProgram(void* subProgram) override { DeleteGfxSubProgram(subProgram); }
    void DestroyGpuProgram(GpuProgram* program) override;
    // Forgets a program that is being destroyed.
    void ForgetProgram(const GlslGpuProgramGLES* program);
    // The values arrive packed in a byte stream, and params describes how to read them, so the two
    // must belong to the same program. A stream packed for another layout would be read at the
    // wrong offsets.
    void ApplyProgramParameters(GlslGpuProgramGLES* program, const GpuProgramParamSet& params, const uint8_t* stream,
                                size_t streamSize);
    void UploadBuiltinMatrices();

    // Buffers and draws.
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data, uint32_t flags) override;
    // Opens a write that EndBufferWrite closes, and the returned pointer is usable only between
    // the two. The size here is what may be written, while bytesWritten there is what actually
    // was, so the second can be smaller.
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    // The full form: streams with strides and the used-channel mask.
    void DrawBuffersGLES(GfxBuffer* indexBuffer, const VertexStreamGLES* streams, int streamCount,
                         const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                         uint32_t channelMask);
    // Takes the base vertex because a draw call without base-vertex support cannot add it to the
    // indices; the attribute offsets have to carry it instead. With a stride of 32 bytes, base
    // vertex 100 means starting 3200 bytes further on, and a draw with another base needs a new
    // setup.
    void SetVertexInput(uint32_t mask, const VertexDeclarationGLES& declaration, const VertexStreamGLES* streams,
                        uint32_t baseVertex, int streamCount, uint32_t defaultCount);
    // Attribute setups made for base vertices (without base-vertex draws).
    int VertexInputSetups() const { return m_VertexInputSetups; }

    // Compute, random-write targets and barriers.
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override { return m_Compute.highestTarget != -1; }
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelDescription& kernel,
                                        void* constantBuffers, ComputeProgramResources& resources,
                                        uint32_t flags) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes,
                                      ComputeConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeUniformParam& param, size_t size,
                           const void* data) override;
    // dirtyMask has 32 bits, so one call can flag at most 32 buffers. The other arrays run in
    // parallel: sizes, offsets and bindPoints describe the buffer with the same index, and the
    // offsets are into the shared data block.
    void UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int* bindPoints) override;
    void UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureBindPoints,
                                int samplerCount, const uint32_t* samplers, int bufferCount,
                                const ComputeBufferID* buffers, const int* bufferBindPoints,
                                const ComputeBufferID* counterBuffers) override;
    void DispatchComputeProgram(ComputeProgramHandle program, int groupsX, int groupsY, int groupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        uint32_t byteOffset) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(int topology, ComputeBufferID arguments, uint32_t byteOffset) override;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int firstIndex) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         uint32_t byteOffset) override;
    // The stamp says when the resource was written and the type how it is about to be used. Adding
    // and flushing are separate steps, so needs from several resources can be gathered into one
    // glMemoryBarrier; the flush has to come before the draw or dispatch that reads the data.
    void RequireBarrier(uint64_t stamp, int type);
    void AddPendingBarrier(uint64_t stamp, int type);
    void FlushPendingBarriers();
    void BindComputeBuffer(ComputeBufferID id, int binding, int counterBinding, int counterOffset, bool markInFlight,
                           bool written);
    void BindImageTexture(TextureID texture, int unit);
    ComputeStateGLES& Compute() { return m_Compute; }

    // Texture copies.
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                            int destinationElement, int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX,
                           int destinationY) override;
    // The size of the last element or region copy.
    const int* LastCopySize() const { return m_LastCopySize; }
    int TemporarySurfacesCreated() const { return m_TemporarySurfacesCreated; }
    int TemporarySurfacesFreed() const { return m_TemporarySurfacesFreed; }

    // GfxThreadableDevice
    void OnDeviceCreated(bool calledFromRenderThread) override {}
    // The three arrays are parallel and indexed by shader type: entry i of params and
    // propertyBuffers goes with program i. This is how a threaded caller passes values that were
    // packed beforehand.
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              GpuProgramParamSet* const params[kShaderTypeCount],
                              const uint8_t* const propertyBuffers[kShaderTypeCount]) override;
    // Creates the context and the device's GL state; 1 on success, 0 when the
    // shell has no context.
    int Init(int level) override;
    uint32_t GetActiveFramebuffer() override;
    void SetLineAntialiasing(bool enable) override;

    // Render surfaces and textures.
    size_t GetRenderSurfaceStructSize(bool color) const override { return sizeof(RenderSurfaceRecordGLES); }
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int colorFormat) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasTextureToRenderSurface(RenderSurfaceBase* surface, TextureID texture) override;
    void SetRenderTargets(const RenderSurfaceSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t bits, uint32_t keepMask) override
    {
        // keepMask names the bits that survive, not the ones to clear, and bits is added
        // afterwards, so it wins over the mask. With flags 6, keepMask 4 and bits 1 the result is
        // (6 & 4) | 1 = 5. A keepMask of 0 replaces all flags, and a null surface is ignored.
        if (surface != nullptr)
            surface->flags = (surface->flags & keepMask) | bits;
    }
    // Takes the pointer by reference, so the call is able to change the caller's variable; do not
    // assume it still holds the old value afterwards.
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    void SetTextures(int shaderType, int count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height,
                              int elementCount, int format, int mipCount, uint32_t uploadFlags,
                              int colorSpace) override;
    // Counts cubes, whereas GL counts layer-faces in a cube map array: 3 cubes are 18 layers.
    // faceDataSize covers one face, so the source holds six such blocks per cube.
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width, int cubeCount,
                                int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void SetStereoTarget(int eye) override;
    int GetDefaultRenderTextureFormat() override;
    int GetDefaultHDRRenderTextureFormat() override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void DeleteTexture(TextureID texture) override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace,
                             int& tileWidth, int& tileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize,
                                 int rowPitch) override;

    // Surfaces the shell makes itself (the back buffer).
    RenderSurfaceRecordGLES* CreateExternalSurface(bool color, int width, int height, bool backBuffer);
    // Drops one reference; the last one deletes the texture and renderbuffers.
    void ReleaseRenderSurfaceGLES(RenderSurfaceRecordGLES* surface);
    RenderSurfaceRecordGLES* RegisterExternalSurface(RenderSurfaceRecordGLES* surface, bool color, int dimension,
                                                     TextureID texture, uint32_t renderbuffer, uint32_t formatIndex,
                                                     uint32_t flags, int width, int height, int samples,
                                                     bool backBuffer);
    TextureID RegisterExternalTexture(RenderSurfaceRecordGLES* surface, uint32_t glTexture);
    // Bytes uploaded by the last full-texture upload.
    size_t LastUploadBytes() const { return m_LastUploadBytes; }

    // The surfaces an upload of each texture format settles on.
    int ChooseUploadFormat(int format) const;

private:
    void SetScalarParameter(const GpuValueParam& p, size_t index, int block, uint32_t n, const void* v);
    void SetVectorParameter(const GpuValueParam& p, size_t index, int block, uint32_t n, const void* v);
    void SetMatrixParameter(const GpuValueParam& p, int block, uint32_t n, const void* v);
    // Reads one section of the value stream, bounded by end, and returns a read position, so that
    // the caller can pass the result on as the start of the next section. The order of the calls
    // therefore has to match the order in which the stream was packed.
    const uint8_t* ApplyValueSection(const uint8_t* s, const uint8_t* end, const std::vector<GpuValueParam>& list,
                                     int floats, int vectors, size_t cacheBase, int block);
    void BindRandomWriteTargets();
    void ReleaseComputeState();
    bool CheckCopyTextures(const TextureRecordGLES* source, const TextureRecordGLES* destination);
    uint32_t SurfaceFormatIndex(const RenderSurfaceRecordGLES* surface) const;
    bool NeedsResolve(const RenderSurfaceRecordGLES* source, const RenderSurfaceRecordGLES* destination) const;
    RenderSurfaceRecordGLES* CreateTemporaryResolveSurface(RenderSurfaceRecordGLES* source);
    void DestroyTemporarySurface(RenderSurfaceRecordGLES* temporary);
    bool CurrentTargetSize(int& width, int& height) const;
    void ApplyBlendState(const DeviceBlendStateGLES* state);
    void ApplyRasterState(const DeviceRasterStateGLES* state);
    void SetFrontFace();
    // Common path for the full-texture uploads, with depth and faces separating the kinds: a cube
    // has 6 faces, a plain 2D texture has one face and a depth of 1. The returned size_t is a byte
    // count.
    size_t UploadTexture(TextureID texture, int dimension, const uint8_t* data, int width, int height, int depth,
                         int faces, int format, int mipCount, int colorSpace);
    bool CreateSurfacePlatform(RenderSurfaceRecordGLES* surface, uint32_t formatIndex, bool color);

    // Members are destroyed in reverse order, so the context map, declared first, goes last, after
    // the wrapper and the members that hold GL resources. Moving it down would destroy it while
    // those still exist.
    std::unique_ptr<ContextMapGLES> contextMap;
    GLWrapperGLES m_Wrapper;
    DeviceStateGLES m_State;
    std::vector<RenderSurfaceRecordGLES*> pendingMipmapSurfaces;
    struct SparseEntry
    {
        int width, height, tileWidth, tileHeight, sparseLevels, format;
    };
    // Keeps what a later tile upload needs but does not receive: UploadSparseTextureTile gets only
    // tile indices, and the tile size turns them into texels. With 128-texel tiles, tileX 3 begins
    // at texel 384.
    std::map<TextureID, SparseEntry> m_SparseTextures;
    size_t m_LastUploadBytes = 0;
    int m_Level = 0;
    VertexDeclarationCacheGLES declarationCache;
    ComputeStateGLES m_Compute;
    // A member rather than a local so that its allocation can be reused between calls. Growing it
    // moves the storage, so a pointer into it must not be kept across a resize.
    std::vector<uint8_t> m_PropertyScratch;
    int m_VertexInputSetups = 0;
    int m_LastCopySize[2] = {};
    int m_TemporarySurfacesCreated = 0;
    int m_TemporarySurfacesFreed = 0;
    // Destroyed before the other members, being declared last, so the wrapper and the context map
    // still exist while the skinning object cleans up.
    std::unique_ptr<TransformFeedbackSkinningGLES> m_Skinning;
};

// The OpenGL ES device of the current context, or null.
GfxDeviceGLES* GetCurrentGfxDeviceGLES();

// The device's factory entry for renderer codes 8, 11 and 17; null when the
// context cannot be created. A level of 0 picks it from the renderer.
GfxDevice* CreateGfxDeviceGLES(int renderer);
// Test entry: a device initialised at an explicit level.
GfxDeviceGLES* CreateGfxDeviceGLESAtLevel(int level);

// A software decoder for a compressed texture format the device lacks:
// writes RGBA8 pixels; false when the format is not decodable.
typedef bool (*TextureDecompressFunc)(int format, const uint8_t* source, int width, int height, uint8_t* rgba);
// Takes no device, so the decoder is not tied to one instance. The function passed in has to fill
// width * height * 4 bytes, for example 16384 for a 64 by 64 image, and its false result tells the
// caller not to use the pixels.
void SetTextureDecompressorGLES(TextureDecompressFunc decompress);

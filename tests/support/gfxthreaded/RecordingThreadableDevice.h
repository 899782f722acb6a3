/*
 * Turns graphics device calls into lines of text that two runs can be compared by. A command's
 * arguments pass through small formatters (I, U, F, P, B and O), and the finished strings go to
 * Rec together with the call's name. Queries such as GetViewport and IsFrameReady answer from a
 * member or a constant and write no line, so asking more often does not change the log. Objects
 * are named through the numbers kept in m_Ids, which is why the log does not depend on where
 * memory was allocated. The public flags are plain fields through which a test steers the answers.
 */
#pragma once

// A threadable device that logs every call it receives as one line, "Name(a,
// b, ...)", with objects it made shown by their creation number (#n) and
// memory blocks by size and hash, so a direct run and a run through the
// threaded client compare line by line. It keeps the little state the
// worker reads back (buffers' bytes, surfaces, validity).
//
// The log is written by the thread that owns the device and read by tests
// after a wait; it is guarded by a mutex all the same.

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"

// A recorder cannot be copied, because its std::mutex member cannot be. That also keeps two
// devices from holding the same raw pointers in m_Owned and m_Programs.
class RecordingThreadableDevice : public GfxThreadableDevice
{
public:
    // Getting from a GfxBuffer* back to data and id takes a downcast, which is valid only when the
    // buffer really is of this type, so buffers of another device must not be passed in.
    struct Buffer : GfxBuffer
    {
        explicit Buffer(Kind k) : GfxBuffer(k) {}
        // A vector may move its storage when it grows, so a pointer into these bytes holds only
        // until the next resize.
        std::vector<uint8_t> data;
        // Stays 0 until a number is given. Numbering starts at 1 (m_NextId), so 0 cannot be
        // mistaken for a numbered object.
        int id = 0;
    };

    RecordingThreadableDevice();
    ~RecordingThreadableDevice() override;

    // Returns the lines by value, so the caller can walk through them without a lock while the
    // device goes on logging.
    std::vector<std::string> TakeLog();
    // Being const, this leaves m_Log as it is; only m_Mutex is mutable. Use it to look at the
    // lines when a later check still needs them.
    std::vector<std::string> Log() const;
    void ClearLog();
    // Ids of objects, for tests that look at one.
    int IdOf(const void* object) const;
    // Calls from threads other than the owner (tests of ownership).
    std::vector<uint64_t> CallingThreads() const;

    bool failPlatformCreation = false;
    // IsValidState() returns this as it stands, without a lock. Since it is a plain bool, change
    // it while the device's thread is idle, for example after a wait, or the two accesses race.
    bool valid = true;
    bool supportsSkinning = true;
    // Threads that called the device (by id), in order of first call.
    int onDeviceCreatedCalls[2] = {0, 0};
    // The system name of the thread that called OnDeviceCreated(true).
    std::string renderThreadName;

    // ---- GfxThreadableDevice ----
    void OnDeviceCreated(bool fromRenderThread) override;
    // The three arrays run in parallel: entry i of each belongs to shader type i. As parameters
    // they decay to pointers, so the compiler does not check that a caller passes kShaderTypeCount
    // entries.
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              GpuProgramParamSet* const params[kShaderTypeCount],
                              const uint8_t* const propertyBuffers[kShaderTypeCount]) override;
    // Reports 1 for whatever level is asked, and leaves no line in the log.
    int Init(int contextLevel) override { return 1; }
    uint32_t GetActiveFramebuffer() override { return 0; }
    // The bool converts to int on its way into I, so true is formatted as 1 and false as 0. The
    // other on/off commands in this class do the same.
    void SetLineAntialiasing(bool enable) override { Rec("SetLineAntialiasing", {I(enable)}); }

    // ---- GfxDevice ----
    void InvalidateState() override;
    void SetMaxBufferedFrames(int count) override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void BlendBarrier() override { Rec("BlendBarrier", {}); }
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // O names the state by its creation number and not by its address. Two runs that allocate
    // differently still give the same line, as long as they create their objects in the same
    // order.
    void SetBlendState(const DeviceBlendState* state) override { Rec("SetBlendState", {O(state)}); }
    void SetRasterState(const DeviceRasterState* state) override { Rec("SetRasterState", {O(state)}); }
    void SetDepthState(const DeviceDepthState* state) override { Rec("SetDepthState", {O(state)}); }
    // The reference value is not part of the state object, so it gets its own argument; two calls
    // with one state and different references give different lines.
    void SetStencilState(const DeviceStencilState* state, int ref) override
    {
        Rec("SetStencilState", {O(state), I(ref)});
    }
    void SetSRGBWrite(bool enable) override;
    // Answers from the member and writes no line. If it logged, a run that reads the value back
    // more often would differ from one that does not, although the commands were the same.
    bool GetSRGBWrite() override { return m_SRGB; }
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wire; }
    void SetWorldMatrix(const Matrix4x4f& m) override;
    void SetViewMatrix(const Matrix4x4f& m) override;
    void SetProjectionMatrix(const Matrix4x4f& m) override;
    void UpdateViewProjectionMatrix() override;
    void SetMirroredTransform(bool mirrored) override { Rec("SetMirroredTransform", {I(mirrored)}); }
    void SetViewport(const RectInt& r) override;
    // Returned by value, so a later viewport change does not alter a rectangle the caller already
    // holds.
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& r) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_Scissor; }
    RectInt GetScissorRect() const override { return m_ScissorRect; }
    void SetTextures(int shaderType, int count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int programType, const void* code, size_t codeSize,
                                 CreateGpuProgramOutput& output) override;
    // Answers false for each shader type, whatever was set before, and is not logged.
    bool IsShaderActive(int shaderType) const override { return false; }
    // P is static and so cannot look in m_Ids: unlike O, it has just the pointer to go by. Use O
    // for an object that has a creation number.
    void DestroySubProgram(void* subProgram) override { Rec("DestroySubProgram", {P(subProgram)}); }
    void DestroyGpuProgram(GpuProgram* program) override { Rec("DestroyGpuProgram", {P(program)}); }
    void UpdateConstantBuffer(int id, int size, const void* data) override;
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    void EndAllGeometryJobs() override;
    void BeginDynamicBatching(const void* channelInfo, uint32_t channelMask, uint32_t stride,
                              VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                              int topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const void* vertices, uint32_t firstVertex, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t indexCount, uint32_t meshFlags) override;
    // The end of a batch has a line of its own, so a batch closed too early or too late shows up
    // as a line out of place even when the meshes are the same.
    void EndDynamicBatching(int transformType) override { Rec("EndDynamicBatching", {I(transformType)}); }
    void RecordSetPassCall() override { Rec("RecordSetPassCall", {}); }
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
    // The surface comes in as a reference to the caller's pointer, but here it is only read: the
    // caller's pointer is the same after the call, and the surface is not freed.
    void DiscardContents(RenderSurfaceBase*& surface) override { Rec("DiscardContents", {O(surface)}); }
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    // Null until a depth surface has been made active, so callers must be ready for that.
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    // Starts at 1 while the entries of m_ActiveColor start as null: a fresh device reports one
    // target whose surface pointer is still null.
    int GetActiveRenderTargetCount() const override { return m_ActiveCount; }
    // Gives the same size for colour and depth, because both use the bare RenderSurfaceBase. If
    // either gets a derived type with more fields, this must change too, or a caller that copies
    // by this size would cut the extra fields off.
    size_t GetRenderSurfaceStructSize(bool color) const override { return sizeof(RenderSurfaceBase); }
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void AliasTextureToRenderSurface(RenderSurfaceBase* surface, TextureID texture) override;
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t bits, uint32_t keepMask) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override { Rec("DeleteTexture", {U(texture)}); }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height,
                              int elementCount, int format, int mipCount, uint32_t uploadFlags,
                              int colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width, int cubeCount,
                                int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void GenerateMips(RenderSurfaceBase* surface) override { Rec("GenerateMips", {O(surface)}); }
    void CopyTexture(TextureID a, TextureID b) override { Rec("CopyTexture", {U(a), U(b)}); }
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                            int destinationElement, int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX,
                           int destinationY) override;
    // tileWidth and tileHeight are results, passed back by reference. A caller needs them as soon
    // as the call returns, so this command cannot simply be queued and forgotten.
    void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace,
                             int& tileWidth, int& tileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize,
                                 int rowPitch) override;
    // Ready at the first question, so a loop that polls for the frame ends at once and leaves no
    // trace in the log.
    bool IsFrameReady() override { return true; }
    void BeginFrame() override { Rec("BeginFrame", {}); }
    void EndFrame() override { Rec("EndFrame", {}); }
    void PresentFrame() override { Rec("PresentFrame", {}); }
    void PresentFrameToDisplay(const int* display) override;
    // Unlike the other inline commands, this one also runs the base class version, so the
    // bookkeeping there still takes place. The line is written first, so anything the base call
    // might log comes after it.
    void EndDynamicVBOFrame(uint32_t frame) override
    {
        Rec("EndDynamicVBOFrame", {U(frame)});
        GfxDevice::EndDynamicVBOFrame(frame);
    }
    bool IsValidState() override { return valid; }
    bool HandleInvalidState() override;
    void Flush() override { Rec("Flush", {}); }
    void Finish() override { Rec("Finish", {}); }
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ImmediateVertex(float x, float y, float z) override { Rec("ImmediateVertex", {F(x), F(y), F(z)}); }
    void ImmediateNormal(float x, float y, float z) override { Rec("ImmediateNormal", {F(x), F(y), F(z)}); }
    void ImmediateColor(float r, float g, float b, float a) override
    {
        Rec("ImmediateColor", {F(r), F(g), F(b), F(a)});
    }
    void ImmediateTexCoordAll(float x, float y, float z) override { Rec("ImmediateTexCoordAll", {F(x), F(y), F(z)}); }
    void ImmediateTexCoord(int unit, float x, float y, float z) override
    {
        Rec("ImmediateTexCoord", {I(unit), F(x), F(y), F(z)});
    }
    // The mask is optional. Null is written as "-", which keeps it apart from a mask whose value
    // is 0; otherwise the one uint32_t is read during the call and the pointer is not kept.
    void ImmediateBegin(int topology, const uint32_t* mask) override
    {
        Rec("ImmediateBegin", {I(topology), mask != nullptr ? U(*mask) : std::string("-")});
    }
    void ImmediateEnd() override { Rec("ImmediateEnd", {}); }
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override;
    bool CaptureScreenshot(ImageReference& image, int left, int bottom, int width, int height, int destinationX,
                           int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    // Empty and unlogged, so the log shows the draw itself and not this hook.
    void BeforeDrawCall() override {}
    void SetupBackBuffer(void* nativeContext) override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void SetGlobalDepthBias(float bias, float slope) override;
    // The name is turned into a std::string, so it must be a non-null, zero-terminated string. The
    // text is copied, and the caller may free its buffer after the call. The same holds for the
    // three other naming methods below.
    void SetTextureName(TextureID texture, const char* name) override { Rec("SetTextureName", {U(texture), name}); }
    void SetRenderSurfaceName(RenderSurfaceBase* s, const char* name) override
    {
        Rec("SetRenderSurfaceName", {O(s), name});
    }
    void SetBufferName(GfxBuffer* b, const char* name) override { Rec("SetBufferName", {O(b), name}); }
    void SetGpuProgramName(GpuProgram* p, const char* name) override { Rec("SetGpuProgramName", {P(p), name}); }
    void RecreateResources() override {}
    void DispatchPluginDeviceEvent(int eventType) override { Rec("DispatchPluginDeviceEvent", {I(eventType)}); }
    void IssuePluginEvent(GfxPluginRenderEvent callback, int eventID) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID b, uint32_t v) override
    {
        Rec("SetComputeBufferCounterValue", {U(b), U(v)});
    }
    void CopyComputeBufferCount(ComputeBufferID a, ComputeBufferID b, uint32_t o) override
    {
        Rec("CopyComputeBufferCount", {U(a), U(b), U(o)});
    }
    void SetRandomWriteTargetTexture(int i, TextureID t) override { Rec("SetRandomWriteTargetTexture", {I(i), U(t)}); }
    void SetRandomWriteTargetBuffer(int i, ComputeBufferID b) override
    {
        Rec("SetRandomWriteTargetBuffer", {I(i), U(b)});
    }
    void ClearRandomWriteTargets() override { Rec("ClearRandomWriteTargets", {}); }
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    // Takes the handle by reference, so the caller's own variable can be changed by the call; do
    // not rely on its old value afterwards.
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelDescription& kernel,
                                        void* constantBuffers, ComputeProgramResources& resources,
                                        uint32_t flags) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferHandle* out) override;
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) override;
    // Count and stride are narrowed to 32 bits for U, so the line shows their low 32 bits: a count
    // of 4294967297 would be logged as 1.
    void CreateComputeBuffer(ComputeBufferID b, size_t count, size_t stride, uint32_t flags) override
    {
        Rec("CreateComputeBuffer", {U(b), U(uint32_t(count)), U(uint32_t(stride)), U(flags)});
    }
    void DestroyComputeBuffer(ComputeBufferID b) override { Rec("DestroyComputeBuffer", {U(b)}); }
    void UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int* bindPoints) override;
    void UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureBindPoints,
                                int samplerCount, const uint32_t* samplers, int bufferCount,
                                const ComputeBufferID* buffers, const int* bufferBindPoints,
                                const ComputeBufferID* counterBuffers) override;
    // O takes a const void*, so this relies on the handle converting to a pointer; a handle
    // changed to an integer type would no longer compile here.
    void SetComputeProgram(ComputeProgramHandle p) override { Rec("SetComputeProgram", {O(p)}); }
    void DispatchComputeProgram(ComputeProgramHandle p, int x, int y, int z) override
    {
        Rec("DispatchComputeProgram", {O(p), I(x), I(y), I(z)});
    }
    void DispatchComputeProgramIndirect(ComputeProgramHandle p, ComputeBufferID a, uint32_t o) override
    {
        Rec("DispatchComputeProgramIndirect", {O(p), U(a), U(o)});
    }
    void DrawNullGeometry(int t, int v, int n) override { Rec("DrawNullGeometry", {I(t), I(v), I(n)}); }
    void DrawNullGeometryIndirect(int t, ComputeBufferID a, uint32_t o) override
    {
        Rec("DrawNullGeometryIndirect", {I(t), U(a), U(o)});
    }
    void DrawIndexedNullGeometry(int t, GfxBuffer* b, int count, int instances, int first) override
    {
        Rec("DrawIndexedNullGeometry", {I(t), O(b), I(count), I(instances), I(first)});
    }
    void DrawIndexedNullGeometryIndirect(int t, GfxBuffer* b, ComputeBufferID a, uint32_t o) override
    {
        Rec("DrawIndexedNullGeometryIndirect", {I(t), O(b), U(a), U(o)});
    }
    void SetStereoTarget(int eye) override { Rec("SetStereoTarget", {I(eye)}); }
    void SetSinglePassStereo(int mode) override { Rec("SetSinglePassStereo", {I(mode)}); }
    // The pointer-sized value is cut down to int for the log, so where intptr_t has 64 bits, two
    // values that differ only in the upper half give the same line.
    void IssueVRDeviceEvent(int eventID, intptr_t data) override { Rec("IssueVRDeviceEvent", {I(eventID), I(int(data))}); }
    // Accepts any index, even one with no display behind it; the log line is the only effect.
    bool SetActiveDisplay(int index) override
    {
        Rec("SetActiveDisplay", {I(index)});
        return true;
    }
    void AsyncResourceUpload(int slice, int size, uint32_t flags) override
    {
        Rec("AsyncResourceUpload", {I(slice), I(size), U(flags)});
    }
    void SyncAsyncResourceUpload(uint32_t fence, void* upload, int slice, int size) override
    {
        Rec("SyncAsyncResourceUpload", {U(fence), P(upload), I(slice), I(size)});
    }
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargets(const RenderSurfaceSetup& setup) override;

    // Formatting of arguments.
    static std::string I(int v);
    static std::string U(uint32_t v);
    // Floats are compared as text: two values that format alike count as equal when logs are
    // compared.
    static std::string F(float v);
    static std::string P(const void* p);
    // The block is reduced to text during the call, so the log holds no pointer to it and the
    // caller may reuse or free the memory at once.
    static std::string B(const void* data, size_t size);
    // Not static like the formatters above, since a creation number has meaning only within the
    // device that gave it.
    std::string O(const void* object) const;
    // Gets arguments that are already text. A braced list is evaluated from left to right before
    // Rec is entered, so an O() among them has finished, and dropped any lock it took, by then.
    // Rec("SetStencilState", {O(state), I(2)}) with state as object 3 gives "SetStencilState(#3,
    // 2)".
    void Rec(const char* name, std::initializer_list<std::string> args);
    // Numbers follow the order of creation, so making an extra object, or making two in another
    // order, shifts the numbers in the lines that follow.
    int NewId(const void* object);

private:
    // Mutable so that const readers such as Log() can lock it. A std::mutex is not recursive: a
    // method that holds it must not call another one that locks it, or the thread blocks on
    // itself.
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Log;
    // Keyed by address, with one number for each address. When an object is freed and a new one
    // lands on the same address, its entry has to be replaced, or the new object would go by the
    // old number.
    std::map<const void*, int> m_Ids;
    // Length, then bytes: std::vector's own order, whose memcmp bound GCC 12
    // misreads as unbounded.
    struct KeyLess
    {
        bool operator()(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const
        {
            // A shorter key sorts first whatever its bytes: {9} comes before {1, 2}, as 1 is less
            // than 2. Past this point both sizes are equal, so a.size() is a valid bound for both
            // blocks.
            if (a.size() != b.size())
                return a.size() < b.size();
            // Two empty keys stop at the first test, since data() of an empty vector may be null
            // and memcmp must not be given null. The result is false, as for any two equal keys,
            // which is how the map knows they are the same.
            return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
        }
    };
    // Looked up by content: equal bytes lead to the same declaration pointer, wherever the bytes
    // came from. The map does not own the declarations, so erasing an entry frees nothing.
    std::map<std::vector<uint8_t>, VertexDeclaration*, KeyLess> m_Declarations;
    // The element type is lost in void*. Deleting through a void* is undefined, so whoever frees
    // an entry has to know its real type or how the raw memory was obtained.
    std::vector<void*> m_Owned;
    std::vector<GpuProgram*> m_Programs;
    // Goes up from 1, so the first numbered object appears as #1.
    int m_NextId = 1;
    // Read by the inline getters without a lock, so those getters belong on the thread that owns
    // the device.
    bool m_SRGB = false, m_Wire = false, m_Scissor = false;
    RectInt m_Viewport, m_ScissorRect;
    // All entries start as null. An index must be below kMaxSupportedRenderTargets, as the array
    // itself checks nothing.
    RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveCount = 1;
};

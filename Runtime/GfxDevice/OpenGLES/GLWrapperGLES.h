/*
 * Setters bind and configure GL and record the result in private fields; the getters answer from
 * those fields without asking GL. The resource and blit methods depend on that record: they read
 * the active unit's texture or the framebuffer bindings, bind their own object and put the
 * recorded one back. A bind made directly through the public gl table leaves the record stale, so
 * such code has to restore the binding or end in ResetState. Most objects are plain integer names,
 * while framebuffers and vertex arrays also carry their context.
 */
#pragma once

// Every OpenGL ES call of the device goes through one GLWrapperGLES: the
// entry-point table, the translation tables and a shadow copy of the GL
// state that drops redundant calls. One per device; the process-wide
// current one (GetCurrentGLWrapper) is what the buffer, blit and
// framebuffer code reach. Used only on the thread that owns the context.
//
// Sections of GLWrapperGLES.cpp: entry points and InitGL; extensions,
// driver queries and errors; state setters; buffers; draws and clears;
// the state reset. Textures, renderbuffers, shaders and framebuffer
// objects are in GLWrapperResourcesGLES.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "Runtime/GfxDevice/OpenGLES/GLFunctions.h"
#include "Runtime/GfxDevice/OpenGLES/GLTranslationGLES.h"

class ContextMapGLES;
struct DeviceStateGLES;

typedef uintptr_t GLContextHandle;
// No context current.
const GLContextHandle kGLNoContext = GLContextHandle(0xdeaddeaddeaddeadull);
// A framebuffer or vertex array whose context is not known.
const GLContextHandle kGLUnknownContext = ~GLContextHandle(0);
// Written into the caller's variable by the delete methods, so a second delete of the same
// variable returns early and CreateProgram can skip a dead shader. It differs from 0, which GL
// uses for no object or for the default framebuffer.
const uint32_t kGLDeletedName = 0xFFFFFFFFu;

// The shell's current context handle (the sentinel when none).
GLContextHandle GetCurrentGLContextHandle();

// Framebuffers and vertex arrays are not shared between GL contexts, so the same number can mean
// different objects in two contexts. The handle pairs the name with its context; a
// default-constructed one is name 0 in an unknown context.
struct GLObjectHandle
{
    uint32_t name = 0;
    GLContextHandle context = kGLUnknownContext;
    // Both parts have to match: name 3 of one context differs from name 3 of another, and name 0
    // with a known context differs from a default-constructed handle.
    bool operator==(const GLObjectHandle& o) const { return name == o.name && context == o.context; }
    bool operator!=(const GLObjectHandle& o) const { return !(*this == o); }
};
typedef GLObjectHandle FramebufferHandleGLES;
typedef GLObjectHandle VertexArrayHandleGLES;

// These size the shadow arrays below, so an index has to stay under its limit even when the driver
// offers more. DeleteTextureObject, for example, takes the smaller of the driver's unit count and
// kGLMaxTextureUnits before it walks the units.
enum : int
{
    kGLMaxTextureUnits = 32,
    kGLMaxVertexAttributes = 15,
    kGLMaxUniformBufferBindings = 64,
    kGLMaxTransformFeedbackBindings = 4,
    kGLMaxStorageBufferBindings = 24,
    kGLMaxAtomicCounterBindings = 8,
};

class GLWrapperGLES
{
public:
    GLWrapperGLES();
    ~GLWrapperGLES();
    // A copy would hold a second record of the same GL state, and the two would disagree after the
    // first bind.
    GLWrapperGLES(const GLWrapperGLES&) = delete;
    GLWrapperGLES& operator=(const GLWrapperGLES&) = delete;

    // ---- entry points, levels, context ----
    void InitGL(int& level);
    void LoadEntryPoints(int level);
    static void* ResolveEntryPoint(const char* name);
    bool QueryExtension(const char* name) const;
    std::string GetExtensionString() const;
    const char* GetDriverString(int which) const;
    int GetInteger(uint32_t name) const;
    void Submit(int mode);
    GLContextHandle GetContext() const { return m_Context; }
    bool SetContext(GLContextHandle handle);
    void SetObjectLabel(int kind, uint32_t name, int length, const char* label);
    void GetObjectLabel(int kind, uint32_t name, int bufferSize, int* length, char* label);
    void InsertDebugMessage(const char* text);
    bool CheckGLError(const char* message, const char* file, int line);
    bool IsDepthStencilFormat(uint32_t index) const;
    bool IsFloatFormat(uint32_t index) const;
    bool IsIntegerFormat(uint32_t index) const;
    int Level() const { return m_Level; }

    // Public, so other code can call GL directly. Optional entries may be null, which is why
    // glCopyImageSubData and others like it are tested before use.
    GLFunctionsGLES gl;
    const GLTranslationGLES& Translation() const { return *m_TranslationView; }

    // ---- state setters ----
    void UseProgram(uint32_t program, bool isPatch);
    void DeleteProgram(uint32_t& name);
    void BindFramebuffer(int index, uint32_t name, GLContextHandle context);
    void BindFramebuffer(int index, const FramebufferHandleGLES& handle)
    {
        BindFramebuffer(index, handle.name, handle.context);
    }
    // Answers from the shadow copy. Index 0 is the draw binding and 1 the read binding, the order
    // BlitFramebuffer relies on.
    FramebufferHandleGLES GetFramebufferBinding(int index) const { return framebufferBinding[index]; }
    void DeleteFramebuffer(FramebufferHandleGLES& handle, FramebufferHandleGLES fallback);
    void Enable(int capability);
    void Disable(int capability);
    // capability is a bit position in the 32-bit mask, from 0 to 31, not a GL enum: with a mask of
    // 5, capability 2 gives true and capability 1 gives false.
    bool IsEnabled(int capability) const { return (capabilityMask >> capability) & 1; }
    void SetActiveTextureUnit(uint32_t unit);
    void BindTexture(uint32_t name, int dimension);
    void BindTextureOnUnit(uint32_t unit, uint32_t name, int dimension);
    void BindSampler(uint32_t unit, uint32_t sampler);
    uint32_t GetActiveTextureUnit() const { return activeTextureUnit; }
    // There is no range check, so unit must be below kGLMaxTextureUnits. SavedTexture reduces the
    // active unit modulo that limit before it asks.
    uint32_t GetUnitTexture(uint32_t unit) const { return unitTexture[unit]; }
    // Gives the dimension index rather than a GL target, so the value can be passed straight back
    // to BindTexture.
    int GetUnitTarget(uint32_t unit) const { return int(unitTarget[unit]); }
    uint32_t GetProgram() const { return m_Program; }

    uint32_t BindBuffer(uint32_t name, int targetIndex);
    void UnbindBuffer(int targetIndex);
    void BindElementArrayBuffer(uint32_t name);
    void BindUniformBuffer(uint32_t index, uint32_t name);
    void BindTransformFeedbackBuffer(uint32_t index, uint32_t name);
    void BindStorageBuffer(uint32_t index, uint32_t name);
    void BindAtomicCounterBuffer(uint32_t index, uint32_t name);
    uint32_t CreateBuffer(int targetIndex, size_t size, const void* data, uint32_t usage);
    void DeleteBufferObject(uint32_t& name);
    void BufferData(uint32_t name, int targetIndex, size_t size, const void* data, uint32_t usage);
    void BufferSubData(uint32_t name, int targetIndex, size_t offset, size_t size, const void* data);
    void* MapBufferRange(uint32_t name, int targetIndex, size_t offset, size_t length, uint32_t access);
    void UnmapBuffer(uint32_t name, int targetIndex);
    void FlushMappedBufferRange(uint32_t name, int targetIndex, size_t offset, size_t length);
    void CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                           size_t size);
    void ClearBufferRange(uint32_t name, int targetIndex, size_t offset, size_t length);

    VertexArrayHandleGLES GenVertexArray();
    void BindVertexArray(uint32_t name, GLContextHandle context);
    bool IsVertexArray(uint32_t name, GLContextHandle context);
    void SetVertexAttribute(uint32_t attribute, uint32_t buffer, int attributeClass, int components, int type,
                            uint32_t stride, size_t offset);
    void DisableVertexAttribute(uint32_t attribute);
    void SetPatchVertices(uint32_t count);
    void ApplyStencilState(const GLStencilStateGLES* state, uint32_t reference);
    void SetPolygonWireframe(bool on);
    void SetCullMode(uint32_t mode);
    uint32_t GetCullMode() const { return cullMode; }
    void SetDrawBuffers(int count, const uint32_t* attachments);
    // Makes GL agree with the shadow copy; the device passes its state.
    void ResetState(DeviceStateGLES* device, ContextMapGLES* contexts);
    bool CachingEnabled() const { return cachingEnabled; }

    // ---- draws ----
    void DrawArrays(int topology, uint32_t first, uint32_t count, uint32_t instances);
    void DrawElements(int topology, size_t byteOffset, uint32_t count, int baseVertex, uint32_t instances);
    void DrawTransformFeedback(int topology, uint32_t count);
    void DrawArraysIndirect(int topology, uint32_t buffer, size_t byteOffset);
    void DrawElementsIndirect(int topology, uint32_t buffer, size_t byteOffset);
    void Dispatch(uint32_t x, uint32_t y, uint32_t z);
    void DispatchIndirect(uint32_t buffer, size_t byteOffset);
    void ClearBuffers(uint32_t bits, const float color[4], bool alphaOnly, int stencil, float depth);

    // ---- textures, samplers, renderbuffers ----
    uint32_t CreateTexture(int dimension, uint32_t format, int mipCount, int width, int height, int depth);
    // Returns the clamped level count even when the texture already has immutable storage and
    // nothing is allocated.
    int AllocateTextureStorage(uint32_t name, int dimension, uint32_t format, int mipCount, int width, int height,
                               int depth);
    // The level count AllocateTextureStorage allocates of a requested count.
    static int ClampedMipCount(uint32_t format, uint32_t formatFlags, int dimension, int mipCount);
    // Works on the texture bound for the dimension, since it takes no name. The tile sizes are
    // written even when it returns false, sparseLevels only on success.
    bool AllocateSparseStorage(int dimension, uint32_t format, int mipCount, int width, int height, int* tileWidth,
                               int* tileHeight, int* sparseLevels);
    void CommitTexturePages(int dimension, int level, int x, int y, int z, int width, int height, int depth,
                            bool commit);
    void DeleteTextureObject(uint32_t& name);
    void SetTextureSamplerState(int dimension, int filter, int wrap, int anisotropy, bool hasMipMaps, int shadowMode,
                                float mipBias, int srgbDecode);
    void SetTextureSwizzle(int dimension, int swizzle);
    void UploadTextureImage(uint32_t name, int dimension, int faceOrLayer, uint32_t format, int level, int width,
                            int height, int depth, size_t imageSize, const void* data);
    void UploadTextureSubImage(uint32_t name, int dimension, uint32_t format, int level, int x, int y, int z, int width,
                               int height, int depth, size_t imageSize, const void* data);
    void CopyImageRegion(uint32_t sourceName, int sourceDimension, int sourceSlice, int sourceLevel, int sourceX,
                         int sourceY, int sourceZ, uint32_t destinationName, int destinationDimension,
                         int destinationSlice, int destinationLevel, int destinationX, int destinationY,
                         int destinationZ, int layerCount, int levelCount, int width, int height, int depth);
    void GenerateTextureMipmaps(uint32_t name, int dimension);
    uint32_t CreateSampler(int filter, int wrap, int anisotropy);
    void DeleteSampler(uint32_t& name);
    uint32_t CreateRenderbuffer(int samples, uint32_t format, int width, int height);
    void DeleteRenderbuffer(uint32_t& name);

    // ---- shaders ----
    uint32_t CompileShader(int stage, const char* source);
    // A false result means the object has been deleted and the reference set to kGLDeletedName;
    // CheckProgram does the same.
    bool CheckShader(uint32_t& shader);
    void DeleteShader(uint32_t& shader);
    uint32_t CreateProgram(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                           uint32_t fragment);
    uint32_t CreateComputeProgramObject(uint32_t compute);
    void LinkProgram(uint32_t program);
    bool CheckProgram(uint32_t& program);

    // ---- framebuffer objects ----
    FramebufferHandleGLES GenFramebuffer();
    // Rectangles are x, y, width, height. temporary is used only when a multisampled source has to
    // be scaled and the driver can't do that in one blit.
    void BlitFramebuffer(const FramebufferHandleGLES& source, int readAttachment,
                         const FramebufferHandleGLES& destination, const FramebufferHandleGLES& temporary,
                         const int sourceRect[4], const int destinationRect[4], int maskIndex);
    void BlitFramebufferSimple(const FramebufferHandleGLES& source, int readAttachment,
                               const FramebufferHandleGLES& destination, int width, int height, int maskIndex);
    bool CheckFramebufferStatus(const FramebufferHandleGLES& handle, uint32_t report);
    // The caller provides room for ten ints: six colour, depth and stencil bit counts, then
    // samples, sample buffers and two coverage values, which are 0 without the feature.
    void GetDefaultFramebufferInfo(int info[10]);

    // The device whose dirty bits the element-array binding touches.
    void SetDeviceState(DeviceStateGLES* state) { m_DeviceState = state; }
    DeviceStateGLES* GetDeviceState() const { return m_DeviceState; }

private:
    uint32_t BufferTargetFor(int& targetIndex) const;
    void BindTextureRaw(uint32_t name, int dimension);

    GLTranslationGLES* m_Translation;
    const GLTranslationGLES* m_TranslationView;
    void** m_Auxiliary;
    void** m_AuxiliaryView;

    uint32_t m_Program = 0;
    uint32_t programIsPatch = 0;
    FramebufferHandleGLES framebufferBinding[2];
    uint32_t bufferBinding[6] = {};
    uint32_t uniformBufferBinding[kGLMaxUniformBufferBindings] = {};
    uint32_t transformFeedbackBinding[kGLMaxTransformFeedbackBindings] = {};
    uint32_t storageBufferBinding[kGLMaxStorageBufferBindings] = {};
    uint32_t atomicCounterBinding[kGLMaxAtomicCounterBindings] = {};
    VertexArrayHandleGLES vertexArray;
    struct AttributeEntry
    {
        size_t offset;
        uint32_t stride;
        uint32_t buffer;
        uint8_t key;
    } attributeCache[kGLMaxVertexAttributes] = {};
    VertexArrayHandleGLES defaultVertexArray;
    uint32_t enabledAttributes = 0;
    uint32_t cullMode = 0;
    uint32_t patchVertices = 0;
    const GLStencilStateGLES* stencilState = nullptr;
    uint32_t stencilRef = 0;
    uint32_t capabilityMask = 0;
    uint8_t wireframe = 0;
    uint32_t activeTextureUnit = 0;
    // One name and one dimension are kept per unit, although GL has a separate binding point for
    // each target of a unit. SavedTexture can therefore put back just this one pair.
    uint32_t unitTexture[kGLMaxTextureUnits] = {};
    uint32_t unitTarget[kGLMaxTextureUnits] = {};
    uint32_t unitSampler[kGLMaxTextureUnits] = {};

    GLContextHandle m_Context = kGLNoContext;
    std::thread::id ownerThread;
    // While this is false, a matching shadow value is no reason to skip a call:
    // DeleteTextureObject then issues glActiveTexture even for an unchanged unit.
    bool cachingEnabled = false;
    // Level 1 makes the resource code pass unsized internal formats to glTexImage and leave out
    // the base-level parameter.
    int m_Level = 0;
    DeviceStateGLES* m_DeviceState = nullptr;
    // The foreign-context bind refusal is reported once per wrapper.
    bool m_ReportedForeignBind = false;
};

GLWrapperGLES* GetCurrentGLWrapper();
void SetCurrentGLWrapper(GLWrapperGLES* wrapper);

// Bits 0-2 of the device's vertex-input state: the bound element array
// belongs to the vertex array, so a rebind dirties vertex input.
void MarkDeviceVertexInputDirty(DeviceStateGLES* state);

#pragma once

// RenderingCommandBuffer: a named, reference-counted list of rendering
// commands recorded ahead of time and replayed at fixed points of a
// camera's or a light's rendering. The commands live in one binary stream
// (a 32-bit id, then a fixed or counted payload at 4- or 8-byte alignment)
// that is both the recorded and the working form: preparation writes the
// resolved pointers back into reserved payload fields, execution reads them.
//
// The recording side checks every count it is given; the walk still stops
// at a payload that would run past the used size.
//
// Sections: identifiers and payloads; the buffer; event lists; the hooks to
// the camera module. Main thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"

class Material;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class SharedMaterialData;
class ShaderPropertySheet;
class Texture;
struct ShaderPassContext;

enum RenderCommandType : uint32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh,
    kRenderCommandDrawProcedural,
    kRenderCommandDrawProceduralIndirect,
    kRenderCommandDrawMeshInstanced,
    kRenderCommandSetRenderTarget,
    kRenderCommandSetRenderTargetMulti,
    kRenderCommandBlit,
    kRenderCommandClearRenderTarget,
    kRenderCommandGetTemporaryRT,
    kRenderCommandReleaseTemporaryRT,
    kRenderCommandSetGlobalFloat,
    kRenderCommandSetGlobalVector,
    kRenderCommandSetGlobalMatrix,
    kRenderCommandSetGlobalTexture,
    kRenderCommandSetGlobalBuffer,
    kRenderCommandSetGlobalFloatArray,
    kRenderCommandSetGlobalVectorArray,
    kRenderCommandSetGlobalMatrixArray,
    kRenderCommandSetShadowSamplingMode,
    kRenderCommandIssuePluginEvent,
    kRenderCommandCount
};

enum
{
    kCommandBufferMaxColorTargets = 8,
    kCommandBufferBuiltinSlots = 16,
    // Array commands: more elements than a shader array can hold are
    // refused at recording.
    kCommandBufferMaxArrayElements = 1023,
};

// Built-in types of an identifier: 1 the active render target, 2 the
// camera's target, 3..15 the camera's built-in textures; others by name.
struct RenderTargetIdentifier
{
    int32_t instanceID = 0;
    int32_t builtinType = 0;
    int32_t nameID = -1;
};
static_assert(sizeof(RenderTargetIdentifier) == 12, "identifiers are 12 bytes");

// ---- payloads (offsets as the stream lays them out) ----
struct DrawRendererCommand
{
    int32_t rendererID;
    int32_t materialID;
    int16_t submesh;
    int16_t pass;
    uint32_t unused0;
    Shader* shader;
    SharedMaterialData* material;
    int32_t nodeIndex;
    uint32_t unused1;
};
struct DrawMeshCommand
{
    float matrix[16];
    int32_t meshID;
    int32_t materialID;
    int16_t submesh;
    int16_t pass;
    int32_t propertySheet;
    Shader* shader;
    SharedMaterialData* material;
    int32_t nodeIndex;
    uint32_t unused;
};
struct DrawProceduralCommand
{
    float matrix[16];
    int32_t materialID;
    int32_t pass;
    int32_t topology;
    int32_t vertexCountOrBuffer;
    int32_t instanceCountOrOffset;
    int32_t propertySheet;
    Shader* shader;
    SharedMaterialData* material;
};
struct DrawMeshInstancedCommand
{
    int32_t meshID;
    int32_t materialID;
    int16_t submesh;
    int16_t pass;
    int32_t propertySheet;
    Shader* shader;
    SharedMaterialData* material;
    int32_t nodeIndex;
    uint32_t unused;
};
struct SetRenderTargetCommand
{
    RenderTargetIdentifier target;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    RenderTexture* texture;
};
struct SetRenderTargetMultiCommand
{
    int32_t count;
    int32_t colorInstanceIDs[8];
    int32_t colorBuiltinTypes[8];
    int32_t colorNameIDs[8];
    RenderTargetIdentifier depth;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    uint32_t unused;
    RenderTexture* colorTextures[8];
    RenderTexture* depthTexture;
    void* colorSurfaces[8];
    void* depthSurface;
};
struct BlitCommand
{
    RenderTargetIdentifier source;
    RenderTargetIdentifier destination;
    int32_t materialID;
    int16_t pass;
    uint16_t unused0;
    Texture* sourceTexture;
    RenderTexture* destinationTexture;
    Shader* shader;
    SharedMaterialData* material;
    uint32_t blitFlags;
    uint32_t unused1;
};
struct ClearRenderTargetCommand
{
    float color[4];
    uint32_t flags;
    float depth;
    uint32_t stencil;
};
struct GetTemporaryRTCommand
{
    int32_t nameID;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t depthBits;
    int32_t filterMode;
    int32_t readWrite;
    int32_t antiAliasing;
    RenderTexture* texture;
};
struct SetGlobalTextureCommand
{
    int32_t nameID;
    RenderTargetIdentifier target;
    Texture* texture;
};
struct SetShadowSamplingModeCommand
{
    RenderTargetIdentifier target;
    int32_t mode;
    Texture* texture;
};
typedef void (*RenderingPluginCallback)(int eventID);
struct IssuePluginEventCommand
{
    RenderingPluginCallback callback;
    int32_t eventID;
    uint32_t unused;
};

// The fixed payload size and alignment of a command id; counted payloads
// (16-18) give their 8-byte head. False for unknown ids.
bool GetRenderCommandLayout(uint32_t id, uint32_t& size, uint32_t& alignment);

// The replay's warnings and errors go out once per distinct text.
void LogCommandBufferMessageOnce(const char* text, int mode);
void ResetCommandBufferMessages();

// A byte buffer of 64-byte aligned storage under a label.
struct GrowableByteBuffer
{
    MemLabelIdentifier label;
    uint8_t* data = nullptr;
    uint64_t capacity = 0;
    uint64_t used = 0;
    explicit GrowableByteBuffer(MemLabelIdentifier l) : label(l) {}
    ~GrowableByteBuffer();
    void Reserve(uint64_t bytes);
    // Room for `bytes` at the used end aligned to `alignment`; zero-filled.
    uint8_t* Append(uint64_t bytes, uint32_t alignment);
};

class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    explicit RenderingCommandBuffer(MemLabelIdentifier label = kMemRenderer);
    // An independent copy: stream, counts, name and copies of the sheets.
    RenderingCommandBuffer(const RenderingCommandBuffer& other);
    ~RenderingCommandBuffer() override;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }
    void ReleaseReference() { Release(m_Label); }

    // ---- recording ----
    void AddDrawRenderer(int32_t rendererID, int32_t materialID, int submesh, int pass);
    // `properties` (may be null) gains a reference held by the buffer.
    void AddDrawMesh(const Matrix4x4f& matrix, int32_t meshID, int32_t materialID, int submesh, int pass,
                     ShaderPropertySheet* properties);
    void AddDrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int pass, int topology, int vertexCount,
                           int instanceCount, ShaderPropertySheet* properties);
    void AddDrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialID, int pass, int topology,
                                   int32_t argumentBuffer, int argumentOffset, ShaderPropertySheet* properties);
    // The sheet carries the per-instance data: required.
    bool AddDrawMeshInstanced(int32_t meshID, int32_t materialID, int submesh, int pass,
                              ShaderPropertySheet* properties);
    void AddSetRenderTarget(const RenderTargetIdentifier& target, int mipLevel = 0, int cubeFace = -1,
                            int depthSlice = 0);
    // Refused (false, an error) unless 1 <= count <= 8.
    bool AddSetRenderTargetMulti(const RenderTargetIdentifier* colors, int count, const RenderTargetIdentifier& depth,
                                 int mipLevel = 0, int cubeFace = -1, int depthSlice = 0);
    void AddBlit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination, int32_t materialID,
                 int pass);
    void AddClearRenderTarget(uint32_t flags, const float color[4], float depth, uint32_t stencil);
    void AddGetTemporaryRT(int32_t nameID, int width, int height, int depthBits, int filterMode, int format,
                           int readWrite, int antiAliasing);
    void AddReleaseTemporaryRT(int32_t nameID);
    void AddSetGlobalFloat(int32_t nameID, float value);
    void AddSetGlobalVector(int32_t nameID, const float value[4]);
    void AddSetGlobalMatrix(int32_t nameID, const Matrix4x4f& value);
    void AddSetGlobalTexture(int32_t nameID, const RenderTargetIdentifier& target);
    void AddSetGlobalBuffer(int32_t nameID, int32_t buffer);
    // Refused (false, an error) for counts below 0 or above the maximum.
    bool AddSetGlobalFloatArray(int32_t nameID, const float* values, int count);
    bool AddSetGlobalVectorArray(int32_t nameID, const float* values, int count);
    bool AddSetGlobalMatrixArray(int32_t nameID, const float* values, int count);
    void AddSetShadowSamplingMode(const RenderTargetIdentifier& target, int mode);
    void AddIssuePluginEvent(RenderingPluginCallback callback, int eventID);
    void ClearCommands();

    // ---- replay (RenderingCommandBufferExecution.cpp) ----
    void Prepare(RenderNodeQueue& queue);
    void Execute(ShaderPassContext& context, RenderNodeQueue& queue);
    void ApplyPropertyCommands(ShaderPropertySheet& properties);
    bool ResolveRenderTarget(int builtinType, const int32_t* nameID, const char* operation, Texture*& texture);
    SharedMaterialData* RetainMaterialData(Material* material);
    void CleanupAfterExecution();

    // ---- access ----
    const uint8_t* GetStreamData() const { return m_Stream.data; }
    uint64_t GetStreamSize() const { return m_Stream.used; }
    uint32_t GetRenderNodeCount() const { return m_RenderNodeCount; }
    bool GetShadowReplay() const { return m_ShadowReplay != 0; }
    void SetShadowReplay(bool on) { m_ShadowReplay = on ? 1 : 0; }
    int GetPropertySheetCount() const { return int(m_PropertySheets.size()); }
    ShaderPropertySheet* GetPropertySheet(int i) const;
    int GetTemporaryTextureCount() const { return int(m_TemporaryTextures.size()); }
    int GetRetainedMaterialCount() const { return int(m_RetainedMaterials.size()); }
    RenderTexture* GetBuiltinTexture(int i) const { return m_BuiltinTextures[i & 15]; }
    // Test and fuzzing access: replaces the stream bytes as they stand.
    void SetStreamForTesting(const uint8_t* data, size_t size, uint32_t renderNodeCount);

    // Visits each command: (id, payload, payload bytes) -> keep walking.
    // Stops at an unknown id (logging it with the previous one) and at a
    // payload past the used size. Returns false when the walk was cut short.
    template <class Visitor> bool Walk(Visitor&& visit);

private:
    struct TemporaryTexture
    {
        int32_t nameID;
        RenderTexture* texture;
    };
    template <class T> T* AppendCommand(uint32_t id, uint64_t extra = 0);
    int AddPropertySheet(ShaderPropertySheet* sheet);
    // The global-value commands into a sheet; false for other ids.
    bool ApplyPropertyCommand(uint32_t id, uint8_t* payload, ShaderPropertySheet& sheet, bool shadowReplay);
    bool WalkStep(uint64_t& offset, uint32_t& id, uint8_t*& payload, uint64_t& bytes, uint32_t previous);

    MemLabelIdentifier m_Label;
    GrowableByteBuffer m_Stream;
    uint32_t m_RenderNodeCount = 0;
    uint8_t m_ShadowReplay = 0;
    dynamic_array<ShaderPropertySheet*> m_PropertySheets;
    dynamic_array<TemporaryTexture> m_TemporaryTextures;
    dynamic_array<SharedMaterialData*> m_RetainedMaterials;
    RenderTexture* m_BuiltinTextures[kCommandBufferBuiltinSlots] = {};
    std::string m_Name;
};

template <class Visitor> bool RenderingCommandBuffer::Walk(Visitor&& visit)
{
    uint64_t offset = 0;
    uint32_t previous = kRenderCommandCount;
    while (offset < m_Stream.used)
    {
        uint32_t id;
        uint8_t* payload;
        uint64_t bytes;
        if (!WalkStep(offset, id, payload, bytes, previous))
            return false;
        if (!visit(id, payload, bytes))
            return true;
        previous = id;
    }
    return true;
}

// ---- event lists ----

class CommandBufferEventLists
{
public:
    explicit CommandBufferEventLists(int eventCount);
    // The source's buffers move here; the source keeps copies of them.
    CommandBufferEventLists(CommandBufferEventLists& source);
    ~CommandBufferEventLists();
    CommandBufferEventLists& operator=(const CommandBufferEventLists&) = delete;

    int GetEventCount() const { return m_Count; }
    // Takes one reference.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer);
    // Drops this list's reference of every occurrence of `buffer`.
    void RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    int GetCommandBufferCount(int event) const;
    RenderingCommandBuffer* GetCommandBuffer(int event, int index) const;
    void ClearEvent(int event);
    void ClearAll();
    void PrepareEvent(int event, RenderNodeQueue& queue);
    void ExecuteEvent(int event, ShaderPassContext& context, RenderNodeQueue& queue);
    void ApplyPropertiesForEvent(int event, ShaderPropertySheet& properties);
    void CleanupAfterExecution();

private:
    int m_Count;
    dynamic_array<RenderingCommandBuffer*>* m_Lists;
};

// ---- what the replay needs of the camera module ----

struct CommandBufferCameraHooks
{
    // Built-in texture i of the current camera; false without one.
    bool (*getBuiltinTexture)(int index, RenderTexture*& out) = nullptr;
    void (*blitWithMaterial)(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                             SharedMaterialData& material, Shader* shader, int pass, uint32_t flags) = nullptr;
    void (*blit)(ShaderPassContext& context, Texture* source, RenderTexture* destination) = nullptr;
};
void SetCommandBufferCameraHooks(const CommandBufferCameraHooks& hooks);
// True while a buffer executes.
bool IsExecutingCommandBuffer();
const CommandBufferCameraHooks& GetCommandBufferCameraHooks();

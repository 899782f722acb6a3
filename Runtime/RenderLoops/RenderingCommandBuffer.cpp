/*
 * Records rendering commands into one growing byte stream, checks them as they are read back, and
 * keeps lists of such streams per event. The Add methods put down a 4-byte id and a payload placed
 * by one layout table, and WalkStep finds them again with the same table and the same rounding, so
 * writer and reader must change together. Property sheets stay outside the stream: a command holds
 * an index into a list that owns a reference per slot. CommandBufferEventLists likewise holds one
 * reference per list entry and passes each call on to the buffers in the order they were added.
 */
#include "Runtime/RenderLoops/RenderingCommandBuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/StaticObject.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <new>

// These sizes are repeated by hand in kLayouts, which decides how many bytes AppendCommand
// reserves. A struct that grew without its table entry would be written past its payload, so
// change both together.
static_assert(sizeof(DrawRendererCommand) == 40, "DrawRenderer payload");
static_assert(sizeof(DrawMeshCommand) == 104, "DrawMesh payload");
static_assert(sizeof(DrawProceduralCommand) == 104, "DrawProcedural payload");
static_assert(sizeof(DrawMeshInstancedCommand) == 40, "DrawMeshInstanced payload");
static_assert(sizeof(SetRenderTargetCommand) == 32, "SetRenderTarget payload");
static_assert(sizeof(SetRenderTargetMultiCommand) == 272, "SetRenderTargetMulti payload");
// AddSetRenderTargetMulti leaves these slots alone, so they start out as the zeros Append wrote.
static_assert(offsetof(SetRenderTargetMultiCommand, colorTextures) == 128, "multi-target texture slots");
static_assert(sizeof(BlitCommand) == 72, "Blit payload");
static_assert(sizeof(ClearRenderTargetCommand) == 28, "ClearRenderTarget payload");
static_assert(sizeof(GetTemporaryRTCommand) == 40, "GetTemporaryRT payload");
static_assert(sizeof(SetGlobalTextureCommand) == 24, "SetGlobalTexture payload");
static_assert(sizeof(SetShadowSamplingModeCommand) == 24, "SetShadowSamplingMode payload");
static_assert(sizeof(IssuePluginEventCommand) == 16, "IssuePluginEvent payload");

namespace
{
// Looked up by command id, so the entries of kLayouts must stand in the order of the ids.
// Inserting a command in the middle shifts the meaning of all later entries.
struct Layout
{
    uint32_t size, alignment;
};
// Counted payloads give their head; the elements follow it.
const Layout kLayouts[kRenderCommandCount] = {
    {40, 8}, {104, 8}, {104, 8}, {104, 8}, {40, 8}, {32, 8}, {272, 8}, {72, 8}, {28, 4}, {40, 8}, {4, 4},
    {8, 4},  {20, 4},  {68, 4},  {24, 8},  {8, 4},  {8, 4},  {8, 4},   {8, 4},  {24, 8}, {16, 8},
};

// Bytes of one trailing element for the three array commands. Zero means the payload has a fixed
// size, and WalkStep relies on that to skip its count check.
uint32_t ArrayElementBytes(uint32_t id)
{
    switch (id)
    {
    case kRenderCommandSetGlobalFloatArray:
        return 4;
    case kRenderCommandSetGlobalVectorArray:
        return 16;
    case kRenderCommandSetGlobalMatrixArray:
        return 64;
    default:
        return 0;
    }
}

// Works only when a is a power of two, since the mask clears the low bits: AlignUp(4, 8) is 11
// with its low three bits cleared, so 8, while AlignUp(8, 8) stays 8.
uint64_t AlignUp(uint64_t v, uint64_t a)
{
    return (v + a - 1) & ~(a - 1);
}

// Both ends are allowed: a count of 0 records an empty array. A refused count is logged on every
// call, not just once.
bool ValidArrayCount(int count, const char* command)
{
    if (count >= 0 && count <= kCommandBufferMaxArrayElements)
        return true;
    LogErrorF("RenderingCommandBuffer: %s with %d elements refused (0 to %d)", command, count,
              int(kCommandBufferMaxArrayElements));
    return false;
}
} // namespace

namespace
{
std::mutex g_ReportedLock;
// The set is built on first use, so a message logged during another file's static initialisation
// still finds it. Callers hold g_ReportedLock while they use the reference.
std::set<std::string>& Reported()
{
    static std::set<std::string> s_Reported;
    return s_Reported;
}
} // namespace

// The whole text is the key, so the same fault with another buffer name or previous command is
// reported separately. Entries stay until ResetCommandBufferMessages empties the set.
void LogCommandBufferMessageOnce(const char* text, int mode)
{
    {
        // The inner scope drops the lock before the message is written, so a log handler that
        // comes back here doesn't deadlock on it.
        std::lock_guard<std::mutex> lock(g_ReportedLock);
        if (!Reported().insert(text).second)
            return;
    }
    WriteLogMessage(text, 0, "", 0, mode, 0);
}

void ResetCommandBufferMessages()
{
    std::lock_guard<std::mutex> lock(g_ReportedLock);
    Reported().clear();
}

// For an unknown id both outputs keep their old values. For array commands the size covers only
// the 8-byte head with name and count, not the elements.
bool GetRenderCommandLayout(uint32_t id, uint32_t& size, uint32_t& alignment)
{
    if (id >= kRenderCommandCount)
        return false;
    size = kLayouts[id].size;
    alignment = kLayouts[id].alignment;
    return true;
}

// ---- the byte buffer ----

GrowableByteBuffer::~GrowableByteBuffer()
{
    if (data != nullptr)
        FreeWithLabel(data, label);
}

// At least doubles, so a run of small appends costs few copies. An empty buffer asked for 4 bytes
// gets 256; one of 256 asked for 300 gets 512, and asked for 1000 gets exactly 1000. Growing moves
// the block, which ends the life of pointers handed out by Append.
void GrowableByteBuffer::Reserve(uint64_t bytes)
{
    if (bytes <= capacity)
        return;
    const uint64_t grown = std::max<uint64_t>(bytes, std::max<uint64_t>(capacity * 2, 256));
    // The 64-byte base is what lets offsets stand in for addresses: a payload at an offset that is
    // a multiple of 8 is also aligned in memory, before and after a move.
    void* fresh = AllocateAligned(size_t(grown), 64, label, kAllocateOptionNone, "", __LINE__);
    if (used > 0)
        std::memcpy(fresh, data, size_t(used));
    if (data != nullptr)
        FreeWithLabel(data, label);
    data = static_cast<uint8_t*>(fresh);
    capacity = grown;
}

// Returns the start of the new range, valid until the next call that grows the buffer.
uint8_t* GrowableByteBuffer::Append(uint64_t bytes, uint32_t alignment)
{
    const uint64_t start = AlignUp(used, alignment);
    Reserve(start + bytes);
    // Starts at the old end, not at the aligned start, so padding is zeroed too. The stream's
    // bytes then never hold leftovers from commands recorded before ClearCommands, and fields that
    // an Add method doesn't set read as 0.
    std::memset(data + used, 0, size_t(start + bytes - used));
    used = start + bytes;
    return data + start;
}

// ---- the buffer ----

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelIdentifier label)
    : m_Label(label), m_Stream(label), m_PropertySheets(label), m_TemporaryTextures(label), m_RetainedMaterials(label)
{
}

// Makes a deep copy of the recorded commands. The temporary textures and retained materials are
// not taken over; the new lists start empty and share just the memory label.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& other)
    : ThreadSharedObject(), m_Label(other.m_Label), m_Stream(other.m_Label),
      m_RenderNodeCount(other.m_RenderNodeCount), m_ShadowReplay(other.m_ShadowReplay),
      m_PropertySheets(other.m_Label), m_TemporaryTextures(other.m_TemporaryTextures.get_memory_label()),
      m_RetainedMaterials(other.m_RetainedMaterials.get_memory_label()), m_Name(other.m_Name)
{
    if (other.m_Stream.capacity > 0)
    {
        m_Stream.Reserve(other.m_Stream.capacity);
        // A plain byte copy is enough because commands refer to sheets by index and are found by
        // offset, and neither changes when the block lies elsewhere.
        std::memcpy(m_Stream.data, other.m_Stream.data, size_t(other.m_Stream.used));
        m_Stream.used = other.m_Stream.used;
    }
    // Sheets are copied in order, so the indices stored in the copied stream still hit the
    // matching sheet. Later changes to the source's sheets don't reach the copy.
    for (ShaderPropertySheet* sheet : other.m_PropertySheets)
    {
        ShaderPropertySheet* copy = NewWithLabel<ShaderPropertySheet>(kMemShader, kMemShader);
        copy->CopyFrom(*sheet);
        m_PropertySheets.push_back(copy);
    }
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    CleanupAfterExecution();
    ClearCommands();
}

// Sets the fill back to 0 but keeps the allocation, so recording again needn't allocate. Stream
// and sheets must be emptied together, or old commands would index sheets that are gone.
void RenderingCommandBuffer::ClearCommands()
{
    m_Stream.used = 0;
    m_RenderNodeCount = 0;
    m_ShadowReplay = 0;
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        sheet->Release(kMemShader);
    m_PropertySheets.clear();
}

// Index -1, which AddPropertySheet gives for no sheet, comes back as null here. The pointer is
// borrowed: no reference is added, and ClearCommands may end its life.
ShaderPropertySheet* RenderingCommandBuffer::GetPropertySheet(int i) const
{
    return i >= 0 && i < int(m_PropertySheets.size()) ? m_PropertySheets[size_t(i)] : nullptr;
}

// Takes the bytes unchecked, so malformed streams can be put before WalkStep. The sheet list is
// left as it is, and sheet indices in the bytes refer to it.
void RenderingCommandBuffer::SetStreamForTesting(const uint8_t* data, size_t size, uint32_t renderNodeCount)
{
    m_Stream.used = 0;
    std::memcpy(m_Stream.Append(size, 4), data, size);
    m_RenderNodeCount = renderNodeCount;
}

// As the first command, DrawRenderer puts its id at 0 and its payload at 8, since 4 rounds up to
// 8, and the stream ends at 48. A ReleaseTemporaryRT after it has its id at 48 and its payload at
// 52, ending at 56. The extra bytes hold the elements of array commands.
template <class T> T* RenderingCommandBuffer::AppendCommand(uint32_t id, uint64_t extra)
{
    uint8_t* head = m_Stream.Append(4, 4);
    // The id must be written before the second Append, which may move the block and leave head
    // dangling.
    std::memcpy(head, &id, 4);
    return reinterpret_cast<T*>(m_Stream.Append(kLayouts[id].size + extra, kLayouts[id].alignment));
}

// The same sheet added twice takes two slots and two references, which ClearCommands gives back
// slot by slot.
int RenderingCommandBuffer::AddPropertySheet(ShaderPropertySheet* sheet)
{
    if (sheet == nullptr)
        return -1;
    sheet->AddRef();
    m_PropertySheets.push_back(sheet);
    return int(m_PropertySheets.size()) - 1;
}

void RenderingCommandBuffer::AddDrawRenderer(int32_t rendererID, int32_t materialID, int submesh, int pass)
{
    auto* c = AppendCommand<DrawRendererCommand>(kRenderCommandDrawRenderer);
    c->rendererID = rendererID;
    c->materialID = materialID;
    // A negative submesh is stored as 0, while pass is stored with its sign.
    c->submesh = int16_t(std::max(submesh, 0));
    c->pass = int16_t(pass);
    c->nodeIndex = -1;
    // Counts the commands that carry a nodeIndex: DrawRenderer, DrawMesh and DrawMeshInstanced.
    // The procedural draws don't add to it.
    ++m_RenderNodeCount;
}

void RenderingCommandBuffer::AddDrawMesh(const Matrix4x4f& matrix, int32_t meshID, int32_t materialID, int submesh,
                                         int pass, ShaderPropertySheet* properties)
{
    const int sheet = AddPropertySheet(properties);
    auto* c = AppendCommand<DrawMeshCommand>(kRenderCommandDrawMesh);
    std::memcpy(c->matrix, matrix.m_Data, sizeof c->matrix);
    c->meshID = meshID;
    c->materialID = materialID;
    c->submesh = int16_t(std::max(submesh, 0));
    c->pass = int16_t(pass);
    c->propertySheet = sheet;
    c->nodeIndex = -1;
    ++m_RenderNodeCount;
}

void RenderingCommandBuffer::AddDrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int pass, int topology,
                                               int vertexCount, int instanceCount, ShaderPropertySheet* properties)
{
    const int sheet = AddPropertySheet(properties);
    auto* c = AppendCommand<DrawProceduralCommand>(kRenderCommandDrawProcedural);
    std::memcpy(c->matrix, matrix.m_Data, sizeof c->matrix);
    c->materialID = materialID;
    c->pass = pass;
    c->topology = topology;
    c->vertexCountOrBuffer = vertexCount;
    c->instanceCountOrOffset = instanceCount;
    c->propertySheet = sheet;
}

// Shares the payload struct of AddDrawProcedural. The id alone tells whether the two shared fields
// hold a vertex and instance count or, as here, an argument buffer and an offset.
void RenderingCommandBuffer::AddDrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialID, int pass,
                                                       int topology, int32_t argumentBuffer, int argumentOffset,
                                                       ShaderPropertySheet* properties)
{
    const int sheet = AddPropertySheet(properties);
    auto* c = AppendCommand<DrawProceduralCommand>(kRenderCommandDrawProceduralIndirect);
    std::memcpy(c->matrix, matrix.m_Data, sizeof c->matrix);
    c->materialID = materialID;
    c->pass = pass;
    c->topology = topology;
    c->vertexCountOrBuffer = argumentBuffer;
    c->instanceCountOrOffset = argumentOffset;
    c->propertySheet = sheet;
}

bool RenderingCommandBuffer::AddDrawMeshInstanced(int32_t meshID, int32_t materialID, int submesh, int pass,
                                                  ShaderPropertySheet* properties)
{
    // Refused before anything is appended, so a false return leaves stream, sheets and node count
    // as they were.
    if (properties == nullptr)
    {
        LogErrorF("RenderingCommandBuffer: DrawMeshInstanced needs a property block");
        return false;
    }
    const int sheet = AddPropertySheet(properties);
    auto* c = AppendCommand<DrawMeshInstancedCommand>(kRenderCommandDrawMeshInstanced);
    c->meshID = meshID;
    c->materialID = materialID;
    c->submesh = int16_t(std::max(submesh, 0));
    c->pass = int16_t(pass);
    c->propertySheet = sheet;
    c->nodeIndex = -1;
    ++m_RenderNodeCount;
    return true;
}

void RenderingCommandBuffer::AddSetRenderTarget(const RenderTargetIdentifier& target, int mipLevel, int cubeFace,
                                                int depthSlice)
{
    auto* c = AppendCommand<SetRenderTargetCommand>(kRenderCommandSetRenderTarget);
    c->target = target;
    c->mipLevel = mipLevel;
    c->cubeFace = cubeFace;
    c->depthSlice = depthSlice;
}

// The caller's identifiers are split into one array per field, of which the first count entries
// are filled; the rest stay zero. A bad count or null array is logged and records nothing.
bool RenderingCommandBuffer::AddSetRenderTargetMulti(const RenderTargetIdentifier* colors, int count,
                                                     const RenderTargetIdentifier& depth, int mipLevel, int cubeFace,
                                                     int depthSlice)
{
    if (count < 1 || count > kCommandBufferMaxColorTargets || colors == nullptr)
    {
        LogErrorF("RenderingCommandBuffer: SetRenderTarget with %d color targets refused (1 to %d)", count,
                  int(kCommandBufferMaxColorTargets));
        return false;
    }
    auto* c = AppendCommand<SetRenderTargetMultiCommand>(kRenderCommandSetRenderTargetMulti);
    c->count = count;
    for (int i = 0; i < count; ++i)
    {
        c->colorInstanceIDs[i] = colors[i].instanceID;
        c->colorBuiltinTypes[i] = colors[i].builtinType;
        c->colorNameIDs[i] = colors[i].nameID;
    }
    c->depth = depth;
    c->mipLevel = mipLevel;
    c->cubeFace = cubeFace;
    c->depthSlice = depthSlice;
    return true;
}

void RenderingCommandBuffer::AddBlit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                                     int32_t materialID, int pass)
{
    auto* c = AppendCommand<BlitCommand>(kRenderCommandBlit);
    c->source = source;
    c->destination = destination;
    c->materialID = materialID;
    c->pass = int16_t(pass);
}

void RenderingCommandBuffer::AddClearRenderTarget(uint32_t flags, const float color[4], float depth, uint32_t stencil)
{
    auto* c = AppendCommand<ClearRenderTargetCommand>(kRenderCommandClearRenderTarget);
    std::memcpy(c->color, color, sizeof c->color);
    c->flags = flags;
    c->depth = depth;
    c->stencil = stencil;
}

void RenderingCommandBuffer::AddGetTemporaryRT(int32_t nameID, int width, int height, int depthBits, int filterMode,
                                               int format, int readWrite, int antiAliasing)
{
    auto* c = AppendCommand<GetTemporaryRTCommand>(kRenderCommandGetTemporaryRT);
    c->nameID = nameID;
    c->width = width;
    c->height = height;
    c->format = format;
    c->depthBits = depthBits;
    c->filterMode = filterMode;
    c->readWrite = readWrite;
    // 0 and negative values are stored as 1.
    c->antiAliasing = std::max(antiAliasing, 1);
}

void RenderingCommandBuffer::AddReleaseTemporaryRT(int32_t nameID)
{
    *AppendCommand<int32_t>(kRenderCommandReleaseTemporaryRT) = nameID;
}

// The payload is two packed 4-byte values, name first and value at byte 4. The other global
// setters without a struct of their own follow the same pattern.
void RenderingCommandBuffer::AddSetGlobalFloat(int32_t nameID, float value)
{
    uint8_t* p = reinterpret_cast<uint8_t*>(AppendCommand<int32_t>(kRenderCommandSetGlobalFloat));
    std::memcpy(p, &nameID, 4);
    std::memcpy(p + 4, &value, 4);
    // Raised by each global setter, and stays up until ClearCommands.
    m_ShadowReplay = 1;
}

void RenderingCommandBuffer::AddSetGlobalVector(int32_t nameID, const float value[4])
{
    uint8_t* p = reinterpret_cast<uint8_t*>(AppendCommand<int32_t>(kRenderCommandSetGlobalVector));
    std::memcpy(p, &nameID, 4);
    std::memcpy(p + 4, value, 16);
    m_ShadowReplay = 1;
}

void RenderingCommandBuffer::AddSetGlobalMatrix(int32_t nameID, const Matrix4x4f& value)
{
    uint8_t* p = reinterpret_cast<uint8_t*>(AppendCommand<int32_t>(kRenderCommandSetGlobalMatrix));
    std::memcpy(p, &nameID, 4);
    std::memcpy(p + 4, value.m_Data, 64);
    m_ShadowReplay = 1;
}

void RenderingCommandBuffer::AddSetGlobalTexture(int32_t nameID, const RenderTargetIdentifier& target)
{
    auto* c = AppendCommand<SetGlobalTextureCommand>(kRenderCommandSetGlobalTexture);
    c->nameID = nameID;
    c->target = target;
    m_ShadowReplay = 1;
}

void RenderingCommandBuffer::AddSetGlobalBuffer(int32_t nameID, int32_t buffer)
{
    uint8_t* p = reinterpret_cast<uint8_t*>(AppendCommand<int32_t>(kRenderCommandSetGlobalBuffer));
    std::memcpy(p, &nameID, 4);
    std::memcpy(p + 4, &buffer, 4);
    m_ShadowReplay = 1;
}

namespace
{
template <class Append>
bool AddArray(Append append, uint32_t id, int32_t nameID, const float* values, int count, const char* command)
{
    if (!ValidArrayCount(count, command) || (count > 0 && values == nullptr))
        return false;
    const uint32_t element = ArrayElementBytes(id);
    // The count is in elements, not floats: two vectors add 32 bytes after the 8-byte head, read
    // from eight floats.
    uint8_t* p = append(uint64_t(count) * element);
    std::memcpy(p, &nameID, 4);
    std::memcpy(p + 4, &count, 4);
    if (count > 0)
        std::memcpy(p + 8, values, size_t(count) * element);
    return true;
}
} // namespace

bool RenderingCommandBuffer::AddSetGlobalFloatArray(int32_t nameID, const float* values, int count)
{
    auto append = [&](uint64_t extra)
    { return reinterpret_cast<uint8_t*>(AppendCommand<int32_t>(kRenderCommandSetGlobalFloatArray, extra)); };
    const bool ok = AddArray(append, kRenderCommandSetGlobalFloatArray, nameID, values, count, "SetGlobalFloatArray");
    // Or-ing keeps a flag raised by an earlier setter when this call is refused.
    m_ShadowReplay |= ok ? 1 : 0;
    return ok;
}

bool RenderingCommandBuffer::AddSetGlobalVectorArray(int32_t nameID, const float* values, int count)
{
    auto append = [&](uint64_t extra)
    { return reinterpret_cast<uint8_t*>(AppendCommand<int32_t>(kRenderCommandSetGlobalVectorArray, extra)); };
    const bool ok =
        AddArray(append, kRenderCommandSetGlobalVectorArray, nameID, values, count, "SetGlobalVectorArray");
    m_ShadowReplay |= ok ? 1 : 0;
    return ok;
}

bool RenderingCommandBuffer::AddSetGlobalMatrixArray(int32_t nameID, const float* values, int count)
{
    auto append = [&](uint64_t extra)
    { return reinterpret_cast<uint8_t*>(AppendCommand<int32_t>(kRenderCommandSetGlobalMatrixArray, extra)); };
    const bool ok =
        AddArray(append, kRenderCommandSetGlobalMatrixArray, nameID, values, count, "SetGlobalMatrixArray");
    m_ShadowReplay |= ok ? 1 : 0;
    return ok;
}

void RenderingCommandBuffer::AddSetShadowSamplingMode(const RenderTargetIdentifier& target, int mode)
{
    auto* c = AppendCommand<SetShadowSamplingModeCommand>(kRenderCommandSetShadowSamplingMode);
    c->target = target;
    c->mode = mode;
}

void RenderingCommandBuffer::AddIssuePluginEvent(RenderingPluginCallback callback, int eventID)
{
    auto* c = AppendCommand<IssuePluginEventCommand>(kRenderCommandIssuePluginEvent);
    c->callback = callback;
    c->eventID = eventID;
}

// Reads one command and moves offset past it. Callers stop once offset reaches the end of the
// stream, because a call there is reported as truncated. On failure payload keeps its old value
// and offset is at most rounded up, so a walk must end on false. The previous id serves only the
// message.
bool RenderingCommandBuffer::WalkStep(uint64_t& offset, uint32_t& id, uint8_t*& payload, uint64_t& bytes,
                                      uint32_t previous)
{
    const uint64_t used = m_Stream.used;
    offset = AlignUp(offset, 4);
    if (offset + 4 > used)
    {
        LogErrorF("RenderingCommandBuffer: truncated command at offset %llu in %s", (unsigned long long)offset,
                  m_Name.c_str());
        return false;
    }
    std::memcpy(&id, m_Stream.data + offset, 4);
    if (id >= kRenderCommandCount)
    {
        char text[256];
        snprintf(text, sizeof text, "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                 int(id), int(previous), m_Name.c_str());
        LogCommandBufferMessageOnce(text, kLogError);
        return false;
    }
    const Layout layout = kLayouts[id];
    // Must mirror AppendCommand: an id at offset 48 with an 8-byte aligned payload has that
    // payload at 56, not 52.
    const uint64_t start = AlignUp(offset + 4, layout.alignment);
    bytes = layout.size;
    // Tested before the counts below are read, so those reads lie inside the stream.
    if (start + bytes > used)
    {
        LogErrorF("RenderingCommandBuffer: command %d at offset %llu runs past the end of %s", int(id),
                  (unsigned long long)offset, m_Name.c_str());
        return false;
    }
    if (const uint32_t element = ArrayElementBytes(id))
    {
        int32_t count;
        std::memcpy(&count, m_Stream.data + start + 4, 4);
        // The range test comes first, since a negative count would turn into a huge unsigned
        // number and the product could wrap round to a sum that seems to fit. Three floats give 8
        // + 12 = 20 bytes.
        if (count < 0 || count > kCommandBufferMaxArrayElements || start + bytes + uint64_t(count) * element > used)
        {
            LogErrorF("RenderingCommandBuffer: command %d with %d elements runs past the end of %s", int(id),
                      int(count), m_Name.c_str());
            return false;
        }
        bytes += uint64_t(count) * element;
    }
    // Here the count doesn't change the size, as the slots are fixed, but a larger one would lead
    // a reader beyond the color arrays. AddSetRenderTargetMulti refuses such counts, yet raw
    // streams can still hold them.
    if (id == kRenderCommandSetRenderTargetMulti)
    {
        int32_t count;
        std::memcpy(&count, m_Stream.data + start, 4);
        if (count < 1 || count > kCommandBufferMaxColorTargets)
        {
            LogErrorF("RenderingCommandBuffer: SetRenderTarget with %d color targets in %s", int(count),
                      m_Name.c_str());
            return false;
        }
    }
    // Points into the stream itself, not at a copy, so recording more commands during a walk can
    // invalidate it.
    payload = m_Stream.data + start;
    offset = start + bytes;
    return true;
}

// ---- event lists ----

CommandBufferEventLists::CommandBufferEventLists(int eventCount) : m_Count(eventCount)
{
    // Raw memory, hence the placement construction here and the explicit destructor calls later.
    // An event count of 0 still allocates room for one list.
    m_Lists = static_cast<dynamic_array<RenderingCommandBuffer*>*>(ZZ_MALLOC(
        kMemRenderer, sizeof(dynamic_array<RenderingCommandBuffer*>) * size_t(std::max(eventCount, 1))));
    for (int i = 0; i < m_Count; ++i)
        new (&m_Lists[i]) dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray);
}

// Changes its source: the new lists take over the original buffers along with the references held
// on them, and the source is left with fresh copies in the same slots. That is why the parameter
// isn't const and no AddRef appears.
CommandBufferEventLists::CommandBufferEventLists(CommandBufferEventLists& source)
    : CommandBufferEventLists(source.m_Count)
{
    for (int e = 0; e < m_Count; ++e)
    {
        dynamic_array<RenderingCommandBuffer*>& from = source.m_Lists[e];
        // The pointers must be taken before the loop below overwrites them in the source.
        m_Lists[e].assign(from.begin(), from.end());
        for (RenderingCommandBuffer*& buffer : from)
            if (buffer != nullptr)
            {
                auto* copy = static_cast<RenderingCommandBuffer*>(
                    AllocateAligned(sizeof(RenderingCommandBuffer), 16, kMemRenderer, kAllocateOptionNone, "",
                                    __LINE__));
                buffer = new (copy) RenderingCommandBuffer(*buffer);
            }
    }
}

CommandBufferEventLists::~CommandBufferEventLists()
{
    // The lists go first, buffers released and arrays destroyed, because the block that holds them
    // is freed as plain memory.
    for (int e = 0; e < m_Count; ++e)
    {
        ClearEvent(e);
        m_Lists[e].~dynamic_array();
    }
    FreeWithLabel(m_Lists, kMemRenderer);
}

// Bad events and null buffers are ignored. A buffer may be added more than once; each entry has
// its own reference and is run in its turn.
void CommandBufferEventLists::AddCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (event < 0 || event >= m_Count || buffer == nullptr)
        return;
    buffer->AddRef();
    m_Lists[event].push_back(buffer);
}

// Takes out every entry of the buffer and drops a reference for each.
void CommandBufferEventLists::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (event < 0 || event >= m_Count)
        return;
    dynamic_array<RenderingCommandBuffer*>& list = m_Lists[event];
    for (size_t i = 0; i < list.size();)
        if (list[i] == buffer)
        {
            buffer->ReleaseReference();
            // The index stays put after an erase because the next entry slides into its place.
            // Removing A from A, A, B erases twice at index 0 and then steps past B.
            list.erase(list.begin() + i);
        }
        else
            ++i;
}

// Gives 0 for an event out of range, which is what lets the per-event loops below go without a
// range check of their own.
int CommandBufferEventLists::GetCommandBufferCount(int event) const
{
    return event >= 0 && event < m_Count ? int(m_Lists[event].size()) : 0;
}

RenderingCommandBuffer* CommandBufferEventLists::GetCommandBuffer(int event, int index) const
{
    if (index < 0 || index >= GetCommandBufferCount(event))
        return nullptr;
    return m_Lists[event][size_t(index)];
}

void CommandBufferEventLists::ClearEvent(int event)
{
    if (event < 0 || event >= m_Count)
        return;
    for (RenderingCommandBuffer* buffer : m_Lists[event])
        if (buffer != nullptr)
            buffer->ReleaseReference();
    m_Lists[event].clear();
    // Swapping with an empty temporary hands over the list's storage, which is freed when the
    // temporary dies; clear alone needn't give it back.
    dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray).swap(m_Lists[event]);
}

void CommandBufferEventLists::ClearAll()
{
    for (int e = 0; e < m_Count; ++e)
        ClearEvent(e);
}

void CommandBufferEventLists::PrepareEvent(int event, RenderNodeQueue& queue)
{
    for (int i = 0; i < GetCommandBufferCount(event); ++i)
        if (RenderingCommandBuffer* buffer = m_Lists[event][size_t(i)])
            buffer->Prepare(queue);
}

void CommandBufferEventLists::ExecuteEvent(int event, ShaderPassContext& context, RenderNodeQueue& queue)
{
    for (int i = 0; i < GetCommandBufferCount(event); ++i)
        if (RenderingCommandBuffer* buffer = m_Lists[event][size_t(i)])
            buffer->Execute(context, queue);
}

// Buffers are applied in list order to the same sheet, so a later buffer works on what the earlier
// ones left there.
void CommandBufferEventLists::ApplyPropertiesForEvent(int event, ShaderPropertySheet& properties)
{
    for (int i = 0; i < GetCommandBufferCount(event); ++i)
        if (RenderingCommandBuffer* buffer = m_Lists[event][size_t(i)])
            buffer->ApplyPropertyCommands(properties);
}

// Covers all events at once, unlike the per-event calls above. A buffer listed several times is
// cleaned up once per entry, so its cleanup has to bear being repeated.
void CommandBufferEventLists::CleanupAfterExecution()
{
    for (int e = 0; e < m_Count; ++e)
        for (RenderingCommandBuffer* buffer : m_Lists[e])
            if (buffer != nullptr)
                buffer->CleanupAfterExecution();
}

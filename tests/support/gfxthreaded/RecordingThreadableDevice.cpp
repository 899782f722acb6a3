/*
 * Turns device calls into lines of text, such as SetViewport(0,0,320,240), and appends them to a
 * log that a test can compare with the calls it made. Objects handed out get a number, and later
 * lines name them by it instead of by address; bulk data appears as a size and a hash. One mutex
 * guards the log and the numbers, since calls and reads may come from different threads. Some
 * calls also forward to GfxDevice or keep state, and buffers hold real memory so that writes
 * through returned pointers work.
 */
#include "tests/support/gfxthreaded/RecordingThreadableDevice.h"

#include <algorithm>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "tests/support/gfx/RecordingGfxDevice.h"

namespace
{
// The object behind a ComputeProgramHandle. It holds its own copy of the code, so the caller's
// bytes may go away after creation.
struct ComputeProgram
{
    std::vector<uint8_t> code;
};

std::string Matrix(const Matrix4x4f& m)
{
    return RecordingThreadableDevice::B(&m, sizeof(m));
}
} // namespace

RecordingThreadableDevice::RecordingThreadableDevice()
{
    // The same renderer that HeldThreadedDevice asks for when it creates its client.
    SetRenderer(kGfxRendererMetal);
}

RecordingThreadableDevice::~RecordingThreadableDevice()
{
    // Done here while the object is still whole: once the base destructor runs, virtual calls no
    // longer reach this class.
    DeleteDynamicVBO();
    // The cache owns its declarations; callers of GetVertexDeclaration just borrow them.
    for (auto& d : m_Declarations)
        delete d.second;
    // The state objects came from calloc, so they must go back through free, and no destructor
    // runs on them.
    for (void* p : m_Owned)
        std::free(p);
    // Programs stay owned by the device from CreateGpuProgram until here, so a caller must not
    // delete one.
    for (GpuProgram* p : m_Programs)
        delete p;
}

// Flags pass through here too and print as 0 or 1.
std::string RecordingThreadableDevice::I(int v)
{
    return std::to_string(v);
}

std::string RecordingThreadableDevice::U(uint32_t v)
{
    return std::to_string(v);
}

std::string RecordingThreadableDevice::F(float v)
{
    char b[32];
    // Keeps six significant digits: 0.1f prints as 0.1 and not as 0.100000001, but two floats that
    // differ further down print alike.
    std::snprintf(b, sizeof(b), "%g", double(v));
    return b;
}

// Addresses change from run to run, so a test has to build the expected text from the live pointer
// instead of a fixed string.
std::string RecordingThreadableDevice::P(const void* p)
{
    char b[32];
    std::snprintf(b, sizeof(b), "%p", p);
    return b;
}

// Gives size and hash, so long data fits in a log line and a change in content still shows. Null
// prints as "null" whatever the size, which lets callers pass a null pointer along with a nonzero
// size.
std::string RecordingThreadableDevice::B(const void* data, size_t size)
{
    if (data == nullptr)
        return "null";
    uint64_t h = 1469598103934665603ull;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The multiplication after each xor makes the order of the bytes count as well as their
    // values. Overflow just wraps, as the type is unsigned.
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    // The longest text is 20 digits, a colon, 16 hex digits and the terminator, 38 characters in
    // all.
    char b[48];
    std::snprintf(b, sizeof(b), "%zu:%016llx", size, static_cast<unsigned long long>(h));
    return b;
}

// Gives "#5" for an object numbered 5, "null" for a null pointer and "?" for an address that never
// got a number. The object itself is not read, so a stale pointer can be looked up too.
std::string RecordingThreadableDevice::O(const void* object) const
{
    if (object == nullptr)
        return "null";
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Ids.find(object);
    return it != m_Ids.end() ? "#" + std::to_string(it->second) : "?";
}

int RecordingThreadableDevice::NewId(const void* object)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int id = m_NextId++;
    // Overwrites an earlier entry for the same address. Entries are not removed when an object is
    // deleted, so memory that the allocator reuses gets a fresh number here instead of inheriting
    // the old one.
    m_Ids[object] = id;
    return id;
}

// The numeric counterpart of O(), with 0 for an unknown address.
int RecordingThreadableDevice::IdOf(const void* object) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Ids.find(object);
    return it != m_Ids.end() ? it->second : 0;
}

// Rec("DrawX", {"1","#2"}) logs "DrawX(1,#2)", and an empty list gives "DrawX()". Braced arguments
// are evaluated from left to right, so numbers are handed out in the order they appear in the
// line.
void RecordingThreadableDevice::Rec(const char* name, std::initializer_list<std::string> args)
{
    std::string line = name;
    line += "(";
    bool first = true;
    for (const std::string& a : args)
    {
        if (!first)
            line += ",";
        line += a;
        first = false;
    }
    line += ")";
    // Taken this late because the arguments may come from O() or NewId(), which lock the same
    // mutex. Those calls have finished by now; holding the lock around them would deadlock, as a
    // std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log.push_back(std::move(line));
}

std::vector<std::string> RecordingThreadableDevice::TakeLog()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> out;
    // Taking the lines and emptying the log happen under one lock, so a line written meanwhile by
    // another thread lands in this batch or the next and is not lost in between.
    out.swap(m_Log);
    return out;
}

// Returns a copy and leaves the log as it is; a reference would expose the vector to appends from
// another thread after the lock is gone.
std::vector<std::string> RecordingThreadableDevice::Log() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Log;
}

void RecordingThreadableDevice::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log.clear();
}

void RecordingThreadableDevice::OnDeviceCreated(bool fromRenderThread)
{
    // Slot 1 counts calls from the render thread and slot 0 the others. Nothing goes into the log,
    // so device creation does not disturb the expected lines.
    onDeviceCreatedCalls[fromRenderThread ? 1 : 0]++;
    if (fromRenderThread)
    {
        // Zero-filled so that the name is still a terminated, empty string if the call fails.
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        renderThreadName = name;
    }
}

// Logs the program and parameter set of slots 1 and 2 as addresses. The other slots and the
// buffers leave no trace in the line, so a test cannot check them through the log.
void RecordingThreadableDevice::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                                     GpuProgramParamSet* const params[kShaderTypeCount],
                                                     const uint8_t* const buffers[kShaderTypeCount])
{
    Rec("SetShadersThreadable", {P(programs[1]), P(params[1]), P(programs[2]), P(params[2])});
}

void RecordingThreadableDevice::InvalidateState()
{
    // The base version goes first here and in the similar setters below, so any line that it
    // causes through an overridden call stands before this one.
    GfxDevice::InvalidateState();
    Rec("InvalidateState", {});
}

void RecordingThreadableDevice::SetMaxBufferedFrames(int count)
{
    GfxDevice::SetMaxBufferedFrames(count);
    Rec("SetMaxBufferedFrames", {I(count)});
}

// Reads four colour components, so c must not be null even when the flags ask for no colour clear.
void RecordingThreadableDevice::Clear(uint32_t flags, const float c[4], float depth, int stencil)
{
    Rec("Clear", {U(flags), F(c[0]), F(c[1]), F(c[2]), F(c[3]), F(depth), I(stencil)});
}

void RecordingThreadableDevice::SetInvertProjectionMatrix(bool invert)
{
    GfxDevice::SetInvertProjectionMatrix(invert);
    Rec("SetInvertProjectionMatrix", {I(invert)});
}

// Makes a new object on each call, even for a state seen before, so a caller that fails to cache
// its states shows up as repeated lines.
DeviceBlendState* RecordingThreadableDevice::CreateBlendState(const GfxBlendState& state)
{
    // calloc leaves the fields other than sourceState at zero.
    DeviceBlendState* s = static_cast<DeviceBlendState*>(std::calloc(1, sizeof(DeviceBlendState)));
    s->sourceState = state;
    m_Owned.push_back(s);
    // The hash covers the whole struct, any padding included, so two lines match if the states
    // agree byte for byte.
    Rec("CreateBlendState", {B(&state, sizeof(state)), "#" + I(NewId(s))});
    return s;
}

DeviceDepthState* RecordingThreadableDevice::CreateDepthState(const GfxDepthState& state)
{
    // Follows CreateBlendState. Numbers come from one counter shared by the different kinds of
    // object, so a blend state #5 may be followed by a depth state #6.
    DeviceDepthState* s = static_cast<DeviceDepthState*>(std::calloc(1, sizeof(DeviceDepthState)));
    s->sourceState = state;
    m_Owned.push_back(s);
    Rec("CreateDepthState", {B(&state, sizeof(state)), "#" + I(NewId(s))});
    return s;
}

DeviceStencilState* RecordingThreadableDevice::CreateStencilState(const GfxStencilState& state)
{
    DeviceStencilState* s = static_cast<DeviceStencilState*>(std::calloc(1, sizeof(DeviceStencilState)));
    s->sourceState = state;
    m_Owned.push_back(s);
    Rec("CreateStencilState", {B(&state, sizeof(state)), "#" + I(NewId(s))});
    return s;
}

DeviceRasterState* RecordingThreadableDevice::CreateRasterState(const GfxRasterState& state)
{
    DeviceRasterState* s = static_cast<DeviceRasterState*>(std::calloc(1, sizeof(DeviceRasterState)));
    s->sourceState = state;
    m_Owned.push_back(s);
    Rec("CreateRasterState", {B(&state, sizeof(state)), "#" + I(NewId(s))});
    return s;
}

void RecordingThreadableDevice::SetSRGBWrite(bool enable)
{
    // The value is kept in a member here, with no call to the base setter.
    m_SRGB = enable;
    Rec("SetSRGBWrite", {I(enable)});
}

void RecordingThreadableDevice::SetInvertCulling(bool invert)
{
    // Stored through the base class helper and then logged, so the flag is already in force when
    // the line appears.
    SetInvertCullingFlag(invert);
    Rec("SetInvertCulling", {I(invert)});
}

void RecordingThreadableDevice::SetForceCullMode(int mode)
{
    SetForceCullModeValue(mode);
    Rec("SetForceCullMode", {I(mode)});
}

void RecordingThreadableDevice::SetWireframe(bool wire)
{
    m_Wire = wire;
    Rec("SetWireframe", {I(wire)});
}

void RecordingThreadableDevice::SetWorldMatrix(const Matrix4x4f& m)
{
    GfxDevice::SetWorldMatrix(m);
    Rec("SetWorldMatrix", {Matrix(m)});
}

void RecordingThreadableDevice::SetViewMatrix(const Matrix4x4f& m)
{
    GfxDevice::SetViewMatrix(m);
    Rec("SetViewMatrix", {Matrix(m)});
}

void RecordingThreadableDevice::SetProjectionMatrix(const Matrix4x4f& m)
{
    GfxDevice::SetProjectionMatrix(m);
    Rec("SetProjectionMatrix", {Matrix(m)});
}

void RecordingThreadableDevice::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    Rec("UpdateViewProjectionMatrix", {});
}

void RecordingThreadableDevice::SetViewport(const RectInt& r)
{
    m_Viewport = r;
    Rec("SetViewport", {I(r.x), I(r.y), I(r.width), I(r.height)});
}

void RecordingThreadableDevice::SetScissorRect(const RectInt& r)
{
    m_ScissorRect = r;
    // Setting a rectangle also turns scissoring on; there is no separate call to enable it.
    m_Scissor = true;
    Rec("SetScissorRect", {I(r.x), I(r.y), I(r.width), I(r.height)});
}

void RecordingThreadableDevice::DisableScissor()
{
    // The last rectangle stays in m_ScissorRect; just the flag changes.
    m_Scissor = false;
    Rec("DisableScissor", {});
}

void RecordingThreadableDevice::SetTextures(int shaderType, int count, const GfxTextureBinding* textures)
{
    // The bindings are hashed as one block of count entries. The count must not be negative,
    // because the cast to size_t would turn it into a huge length.
    Rec("SetTextures", {I(shaderType), I(count), B(textures, size_t(count) * sizeof(GfxTextureBinding))});
}

void RecordingThreadableDevice::SetTextureParams(TextureID texture, const GfxTextureParams& p)
{
    // Logs the fields one by one instead of hashing the struct, so padding plays no part and a
    // mismatch shows which setting differs.
    Rec("SetTextureParams", {U(texture), I(p.dimension), I(p.filter), I(p.wrap), I(p.anisotropy), F(p.mipBias),
                             I(p.hasMipMaps), U(p.shadowCompare), U(p.sRGB)});
}

void RecordingThreadableDevice::SetShaderPropertiesCopied(const ShaderPropertySheet& sheet)
{
    // The values are hashed while the call runs, so the line shows what the sheet held when the
    // command was executed, not when it was issued.
    Rec("SetShaderPropertiesCopied", {I(sheet.GetPropertyCount()), B(sheet.GetValueData(), sheet.GetValueBytes())});
}

void RecordingThreadableDevice::SetShaderPropertiesShared(const ShaderPropertySheet& sheet)
{
    // Same arguments as the copied variant; the name alone tells a test which of the two routes
    // the sheet took.
    Rec("SetShaderPropertiesShared", {I(sheet.GetPropertyCount()), B(sheet.GetValueData(), sheet.GetValueBytes())});
}

GpuProgram* RecordingThreadableDevice::CreateGpuProgram(int programType, const void* code, size_t codeSize,
                                                        CreateGpuProgramOutput& output)
{
    Rec("CreateGpuProgram", {I(programType), B(code, codeSize)});
    // The program is an empty object: the code goes into the hash and is not compiled, and output
    // is left as the caller passed it.
    GpuProgram* p = new GpuProgram();
    m_Programs.push_back(p);
    return p;
}

void RecordingThreadableDevice::UpdateConstantBuffer(int id, int size, const void* data)
{
    // With null data the size column still shows the requested amount while the data column reads
    // "null".
    Rec("UpdateConstantBuffer", {I(id), I(size), B(data, data != nullptr ? size_t(size) : 0)});
}

IndexBuffer* RecordingThreadableDevice::CreateIndexBuffer()
{
    // Index and vertex buffers share one concrete type and differ in the kind passed in. That is
    // why the buffer methods below can cast without asking for the kind.
    Buffer* b = new Buffer(GfxBuffer::kIndexBuffer);
    b->id = NewId(b);
    Rec("CreateIndexBuffer", {"#" + I(b->id)});
    return b;
}

VertexBuffer* RecordingThreadableDevice::CreateVertexBuffer()
{
    Buffer* b = new Buffer(GfxBuffer::kVertexBuffer);
    // The device keeps no list of its buffers, so each must come back through DeleteBuffer to be
    // freed.
    b->id = NewId(b);
    Rec("CreateVertexBuffer", {"#" + I(b->id)});
    return b;
}

void RecordingThreadableDevice::UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                                             uint32_t flags)
{
    Buffer* b = static_cast<Buffer*>(buffer);
    b->SetSize(size);
    // Drops the old content and zero-fills first, so an update with null data, which just reserves
    // space, leaves size bytes of zero instead of leftovers.
    b->data.assign(size, 0);
    if (data != nullptr)
        std::memcpy(b->data.data(), data, size);
    Rec("UpdateBuffer", {O(b), I(usage), I(mode), U(size), B(data, data != nullptr ? size : 0), U(flags)});
}

void* RecordingThreadableDevice::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    Buffer* b = static_cast<Buffer*>(buffer);
    Rec("BeginBufferWrite", {O(b), U(offset), U(size)});
    // Grows the storage to the end of the range: with 100 bytes held, offset 80 and size 40 make
    // it 120. The sum is done in size_t so that two large 32-bit values cannot wrap round to a
    // small one.
    if (size_t(offset) + size > b->data.size())
        b->data.resize(size_t(offset) + size);
    // The pointer leads into the vector and stays valid until the storage is next resized, so the
    // write must be finished before another update of this buffer.
    return b->data.data() + offset;
}

void RecordingThreadableDevice::EndBufferWrite(GfxBuffer* buffer, uint32_t bytes)
{
    Buffer* b = static_cast<Buffer*>(buffer);
    // Hashes the whole buffer and not just the bytes written, so the line shows the final content,
    // including parts that this write left alone.
    Rec("EndBufferWrite", {O(b), U(bytes), B(b->data.data(), b->data.size())});
}

void RecordingThreadableDevice::DeleteBuffer(GfxBuffer* buffer)
{
    // Logged ahead of the delete, while the address still belongs to this buffer and cannot have
    // been given to a new one.
    Rec("DeleteBuffer", {O(buffer)});
    delete static_cast<Buffer*>(buffer);
}

VertexDeclaration* RecordingThreadableDevice::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&layout);
    // The layout's raw bytes are the key, so equal layouts share one declaration and callers may
    // compare the pointers.
    std::vector<uint8_t> key(p, p + sizeof(layout));
    auto it = m_Declarations.find(key);
    // A hit returns without logging; a layout therefore appears in the log once, at its first
    // request, however often it is used.
    if (it != m_Declarations.end())
        return it->second;
    VertexDeclaration* d = new VertexDeclaration();
    m_Declarations.emplace(key, d);
    Rec("GetVertexDeclaration", {B(&layout, sizeof(layout)), "#" + I(NewId(d))});
    return d;
}

void RecordingThreadableDevice::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams,
                                            int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                            VertexDeclaration* declaration)
{
    std::string streams;
    // Builds one entry per stream from buffer number and stride: buffers #3 and #4 with strides 32
    // and 16 give "#3/32;#4/16;". The inner separators keep the list apart from the commas between
    // arguments.
    for (int i = 0; i < streamCount; ++i)
        streams += O(vertexStreams[i].buffer) + "/" + I(int(vertexStreams[i].stride)) + ";";
    Rec("DrawBuffers",
        {O(indexBuffer), streams, I(rangeCount), B(ranges, size_t(rangeCount) * sizeof(DrawBuffersRange)),
         O(declaration)});
}

void RecordingThreadableDevice::EndAllGeometryJobs()
{
    GfxDevice::EndAllGeometryJobs();
    Rec("EndAllGeometryJobs", {});
}

void RecordingThreadableDevice::BeginDynamicBatching(const void* channelInfo, uint32_t channelMask, uint32_t stride,
                                                     VertexDeclaration* declaration, uint32_t vertexCount,
                                                     uint32_t indexCount, int topology)
{
    // Everything but channelInfo is logged; that pointer is neither read nor printed.
    Rec("BeginDynamicBatching", {U(channelMask), U(stride), O(declaration), U(vertexCount), U(indexCount),
                                 I(topology)});
}

void RecordingThreadableDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const void* vertices, uint32_t firstVertex,
                                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                                 uint32_t meshFlags)
{
    // Vertices and indices are logged as addresses and not read, so a test can check that the same
    // memory arrived but learns nothing of its content. The matrix is hashed by value.
    Rec("DynamicBatchMesh", {Matrix(matrix), P(vertices), U(firstVertex), U(vertexCount), P(indices), U(indexCount),
                             U(meshFlags)});
}

void RecordingThreadableDevice::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    // The count is read before the base call, which may drop a reference and so end the object's
    // life. Null is logged as -1, which no live count would give.
    Rec("ReleaseSharedMeshData", {I(data != nullptr ? data->GetRefCount() : -1)});
    GfxDevice::ReleaseSharedMeshData(data);
}

void RecordingThreadableDevice::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    Rec("ReleaseSharedTextureData", {I(data != nullptr ? data->GetRefCount() : -1)});
    GfxDevice::ReleaseSharedTextureData(data);
}

void RecordingThreadableDevice::ReleaseAsyncCommandHeader(ThreadSharedObject* header)
{
    // Same order as for mesh and texture data: read the count, log it, then hand the object on.
    Rec("ReleaseAsyncCommandHeader", {I(header != nullptr ? header->GetRefCount() : -1)});
    GfxDevice::ReleaseAsyncCommandHeader(header);
}

namespace
{
// Adds nothing to its base; it serves as a distinct address that can be numbered.
class Pose : public GPUSkinPoseBuffer
{
};
} // namespace

GPUSkinPoseBuffer* RecordingThreadableDevice::CreateGPUSkinPoseBuffer()
{
    // Clearing supportsSkinning lets a test drive the path where the device has no pose buffers.
    // The refused request is still logged, with "null" in place of a number.
    if (!supportsSkinning)
    {
        Rec("CreateGPUSkinPoseBuffer", {"null"});
        return nullptr;
    }
    Pose* p = new Pose();
    Rec("CreateGPUSkinPoseBuffer", {"#" + I(NewId(p))});
    return p;
}

void RecordingThreadableDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    Rec("DeleteGPUSkinPoseBuffer", {O(buffer)});
    // Pose buffers are not tracked by the destructor, so this call is what frees them.
    delete buffer;
}

void RecordingThreadableDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int count)
{
    // A bone matrix is 16 floats, 64 bytes, so three bones hash 192 bytes.
    Rec("UpdateSkinPoseBuffer", {O(buffer), I(count), B(bones, size_t(count) * 64)});
}

void RecordingThreadableDevice::SkinOnGPU(GfxBuffer* source, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                                          const GPUSkinningInfo* info)
{
    // The skinning info is logged by address, without reading it.
    Rec("SkinOnGPU", {O(source), O(pose), O(destination), P(info)});
}

void RecordingThreadableDevice::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    Rec("ResolveColorSurface", {O(source), O(destination)});
}

void RecordingThreadableDevice::ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    Rec("ResolveDepthIntoTexture", {O(color), O(depth)});
}

// An index out of range gives null instead of reading past the array. The slots hold what the last
// SetRenderTargets stored, and the query itself is not logged.
RenderSurfaceBase* RecordingThreadableDevice::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : nullptr;
}

RenderSurfaceBase* RecordingThreadableDevice::AllocRenderSurface(bool color)
{
    // The base class makes the surface; it is numbered here so that later lines about targets and
    // resolves can name it.
    RenderSurfaceBase* s = GfxDevice::AllocRenderSurface(color);
    Rec("AllocRenderSurface", {I(color), "#" + I(NewId(s))});
    return s;
}

void RecordingThreadableDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    // Logged first because the base call may free the surface, after which its address could be
    // reused.
    Rec("DeallocRenderSurface", {O(surface)});
    GfxDevice::DeallocRenderSurface(surface);
}

bool RecordingThreadableDevice::CreateColorSurfacePlatform(RenderSurfaceBase* s, int format)
{
    // Logged before the result is chosen, so an attempt made to fail through failPlatformCreation
    // still leaves its line. Width, height and flags are read from the surface, so they must be
    // filled in before this call.
    Rec("CreateColorSurfacePlatform", {O(s), I(format), I(s->width), I(s->height), U(s->flags)});
    return !failPlatformCreation;
}

bool RecordingThreadableDevice::CreateDepthSurfacePlatform(RenderSurfaceBase* s, int format)
{
    Rec("CreateDepthSurfacePlatform", {O(s), I(format), I(s->width), I(s->height), U(s->flags)});
    return !failPlatformCreation;
}

void RecordingThreadableDevice::DestroyRenderSurfacePlatform(RenderSurfaceBase* s)
{
    Rec("DestroyRenderSurfacePlatform", {O(s)});
}

void RecordingThreadableDevice::AliasRenderSurfacePlatform(RenderSurfaceBase* destination,
                                                           const RenderSurfaceBase* source)
{
    Rec("AliasRenderSurfacePlatform", {O(destination), O(source)});
}

void RecordingThreadableDevice::AliasTextureToRenderSurface(RenderSurfaceBase* s, TextureID texture)
{
    // The width shows what the surface record held when the call ran; -1 stands for a null
    // surface.
    Rec("AliasTextureToRenderSurface", {O(s), U(texture), I(s != nullptr ? s->width : -1)});
}

void RecordingThreadableDevice::SetRenderSurfaceFlags(RenderSurfaceBase* s, uint32_t bits, uint32_t keep)
{
    Rec("SetRenderSurfaceFlags", {O(s), U(bits), U(keep)});
}

void RecordingThreadableDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    Rec("SetBackBufferColorDepthSurface", {O(color), O(depth)});
}

void RecordingThreadableDevice::RegisterNativeTexture(TextureID texture, intptr_t native, int dimension)
{
    // The native handle is turned into a pointer for printing and is not followed.
    Rec("RegisterNativeTexture", {U(texture), P(reinterpret_cast<void*>(native)), I(dimension)});
}

void RecordingThreadableDevice::UnregisterNativeTexture(TextureID texture)
{
    Rec("UnregisterNativeTexture", {U(texture)});
}

void RecordingThreadableDevice::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize,
                                                int width, int height, int format, int mipCount, uint32_t flags,
                                                int usage, int colorSpace)
{
    // The pixels are hashed during the call, so the memory must stay valid until then and can be
    // released afterwards. A null pointer gives "null" and dataSize is not used.
    Rec("UploadTexture2D", {U(texture), I(dimension), B(data, size_t(dataSize)), I(width), I(height), I(format),
                            I(mipCount), U(flags), I(usage), I(colorSpace)});
}

void RecordingThreadableDevice::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mip,
                                                       int x, int y, int width, int height, int format,
                                                       int colorSpace)
{
    Rec("UploadTextureSubData2D", {U(texture), B(data, size_t(dataSize)), I(mip), I(x), I(y), I(width), I(height),
                                   I(format), I(colorSpace)});
}

void RecordingThreadableDevice::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int face,
                                                  int size, int format, int mips, uint32_t flags, int colorSpace)
{
    Rec("UploadTextureCube", {U(texture), B(data, size_t(dataSize)), I(face), I(size), I(format), I(mips), U(flags),
                              I(colorSpace)});
}

void RecordingThreadableDevice::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width,
                                                int height, int depth, int format, int mips, uint32_t flags)
{
    Rec("UploadTexture3D", {U(texture), B(data, size_t(dataSize)), I(width), I(height), I(depth), I(format), I(mips),
                            U(flags)});
}

void RecordingThreadableDevice::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize,
                                                     int width, int height, int count, int format, int mips,
                                                     uint32_t flags, int colorSpace)
{
    // data must cover all elements: three of 1024 bytes each hash 3072 bytes. The element size is
    // logged separately, so a wrong split with the same total still shows.
    Rec("UploadTexture2DArray", {U(texture), B(data, elementSize * size_t(count)), U(uint32_t(elementSize)), I(width),
                                 I(height), I(count), I(format), I(mips), U(flags), I(colorSpace)});
}

void RecordingThreadableDevice::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize,
                                                       int width, int cubes, int format, int mips, uint32_t flags,
                                                       int colorSpace)
{
    // Six faces per cube: two cubes with 100-byte faces hash 1200 bytes.
    Rec("UploadTextureCubeArray", {U(texture), B(data, faceSize * size_t(cubes) * 6), U(uint32_t(faceSize)),
                                   I(width), I(cubes), I(format), I(mips), U(flags), I(colorSpace)});
}

void RecordingThreadableDevice::CopyTextureElement(TextureID source, int sourceElement, int sourceMip,
                                                   TextureID destination, int destinationElement, int destinationMip)
{
    Rec("CopyTextureElement",
        {U(source), I(sourceElement), I(sourceMip), U(destination), I(destinationElement), I(destinationMip)});
}

void RecordingThreadableDevice::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y,
                                                  int width, int height, TextureID destination,
                                                  int destinationElement, int destinationMip, int destinationX,
                                                  int destinationY)
{
    Rec("CopyTextureRegion", {U(source), I(sourceElement), I(sourceMip), I(x), I(y), I(width), I(height),
                              U(destination), I(destinationElement), I(destinationMip), I(destinationX),
                              I(destinationY)});
}

void RecordingThreadableDevice::CreateSparseTexture(TextureID texture, int width, int height, int format,
                                                    int mipCount, int colorSpace, int& tileWidth, int& tileHeight)
{
    Rec("CreateSparseTexture", {U(texture), I(width), I(height), I(format), I(mipCount), I(colorSpace)});
    // A fixed tile size, whatever the format. Width and height differ, so a caller that swaps them
    // gets different results.
    tileWidth = 128;
    tileHeight = 64;
}

void RecordingThreadableDevice::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip,
                                                        const uint8_t* data, int dataSize, int rowPitch)
{
    // A null tile is allowed and prints "null", which tells it apart from a tile with data in the
    // log.
    Rec("UploadSparseTextureTile",
        {U(texture), I(tileX), I(tileY), I(mip), B(data, data != nullptr ? size_t(dataSize) : 0), I(rowPitch)});
}

void RecordingThreadableDevice::PresentFrameToDisplay(const int* display)
{
    // The display is optional: a null pointer prints "-", so it cannot be mistaken for display 0.
    Rec("PresentFrameToDisplay", {display != nullptr ? I(*display) : std::string("-")});
}

bool RecordingThreadableDevice::HandleInvalidState()
{
    Rec("HandleInvalidState", {});
    // Reports success each time, so a caller never sees a lost device from here.
    return true;
}

void RecordingThreadableDevice::AcquireThreadOwnership()
{
    Rec("AcquireThreadOwnership", {});
}

void RecordingThreadableDevice::ReleaseThreadOwnership()
{
    Rec("ReleaseThreadOwnership", {});
}

bool RecordingThreadableDevice::ReadPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    Rec("ReadPixels", {I(x), I(y), I(width), I(height)});
    // Fills a predictable pattern that a test can recompute: with x = 3 the first bytes are 3, 10,
    // 17 and 24, and byte 37 is 262, which wraps to 6. rgba must have room for width * height * 4
    // bytes.
    for (int i = 0; i < width * height * 4; ++i)
        rgba[i] = uint8_t(i * 7 + x);
    return true;
}

bool RecordingThreadableDevice::CaptureScreenshot(ImageReference& image, int left, int bottom, int width, int height,
                                                  int destinationX, int destinationY)
{
    // The image is logged by address and its pixels are left untouched, although the call reports
    // success.
    Rec("CaptureScreenshot", {P(&image), I(left), I(bottom), I(width), I(height), I(destinationX), I(destinationY)});
    return true;
}

void RecordingThreadableDevice::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x,
                                                      int y, int width, int height)
{
    Rec("GrabIntoRenderTexture", {O(color), O(depth), I(x), I(y), I(width), I(height)});
}

void RecordingThreadableDevice::SetupBackBuffer(void* nativeContext)
{
    Rec("SetupBackBuffer", {P(nativeContext)});
    // The surfaces are made on the first call; later calls with another context add a line but
    // keep the same two objects and numbers.
    if (m_BackBufferColor == nullptr)
    {
        // Calls the base version by name to get past the override above, so the log gains no
        // AllocRenderSurface lines for the back buffer.
        m_BackBufferColor = GfxDevice::AllocRenderSurface(true);
        m_BackBufferDepth = GfxDevice::AllocRenderSurface(false);
        m_OwnsBackBufferRecords[0] = m_OwnsBackBufferRecords[1] = true;
        m_BackBufferColor->width = 320;
        m_BackBufferColor->height = 240;
        // Numbered by hand because the override that would have done it was skipped; without this,
        // later lines would show the back buffer as "?".
        NewId(m_BackBufferColor);
        NewId(m_BackBufferDepth);
    }
}

void RecordingThreadableDevice::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    Rec("ResetFrameStats", {});
}

void RecordingThreadableDevice::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    Rec("BeginFrameStats", {});
}

void RecordingThreadableDevice::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    Rec("EndFrameStats", {});
}

void RecordingThreadableDevice::SaveDrawStats()
{
    GfxDevice::SaveDrawStats();
    Rec("SaveDrawStats", {});
}

void RecordingThreadableDevice::RestoreDrawStats()
{
    GfxDevice::RestoreDrawStats();
    Rec("RestoreDrawStats", {});
}

void RecordingThreadableDevice::SetGlobalDepthBias(float bias, float slope)
{
    GfxDevice::SetGlobalDepthBias(bias, slope);
    Rec("SetGlobalDepthBias", {F(bias), F(slope)});
}

void RecordingThreadableDevice::IssuePluginEvent(GfxPluginRenderEvent callback, int eventID)
{
    // The callback is logged and not run. HeldThreadableDevice catches its hold event before it
    // gets here, so holding the thread adds no line to the log.
    Rec("IssuePluginEvent", {P(reinterpret_cast<void*>(callback)), I(eventID)});
}

void RecordingThreadableDevice::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    Rec("SetComputeBufferData", {U(buffer), B(data, size)});
}

void RecordingThreadableDevice::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    Rec("GetComputeBufferData", {U(buffer), U(uint32_t(size))});
    // Fills the destination with a fixed byte, so a test can tell that the read reached the device
    // and wrote the full size.
    std::memset(destination, 0x5A, size);
}

ComputeProgramHandle RecordingThreadableDevice::CreateComputeProgram(const uint8_t* code, size_t size)
{
    ComputeProgram* p = new ComputeProgram{std::vector<uint8_t>(code, code + size)};
    Rec("CreateComputeProgram", {B(code, size), "#" + I(NewId(p))});
    return p;
}

void RecordingThreadableDevice::DestroyComputeProgram(ComputeProgramHandle& program)
{
    // The number is looked up before the delete and before the handle is cleared, as afterwards
    // there would be nothing left to look up.
    Rec("DestroyComputeProgram", {O(program)});
    delete static_cast<ComputeProgram*>(program);
    // The handle is passed by reference, so this clears the caller's own copy; other copies still
    // hold the old address.
    program = nullptr;
}

void RecordingThreadableDevice::ResolveComputeProgramResources(ComputeProgramHandle program,
                                                               ComputeKernelDescription& kernel,
                                                               void* constantBuffers,
                                                               ComputeProgramResources& resources, uint32_t flags)
{
    // Logs the addresses and fills in nothing: kernel and resources stay as the caller passed
    // them.
    Rec("ResolveComputeProgramResources", {O(program), P(&kernel), P(constantBuffers), P(&resources), U(flags)});
}

void RecordingThreadableDevice::CreateComputeConstantBuffers(int count, const uint32_t* sizes,
                                                             ComputeConstantBufferHandle* out)
{
    std::string ids;
    for (int i = 0; i < count; ++i)
    {
        // Each constant buffer is a heap int that holds its size, which is enough to give it an
        // address of its own. out needs room for count handles.
        out[i] = new int(int(sizes[i]));
        // Sizes 64 and 256 with numbers 7 and 8 give "64#7;256#8;".
        ids += U(sizes[i]) + "#" + I(NewId(out[i])) + ";";
    }
    Rec("CreateComputeConstantBuffers", {I(count), ids});
}

void RecordingThreadableDevice::DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers)
{
    // The numbers are gathered and logged in a first pass, before the second one deletes anything.
    // A null handle prints "null" and its delete does nothing.
    std::string ids;
    for (int i = 0; i < count; ++i)
        ids += O(buffers[i]) + ";";
    Rec("DestroyComputeConstantBuffers", {I(count), ids});
    // The cast back to int* must match the type that CreateComputeConstantBuffers allocated, since
    // a void pointer cannot be deleted properly.
    for (int i = 0; i < count; ++i)
        delete static_cast<int*>(buffers[i]);
}

void RecordingThreadableDevice::UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers,
                                                             uint32_t dirtyMask, const uint8_t* data,
                                                             const uint32_t* sizes, const uint32_t* offsets,
                                                             const int* bindPoints)
{
    std::string entries;
    uint32_t length = 0;
    for (int i = 0; i < count; ++i)
    {
        entries += O(buffers[i]) + "/" + U(sizes[i]) + "/" + U(offsets[i]) + "/" + I(bindPoints[i]) + ";";
        // Finds how far the shared data block reaches: 64 bytes at offset 0 and 32 at offset 256
        // give 288. The hash runs over that whole span, gaps between buffers included, so all of
        // it must be readable.
        length = std::max(length, offsets[i] + sizes[i]);
    }
    // All buffers are listed, whatever dirtyMask says; the mask is logged beside them so that a
    // test can check it.
    Rec("UpdateComputeConstantBuffers", {I(count), U(dirtyMask), entries, B(data, length)});
}

void RecordingThreadableDevice::UpdateComputeResources(int textureCount, const TextureID* textures,
                                                       const int* textureBindPoints, int samplerCount,
                                                       const uint32_t* samplers, int bufferCount,
                                                       const ComputeBufferID* buffers, const int* bufferBindPoints,
                                                       const ComputeBufferID* counterBuffers)
{
    std::string t, s, b;
    for (int i = 0; i < textureCount; ++i)
        t += U(textures[i]) + "@" + I(textureBindPoints[i]) + ";";
    for (int i = 0; i < samplerCount; ++i)
        s += U(samplers[i]) + ";";
    // counterBuffers may be null, in which case 0 is printed for each buffer: buffer 9 at bind
    // point 2 gives "9@2/0;".
    for (int i = 0; i < bufferCount; ++i)
        b += U(buffers[i]) + "@" + I(bufferBindPoints[i]) + "/" + U(counterBuffers != nullptr ? counterBuffers[i] : 0) +
             ";";
    Rec("UpdateComputeResources", {t, s, b});
}

DynamicVBO* RecordingThreadableDevice::CreateDynamicVBO()
{
    // HeldThreadableDevice::Recorder() casts the device's DynamicVBO to this type without a check,
    // so returning another type here would break it.
    return new RecordingDynamicVBO();
}

void RecordingThreadableDevice::SetRenderTargets(const RenderSurfaceSetup& setup)
{
    std::string colors;
    // Stops at the array bound even if the setup claims more colours than there are slots.
    for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        colors += O(setup.color[i]) + ";";
    // Goes through all slots and not just the used ones, so a switch from four targets to one
    // clears the other three instead of leaving old surfaces for GetActiveRenderColorSurface to
    // return.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveCount = setup.colorCount;
    Rec("SetRenderTargets", {colors, O(setup.depth), I(setup.colorCount), I(setup.mipLevel), I(setup.cubemapFace),
                             I(setup.depthSlice), U(setup.loadFlags), U(setup.storeFlags)});
}

std::vector<uint64_t> RecordingThreadableDevice::CallingThreads() const
{
    return {};
}

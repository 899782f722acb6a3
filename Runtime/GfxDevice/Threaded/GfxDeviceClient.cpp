/*
 * Presents the device interface to the engine and either calls the real device directly or writes
 * each call as a command into a stream that a worker reads. m_Serialize chooses the path in most
 * methods; a smaller group tests m_Threaded instead. Objects handed out are proxies: commands name
 * them by address, and the direct path unwraps them to the real object. Recording a display list
 * swaps the current slot and stream, so the same methods then fill the list. Thread ownership can
 * be borrowed from the worker for direct calls and has to be given back in matching pairs.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/Threaded/ThreadedResources.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/StreamBuffer.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRModule.h"

using namespace gfxstream;

namespace
{
const uint32_t kMatrixDirtyAll = 7;

// The key is the raw bytes of the description, so two descriptions share one state object only
// when each byte matches, padding included. That suits plain structs; a type that owns memory
// through pointers would be compared by address.
template <class T> std::vector<uint8_t> KeyOf(const T& description)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&description);
    return std::vector<uint8_t>(b, b + sizeof(T));
}

// The service callback is optional: an engine that installs none counts as having graphics jobs
// off.
bool GraphicsJobsEnabled()
{
    const GfxDeviceEngineServices& s = GetGfxDeviceEngineServices();
    return s.getGraphicsJobs != nullptr && s.getGraphicsJobs();
}

// An unchecked downcast, valid only for surfaces made by NewSurfaceProxy. Passing a surface that
// belongs to the real device would read the proxy's extra fields beyond the end of that object.
ClientRenderSurface* Proxy(RenderSurfaceBase* s)
{
    return static_cast<ClientRenderSurface*>(s);
}

// The proxy is zeroed raw memory, not a constructed object, so it goes back through ZZ_FREE with
// the same label and never through delete. Zeroing also leaves the real pointer null and the size
// 0, which the target size getters rely on to detect a size not yet known.
ClientRenderSurface* NewSurfaceProxy(bool color)
{
    ClientRenderSurface* s = static_cast<ClientRenderSurface*>(ZZ_MALLOC_ALIGNED(kMemGfxThread, 48, 16));
    std::memset(s, 0, sizeof(*s));
    s->samples = 1;
    s->dim = 2;
    s->colorSurface = color ? 1 : 0;
    return s;
}
} // namespace

// Empties the slot for its next use. EndRecording calls this after the display list has been built
// from the stream's bytes and the patches and has taken the called lists, because each of these is
// cleared here.
void StreamSlot::Reset()
{
    if (stream != nullptr)
        stream->ResetReadPosition();
    for (int k = 0; k < GpuPatchInfo::kKindCount; ++k)
    {
        patches.lists[k].clear();
        patches.totals[k] = 0;
    }
    notReplayable = false;
    shadersBound = false;
    std::memset(programActive, 0, sizeof(programActive));
    stencilOrMask = 0;
    calledLists.clear();
}

// ---- per-thread streams ----

namespace
{
// A function-local static is built on the first call, and C++ lets only one thread build it when
// several arrive together. The mutex guards both lists below, so a stream moves from one to the
// other in a single locked step.
Mutex& ThreadStreamMutex()
{
    static Mutex m;
    return m;
}
std::vector<StreamBuffer*> g_ThreadStreams;
std::vector<StreamBuffer*> g_HandedBackStreams;
} // namespace

void RegisterThreadStream(StreamBuffer* stream)
{
    Mutex::AutoLock lock(ThreadStreamMutex());
    g_ThreadStreams.push_back(stream);
}

// Moves a stream from the registered list to the handed-back list without destroying it. On the
// main thread nothing happens and its stream stays registered. An unknown stream, or one already
// handed back, is not found and is ignored, so it cannot enter the second list twice.
void UnregisterThreadStream(StreamBuffer* stream)
{
    if (CurrentThreadIsMainThread())
        return;
    Mutex::AutoLock lock(ThreadStreamMutex());
    auto it = std::find(g_ThreadStreams.begin(), g_ThreadStreams.end(), stream);
    if (it == g_ThreadStreams.end())
        return;
    g_HandedBackStreams.push_back(stream);
    g_ThreadStreams.erase(it);
}

size_t GetHandedBackThreadStreamCount()
{
    Mutex::AutoLock lock(ThreadStreamMutex());
    return g_HandedBackStreams.size();
}

// ---- construction and attachment ----

GfxDeviceClient::GfxDeviceClient(bool threaded, uint32_t flags, uint32_t streamSize)
    : m_CreationFlags(flags), m_Threaded(threaded), m_Serialize(threaded), m_OwnerThread(GetCurrentThreadID())
{
    // Slot 0 holds the live command stream and slot 1 the display list being recorded. Both stream
    // objects exist in either mode, but the live ring is created only for a threaded client, since
    // a direct client sends its live calls straight to the real device.
    for (StreamSlot& slot : m_Slots)
        slot.stream = NewWithLabel<StreamBuffer>(kMemGfxThread);
    if (threaded)
        m_Slots[0].stream->Create(StreamBuffer::kModeThreaded, streamSize);
    // A recording goes into a buffer that grows instead of wrapping, so an offset noted while
    // recording still points at the same bytes when the list is built.
    m_Slots[1].stream->Create(StreamBuffer::kModeGrowable, 0);
    m_CurrentSlot = &m_Slots[0];
    m_CurrentStream = m_Slots[0].stream;

    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_BuiltinValues.matrices[kBuiltinMatrixView].SetIdentity();
    m_BuiltinValues.matrices[kBuiltinMatrixProjection].SetIdentity();
    m_MatrixDirty = kMatrixDirtyAll;

    // The worker receives a pointer to the live stream, so the stream has to be set up before this
    // line. With either flag set m_Worker stays null, which is why the waiting code tests it
    // before touching a semaphore.
    if ((flags & (kGfxCreateNoRealDevice | kGfxCreateSecondary)) == 0)
        m_Worker = static_cast<GfxDeviceWorker*>(CreateGfxDeviceWorker(4, m_CurrentStream));

    // The back-buffer proxies exist from construction on, so callers can hold and bind them early.
    // Their real pointers stay null until AttachRealDevice or SetupBackBuffer supplies the
    // device's surfaces.
    ClientRenderSurface* color = NewSurfaceProxy(true);
    ClientRenderSurface* depth = NewSurfaceProxy(false);
    color->backBuffer = 1;
    depth->backBuffer = 1;
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
    // The declaration cache is shared between clients: this acquires it and the destructor
    // releases it, so the two must stay paired.
    m_DeclarationCache = &ThreadedVertexDeclarationCache::Acquire();
}

// The order of the teardown carries the meaning: the worker is told to quit and waited for, then
// the shared cache is released, then the streams are emptied, then the worker is deleted, and the
// stream objects go last.
GfxDeviceClient::~GfxDeviceClient()
{
    m_DeclarationCache->MergePending();
    DeleteDefaultBuffers();
    if (m_Threaded && m_Worker != nullptr && m_Worker->HasThread())
    {
        // Quit has to reach the live ring even if the client is destroyed in the middle of a
        // recording or while it holds thread ownership. Slot, stream and m_Serialize are therefore
        // forced back first; SubmitAndWait would not wait on any other stream.
        m_CurrentSlot = &m_Slots[0];
        m_CurrentStream = m_Slots[0].stream;
        m_Serialize = true;
        WriteId(kGfxCmd_Quit);
        SubmitAndWait();
    }
    // Commands still in the ring may name declarations: the cache goes only
    // once the worker has stopped reading.
    ThreadedVertexDeclarationCache::ReleaseShared();
    m_DeclarationCache = nullptr;
    // Only the streams' contents go here. The objects stay until the end of the destructor because
    // the worker, deleted below, was constructed with a pointer to the live one.
    for (StreamSlot& slot : m_Slots)
        slot.stream->Destroy();
    m_CurrentStream = nullptr;
    if (m_Worker != nullptr)
    {
        // The real device's back-buffer records are the real device's.
        delete m_Worker;
        m_Worker = nullptr;
    }
    DeleteDynamicVBO();
    for (auto& cache : m_StateCaches)
    {
        // State objects were placed into memory from ZZ_MALLOC_ALIGNED, so they are released with
        // ZZ_FREE under the same label, and no destructor runs for them.
        for (auto& entry : cache)
            ZZ_FREE(kMemGfxThread, entry.second);
        cache.clear();
    }
    ZZ_FREE(kMemGfxThread, m_BackBufferColor);
    ZZ_FREE(kMemGfxThread, m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    for (StreamSlot& slot : m_Slots)
        DeleteObjectWithLabel(slot.stream, kMemGfxThread);
}

GfxDeviceWorkerLink* GfxDeviceClient::GetWorker()
{
    return m_Worker;
}

// Connects the client to the device it fronts and copies the values the client answers by itself.
// The device is not owned: the destructor leaves it alone. The dynamic_cast gives null for a
// device without the threadable interface, and SetShadersMainThread then takes its plain path.
void GfxDeviceClient::AttachRealDevice(GfxDevice& real)
{
    m_Real = &real;
    m_RealThreadable = dynamic_cast<GfxThreadableDevice*>(&real);
    SetRenderer(real.GetRenderer());
    m_MaxBufferedFrames = real.GetMaxBufferedFrames();
    m_StateCacheSeed = uint32_t(real.GetStateCacheSeed());
    Proxy(m_BackBufferColor)->real = real.GetBackBufferColorSurface();
    Proxy(m_BackBufferDepth)->real = real.GetBackBufferDepthSurface();
}

// True when a thread exists that can answer a wait. Callers test this before blocking on a
// semaphore, because without a thread nobody would signal it and the wait would not end.
bool GfxDeviceClient::HasWorkerThread() const
{
    return m_Worker != nullptr && m_Worker->HasThread() && (m_CreationFlags & kGfxCreateSecondary) == 0;
}

// Publishes what has been written so far. A command that does not call this may stay unseen by the
// reader until a later command submits, which is fine for cheap state changes and not for anything
// the caller waits on.
void GfxDeviceClient::Submit()
{
    m_CurrentStream->WriteSubmitData();
}

// Each command starts with its id as 32 bits, followed by its operands. The stream carries no
// field names or types, so the reader must take the operands in the same order and with the same
// sizes; changing a write here means changing the matching read.
void GfxDeviceClient::WriteId(int id)
{
    Put<int32_t>(S(), id);
}

// Waits only when the commands went into the live ring and a worker thread exists. A recording is
// not being read while it is written, so waiting for an answer to it would block for good.
void GfxDeviceClient::SubmitAndWait()
{
    Submit();
    if (HasWorkerThread() && m_CurrentStream == m_Slots[0].stream)
        m_Worker->GetCallAndWaitSemaphore().WaitForSignal();
}

// Sends a payload in one of three forms: its address alone, a chunked write, or inline bytes. By
// address nothing is copied, so the caller must keep the memory alive and unchanged until the
// command has been executed; the other two forms let the caller reuse its memory on return.
void GfxDeviceClient::WriteDataBlock(const void* data, uint32_t size, bool byAddress)
{
    StreamBuffer& s = S();
    if (byAddress)
    {
        PutPtr(s, data);
        Submit();
        return;
    }
    // A block larger than the ring's largest chunk cannot be reserved in one piece, so it is sent
    // in several. While recording, the growable buffer takes the block whole whatever its size.
    if (size > s.GetMaxChunkSize() && m_RecordingDepth == 0)
    {
        s.WriteData(data, size, 4, kGfxStreamChunkSize);
        return;
    }
    // Publish first so the reader can make room while this waits for it.
    Submit();
    PutBytes(s, data, size);
    Submit();
}

// ---- state and matrices ----

void GfxDeviceClient::InvalidateState()
{
    // The client keeps its own copy of the matrices for its getters, so they are reset here as
    // well as on the device. Clearing one side only would make the two disagree.
    GfxDevice::InvalidateState();
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    // Only the view, projection and combined matrices are reset; the other built-in matrices keep
    // their values.
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        if (i == kBuiltinMatrixView || i == kBuiltinMatrixProjection || i == kBuiltinMatrixViewProjection)
            m_BuiltinValues.matrices[i].SetIdentity();
    m_MatrixDirty = kMatrixDirtyAll;
    if (!m_Serialize)
    {
        m_Real->InvalidateState();
        return;
    }
    WriteId(kGfxCmd_InvalidateState);
}

// Asked of the real device directly and not through the stream. Before a device is attached the
// level reads 0.
int GfxDeviceClient::GetContextLevel() const
{
    return m_Real != nullptr ? m_Real->GetContextLevel() : 0;
}

// Shows the shape of most setters below: the client's own copy is updated first, so getters answer
// without the worker, and then the call goes to the real device or into the stream. Returning a
// void call is legal C++ and here simply leaves the method early.
void GfxDeviceClient::SetMaxBufferedFrames(int count)
{
    GfxDevice::SetMaxBufferedFrames(count);
    if (!m_Serialize)
        return m_Real->SetMaxBufferedFrames(count);
    WriteId(kGfxCmd_SetMaxBufferedFrames);
    Put<int32_t>(S(), count);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    if (m_Stats.timerRunning)
    {
        // Contents are tracked only while the statistics timer runs. The color flag marks each
        // active color target; depth and stencil share one surface, so either flag marks it.
        if (clearFlags & kGfxClearColor)
            for (int i = 0; i < m_ActiveColorCount; ++i)
                SetContentsState(m_ActiveColor[i], 1);
        if (clearFlags & (kGfxClearDepth | kGfxClearStencil))
            SetContentsState(m_ActiveDepth, 1);
    }
    if (!m_Serialize)
        return m_Real->Clear(clearFlags, color, depth, stencil);
    WriteId(kGfxCmd_Clear);
    GfxCmdClear c;
    c.flags = clearFlags;
    // The record has a fixed size and no way to say that the color is missing, so a null color
    // travels as four zeros. The direct path passes the null on unchanged.
    for (int i = 0; i < 4; ++i)
        c.color[i] = color != nullptr ? color[i] : 0.0f;
    c.depth = depth;
    c.stencil = stencil;
    Put(S(), c);
    Submit();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjectionMatrix)
        return;
    // The base class may call the overridden UpdateViewProjectionMatrix during this update. The
    // flag stops that inner call from being forwarded; without it one change of this setting could
    // put two commands into the stream.
    m_InBaseUpdate = true;
    GfxDevice::SetInvertProjectionMatrix(invert);
    m_InBaseUpdate = false;
    if (!m_Serialize)
        return m_Real->SetInvertProjectionMatrix(invert);
    WriteId(kGfxCmd_SetInvertProjectionMatrix);
    Put<int32_t>(S(), invert ? 1 : 0);
}

void GfxDeviceClient::BlendBarrier()
{
    if (!m_Serialize)
        return m_Real->BlendBarrier();
    WriteId(kGfxCmd_BlendBarrier);
}

void GfxDeviceClient::SetInvertCulling(bool invert)
{
    SetInvertCullingFlag(invert);
    if (!m_Serialize)
        return m_Real->SetInvertCulling(invert);
    WriteId(kGfxCmd_SetInvertCulling);
    Put<int32_t>(S(), invert ? 1 : 0);
}

void GfxDeviceClient::SetForceCullMode(int cullMode)
{
    SetForceCullModeValue(cullMode);
    if (!m_Serialize)
        return m_Real->SetForceCullMode(cullMode);
    WriteId(kGfxCmd_SetForceCullMode);
    Put<int32_t>(S(), cullMode);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire ? 1 : 0;
    if (!m_Serialize)
        return m_Real->SetWireframe(wire);
    WriteId(kGfxCmd_SetWireframe);
    Put<int32_t>(S(), wire ? 1 : 0);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable ? 1 : 0;
    if (!m_Serialize)
        return m_Real->SetSRGBWrite(enable);
    WriteId(kGfxCmd_SetSRGBWrite);
    Put<int32_t>(S(), enable ? 1 : 0);
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    if (!m_Serialize)
        return m_Real->SetWorldMatrix(matrix);
    WriteId(kGfxCmd_SetWorldMatrix);
    // The matrix itself is copied into the stream, so the caller may change its own copy straight
    // after the call.
    Put(S(), matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_InBaseUpdate = true;
    GfxDevice::SetViewMatrix(matrix);
    m_InBaseUpdate = false;
    if (!m_Serialize)
        return m_Real->SetViewMatrix(matrix);
    WriteId(kGfxCmd_SetViewMatrix);
    Put(S(), matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (!m_Serialize)
        return m_Real->SetProjectionMatrix(matrix);
    WriteId(kGfxCmd_SetProjectionMatrix);
    Put(S(), matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    // The base's own state updates call this too; the real device repeats
    // them itself, so only the engine's calls are passed on.
    if (m_InBaseUpdate)
        return;
    if (!m_Serialize)
        return m_Real->UpdateViewProjectionMatrix();
    WriteId(kGfxCmd_UpdateViewProjectionMatrix);
}

void GfxDeviceClient::SetMirroredTransform(bool mirrored)
{
    if (!m_Serialize)
        return m_Real->SetMirroredTransform(mirrored);
    WriteId(kGfxCmd_SetMirroredTransform);
    PutByte(S(), mirrored);
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (!m_Serialize)
        return m_Real->SetViewport(rect);
    WriteId(kGfxCmd_SetViewport);
    Put(S(), rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    // Setting a rectangle also switches scissoring on; there is no separate enabling call.
    m_ScissorState = 1;
    if (!m_Serialize)
        return m_Real->SetScissorRect(rect);
    WriteId(kGfxCmd_SetScissorRect);
    Put(S(), rect);
}

void GfxDeviceClient::DisableScissor()
{
    // Only the enabled state changes. The last rectangle stays in m_Scissor and takes effect again
    // only through another SetScissorRect.
    m_ScissorState = 0;
    if (!m_Serialize)
        return m_Real->DisableScissor();
    WriteId(kGfxCmd_DisableScissor);
}

// ---- state objects ----

namespace
{
// Finds or creates the proxy for a state description. Equal descriptions return the same pointer,
// and entries stay until the client is destroyed, so callers may keep the pointer. When
// serializing, the proxy is returned before its real state exists; that works because later
// commands name the proxy and are read after the creation command.
template <class Client, class Desc, class Device, class Create>
Device* CreateState(GfxStateCache& cache, const Desc& desc, bool serialize,
                    StreamBuffer& stream, int command, Create create)
{
    std::vector<uint8_t> key = KeyOf(desc);
    auto hit = cache.find(key);
    // A hit writes no command, since the creation was already sent when the entry was made.
    if (hit != cache.end())
        return static_cast<Client*>(hit->second);
    Client* object = static_cast<Client*>(ZZ_MALLOC_ALIGNED(kMemGfxThread, sizeof(Client), 16));
    new (object) Client();
    object->sourceState = desc;
    // The entry is added before the command is written, so the next request with the same bytes
    // finds this proxy even if the reader has not yet reached the creation.
    cache.emplace(std::move(key), object);
    if (serialize)
    {
        Put<int32_t>(stream, command);
        PutPtr(stream, object);
        stream.WriteSubmitData();
    }
    else
        object->real = create(desc);
    return object;
}
} // namespace

// Each kind of state has its own cache. The keys are bare bytes without a type, so in one common
// cache a blend and a depth description with equal bytes would return each other's object.
DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return CreateState<ClientBlendState, GfxBlendState, DeviceBlendState>(
        m_StateCaches[0], state, m_Serialize, S(), kGfxCmd_CreateBlendState,
        [this](const GfxBlendState& d) { return m_Real->CreateBlendState(d); });
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return CreateState<ClientDepthState, GfxDepthState, DeviceDepthState>(
        m_StateCaches[1], state, m_Serialize, S(), kGfxCmd_CreateDepthState,
        [this](const GfxDepthState& d) { return m_Real->CreateDepthState(d); });
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return CreateState<ClientStencilState, GfxStencilState, DeviceStencilState>(
        m_StateCaches[2], state, m_Serialize, S(), kGfxCmd_CreateStencilState,
        [this](const GfxStencilState& d) { return m_Real->CreateStencilState(d); });
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return CreateState<ClientRasterState, GfxRasterState, DeviceRasterState>(
        m_StateCaches[3], state, m_Serialize, S(), kGfxCmd_CreateRasterState,
        [this](const GfxRasterState& d) { return m_Real->CreateRasterState(d); });
}

// The direct path unwraps the proxy, passing null through as null. The stream carries the proxy
// itself, because its real state may not have been created yet when this command is written;
// reading the real pointer here would be too early.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    if (!m_Serialize)
        return m_Real->SetBlendState(state != nullptr ? static_cast<const ClientBlendState*>(state)->real : nullptr);
    WriteId(kGfxCmd_SetBlendState);
    PutPtr(S(), state);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (!m_Serialize)
        return m_Real->SetRasterState(state != nullptr ? static_cast<const ClientRasterState*>(state)->real : nullptr);
    WriteId(kGfxCmd_SetRasterState);
    PutPtr(S(), state);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (!m_Serialize)
        return m_Real->SetDepthState(state != nullptr ? static_cast<const ClientDepthState*>(state)->real : nullptr);
    WriteId(kGfxCmd_SetDepthState);
    PutPtr(S(), state);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (!m_Serialize)
        return m_Real->SetStencilState(
            state != nullptr ? static_cast<const ClientStencilState*>(state)->real : nullptr, stencilRef);
    WriteId(kGfxCmd_SetStencilState);
    PutPtr(S(), state);
    Put<int32_t>(S(), stencilRef);
}

// Writes no command. The value is kept with the current slot, and EndRecording hands it to the
// display list, so it describes the stream being filled and not the whole device.
void GfxDeviceClient::SetStencilRefOrMask(uint32_t bits)
{
    GfxDevice::SetStencilRefOrMask(bits);
    m_CurrentSlot->stencilOrMask = bits;
}

// ---- textures, shaders and properties ----

void GfxDeviceClient::SetTextures(int shaderType, int count, const GfxTextureBinding* textures)
{
    if (!m_Serialize)
        return m_Real->SetTextures(shaderType, count, textures);
    WriteId(kGfxCmd_SetTextures);
    // The count goes ahead of the array because the reader needs it to know how many bindings
    // follow. The bindings are copied, so the caller's array may be temporary.
    PutPair(S(), uint32_t(shaderType), uint32_t(count));
    PutBytes(S(), textures, uint32_t(count) * uint32_t(sizeof(GfxTextureBinding)));
}

void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    // Both flags are tested, so a threaded client still writes this command while it holds thread
    // ownership and m_Serialize is off. The copy and upload methods that use the same test behave
    // alike.
    if (!m_Serialize && !m_Threaded)
        return m_Real->SetTextureParams(texture, params);
    WriteId(kGfxCmd_SetTextureParams);
    GfxCmdTextureParams r = {};
    r.texture = int32_t(texture);
    r.dimension = params.dimension;
    r.filter = params.filter;
    r.wrap = params.wrap;
    r.anisotropy = params.anisotropy;
    r.mipBias = params.mipBias;
    r.hasMipMaps = params.hasMipMaps ? 1 : 0;
    r.shadowCompare = params.shadowCompare;
    r.sRGB = params.sRGB;
    Put(S(), r);
    Submit();
}

// Sends a snapshot of the sheet, so the caller may change it right after the call. An empty sheet
// sends nothing.
void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (properties.GetPropertyCount() == 0)
        return;
    if (!m_Serialize)
        return m_Real->SetShaderPropertiesCopied(properties);
    WriteId(kGfxCmd_SetShaderPropertiesCopied);
    const size_t size = properties.GetSerializedSize();
    Put<int64_t>(S(), int64_t(size));
    // The sheet serialises itself straight into the reserved space, which avoids a temporary copy.
    // WriteBlob must fill exactly the size announced just before, or the reader would lose its
    // place in the stream.
    void* p = S().GetWritePointer(uint32_t(size), 4);
    properties.WriteBlob(p);
}

// Sends only the sheet's address. The caller must leave the sheet unchanged until the command has
// been executed, since the reader sees its contents at that time and not as they are now.
void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    if (properties.GetPropertyCount() == 0)
        return;
    if (!m_Serialize)
        return m_Real->SetShaderPropertiesShared(properties);
    // The reference is taken before the address enters the stream, so the sheet cannot disappear
    // if the caller drops its own reference meanwhile. It belongs to the command and is given up
    // on the reading side. The cast removes const only to count the reference.
    const_cast<ShaderPropertySheet&>(properties).AddRef();
    WriteId(kGfxCmd_SetShaderPropertiesShared);
    PutPtr(S(), &properties);
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const void* code, size_t codeSize,
                                              CreateGpuProgramOutput& output)
{
    // Creates the program directly when there is no worker thread to ask, or when this thread is
    // already the device's thread; posting a request and waiting there would mean waiting for
    // itself.
    if (!m_Threaded || IsRealGfxDeviceThread() || m_Worker == nullptr || !m_Worker->HasThread())
        return m_Real != nullptr ? m_Real->CreateGpuProgram(programType, code, codeSize, output) : nullptr;

    // The result, the semaphore and the caller's output are written through plain pointers held by
    // the request. This function must therefore not return before the signal arrives.
    GpuProgram* result = nullptr;
    Semaphore done;
    GpuProgramRequest* request = NewWithLabel<GpuProgramRequest>(kMemTempJobAlloc);
    request->programType = programType;
    // The resize leaves the bytes unset because the copy overwrites them. An empty program skips
    // the copy, as memcpy may not be given a null pointer even for zero bytes.
    request->code.resize_uninitialized(codeSize);
    if (codeSize != 0)
        std::memcpy(request->code.data(), code, codeSize);
    request->output = &output;
    request->result = &result;
    request->done = &done;
    // The request is queued before the reader is woken by either path below. The other order could
    // wake it while the queue is still empty and leave this thread waiting.
    m_Worker->PostGpuProgramRequest(request);
    StreamBuffer& ring = *m_Slots[0].stream;
    if (GetCurrentThreadID() == m_OwnerThread)
    {
        // Goes to the main ring even while a list records: a request must
        // not wait on a replay that may never come.
        Put<int32_t>(ring, kGfxCmd_CreateQueuedGpuPrograms);
        ring.WriteSubmitData();
    }
    else
    {
        // Only the owner writes the ring; the worker serves the queue when
        // idle and before each command.
        ring.WakeReaderIfWaiting();
    }
    done.WaitForSignal();
    // The requester frees the request, and only after the signal, because the other side reads the
    // code and writes the results through it until then.
    DeleteObjectWithLabel(request, kMemTempJobAlloc);
    return result;
}

void GfxDeviceClient::SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                                           GpuProgramParamSet* const params[kShaderTypeCount],
                                           const ShaderPropertySheet* properties)
{
    StreamSlot& slot = *m_CurrentSlot;
    // The active flags belong to the slot and are rebuilt from nothing on each call, so a stage
    // without a program now reports inactive even if it had one before. IsShaderActive reads them,
    // and EndRecording passes them to the display list.
    std::memset(slot.programActive, 0, sizeof(slot.programActive));
    GfxCmdShaders record = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        GpuProgram* program = programs != nullptr ? programs[stage] : nullptr;
        if (program == nullptr)
            continue;
        record.programs[stage] = program;
        record.params[stage] = params != nullptr ? params[stage] : nullptr;
        // A program marks its stage only when its own stage agrees with the index it was passed
        // at. One that reports stage 6 marks entries 1 and 2 instead, whichever index it came in
        // at.
        if (program->GetStage() == stage)
            slot.programActive[stage] = 1;
        if (program->GetStage() == 6)
            slot.programActive[1] = slot.programActive[2] = 1;
    }
    slot.shadersBound = true;

    if (m_Serialize)
    {
        WriteId(kGfxCmd_SetShadersMainThread);
        Put(S(), record);
        // After the fixed record comes one length and one value block for each program that is not
        // null, in stage order. The reader finds out from the record which blocks to expect, so a
        // program without parameters must still send a length of 0.
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            if (record.programs[stage] == nullptr)
                continue;
            // The scratch buffer is shared by the stages and keeps its memory between calls; it
            // has to be emptied here or the values of the previous stage would be sent again.
            m_ValueScratch.clear();
            bool unpatchable = false;
            StreamBuffer& s = S();
            // The block follows its 4-byte length item; patch offsets are
            // offsets in the recording buffer, which never wraps.
            const uint64_t blockAt = s.GetWriterTotal() + 4;
            // While recording, WriteValues also notes where values sit in the block, so that they
            // can be replaced when the list is called with other properties. A live command runs
            // once and passes no patch list.
            if (record.params[stage] != nullptr)
                record.params[stage]->WriteValues(properties, nullptr, m_ValueScratch,
                                                  m_RecordingDepth > 0 ? blockAt : 0,
                                                  m_RecordingDepth > 0 ? &slot.patches : nullptr, &unpatchable, this);
            const uint32_t size = uint32_t(m_ValueScratch.size());
            Put<int32_t>(s, int32_t(size));
            PutBytes(s, m_ValueScratch.data(), size);
            // One value that cannot be patched rules out replay of the whole recording.
            // EndRecording then plays the list a single time and reports failure.
            if (m_RecordingDepth > 0 && unpatchable)
                slot.notReplayable = true;
        }
        return;
    }
    if (m_RealThreadable != nullptr)
    {
        // Build the six blocks as the worker would receive them.
        std::vector<uint8_t> blocks[kShaderTypeCount];
        const uint8_t* pointers[kShaderTypeCount] = {};
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            if (record.programs[stage] == nullptr || record.params[stage] == nullptr)
                continue;
            // The blocks are local vectors, so their pointers are good only until the call below
            // returns. A stage without a program or parameter set keeps a null pointer.
            record.params[stage]->WriteValues(properties, nullptr, blocks[stage], 0, nullptr, nullptr, this);
            pointers[stage] = blocks[stage].data();
        }
        GpuProgram* progs[kShaderTypeCount];
        GpuProgramParamSet* sets[kShaderTypeCount];
        std::memcpy(progs, record.programs, sizeof(progs));
        std::memcpy(sets, record.params, sizeof(sets));
        m_RealThreadable->SetShadersThreadable(progs, sets, pointers);
    }
    else
        m_Real->SetShadersMainThread(programs, params, properties);
}

bool GfxDeviceClient::IsShaderActive(int shaderType) const
{
    return shaderType >= 0 && shaderType < kShaderTypeCount && m_CurrentSlot->programActive[shaderType] != 0;
}

void GfxDeviceClient::DestroySubProgram(void* subProgram)
{
    // A command that destroys something may run only once: replaying the list would destroy the
    // same object a second time.
    MarkNotReplayable();
    if (!m_Serialize)
        return m_Real->DestroySubProgram(subProgram);
    WriteId(kGfxCmd_DestroySubProgram);
    PutPtr(S(), subProgram);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    // Handled directly under the same thread conditions that let CreateGpuProgram bypass the
    // queue. Otherwise the deletion goes through the stream, behind the earlier commands that may
    // still use the program.
    if (!m_Threaded || IsRealGfxDeviceThread())
    {
        if (m_Real != nullptr)
            m_Real->DestroyGpuProgram(program);
        return;
    }
    MarkNotReplayable();
    WriteId(kGfxCmd_DestroyGpuProgram);
    PutPtr(S(), program);
}

void GfxDeviceClient::UpdateConstantBuffer(int id, int size, const void* data)
{
    if (!m_Serialize)
        return m_Real->UpdateConstantBuffer(id, size, data);
    WriteId(kGfxCmd_UpdateConstantBuffer);
    GfxCmdConstantBuffer r = {};
    r.id = id;
    r.size = size;
    // The flag tells the reader whether a block follows the record. Without data the size still
    // travels, but the reader must not try to consume any bytes.
    r.dataFollows = data != nullptr ? 1 : 0;
    Put(S(), r);
    if (data != nullptr)
        PutBytes(S(), data, uint32_t(size));
}

// ---- buffers and draws ----

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    // The proxy can be used as soon as this returns, although in serialized mode it has no real
    // buffer yet. Later commands carry the proxy's address and are read after the creation, so
    // stream order settles it.
    ThreadedBuffer* b = NewWithLabel<ThreadedBuffer>(kMemGfxThread, GfxBuffer::kIndexBuffer);
    RegisterBuffer(b);
    if (m_Serialize)
    {
        WriteId(kGfxCmd_CreateIndexBuffer);
        PutPtr(S(), b);
        Submit();
    }
    else
        b->real = m_Real->CreateIndexBuffer();
    return b;
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    ThreadedBuffer* b = NewWithLabel<ThreadedBuffer>(kMemGfxThread, GfxBuffer::kVertexBuffer);
    RegisterBuffer(b);
    if (m_Serialize)
    {
        WriteId(kGfxCmd_CreateVertexBuffer);
        PutPtr(S(), b);
        Submit();
    }
    else
        b->real = m_Real->CreateVertexBuffer();
    return b;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                                   uint32_t flags)
{
    ThreadedBuffer* b = static_cast<ThreadedBuffer*>(buffer);
    // Usage, mode and size are noted on the proxy at once. BeginBufferWrite depends on that size
    // when asked for the whole buffer, possibly long before the reader gets to this command.
    b->usage = usage;
    b->mode = mode;
    b->SetSize(size);
    if (!m_Serialize)
        return m_Real->UpdateBuffer(b->real, usage, mode, size, data, flags);
    WriteId(kGfxCmd_UpdateBuffer);
    GfxCmdUpdateBuffer r = {};
    r.buffer = b;
    r.usage = usage;
    r.mode = mode;
    r.size = size;
    r.flags = flags;
    r.dataFollows = data != nullptr ? 1 : 0;
    Put(S(), r);
    // Bit 0 of the flags sends the data by address, and the caller must then keep it alive until
    // the command has run. Without that bit the bytes are copied into the stream.
    if (data != nullptr)
        WriteDataBlock(data, size, (flags & 1) != 0);
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    ThreadedBuffer* b = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialize)
        return m_Real->BeginBufferWrite(b->real, offset, size);
    // Zero offset with zero size means the whole buffer: after an update to 4096 bytes the staging
    // block has 4096 bytes. The size comes from the proxy, not from the real buffer.
    if (offset == 0 && size == 0)
        size = b->GetSize();
    // The caller writes into separate staging memory that does not hold the buffer's present
    // contents. A zero size still allocates one byte. The proxy remembers a single block, so each
    // begin has to be closed by EndBufferWrite before the next one on the same buffer.
    b->staging = ZZ_MALLOC_ALIGNED(kMemGfxThread, size != 0 ? size : 1, 32);
    b->stagingOffset = offset;
    b->stagingSize = size;
    return b->staging;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    ThreadedBuffer* b = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialize)
        return m_Real->EndBufferWrite(b->real, bytesWritten);
    // Only the bytes reported as written are sent. A write begun at offset 256 with size 1024 and
    // ended with 100 sends offset 256, length 100 and the first 100 staging bytes; ending with 0
    // drops the write without a command.
    if (bytesWritten != 0 && b->staging != nullptr)
    {
        WriteId(kGfxCmd_EndBufferWrite);
        GfxCmdEndBufferWrite r;
        r.buffer = b;
        r.offset = b->stagingOffset;
        r.length = bytesWritten;
        Put(S(), r);
        WriteDataBlock(b->staging, bytesWritten, false);
    }
    // The staging block can go at once because the data was sent by copy. Sending it by address
    // would leave the reader with freed memory.
    ZZ_FREE(kMemGfxThread, b->staging);
    b->staging = nullptr;
    b->stagingOffset = 0;
    b->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* b = static_cast<ThreadedBuffer*>(buffer);
    UnregisterBuffer(b);
    // When serializing, the proxy is passed over to the reading side, since commands still in the
    // stream may name it. The caller must treat the pointer as gone from here on; only the direct
    // path deletes the proxy itself.
    if (m_Serialize)
    {
        WriteId(kGfxCmd_DeleteBuffer);
        PutPtr(S(), b);
        Submit();
        return;
    }
    if (b->real != nullptr)
        m_Real->DeleteBuffer(b->real);
    DeleteObjectWithLabel(b, kMemGfxThread);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    // The returned declaration belongs to the shared cache, not to one device. The direct draw
    // path turns it into the real device's own declaration at the time of use.
    return m_DeclarationCache->GetVertexDeclaration(layout);
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
{
    BeforeDrawCall();
    if (streams == nullptr)
        streamCount = 0;
    // Tests the thread mode, not m_Serialize, so a threaded client writes its draws to the stream
    // even while it holds thread ownership.
    if (!m_Threaded)
    {
        VertexStreamSource real[16];
        // The local array has 16 entries: a count of 20 is cut to 16 and a negative one becomes 0.
        const int n = std::clamp(streamCount, 0, 16);
        for (int i = 0; i < n; ++i)
            real[i] = VertexStreamSource{RealBuffer(streams[i].buffer), streams[i].stride};
        return m_Real->DrawBuffers(RealBuffer(indexBuffer), real, n, ranges, rangeCount,
                                   ResolveVertexDeclaration(*m_Real, declaration));
    }
    WriteId(kGfxCmd_DrawBuffers);
    // The record is followed by the stream entries and then the ranges, and its two counts tell
    // the reader how many of each to take. All are copied, so the caller's arrays need not outlive
    // the call.
    GfxCmdDrawBuffers r = {};
    r.indexBuffer = indexBuffer;
    r.streamCount = streamCount;
    r.rangeCount = rangeCount;
    r.declaration = declaration;
    Put(S(), r);
    for (int i = 0; i < streamCount; ++i)
    {
        GfxCmdVertexStream v = {};
        v.buffer = streams[i].buffer;
        v.stride = int32_t(streams[i].stride);
        Put(S(), v);
    }
    for (int i = 0; i < rangeCount; ++i)
    {
        GfxCmdDrawRange d = {};
        d.range = ranges[i];
        Put(S(), d);
    }
    Submit();
}

// ---- geometry jobs and batching ----

void GfxDeviceClient::ScheduleGeometryJobs(JobFunc jobFunction, const GeometryJobBufferRecord* records, int count)
{
    if (!m_Threaded)
    {
        // The real device maps the real buffers.
        dynamic_array<GeometryJobBufferRecord> real(kMemTempAlloc);
        // The buffers are swapped for the real ones in a copy, because the caller's records are
        // const and must go on naming the proxies.
        real.assign(records, records + count);
        for (GeometryJobBufferRecord& r : real)
        {
            r.vertexBuffer = RealBuffer(r.vertexBuffer);
            r.indexBuffer = RealBuffer(r.indexBuffer);
        }
        return m_Real->ScheduleGeometryJobs(jobFunction, real.data(), count);
    }
    WriteId(kGfxCmd_ScheduleGeometryJobs);
    PutPtr(S(), reinterpret_cast<const void*>(jobFunction));
    Put<int32_t>(S(), count);
    // The records enter the stream as raw bytes, so their size is part of the format: three of
    // them take 144 bytes. A change of the struct stops the build here before the reader can get
    // out of step.
    static_assert(sizeof(GeometryJobBufferRecord) == 48, "geometry job records are 48 bytes");
    for (int i = 0; i < count; ++i)
        Put(S(), records[i]);
    Submit();
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(JobForEachFunc jobFunction, JobFunc finishFunction,
                                                     DynamicVBOGeometryJobHeader& header, int topology,
                                                     DynamicVBOChunkHandle* outChunk)
{
    if (!m_Threaded)
        return m_Real->ScheduleDynamicVBOGeometryJobs(jobFunction, finishFunction, header, topology, outChunk);
    // The caller may pass no place for the handle, but the command needs one anyway, so a local
    // stands in for it.
    DynamicVBOChunkHandle local;
    DynamicVBOChunkHandle& chunk = outChunk != nullptr ? *outChunk : local;
    // The client makes up the handle itself and sends the same one in the command. The caller can
    // therefore draw with the chunk in later commands without waiting for the worker to allocate
    // it.
    chunk = static_cast<ThreadedDynamicVBO&>(GetDynamicVBO()).MakeChunkIdentity();
    WriteId(kGfxCmd_ScheduleDynamicVBOGeometryJobs);
    PutPtr(S(), reinterpret_cast<const void*>(jobFunction));
    PutPtr(S(), reinterpret_cast<const void*>(finishFunction));
    Put<int32_t>(S(), header.count);
    // The header goes by address, so it must stay alive after this method returns, until the work
    // that uses it is over.
    PutPtr(S(), &header);
    Put<int32_t>(S(), topology);
    Put(S(), ToCommandHandle(chunk));
    Submit();
}

void GfxDeviceClient::EndGeometryJob(GeometryJobFence fence)
{
    // The low 24 bits of a fence are its slot and the full value is compared with the handle
    // stored there. Example: 0x02000005 names slot 5; if that slot now holds 0x03000005, the old
    // fence is stale and ignored. Zero means no fence.
    const uint32_t index = fence & 0x00FFFFFFu;
    if (fence == 0 || index >= m_FenceHandles.size() || !m_FenceLive[index] || m_FenceHandles[index] != fence)
        return;
    // The slot goes to the head of a free list linked by index, so it will be the first one to be
    // reused. Clearing the live mark makes a second end of the same fence do nothing.
    m_FenceLive[index] = 0;
    m_FenceFreeNext[index] = m_FenceFreeHead;
    m_FenceFreeHead = int32_t(index);
    if (!m_Threaded)
        return m_Real->EndGeometryJob(fence);
    WriteId(kGfxCmd_EndGeometryJob);
    Put<uint32_t>(S(), index);
}

void GfxDeviceClient::EndAllGeometryJobs()
{
    // Slots that are already free must be skipped: linking one in a second time would put a loop
    // into the free list.
    for (size_t i = 0; i < m_FenceHandles.size(); ++i)
        if (m_FenceLive[i])
        {
            m_FenceLive[i] = 0;
            m_FenceFreeNext[i] = m_FenceFreeHead;
            m_FenceFreeHead = int32_t(i);
        }
    if (!m_Threaded)
        return m_Real->EndAllGeometryJobs();
    WriteId(kGfxCmd_EndAllGeometryJobs);
    Submit();
}

void GfxDeviceClient::BeginDynamicBatching(const void* channelInfo, uint32_t channelMask, uint32_t stride,
                                           VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                                           int topology)
{
    if (!m_Threaded)
        return m_Real->BeginDynamicBatching(channelInfo, channelMask, stride,
                                            ResolveVertexDeclaration(*m_Real, declaration), vertexCount, indexCount,
                                            topology);
    WriteId(kGfxCmd_BeginDynamicBatching);
    GfxCmdBeginDynamicBatching r = {};
    // Only the first 4 bytes behind the pointer are copied; without a pointer the field stays
    // zero.
    if (channelInfo != nullptr)
        std::memcpy(&r.channelInfo, channelInfo, 4);
    r.channelMask = channelMask;
    r.stride = stride;
    r.declaration = declaration;
    r.vertexCount = vertexCount;
    r.indexCount = indexCount;
    r.topology = topology;
    Put(S(), r);
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const void* vertices, uint32_t firstVertex,
                                       uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                       uint32_t meshFlags)
{
    if (!m_Threaded)
        return m_Real->DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, meshFlags);
    WriteId(kGfxCmd_DynamicBatchMesh);
    GfxCmdDynamicBatchMesh r = {};
    r.matrix = matrix;
    // The matrix is copied, but vertices and indices travel as addresses. Both arrays must stay
    // valid and unchanged until this command has run, which is later than the return of this call.
    r.vertices = vertices;
    r.firstVertex = firstVertex;
    r.vertexCount = vertexCount;
    r.indices = indices;
    r.indexCount = indexCount;
    r.meshFlags = meshFlags;
    Put(S(), r);
    Submit();
}

void GfxDeviceClient::EndDynamicBatching(int transformType)
{
    if (!m_Threaded)
        return m_Real->EndDynamicBatching(transformType);
    WriteId(kGfxCmd_EndDynamicBatching);
    Put<int32_t>(S(), transformType);
    Submit();
}

void GfxDeviceClient::RecordSetPassCall()
{
    GfxDevice::RecordSetPassCall();
    if (!m_Threaded)
        return m_Real->RecordSetPassCall();
    WriteId(kGfxCmd_RecordSetPassCall);
}

void GfxDeviceClient::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (!m_Threaded)
        return m_Real->ReleaseSharedMeshData(data);
    // The release goes through the stream so that it runs after the earlier commands that use the
    // data; releasing at once could free memory the worker is still reading. The texture and async
    // header variants below work the same way.
    WriteId(kGfxCmd_ReleaseSharedMeshData);
    PutPtr(S(), data);
}

void GfxDeviceClient::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    if (!m_Threaded)
        return m_Real->ReleaseSharedTextureData(data);
    WriteId(kGfxCmd_ReleaseSharedTextureData);
    PutPtr(S(), data);
}

void GfxDeviceClient::ReleaseAsyncCommandHeader(ThreadSharedObject* header)
{
    if (!m_Threaded)
        return m_Real->ReleaseAsyncCommandHeader(header);
    WriteId(kGfxCmd_ReleaseAsyncCommandHeader);
    PutPtr(S(), header);
}

// ---- skinning ----

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* p = NewWithLabel<ThreadedGPUSkinPoseBuffer>(kMemGfxThread);
    if (m_Threaded)
    {
        WriteId(kGfxCmd_CreateGPUSkinPoseBuffer);
        PutPtr(S(), p);
        Submit();
    }
    else
        p->real = m_Real->CreateGPUSkinPoseBuffer();
    return p;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedGPUSkinPoseBuffer* p = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    // As with buffers, the proxy is left to the reading side once its deletion has been written,
    // because earlier skinning commands may still refer to it.
    if (m_Threaded)
    {
        WriteId(kGfxCmd_DeleteGPUSkinPoseBuffer);
        PutPtr(S(), p);
        Submit();
        return;
    }
    if (p->real != nullptr)
        m_Real->DeleteGPUSkinPoseBuffer(p->real);
    DeleteObjectWithLabel(p, kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    ThreadedGPUSkinPoseBuffer* p = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    // The proxy notes the bone count right away, so it is known before the command has run.
    p->boneCount = boneCount;
    if (!m_Threaded)
        return m_Real->UpdateSkinPoseBuffer(p->real, bones, boneCount);
    WriteId(kGfxCmd_UpdateSkinPoseBuffer);
    PutPtr(S(), p);
    Put<int32_t>(S(), boneCount);
    // A matrix is 16 floats or 64 bytes, so 30 bones send 1920. The block is copied, so the
    // animation code may overwrite its matrices right after this call.
    WriteDataBlock(bones, uint32_t(boneCount) * 64u, false);
}

void GfxDeviceClient::SkinOnGPU(GfxBuffer* source, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                                const GPUSkinningInfo* info)
{
    if (!m_Threaded)
        return m_Real->SkinOnGPU(RealBuffer(source), RealPose(pose), RealBuffer(destination), info);
    WriteId(kGfxCmd_SkinOnGPU);
    GfxCmdSkinOnGPU r = {};
    r.source = source;
    r.pose = pose;
    r.destination = destination;
    // The skinning info travels by address, unlike the matrices of the pose, so it must stay alive
    // until the command has run.
    r.info = info;
    Put(S(), r);
    Submit();
}

// ---- render surfaces ----

void GfxDeviceClient::SetContentsState(RenderSurfaceBase* surface, uint32_t state)
{
    // The state lives on the proxy and is not sent to the device. It is set to 0 after a present
    // or discard, 1 after a clear, 2 after a draw, and 3 when a surface with a state other than 0
    // stops being bound.
    if (surface != nullptr)
        Proxy(surface)->contentsState = state;
}

void GfxDeviceClient::SetActiveContentsState(uint32_t state)
{
    for (int i = 0; i < m_ActiveColorCount && i < kMaxSupportedRenderTargets; ++i)
        SetContentsState(m_ActiveColor[i], state);
    SetContentsState(m_ActiveDepth, state);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (!m_Serialize)
        return m_Real->ResolveColorSurface(RealSurface(source), RealSurface(destination));
    WriteId(kGfxCmd_ResolveColorSurface);
    PutPtr(S(), source);
    PutPtr(S(), destination);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (!m_Serialize)
        return m_Real->ResolveDepthIntoTexture(RealSurface(color), RealSurface(depth));
    WriteId(kGfxCmd_ResolveDepthIntoTexture);
    GfxCmdSurfacePair r = {color, depth};
    Put(S(), r);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    SetContentsState(surface, 0);
    if (!m_Serialize)
    {
        // The real device takes the pointer by reference, so it is given a local variable.
        // Whatever it does to that, the caller's proxy pointer stays as it was.
        RenderSurfaceBase* real = RealSurface(surface);
        return m_Real->DiscardContents(real);
    }
    WriteId(kGfxCmd_DiscardContents);
    PutPtr(S(), surface);
}

void GfxDeviceClient::IgnoreNextUnresolveOnCurrentRenderTarget()
{
    // No command is written: marking the bound targets as empty on the client is the whole effect.
    SetActiveContentsState(0);
}

void GfxDeviceClient::IgnoreNextUnresolveOnRS(RenderSurfaceBase* surface)
{
    SetContentsState(surface, 0);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : nullptr;
}

int GfxDeviceClient::GetCurrentTargetWidth() const
{
    const ClientRenderSurface* s = static_cast<const ClientRenderSurface*>(m_ActiveColor[0]);
    if (s == nullptr)
        return 0;
    // A new proxy has a width of 0, as the back buffer's has until a description is copied into
    // it. The size is then read straight from the real surface, if there is one; with no bound
    // color target the answer is 0.
    if (s->width == 0 && s->real != nullptr)
        return s->real->width;
    return s->width;
}

int GfxDeviceClient::GetCurrentTargetHeight() const
{
    const ClientRenderSurface* s = static_cast<const ClientRenderSurface*>(m_ActiveColor[0]);
    if (s == nullptr)
        return 0;
    if (s->height == 0 && s->real != nullptr)
        return s->real->height;
    return s->height;
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (!m_Serialize)
        m_Real->SetBackBufferColorDepthSurface(RealSurface(color), RealSurface(depth));
    else
    {
        WriteId(kGfxCmd_SetBackBufferColorDepthSurface);
        PutPtr(S(), color);
        PutPtr(S(), depth);
        Submit();
    }
    // Everything but the real pointer.
    if (color != nullptr && color != m_BackBufferColor)
        std::memcpy(m_BackBufferColor, color, sizeof(RenderSurfaceBase));
    if (depth != nullptr && depth != m_BackBufferDepth)
        std::memcpy(m_BackBufferDepth, depth, sizeof(RenderSurfaceBase));
    // Set after the copies above, since they bring in the flag of the source surface along with
    // the rest.
    m_BackBufferColor->backBuffer = 1;
    m_BackBufferDepth->backBuffer = 1;
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool color)
{
    ClientRenderSurface* s = NewSurfaceProxy(color);
    if (m_Serialize)
    {
        WriteId(kGfxCmd_AllocRenderSurface);
        PutPtr(S(), s);
        PutByte(S(), color);
    }
    else
        s->real = m_Real->AllocRenderSurface(color);
    return s;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The proxy is not freed here when serializing: commands written earlier may still carry its
    // address, so its memory is left to the side that reads this command.
    if (m_Serialize)
    {
        WriteId(kGfxCmd_DeallocRenderSurface);
        PutPtr(S(), surface);
        return;
    }
    if (RealSurface(surface) != nullptr)
        m_Real->DeallocRenderSurface(RealSurface(surface));
    ZZ_FREE(kMemGfxThread, surface);
}

bool GfxDeviceClient::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int colorFormat)
{
    if (m_Serialize)
    {
        WriteId(kGfxCmd_CreateColorSurfacePlatform);
        PutPtr(S(), surface);
        Put<int32_t>(S(), colorFormat);
        // Reports success before the creation has been tried, because the caller is not made to
        // wait. Only the direct path can return the real outcome.
        return true;
    }
    RenderSurfaceBase* real = RealSurface(surface);
    // Size and format settings were made on the proxy, so the common part is copied to the real
    // surface before the device reads it. Only the base struct is copied; the proxy's extra fields
    // lie behind it.
    std::memcpy(real, surface, sizeof(RenderSurfaceBase));
    const bool ok = m_Real->CreateColorSurfacePlatform(real, colorFormat);
    if (!ok)
    {
        // Both copies are marked on failure, so that neither side later takes the surface for one
        // with objects behind it.
        real->flags |= kSurfaceNoAPIObjects;
        surface->flags |= kSurfaceNoAPIObjects;
    }
    return ok;
}

bool GfxDeviceClient::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    if (m_Serialize)
    {
        WriteId(kGfxCmd_CreateDepthSurfacePlatform);
        PutPtr(S(), surface);
        Put<int32_t>(S(), depthFormat);
        return true;
    }
    RenderSurfaceBase* real = RealSurface(surface);
    // The proxy's settings go over first, as for color surfaces, and a failure below is marked on
    // both copies for the same reason.
    std::memcpy(real, surface, sizeof(RenderSurfaceBase));
    const bool ok = m_Real->CreateDepthSurfacePlatform(real, depthFormat);
    if (!ok)
    {
        real->flags |= kSurfaceNoAPIObjects;
        surface->flags |= kSurfaceNoAPIObjects;
    }
    return ok;
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (!m_Serialize)
        return m_Real->DestroyRenderSurfacePlatform(RealSurface(surface));
    WriteId(kGfxCmd_DestroyRenderSurfacePlatform);
    PutPtr(S(), surface);
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // Aliasing a surface to itself is a no-op, and must not reach the memcpy below, whose ranges
    // may not overlap.
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    ClientRenderSurface* d = Proxy(destination);
    const ClientRenderSurface* s = static_cast<const ClientRenderSurface*>(source);
    std::memcpy(d, s, sizeof(RenderSurfaceBase));
    // These two fields lie outside the copied base part. The real pointer is deliberately not
    // copied: each proxy goes on naming its own real surface, and the device makes those two
    // aliases.
    d->word = s->word;
    d->contentsState = s->contentsState;
    if (!m_Serialize)
        return m_Real->AliasRenderSurfacePlatform(d->real, s->real);
    WriteId(kGfxCmd_AliasRenderSurfacePlatform);
    PutPtr(S(), destination);
    PutPtr(S(), source);
}

void GfxDeviceClient::AliasTextureToRenderSurface(RenderSurfaceBase* surface, TextureID texture)
{
    if (!m_Serialize)
    {
        RenderSurfaceBase* real = RealSurface(surface);
        // The real surface takes over the proxy's description before the texture is attached to
        // it, since the proxy is where the engine has set it.
        std::memcpy(real, surface, sizeof(RenderSurfaceBase));
        return m_Real->AliasTextureToRenderSurface(real, texture);
    }
    WriteId(kGfxCmd_AliasTextureToRenderSurface);
    PutPtr(S(), surface);
    Put<int32_t>(S(), int32_t(texture));
}

bool GfxDeviceClient::IsRenderTextureSizeSupported(int width, int height) const
{
    // Asked of the real device without going through the stream; until one is attached the base
    // class answers.
    return m_Real != nullptr ? m_Real->IsRenderTextureSizeSupported(width, height)
                             : GfxDevice::IsRenderTextureSizeSupported(width, height);
}

void GfxDeviceClient::SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t bits, uint32_t keepMask)
{
    if (!m_Serialize)
        return m_Real->SetRenderSurfaceFlags(RealSurface(surface), bits, keepMask);
    WriteId(kGfxCmd_SetRenderSurfaceFlags);
    GfxCmdSurfaceFlags r = {surface, bits, keepMask};
    Put(S(), r);
}

void GfxDeviceClient::SetRenderTargets(const RenderSurfaceSetup& setup)
{
    if (m_Stats.timerRunning)
    {
        // Runs before the active list is replaced, because it needs the old bindings. Old and new
        // targets are compared index by index: going from two targets to the first alone leaves
        // the first as it is and sets the second to 3, provided it held something.
        for (int i = 0; i < m_ActiveColorCount && i < kMaxSupportedRenderTargets; ++i)
        {
            RenderSurfaceBase* old = m_ActiveColor[i];
            if (old != nullptr && (i >= setup.colorCount || setup.color[i] != old) && Proxy(old)->contentsState != 0)
                Proxy(old)->contentsState = 3;
        }
        if (m_ActiveDepth != nullptr && m_ActiveDepth != setup.depth && Proxy(m_ActiveDepth)->contentsState != 0)
            Proxy(m_ActiveDepth)->contentsState = 3;
    }
    // Entries past the count are set to null, so GetActiveRenderColorSurface cannot return a
    // target of the previous setup.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = setup.colorCount;
    RenderSurfaceBase* c0 = m_ActiveColor[0];
    // The back buffer is exempt, as its proxy may not know its size. A mismatch is only logged;
    // the targets are bound all the same.
    if (c0 != nullptr && !c0->backBuffer && setup.depth != nullptr &&
        (c0->width != setup.depth->width || c0->height != setup.depth->height))
        WriteLogMessage("Dimensions of color surface does not match dimensions of depth surface", 0, "", 0, kLogError);

    if (m_Serialize)
    {
        WriteId(kGfxCmd_SetRenderTargets);
        GfxCmdRenderTargets r = {};
        // The whole fixed array is copied and the count travels beside it, so the record has the
        // same size for any number of targets.
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
            r.color[i] = setup.color[i];
        r.depth = setup.depth;
        r.colorCount = setup.colorCount;
        r.mipLevel = setup.mipLevel;
        r.cubemapFace = setup.cubemapFace;
        r.depthSlice = setup.depthSlice;
        r.loadFlags = setup.loadFlags;
        r.storeFlags = setup.storeFlags;
        Put(S(), r);
        Submit();
        return;
    }
    RenderSurfaceSetup real = setup;
    for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceBase* r = RealSurface(setup.color[i]);
        // A proxy without a real surface, or a null entry, falls back to the device's back buffer.
        // The setup is changed in a copy, so the caller's keeps its proxies.
        real.color[i] = r != nullptr ? r : m_Real->GetBackBufferColorSurface();
    }
    RenderSurfaceBase* d = RealSurface(setup.depth);
    real.depth = d != nullptr ? d : m_Real->GetBackBufferDepthSurface();
    m_LastRenderTarget[0] = setup.mipLevel;
    m_LastRenderTarget[1] = setup.cubemapFace;
    m_LastRenderTarget[2] = setup.depthSlice;
    m_Real->SetRenderTargetsAndRecord(real);
}

// ---- textures ----

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension)
{
    if (!m_Serialize)
        return m_Real->RegisterNativeTexture(texture, nativeTexture, dimension);
    WriteId(kGfxCmd_RegisterNativeTexture);
    GfxCmdNativeTexture r = {};
    r.texture = texture;
    r.native = nativeTexture;
    r.dimension = dimension;
    Put(S(), r);
    Submit();
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (!m_Serialize)
        return m_Real->UnregisterNativeTexture(texture);
    WriteId(kGfxCmd_UnregisterNativeTexture);
    Put<int32_t>(S(), int32_t(texture));
    Submit();
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                      int height, int format, int mipCount, uint32_t uploadFlags, int usage,
                                      int colorSpace)
{
    MarkNotReplayable();
    if (!m_Serialize && !m_Threaded)
        return m_Real->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                       uploadFlags, usage, colorSpace);
    WriteId(kGfxCmd_UploadTexture2D);
    GfxCmdUploadTexture2D r = {int32_t(texture), dimension, dataSize, width, height, format, mipCount,
                               uploadFlags,      usage,     colorSpace};
    Put(S(), r);
    // Bit 0 of the upload flags sends the pixels by address, and the caller must then keep them
    // until the upload has run. The other whole-texture uploads below treat the bit alike;
    // UploadTextureSubData2D has no such choice and copies.
    WriteDataBlock(data, uint32_t(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                             int y, int width, int height, int format, int colorSpace)
{
    MarkNotReplayable();
    if (!m_Serialize && !m_Threaded)
        return m_Real->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format,
                                              colorSpace);
    WriteId(kGfxCmd_UploadTextureSubData2D);
    GfxCmdUploadTextureSub r = {int32_t(texture), dataSize, mipLevel, x, y, width, height, format, colorSpace};
    Put(S(), r);
    WriteDataBlock(data, uint32_t(dataSize), false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                                        int size, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    MarkNotReplayable();
    if (!m_Serialize && !m_Threaded)
        return m_Real->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags,
                                         colorSpace);
    WriteId(kGfxCmd_UploadTextureCube);
    // Cube and 3D uploads share one record whose last six integers mean different things. Here
    // they are face size, edge size, format, mip count, flags and color space, and the command id
    // tells the reader which meaning holds.
    GfxCmdUploadTextureCube3D r = {int32_t(texture), dataSize,
                                   {faceDataSize, size, format, mipCount, int32_t(uploadFlags), colorSpace}};
    Put(S(), r);
    WriteDataBlock(data, uint32_t(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                      int depth, int format, int mipCount, uint32_t uploadFlags)
{
    MarkNotReplayable();
    if (!m_Serialize && !m_Threaded)
        return m_Real->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
    WriteId(kGfxCmd_UploadTexture3D);
    GfxCmdUploadTextureCube3D r = {int32_t(texture), dataSize,
                                   {width, height, depth, format, mipCount, int32_t(uploadFlags)}};
    Put(S(), r);
    WriteDataBlock(data, uint32_t(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (!m_Serialize)
        return m_Real->DeleteTexture(texture);
    WriteId(kGfxCmd_DeleteTexture);
    Put<int32_t>(S(), int32_t(texture));
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width,
                                           int height, int elementCount, int format, int mipCount,
                                           uint32_t uploadFlags, int colorSpace)
{
    MarkNotReplayable();
    if (!m_Serialize && !m_Threaded)
        return m_Real->UploadTexture2DArray(texture, data, elementSize, width, height, elementCount, format, mipCount,
                                            uploadFlags, colorSpace);
    WriteId(kGfxCmd_UploadTexture2DArray);
    GfxCmdUploadTexture2DArray r = {};
    r.texture = int32_t(texture);
    r.elementSize = int64_t(elementSize);
    r.width = width;
    r.height = height;
    r.elementCount = elementCount;
    r.format = format;
    r.mipCount = mipCount;
    r.uploadFlags = uploadFlags;
    r.colorSpace = colorSpace;
    Put(S(), r);
    // The size given is that of one element, so the block is the product: 4 elements of 65536
    // bytes send 262144. The block length has 32 bits, so the whole array must stay below 4 GiB.
    WriteDataBlock(data, uint32_t(elementSize * size_t(elementCount)), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width,
                                             int cubeCount, int format, int mipCount, uint32_t uploadFlags,
                                             int colorSpace)
{
    MarkNotReplayable();
    if (!m_Serialize && !m_Threaded)
        return m_Real->UploadTextureCubeArray(texture, data, faceDataSize, width, cubeCount, format, mipCount,
                                              uploadFlags, colorSpace);
    WriteId(kGfxCmd_UploadTextureCubeArray);
    GfxCmdUploadTextureCubeArray r = {};
    r.texture = int32_t(texture);
    r.faceDataSize = int64_t(faceDataSize);
    r.width = width;
    r.cubeCount = cubeCount;
    r.format = format;
    r.mipCount = mipCount;
    r.uploadFlags = uploadFlags;
    r.colorSpace = colorSpace;
    Put(S(), r);
    // The size given is that of one face and a cube has six: 2 cubes with faces of 1024 bytes send
    // 12288.
    WriteDataBlock(data, uint32_t(faceDataSize * size_t(cubeCount) * 6u), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::GenerateMips(RenderSurfaceBase* surface)
{
    if (!m_Serialize)
        return m_Real->GenerateMips(RealSurface(surface));
    WriteId(kGfxCmd_GenerateMips);
    PutPtr(S(), surface);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    MarkNotReplayable();
    if (!m_Serialize && !m_Threaded)
        return m_Real->CopyTexture(source, destination);
    WriteId(kGfxCmd_CopyTexture);
    PutPair(S(), source, destination);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                                         int destinationElement, int destinationMip)
{
    MarkNotReplayable();
    if (!m_Serialize && !m_Threaded)
        return m_Real->CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement,
                                          destinationMip);
    WriteId(kGfxCmd_CopyTextureElement);
    // Six values padded with two zeros to a fixed 32 bytes, which is the size the reader has to
    // consume.
    int32_t r[8] = {int32_t(source), sourceElement, sourceMip, int32_t(destination), destinationElement, destinationMip,
                    0, 0};
    PutBytes(S(), r, 32);
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width,
                                        int height, TextureID destination, int destinationElement, int destinationMip,
                                        int destinationX, int destinationY)
{
    MarkNotReplayable();
    if (!m_Serialize && !m_Threaded)
        return m_Real->CopyTextureRegion(source, sourceElement, sourceMip, x, y, width, height, destination,
                                         destinationElement, destinationMip, destinationX, destinationY);
    WriteId(kGfxCmd_CopyTextureRegion);
    GfxCmdCopyTextureRegion r = {};
    r.source = int32_t(source);
    r.sourceElement = sourceElement;
    r.sourceMip = sourceMip;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    r.destination = int32_t(destination);
    r.destinationElement = destinationElement;
    r.destinationMip[0] = uint32_t(destinationMip);
    r.destinationX[0] = uint32_t(destinationX);
    r.destinationY = destinationY;
    Put(S(), r);
}

void GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                          int colorSpace, int& tileWidth, int& tileHeight)
{
    MarkNotReplayable();
    if (!m_Serialize)
        return m_Real->CreateSparseTexture(texture, width, height, format, mipCount, colorSpace, tileWidth,
                                           tileHeight);
    // The command carries the address of this array and the tile size is read from it after the
    // wait. Both entries start at 1, so the caller gets 1 by 1 if nothing was written.
    int32_t result[2] = {1, 1};
    WriteId(kGfxCmd_CreateSparseTexture);
    GfxCmdSparseTexture r = {int32_t(texture), width, height, format, mipCount, colorSpace, result};
    Put(S(), r);
    SubmitAndWait();
    tileWidth = result[0];
    tileHeight = result[1];
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data,
                                              int dataSize, int rowPitch)
{
    MarkNotReplayable();
    if (!m_Serialize)
        return m_Real->UploadSparseTextureTile(texture, tileX, tileY, mip, data, dataSize, rowPitch);
    WriteId(kGfxCmd_UploadSparseTextureTile);
    // Missing data is sent as size 0, and no block follows then. The size is thus also the
    // reader's sign whether to expect bytes.
    GfxCmdSparseTile r = {int32_t(texture), tileX, tileY, mip, data != nullptr ? dataSize : 0, rowPitch};
    Put(S(), r);
    if (data != nullptr && dataSize != 0)
        WriteDataBlock(data, uint32_t(dataSize), false);
}

bool GfxDeviceClient::IsFrameReady()
{
    // A threaded client does not ask the device, because BeginFrame does the pacing by waiting for
    // the previous present.
    if (m_Threaded)
        return true;
    return m_Real != nullptr ? m_Real->IsFrameReady() : true;
}

void GfxDeviceClient::FlushDeferredCleanup()
{
    // The destructor sets the cache pointer to null after releasing it, hence the test.
    if (m_DeclarationCache != nullptr)
        m_DeclarationCache->MergePending();
}

// ---- frames and synchronisation ----

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (!m_Serialize)
    {
        m_Real->BeginFrame();
        m_StateCacheSeed = uint32_t(m_Real->GetStateCacheSeed());
        return;
    }
    IVRDevice* vr = GetVRDevice();
    const bool vrPaces = vr != nullptr && vr->GetActiveAndDescriptorFlag();
    // Holds the client back until the worker has signalled the previous present, so that it does
    // not run frames ahead without limit. An active VR device that does its own pacing skips the
    // wait, and the pending mark then stays set for the next present to see.
    if (!vrPaces && m_PresentPending)
    {
        if (HasWorkerThread())
            m_Worker->GetPresentSemaphore().WaitForSignal();
        m_PresentPending = false;
    }
    WriteId(kGfxCmd_BeginFrame);
    if (m_Real != nullptr)
        m_StateCacheSeed = uint32_t(m_Real->GetStateCacheSeed());
}

void GfxDeviceClient::EndFrame()
{
    // An end without a matching begin is ignored, so HandleInvalidState can close the frame early
    // and a later EndFrame from the engine does no harm.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    if (!m_Serialize)
        m_Real->EndFrame();
    else
        WriteId(kGfxCmd_EndFrame);
    if (!GraphicsJobsEnabled())
        FlushDeferredCleanup();
}

void GfxDeviceClient::PresentFrameToDisplay(const int* displayIndex)
{
    // After a present the back buffer's contents no longer count, so both proxies go back to 0 and
    // the next frame starts as if they were empty.
    SetContentsState(m_BackBufferColor, 0);
    SetContentsState(m_BackBufferDepth, 0);
    if (!m_Serialize)
    {
        if (displayIndex != nullptr)
            m_Real->PresentFrameToDisplay(displayIndex);
        else
            m_Real->PresentFrame();
        return;
    }
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    m_PresentCount++;
    WriteId(kGfxCmd_PresentFrame);
    GfxCmdPresent r = {};
    // Bit 0 is set when no earlier present was still pending, and 0x100 when a display index
    // follows. A first present to a chosen display gives 0x101, one to the default display with
    // another still pending gives 0.
    r.flags = uint16_t((wasPending ? 0 : 1) | (displayIndex != nullptr ? 0x100 : 0));
    r.presentCount = m_PresentCount;
    PutBytes(S(), &r, 8);
    if (displayIndex != nullptr)
        Put<int32_t>(S(), *displayIndex);
    Submit();
}

void GfxDeviceClient::EndDynamicVBOFrame(uint32_t frameNumber)
{
    // The client's buffer judges its handles by its own frame, in both modes.
    if (DynamicVBO* vbo = GetDynamicVBOIfExists())
        vbo->BeginFrame(frameNumber);
    if (!m_Threaded)
        return m_Real->EndDynamicVBOFrame(frameNumber);
    WriteId(kGfxCmd_EndDynamicVBOFrame);
    Put<uint32_t>(S(), frameNumber);
    Submit();
}

bool GfxDeviceClient::IsValidState()
{
    return m_Real != nullptr ? m_Real->IsValidState() : true;
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // Jobs and the open frame are closed first, while these calls can still go into the stream in
    // order. Only then is ownership taken, so that the device can be recovered by a direct call on
    // this thread.
    EndAllGeometryJobs();
    const bool wasInside = m_InsideFrame;
    if (wasInside)
        EndFrame();
    AcquireThreadOwnership();
    const bool answer = m_Real->HandleInvalidState();
    ReleaseThreadOwnership();
    // The frame is reopened only after a successful recovery and only if one was open before.
    // After a failure the client stays outside a frame.
    if (answer && wasInside)
    {
        BeginFrame();
        return true;
    }
    return answer;
}

void GfxDeviceClient::ResetDynamicResources()
{
    if (GfxDevice* real = GetRealGfxDeviceUnchecked())
        real->ResetDynamicResources();
}

void GfxDeviceClient::Flush()
{
    if (!m_Serialize)
        return m_Real->Flush();
    // Returns once the command is published. Finish below also waits for the worker's signal, so
    // it is the one to use when the work must be done on return.
    WriteId(kGfxCmd_Flush);
    Submit();
}

void GfxDeviceClient::Finish()
{
    if (!m_Serialize)
        return m_Real->Finish();
    WriteId(kGfxCmd_Finish);
    SubmitAndWait();
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    WriteId(kGfxCmd_InsertCPUFence);
    Submit();
    // The counter steps from -1 to 1 and leaves out 0, because 0 is what an unthreaded client
    // returns for having no fence. GetNextCPUFence must predict the same step, or a caller would
    // wait for a number that is never issued.
    m_CPUFence = m_CPUFence == -1 ? 1 : m_CPUFence + 1;
    return uint32_t(m_CPUFence);
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Threaded)
        return 0;
    return m_CPUFence == -1 ? 1u : uint32_t(m_CPUFence + 1);
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || m_Worker == nullptr)
        return;
    // The signed difference keeps the order right across the wrap of the counter. With the last
    // fence at 3, asking for 5 gives 2: that fence has not been inserted, and waiting for it could
    // block for good, so it is logged and refused.
    if (int32_t(fence - uint32_t(m_CPUFence)) > 0)
    {
        WriteLogMessage("CPU fence is invalid or very old!", 0, "", 0, kLogError);
        return;
    }
    if (!m_Worker->HasThread())
        return;
    // The semaphore may still hold signals of earlier fences, so the passed count is checked again
    // after each wake-up. Example: fence 0xFFFFFFFF with 1 already passed gives -2, and the loop
    // does not wait.
    while (int32_t(fence - m_Worker->GetPassedFences()) > 0)
        m_Worker->GetFenceSemaphore().WaitForSignal();
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    // Calls nest, and only the outermost one talks to the worker. Each acquire therefore needs its
    // own release, even where it had no visible effect.
    if (m_OwnershipNesting++ > 0)
        return;
    if (m_Worker == nullptr || (m_CreationFlags & kGfxCreateSecondary) != 0)
        return;
    // The request has to go to the live ring even while a list is being recorded, so the current
    // stream is swapped for the exchange and put back after it. The swap also matters to
    // SubmitAndWait, which waits on the live stream only.
    StreamBuffer* previous = m_CurrentStream;
    m_CurrentStream = m_Slots[0].stream;
    WriteId(kGfxCmd_ReleaseThreadOwnership);
    SubmitAndWait();
    m_CurrentStream = previous;
    if (m_Real != nullptr)
    {
        // The worker has let go of the device by now, as the wait above guarantees. Taking it
        // earlier could leave two threads claiming a context that can be current on one thread
        // only.
        m_Real->AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
    }
    // From here on calls go straight to the device, except during a recording, whose commands must
    // still land in the list.
    m_Serialize = m_RecordingDepth > 0;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipNesting-- > 1)
        return;
    if (m_Worker == nullptr || (m_CreationFlags & kGfxCreateSecondary) != 0)
        return;
    // The exact reverse of acquiring: this thread lets go first, then the worker is told to take
    // over and waited for. Returning before it has done so would leave a time in which neither
    // side owns the device.
    if (m_Real != nullptr)
        m_Real->ReleaseThreadOwnership();
    // Switched back before the command is written, so that everything from here on goes through
    // the stream again.
    m_Serialize = true;
    StreamBuffer* previous = m_CurrentStream;
    m_CurrentStream = m_Slots[0].stream;
    WriteId(kGfxCmd_AcquireThreadOwnership);
    SubmitAndWait();
    m_CurrentStream = previous;
}

// ---- immediate mode and read-back ----

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serialize)
        return m_Real->ImmediateVertex(x, y, z);
    WriteId(kGfxCmd_ImmediateVertex);
    float v[3] = {x, y, z};
    PutBytes(S(), v, 12);
    // The vertex is what submits. Normals, colors and texture coordinates only change the current
    // attributes, so they stay unpublished until the vertex that uses them goes out.
    Submit();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Serialize)
        return m_Real->ImmediateNormal(x, y, z);
    WriteId(kGfxCmd_ImmediateNormal);
    float v[3] = {x, y, z};
    PutBytes(S(), v, 12);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Serialize)
        return m_Real->ImmediateColor(r, g, b, a);
    WriteId(kGfxCmd_ImmediateColor);
    float v[4] = {r, g, b, a};
    PutBytes(S(), v, 16);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Serialize)
        return m_Real->ImmediateTexCoordAll(x, y, z);
    WriteId(kGfxCmd_ImmediateTexCoordAll);
    float v[3] = {x, y, z};
    PutBytes(S(), v, 12);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (!m_Serialize)
        return m_Real->ImmediateTexCoord(unit, x, y, z);
    WriteId(kGfxCmd_ImmediateTexCoord);
    struct
    {
        int32_t unit;
        float v[3];
    } r = {unit, {x, y, z}};
    // One integer and three floats fill 16 bytes without padding, so the local struct can be
    // written as it is.
    PutBytes(S(), &r, 16);
}

void GfxDeviceClient::ImmediateBegin(int topology, const uint32_t* channelMask)
{
    if (!m_Serialize)
        return m_Real->ImmediateBegin(topology, channelMask);
    WriteId(kGfxCmd_ImmediateBegin);
    // The second word says whether a channel mask follows, since a null mask and a mask of 0 are
    // different requests.
    PutPair(S(), uint32_t(topology), channelMask != nullptr ? 1u : 0u);
    if (channelMask != nullptr)
        Put<uint32_t>(S(), *channelMask);
    Submit();
}

void GfxDeviceClient::ImmediateEnd()
{
    // The whole begin-to-end sequence counts as one draw, so the targets are marked here and not
    // at each vertex.
    BeforeDrawCall();
    if (!m_Serialize)
        return m_Real->ImmediateEnd();
    WriteId(kGfxCmd_ImmediateEnd);
    Submit();
}

bool GfxDeviceClient::ReadPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    if (!m_Serialize)
        return m_Real->ReadPixels(x, y, width, height, rgba);
    // The command holds the addresses of this local and of the caller's pixel buffer. The wait
    // below is what makes it possible to read the answer; CaptureScreenshot works the same way.
    uint8_t result = 0;
    WriteId(kGfxCmd_ReadPixels);
    GfxCmdReadPixels r = {x, y, width, height, rgba, &result};
    Put(S(), r);
    SubmitAndWait();
    return result != 0;
}

bool GfxDeviceClient::CaptureScreenshot(ImageReference& image, int left, int bottom, int width, int height,
                                        int destinationX, int destinationY)
{
    if (!m_Serialize)
        return m_Real->CaptureScreenshot(image, left, bottom, width, height, destinationX, destinationY);
    uint8_t result = 0;
    WriteId(kGfxCmd_CaptureScreenshot);
    GfxCmdCaptureScreenshot r = {&image, left, bottom, width, height, destinationX, destinationY, &result};
    Put(S(), r);
    SubmitAndWait();
    return result != 0;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y,
                                            int width, int height)
{
    if (!m_Serialize)
        return m_Real->GrabIntoRenderTexture(RealSurface(color), RealSurface(depth), x, y, width, height);
    WriteId(kGfxCmd_GrabIntoRenderTexture);
    GfxCmdGrab r = {color, depth, x, y, width, height};
    Put(S(), r);
    Submit();
}

void GfxDeviceClient::BeforeDrawCall()
{
    if (m_Stats.timerRunning)
        SetActiveContentsState(2);
}

void GfxDeviceClient::SetupBackBuffer(void* nativeContext)
{
    if (!m_Serialize)
    {
        m_Real->SetupBackBuffer(nativeContext);
        // Read again because setting up the back buffer may give the device other surface records
        // than those seen when it was attached.
        Proxy(m_BackBufferColor)->real = m_Real->GetBackBufferColorSurface();
        Proxy(m_BackBufferDepth)->real = m_Real->GetBackBufferDepthSurface();
        return;
    }
    WriteId(kGfxCmd_SetupBackBuffer);
    PutPtr(S(), nativeContext);
    PutPtr(S(), m_BackBufferColor);
    PutPtr(S(), m_BackBufferDepth);
    SubmitAndWait();
}

// ---- statistics ----

void GfxDeviceClient::ResetFrameStats()
{
    m_Stats.ResetFrame();
    if (!m_Serialize)
        return m_Real->ResetFrameStats();
    WriteId(kGfxCmd_ResetFrameStats);
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    SetContentsState(m_BackBufferColor, 0);
    SetContentsState(m_BackBufferDepth, 0);
    // The wait time is restarted here so that EndFrameStats subtracts only what was spent waiting
    // in this frame.
    S().ResetWriterWaitSeconds();
    if (!m_Serialize)
        return m_Real->BeginFrameStats();
    WriteId(kGfxCmd_BeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    // Time spent waiting for room in the stream is not the client's own work. A frame of 0.016 s
    // with 0.005 s of waiting is reported as 0.011 s.
    m_Stats.frameTime -= float(S().GetWriterWaitSeconds());
    if (!m_Serialize)
        return m_Real->EndFrameStats();
    WriteId(kGfxCmd_EndFrameStats);
}

void GfxDeviceClient::SaveDrawStats()
{
    GfxDevice::SaveDrawStats();
    if (!m_Serialize)
        return m_Real->SaveDrawStats();
    WriteId(kGfxCmd_SaveDrawStats);
}

void GfxDeviceClient::RestoreDrawStats()
{
    GfxDevice::RestoreDrawStats();
    if (!m_Serialize)
        return m_Real->RestoreDrawStats();
    WriteId(kGfxCmd_RestoreDrawStats);
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        if (m_Real != nullptr)
            m_Stats = m_Real->GetFrameStats();
        return;
    }
    if (m_Worker != nullptr)
    {
        Mutex::AutoLock lock(m_Worker->GetStatsMutex());
        // Takes the worker's last copy under its lock and only afterwards asks for a new one. The
        // figures are therefore those of an earlier synchronisation, which spares the client a
        // wait.
        m_Stats = m_Worker->GetStatsCopy();
    }
    WriteId(kGfxCmd_SynchronizeStats);
}

// ---- names and native pointers ----

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (!m_Serialize)
        return m_Real->SetGlobalDepthBias(bias, slopeBias);
    WriteId(kGfxCmd_SetGlobalDepthBias);
    float v[2] = {bias, slopeBias};
    PutBytes(S(), v, 8);
}

void GfxDeviceClient::WriteString(int id, const void* object, const char* name)
{
    // The length includes the terminating zero, so "Rock" sends 5 bytes and the reader can use the
    // bytes as a C string in place. The name must not be null; the callers test that first.
    const uint32_t n = uint32_t(std::strlen(name)) + 1;
    WriteId(id);
    GfxCmdNamed r = {object, int32_t(n), 0};
    Put(S(), r);
    PutBytes(S(), name, n);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    MarkNotReplayable();
    if (name == nullptr)
        return;
    if (!m_Serialize)
        return m_Real->SetTextureName(texture, name);
    // Textures are known by id and not by address, so this does not use WriteString: id and length
    // fit into one pair ahead of the characters.
    const uint32_t n = uint32_t(std::strlen(name)) + 1;
    WriteId(kGfxCmd_SetTextureName);
    PutPair(S(), texture, n);
    PutBytes(S(), name, n);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    MarkNotReplayable();
    if (name == nullptr)
        return;
    if (!m_Serialize)
        return m_Real->SetRenderSurfaceName(RealSurface(surface), name);
    WriteString(kGfxCmd_SetRenderSurfaceName, surface, name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    MarkNotReplayable();
    if (name == nullptr)
        return;
    if (!m_Serialize)
        return m_Real->SetBufferName(RealBuffer(buffer), name);
    WriteString(kGfxCmd_SetBufferName, buffer, name);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    MarkNotReplayable();
    if (name == nullptr)
        return;
    if (!m_Serialize)
        return m_Real->SetGpuProgramName(program, name);
    WriteString(kGfxCmd_SetGpuProgramName, program, name);
}

void GfxDeviceClient::FlushCommands()
{
    // Only wakes a sleeping reader; it publishes nothing, so commands not yet submitted stay
    // unseen.
    S().WakeReaderIfWaiting();
}

int GfxDeviceClient::GetDefaultRenderTextureFormat()
{
    return m_Real != nullptr ? m_Real->GetDefaultRenderTextureFormat() : 0;
}

int GfxDeviceClient::GetDefaultHDRRenderTextureFormat()
{
    return m_Real != nullptr ? m_Real->GetDefaultHDRRenderTextureFormat() : 2;
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    // The device is queried on this thread, so the worker must give it up first and take it back
    // afterwards. That costs two full waits when threaded, and the same holds for the native
    // pointer getters below.
    AcquireThreadOwnership();
    void* p = m_Real != nullptr ? m_Real->GetNativeGfxDevice() : nullptr;
    ReleaseThreadOwnership();
    return p;
}

intptr_t GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireThreadOwnership();
    intptr_t p = m_Real != nullptr ? m_Real->GetNativeTexturePointer(texture) : 0;
    ReleaseThreadOwnership();
    return p;
}

void* GfxDeviceClient::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* p = m_Real != nullptr ? m_Real->GetNativeVertexBufferPointer(RealBuffer(buffer)) : nullptr;
    ReleaseThreadOwnership();
    return p;
}

void* GfxDeviceClient::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* p = m_Real != nullptr ? m_Real->GetNativeIndexBufferPointer(RealBuffer(buffer)) : nullptr;
    ReleaseThreadOwnership();
    return p;
}

void* GfxDeviceClient::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return nullptr;
    AcquireThreadOwnership();
    void* p = m_Real != nullptr ? m_Real->GetNativeComputeBufferPointer(buffer) : nullptr;
    ReleaseThreadOwnership();
    return p;
}

RenderSurfaceBase* GfxDeviceClient::GetRealRenderSurface(RenderSurfaceBase* surface)
{
    // Reads the proxy as it is now. In serialized mode the real surface is set later, so the
    // result means something only once the creation command has run.
    return RealSurface(surface);
}

void GfxDeviceClient::DispatchPluginDeviceEvent(int eventType)
{
    if (!m_Serialize)
        return m_Real->DispatchPluginDeviceEvent(eventType);
    WriteId(kGfxCmd_DispatchPluginDeviceEvent);
    Put<int32_t>(S(), eventType);
}

void GfxDeviceClient::IssuePluginEvent(GfxPluginRenderEvent callback, int eventID)
{
    if (!m_Serialize)
        return m_Real->IssuePluginEvent(callback, eventID);
    WriteId(kGfxCmd_IssuePluginEvent);
    // The callback travels as an address and is called when the command is executed, so the code
    // behind it must still be loaded by then.
    PutPtr(S(), reinterpret_cast<const void*>(callback));
    Put<int32_t>(S(), eventID);
}

// ---- compute ----

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    MarkNotReplayable();
    if (!m_Serialize)
        return m_Real->SetComputeBufferData(buffer, data, size);
    WriteId(kGfxCmd_SetComputeBufferData);
    Put<int32_t>(S(), int32_t(buffer));
    Put<int64_t>(S(), int64_t(size));
    // Sent in chunks whatever its size, with no inline form for small blocks as WriteDataBlock
    // has. The reader has to use the matching chunked read.
    S().WriteData(data, uint32_t(size), 4, kGfxStreamChunkSize);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    if (!m_Serialize)
        return m_Real->GetComputeBufferData(buffer, destination, size);
    WriteId(kGfxCmd_GetComputeBufferData);
    Put<int32_t>(S(), int32_t(buffer));
    Put<int64_t>(S(), int64_t(size));
    PutPtr(S(), destination);
    // The destination is filled on the other side of the stream, so the caller may look at it only
    // after this wait.
    SubmitAndWait();
}

void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value)
{
    if (!m_Serialize)
        return m_Real->SetComputeBufferCounterValue(buffer, value);
    WriteId(kGfxCmd_SetComputeBufferCounterValue);
    Put<int32_t>(S(), int32_t(buffer));
    Put<uint32_t>(S(), value);
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset)
{
    if (!m_Serialize)
        return m_Real->CopyComputeBufferCount(source, destination, byteOffset);
    WriteId(kGfxCmd_CopyComputeBufferCount);
    Put<int32_t>(S(), int32_t(source));
    Put<int32_t>(S(), int32_t(destination));
    Put<uint32_t>(S(), byteOffset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    m_RandomWriteTargetBound = true;
    if (!m_Serialize)
        return m_Real->SetRandomWriteTargetTexture(index, texture);
    WriteId(kGfxCmd_SetRandomWriteTargetTexture);
    Put<int32_t>(S(), index);
    Put<int32_t>(S(), int32_t(texture));
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    m_RandomWriteTargetBound = true;
    if (!m_Serialize)
        return m_Real->SetRandomWriteTargetBuffer(index, buffer);
    WriteId(kGfxCmd_SetRandomWriteTargetBuffer);
    Put<int32_t>(S(), index);
    Put<int32_t>(S(), int32_t(buffer));
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargetBound = false;
    if (!m_Serialize)
        return m_Real->ClearRandomWriteTargets();
    WriteId(kGfxCmd_ClearRandomWriteTargets);
}

bool GfxDeviceClient::HasActiveRandomWriteTarget() const
{
    // One flag stands for every index: any set call raises it and ClearRandomWriteTargets lowers
    // it. It is kept on the client so that the question needs no answer from the worker.
    return m_RandomWriteTargetBound && GetGraphicsCaps().supportsComputeShaders;
}

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    // The box is the handle the caller keeps. In serialized mode it is returned empty and named by
    // address in later commands, which are read after this one.
    ComputeProgramBox* box = NewWithLabel<ComputeProgramBox>(kMemGfxThread);
    if (m_Serialize)
    {
        MarkNotReplayable();
        WriteId(kGfxCmd_CreateComputeProgram);
        PutPtr(S(), box);
        Put<int64_t>(S(), int64_t(size));
        S().WriteData(code, uint32_t(size), 4, kGfxStreamChunkSize);
    }
    else
        box->real = m_Real->CreateComputeProgram(code, size);
    return box;
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (program == nullptr)
        return;
    ComputeProgramBox* box = static_cast<ComputeProgramBox*>(program);
    if (m_Serialize)
    {
        WriteId(kGfxCmd_DestroyComputeProgram);
        PutPtr(S(), box);
    }
    else
    {
        m_Real->DestroyComputeProgram(box->real);
        DeleteObjectWithLabel(box, kMemGfxThread);
    }
    // The caller's handle is cleared in both modes. When serializing, the box still exists at this
    // point and is left to the reader of the command.
    program = nullptr;
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelDescription& kernel,
                                                     void* constantBuffers, ComputeProgramResources& resources,
                                                     uint32_t flags)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
        return m_Real->ResolveComputeProgramResources(RealProgram(program), kernel, constantBuffers, resources,
                                                      flags);
    WriteId(kGfxCmd_ResolveComputeProgramResources);
    GfxCmdResolveCompute r = {};
    r.box = program;
    r.kernel = &kernel;
    r.constantBuffers = constantBuffers;
    r.resources = &resources;
    r.flags = uint8_t(flags);
    Put(S(), r);
    SubmitAndWait();
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes,
                                                   ComputeConstantBufferHandle* outBuffers)
{
    // The arrays on the stack hold kMaxComputeBuffersPerCall entries, so larger requests are cut.
    // Output handles past the limit are not written.
    count = std::min(count, kMaxComputeBuffersPerCall);
    ComputeConstantBufferBox* boxes[kMaxComputeBuffersPerCall] = {};
    for (int i = 0; i < count; ++i)
    {
        boxes[i] = NewWithLabel<ComputeConstantBufferBox>(kMemGfxThread);
        boxes[i]->size = sizes[i];
        outBuffers[i] = boxes[i];
    }
    if (m_Serialize)
    {
        WriteId(kGfxCmd_CreateComputeConstantBuffers);
        Put<int32_t>(S(), count);
        for (int i = 0; i < count; ++i)
            PutPtr(S(), boxes[i]);
        return;
    }
    ComputeConstantBufferHandle real[kMaxComputeBuffersPerCall] = {};
    m_Real->CreateComputeConstantBuffers(count, sizes, real);
    for (int i = 0; i < count; ++i)
        boxes[i]->real = real[i];
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers)
{
    count = std::min(count, kMaxComputeBuffersPerCall);
    if (m_Serialize)
    {
        WriteId(kGfxCmd_DestroyComputeConstantBuffers);
        Put<int32_t>(S(), count);
        for (int i = 0; i < count; ++i)
            PutPtr(S(), buffers[i]);
    }
    else
    {
        ComputeConstantBufferHandle real[kMaxComputeBuffersPerCall] = {};
        for (int i = 0; i < count; ++i)
        {
            ComputeConstantBufferBox* box = static_cast<ComputeConstantBufferBox*>(buffers[i]);
            // An empty handle keeps its place as a null entry, so the positions in the real array
            // still match those of the caller.
            if (box == nullptr)
                continue;
            real[i] = box->real;
            DeleteObjectWithLabel(box, kMemGfxThread);
        }
        m_Real->DestroyComputeConstantBuffers(count, real);
    }
    for (int i = 0; i < count; ++i)
        buffers[i] = nullptr;
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags)
{
    if (!m_Serialize)
        return m_Real->CreateComputeBuffer(buffer, count, stride, flags);
    WriteId(kGfxCmd_CreateComputeBuffer);
    Put<int32_t>(S(), int32_t(buffer));
    Put<int64_t>(S(), int64_t(count));
    Put<int64_t>(S(), int64_t(stride));
    Put<uint32_t>(S(), flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return;
    if (!m_Serialize)
        return m_Real->DestroyComputeBuffer(buffer);
    WriteId(kGfxCmd_DestroyComputeBuffer);
    Put<int32_t>(S(), int32_t(buffer));
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers,
                                                   uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                                   const uint32_t* offsets, const int* bindPoints)
{
    if (count == 0)
        return;
    count = std::min(count, kMaxComputeBuffersPerCall);
    if (!m_Serialize)
    {
        ComputeConstantBufferHandle real[kMaxComputeBuffersPerCall] = {};
        // The real handles are gathered in a separate array because the caller's array must go on
        // holding the boxes.
        for (int i = 0; i < count; ++i)
            real[i] = buffers[i] != nullptr ? static_cast<ComputeConstantBufferBox*>(buffers[i])->real : nullptr;
        return m_Real->UpdateComputeConstantBuffers(count, real, dirtyMask, data, sizes, offsets, bindPoints);
    }
    // The buffers share one data block, so its length is the farthest end of any range. Offsets 0
    // and 256 with sizes 64 and 128 give 384; gaps between ranges are sent too, which lets the
    // offsets stay valid as they are.
    uint32_t length = 0;
    for (int i = 0; i < count; ++i)
        length = std::max(length, offsets[i] + sizes[i]);
    WriteId(kGfxCmd_UpdateComputeConstantBuffers);
    Put<int32_t>(S(), count);
    Put<uint32_t>(S(), dirtyMask);
    for (int i = 0; i < count; ++i)
    {
        PutPtr(S(), buffers[i]);
        Put<uint32_t>(S(), sizes[i]);
        Put<uint32_t>(S(), offsets[i]);
        Put<int32_t>(S(), bindPoints[i]);
    }
    Put<int64_t>(S(), int64_t(length));
    S().WriteData(data, length, 4, kGfxStreamChunkSize);
}

void GfxDeviceClient::UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureBindPoints,
                                             int samplerCount, const uint32_t* samplers, int bufferCount,
                                             const ComputeBufferID* buffers, const int* bufferBindPoints,
                                             const ComputeBufferID* counterBuffers)
{
    if (!m_Serialize)
        return m_Real->UpdateComputeResources(textureCount, textures, textureBindPoints, samplerCount, samplers,
                                              bufferCount, buffers, bufferBindPoints, counterBuffers);
    // Each list is cut to the per-call limit before its count is written, so the count always
    // equals the number of entries that follow it.
    textureCount = std::min(textureCount, kMaxComputeBuffersPerCall);
    samplerCount = std::min(samplerCount, kMaxComputeBuffersPerCall);
    bufferCount = std::min(bufferCount, kMaxComputeBuffersPerCall);
    WriteId(kGfxCmd_UpdateComputeResources);
    Put<int32_t>(S(), textureCount);
    for (int i = 0; i < textureCount; ++i)
    {
        int32_t e[3] = {int32_t(textures[i]), textureBindPoints[i], 0};
        PutBytes(S(), e, 12);
    }
    Put<int32_t>(S(), samplerCount);
    for (int i = 0; i < samplerCount; ++i)
        Put<uint32_t>(S(), samplers[i]);
    Put<int32_t>(S(), bufferCount);
    for (int i = 0; i < bufferCount; ++i)
    {
        // The per-entry pointer field carries the counter buffer id here.
        int32_t e[4] = {int32_t(buffers[i]), bufferBindPoints[i],
                        counterBuffers != nullptr ? int32_t(counterBuffers[i]) : 0, 0};
        PutBytes(S(), e, 16);
    }
    Put<int32_t>(S(), 0); // random-write targets travel with their own commands
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
        return m_Real->SetComputeProgram(RealProgram(program));
    WriteId(kGfxCmd_SetComputeProgram);
    PutPtr(S(), program);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, int groupsX, int groupsY, int groupsZ)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
        return m_Real->DispatchComputeProgram(RealProgram(program), groupsX, groupsY, groupsZ);
    WriteId(kGfxCmd_DispatchComputeProgram);
    PutPtr(S(), program);
    Put<int32_t>(S(), groupsX);
    Put<int32_t>(S(), groupsY);
    Put<int32_t>(S(), groupsZ);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                     uint32_t byteOffset)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
        return m_Real->DispatchComputeProgramIndirect(RealProgram(program), arguments, byteOffset);
    WriteId(kGfxCmd_DispatchComputeProgramIndirect);
    PutPtr(S(), program);
    Put<int32_t>(S(), int32_t(arguments));
    Put<uint32_t>(S(), byteOffset);
}

void GfxDeviceClient::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    if (!m_Serialize)
        return m_Real->DrawNullGeometry(topology, vertexCount, instanceCount);
    // Nothing is submitted here, so the draw may reach the worker only with the next command that
    // does submit.
    WriteId(kGfxCmd_DrawNullGeometry);
    Put<int32_t>(S(), topology);
    Put<int32_t>(S(), vertexCount);
    Put<int32_t>(S(), instanceCount);
}

void GfxDeviceClient::DrawNullGeometryIndirect(int topology, ComputeBufferID arguments, uint32_t byteOffset)
{
    if (!m_Serialize)
        return m_Real->DrawNullGeometryIndirect(topology, arguments, byteOffset);
    WriteId(kGfxCmd_DrawNullGeometryIndirect);
    Put<int32_t>(S(), topology);
    Put<int32_t>(S(), int32_t(arguments));
    Put<uint32_t>(S(), byteOffset);
}

void GfxDeviceClient::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                              int firstIndex)
{
    if (!m_Serialize)
        return m_Real->DrawIndexedNullGeometry(topology, RealBuffer(indexBuffer), indexCount, instanceCount,
                                               firstIndex);
    WriteId(kGfxCmd_DrawIndexedNullGeometry);
    Put<int32_t>(S(), topology);
    PutPtr(S(), indexBuffer);
    Put<int32_t>(S(), indexCount);
    Put<int32_t>(S(), instanceCount);
    Put<int32_t>(S(), firstIndex);
}

void GfxDeviceClient::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                                      uint32_t byteOffset)
{
    if (!m_Serialize)
        return m_Real->DrawIndexedNullGeometryIndirect(topology, RealBuffer(indexBuffer), arguments, byteOffset);
    WriteId(kGfxCmd_DrawIndexedNullGeometryIndirect);
    Put<int32_t>(S(), topology);
    PutPtr(S(), indexBuffer);
    Put<int32_t>(S(), int32_t(arguments));
    Put<uint32_t>(S(), byteOffset);
}

// ---- stereo, displays and async work ----

void GfxDeviceClient::SetStereoTarget(int eye)
{
    if (!m_Serialize)
        return m_Real->SetStereoTarget(eye);
    WriteId(kGfxCmd_SetStereoTarget);
    Put<int32_t>(S(), eye);
}

void GfxDeviceClient::SetSinglePassStereo(int mode)
{
    if (mode == m_SinglePassStereo)
        return;
    m_SinglePassStereo = mode;
    if (!m_Serialize)
        return m_Real->SetSinglePassStereo(mode);
    WriteId(kGfxCmd_SetSinglePassStereo);
    Put<int32_t>(S(), mode);
}

void GfxDeviceClient::IssueVRDeviceEvent(int eventID, intptr_t data)
{
    if (!m_Serialize)
        return m_Real->IssueVRDeviceEvent(eventID, data);
    WriteId(kGfxCmd_IssueVRDeviceEvent);
    PutPair(S(), uint32_t(eventID), uint32_t(data));
}

bool GfxDeviceClient::IsVRRenderingSupported()
{
    return m_Real != nullptr ? m_Real->IsVRRenderingSupported() : true;
}

bool GfxDeviceClient::SetActiveDisplay(int displayIndex)
{
    if (!m_Serialize)
    {
        // True means that the request was passed on. The device's own answer is not looked at, so
        // both modes report the same.
        m_Real->SetActiveDisplay(displayIndex);
        return true;
    }
    WriteId(kGfxCmd_SetActiveDisplay);
    Put<int32_t>(S(), displayIndex);
    Submit();
    return true;
}

void GfxDeviceClient::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, uint32_t flags)
{
    if (!m_Serialize)
        return m_Real->AsyncResourceUpload(timeSliceMs, bufferSizeMB, flags);
    WriteId(kGfxCmd_AsyncResourceUpload);
    Put<int32_t>(S(), timeSliceMs);
    Put<int32_t>(S(), bufferSizeMB);
    Put<uint32_t>(S(), flags);
    Submit();
}

void GfxDeviceClient::SyncAsyncResourceUpload(uint32_t fence, void* upload, int timeSliceMs, int bufferSizeMB)
{
    if (!m_Serialize)
        return m_Real->SyncAsyncResourceUpload(fence, upload, timeSliceMs, bufferSizeMB);
    WriteId(kGfxCmd_SyncAsyncResourceUpload);
    Put<int32_t>(S(), int32_t(fence));
    // The upload object goes by address and has to stay alive until the worker has finished with
    // it.
    GfxCmdAsyncUpload r = {upload, timeSliceMs};
    Put(S(), r);
    Put<int32_t>(S(), bufferSizeMB);
    Submit();
}

bool GfxDeviceClient::EndsDynamicVBOFrameOnMainThread() const
{
    return !GraphicsJobsEnabled();
}

void GfxDeviceClient::CopyStateFrom(const GfxDevice& other)
{
    GfxDevice::CopyStateFrom(other);
    // Render targets are not taken over: the copy starts with none bound and has to be given its
    // own before drawing.
    for (RenderSurfaceBase*& c : m_ActiveColor)
        c = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveColorCount = 0;
    // The value is taken only from another client, as the cast gives null for any other kind of
    // device.
    if (const GfxDeviceClient* client = dynamic_cast<const GfxDeviceClient*>(&other))
        m_SRGBWrite = client->m_SRGBWrite;
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    // ScheduleDynamicVBOGeometryJobs casts the dynamic buffer to this type without a check, so the
    // class created here must not change on its own.
    return new ThreadedDynamicVBO(*this);
}

// ---- display-list recording ----

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth >= 1)
    {
        // Two slots: one recording at a time.
        WriteLogMessage("GfxDeviceClient: display-list recordings do not nest", 0, "", 0, kLogError);
        return false;
    }
    StreamSlot& previous = *m_CurrentSlot;
    m_RecordingDepth++;
    SetRecording(true);
    StreamSlot& slot = m_Slots[m_RecordingDepth];
    // Programs bound before the recording are still bound, so IsShaderActive must go on reporting
    // them. The shadersBound mark starts off, because it tells whether the list itself sets
    // shaders.
    std::memcpy(slot.programActive, previous.programActive, sizeof(slot.programActive));
    slot.shadersBound = false;
    slot.stencilOrMask = 0;
    m_CurrentSlot = &slot;
    m_CurrentStream = slot.stream;
    // Recording needs commands even on a client that normally calls the device directly, so
    // serialization is forced on until EndRecording works out the mode again.
    m_Serialize = true;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** outList, const ShaderPropertySheet* properties)
{
    if (outList != nullptr)
        *outList = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    StreamSlot& slot = *m_CurrentSlot;
    // The end marker is part of the list and must be written while the recording stream is still
    // the current one, before the size is taken.
    WriteId(kGfxCmd_DisplayListEnd);
    ThreadedDisplayList* list = NewWithLabel<ThreadedDisplayList>(
        kMemGfxDevice, this, static_cast<const uint8_t*>(slot.stream->GetBuffer()), slot.stream->GetCurrentSize(),
        slot.patches);
    list->SetSlotState(slot.shadersBound, slot.programActive, slot.stencilOrMask);
    list->TakeCalledLists(slot.calledLists);
    // Has to be read before the reset, which clears the mark along with everything else in the
    // slot.
    const bool replayable = !slot.notReplayable;
    slot.Reset();
    m_RecordingDepth--;
    SetRecording(m_RecordingDepth > 0);
    // Restores the mode that fits the situation: a threaded client goes back to writing commands
    // unless it holds thread ownership, and a direct client goes back to direct calls.
    m_Serialize = m_RecordingDepth > 0 || (m_Threaded && m_OwnershipNesting == 0);
    m_CurrentSlot = &m_Slots[m_RecordingDepth];
    m_CurrentStream = m_CurrentSlot->stream;
    // The recorded commands have not been executed yet, so the list is played once now. The slot
    // and stream had to be restored first, or the call would be written into the recording that
    // has just ended.
    list->Call(properties);
    if (!replayable)
    {
        // The work was still done by the call above; only reuse is refused. The caller gets false
        // and a null list, and has to issue the commands again next time.
        list->Release(kMemGfxDevice);
        return false;
    }
    // A caller that asks for the list takes over its reference and must release it. Without a
    // place to return it the list is released at once, having been played.
    if (outList != nullptr)
        *outList = list;
    else
        list->Release(kMemGfxDevice);
    return true;
}

/*
 * Replays graphics commands on the real device: RunCommand reads an id and checks it, then
 * RunStateCommand decodes the payload and makes the matching call. Reading moves between the main
 * stream, a switched-in stream and read-only views of display lists, with a bounded stack deciding
 * where to resume when a list ends. Payloads carry no overall length, so the reads of a case must
 * match what was written byte for byte, or the following commands are garbled. Results return
 * through pointers in the commands, followed by a semaphore signal. Program requests from other
 * threads come through a separate queue that is served between commands.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/ThreadedCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/Threaded/ThreadedResources.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/AtomicContainers.h"
#include "Runtime/Threads/StreamBuffer.h"
#include "Runtime/Threads/Thread.h"

using namespace gfxstream;

// RunCommand treats these ids like ones outside the valid range. An id that gains a handler has to
// leave this list first, or its command ends in the broken-stream handler.
bool IsUnusedGfxCommand(int id)
{
    switch (id)
    {
    case 10002:
    case 10022:
    case 10023:
    case 10024:
    case 10025:
    case 10028:
    case 10029:
    case 10039:
    case 10044:
    case 10106:
    case 10114:
    case 10166:
        return true;
    default:
        // Both ranges include their ends: 10124 and 10132 count as unused, while 10131 lies
        // between the ranges and does not.
        return (id >= 10121 && id <= 10126) || (id >= 10132 && id <= 10140);
    }
}

namespace
{
// Commands after which the worker releases its read position.
bool ReleasesAfter(int id)
{
    // The release comes after the whole case, because pointers from GetReadPointer lead into the
    // stream and its space may be written again once released. A case that releases by itself does
    // not depend on this list.
    switch (id)
    {
    case 10004:
    case 10033:
    case 10038:
    case 10040:
    case 10042:
    case 10043:
    case 10046:
    case 10047:
    case 10065:
    case 10066:
    case 10083:
    case 10085:
    case 10094:
    case 10095:
    case 10097:
    case 10105:
    case 10144:
    case 10153:
    case 10154:
    case 10157:
    case 10159:
        return true;
    default:
        // Inclusive ranges again: 10057 releases because it lies in 10055 to 10063, while 10064
        // falls between two ranges and is not in the list above either.
        return (id >= 10009 && id <= 10012) || (id >= 10055 && id <= 10063) || (id >= 10069 && id <= 10080) ||
               (id >= 10087 && id <= 10092) || (id >= 10115 && id <= 10118) || (id >= 10127 && id <= 10129);
    }
}

// Does not return. RunCommand stores the unknown id as the last command before calling here, so
// the message names the bad id and not the command before it.
void DefaultBrokenStream(GfxDeviceWorker& worker)
{
    char message[128];
    std::snprintf(message, sizeof(message),
                  "Gfx command stream cannot be read on after unknown command %d; stopping", worker.GetLastCommand());
    WriteLogMessage(message, 0, "", 0, kLogModeError | kLogModeFatal);
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    std::abort();
}

// Shared by the whole process and read without a lock, so it should be replaced before a worker
// starts. It is not null at any time, which lets RunCommand call it without a test.
GfxDeviceWorker::BrokenStreamHandler g_BrokenStream = &DefaultBrokenStream;

GfxBuffer* ResolveBuffer(GfxBuffer* b)
{
    return RealBuffer(b);
}
} // namespace

void GfxDeviceWorker::SetBrokenStreamHandler(BrokenStreamHandler handler)
{
    // Null restores the aborting default. A handler that returns lets RunCommand return as well,
    // with the stream left just behind the unknown id.
    g_BrokenStream = handler != nullptr ? handler : &DefaultBrokenStream;
}

// Allocates one stream view and one list slot per nesting level up front, so replaying a nested
// list needs no allocation. `mainStream` may be null, in which case no idle callback is installed.
GfxDeviceWorker::GfxDeviceWorker(int maxDepth, StreamBuffer* mainStream)
    : m_CurrentStream(mainStream), m_MainStream(mainStream), m_MaxDepth(maxDepth)
{
    m_Requests = CreateAtomicQueue();
    m_ReplayViews =
        static_cast<StreamBuffer**>(ZZ_MALLOC_ALIGNED(kMemGfxThread, sizeof(StreamBuffer*) * size_t(maxDepth), 16));
    m_ReplayLists = static_cast<ThreadedDisplayList**>(
        ZZ_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedDisplayList*) * size_t(maxDepth), 16));
    for (int i = 0; i < maxDepth; ++i)
    {
        m_ReplayViews[i] = NewWithLabel<StreamBuffer>(kMemGfxThread);
        m_ReplayLists[i] = nullptr;
    }
    // Lets program requests be served while the reader waits for commands. Without it, a thread
    // waiting for a program could stall whenever the ring is empty.
    if (mainStream != nullptr)
        mainStream->SetReaderIdleCallback(&GfxDeviceWorker::ReaderIdle, this);
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // The thread has to be joined before anything else goes, since it uses the device, the views
    // and the queue that are destroyed below.
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        DeleteObjectWithLabel(m_Thread, kMemGfxDevice);
        m_Thread = nullptr;
    }
    if (m_Real != nullptr)
    {
        // The joined thread was registered as the device's owner; this thread takes that role
        // before it destroys the device.
        SetRealGfxDeviceThreadOwnership();
        // If this device is also the globally registered one, it goes through the global destroy
        // call; a plain delete would leave the global pointer dangling.
        if (GetRealGfxDeviceUnchecked() == m_Real)
            DestroyRealGfxDevice();
        else
            delete m_Real;
        m_Real = nullptr;
    }
    for (int i = 0; i < m_MaxDepth; ++i)
    {
        // A list still here was interrupted in the middle of its replay, for instance by the quit
        // command, and its reference has not been given back yet.
        if (m_ReplayLists[i] != nullptr)
            m_ReplayLists[i]->Release(kMemGfxDevice);
        DeleteObjectWithLabel(m_ReplayViews[i], kMemGfxThread);
    }
    ZZ_FREE(kMemGfxThread, m_ReplayViews);
    ZZ_FREE(kMemGfxThread, m_ReplayLists);
    while (AtomicNode* node = m_Requests->Dequeue())
        FreeWithLabel(node, kMemThread);
    DestroyAtomicQueue(m_Requests);
    m_Scratch.FreeData();
}

// The cast gives null when the device does not implement the threadable interface, or when
// `device` is null. Users of m_RealThreadable test it and fall back to the ordinary device calls.
void GfxDeviceWorker::SetRealDevice(GfxDevice* device)
{
    m_Real = device;
    m_RealThreadable = dynamic_cast<GfxThreadableDevice*>(device);
}

void GfxDeviceWorker::RunMainLoop()
{
    if (m_Real != nullptr)
    {
        // Ownership is taken on this thread before OnDeviceCreated runs, so the device can already
        // use its context there.
        m_Real->AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
        if (m_RealThreadable != nullptr)
            m_RealThreadable->OnDeviceCreated(true);
    }
    Run();
    // The device is destroyed on the thread that joins this one; an API
    // context still current here could not be made current there (EGL).
    if (m_Real != nullptr && OwnsDevice())
    {
        m_Real->ReleaseThreadOwnership();
        // Written after the release has finished, so a thread that sees 0 does not find the
        // context still held here.
        __atomic_store_n(&m_OwnsDevice, uint8_t(0), __ATOMIC_RELEASE);
    }
}

// Logs the id before the bad one as well, because a bad id often means that the preceding command
// read too few or too many bytes. The stream itself is not touched.
void GfxDeviceWorker::ReportUnhandledCommand(int lastCommand, int command, StreamBuffer& stream)
{
    char message[96];
    std::snprintf(message, sizeof(message), "Gfx command not handled: %d (Last command: %d)", command, lastCommand);
    WriteLogMessage(message, 0, "", 0, kLogError);
}

// Callable from other threads. The request, its output and its result pointer must stay alive
// until `done` is signalled, since the queue holds a bare pointer.
void GfxDeviceWorker::PostGpuProgramRequest(GpuProgramRequest* request)
{
    AtomicNode* node = static_cast<AtomicNode*>(ZZ_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
    std::memset(node, 0, sizeof(*node));
    node->SetData(0, request);
    // Raised before the node is queued. The other way round, the worker could take the node and
    // subtract first, leaving the count briefly at -1. In this order it may show 1 while the queue
    // is still empty, which merely costs one fruitless look.
    __atomic_add_fetch(&m_PendingRequests, 1, __ATOMIC_SEQ_CST);
    m_Requests->Enqueue(node);
}

// Drains the queue and tells whether something was done. It does not check ownership of the
// device; the callers see to that.
bool GfxDeviceWorker::ServeGpuProgramRequests()
{
    bool served = false;
    while (AtomicNode* node = m_Requests->Dequeue())
    {
        GpuProgramRequest* request = static_cast<GpuProgramRequest*>(node->GetData(0));
        FreeWithLabel(node, kMemThread);
        __atomic_sub_fetch(&m_PendingRequests, 1, __ATOMIC_SEQ_CST);
        GpuProgram* program = nullptr;
        // Without a real device the program stays null and the request is still answered, so the
        // waiting thread is not left hanging.
        if (m_Real != nullptr)
            program = m_Real->CreateGpuProgram(request->programType, request->code.data(), request->code.size(),
                                               *request->output);
        *request->result = program;
        // Must be the last use of the request: the waiting thread may free it as soon as it wakes.
        // Result and output are complete by then.
        request->done->Signal();
        served = true;
    }
    return served;
}

// Called by the main stream with this worker as `user`. True reports that requests were served
// during the wait, false that there was nothing to do or the device is not held here.
bool GfxDeviceWorker::ReaderIdle(void* user)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(user);
    // The device is the main thread's between the two ownership commands.
    if (!worker->OwnsDevice() || __atomic_load_n(&worker->m_PendingRequests, __ATOMIC_SEQ_CST) == 0)
        return false;
    return worker->ServeGpuProgramRequests();
}

// Returns once the quit command has been run. The flag is tested between commands, so the quit
// command itself completes, including its signal.
void GfxDeviceWorker::Run()
{
    const bool ring = m_CurrentStream != nullptr && m_CurrentStream->GetMode() == StreamBuffer::kModeThreaded;
    int counter = 0;
    while (!m_Quit)
    {
        // Looks at the counter first, so that the common case without requests costs two loads per
        // command and no queue access.
        if (OwnsDevice() && __atomic_load_n(&m_PendingRequests, __ATOMIC_SEQ_CST) != 0)
            ServeGpuProgramRequests();
        // Takes the current stream afresh on each turn, since the last command may have entered or
        // left a display list or switched streams.
        RunCommand(*m_CurrentStream);
        // Many commands do not release their bytes, so a run of small ones could fill the ring and
        // block the writer. After every 128th command the space is handed back; in other modes the
        // counter stays at 0.
        if (ring && ++counter == 128)
        {
            // Names the main stream, because the current one may be a display-list view at this
            // moment and it is the ring that has a writer waiting for space.
            m_MainStream->ReadReleaseData();
            counter = 0;
        }
    }
}

// Counterpart of the client's WriteDataBlock, with the same three forms. The pointer returned
// leads to the writer's memory, to m_Scratch or into the stream, so use it before the next release
// or the next use of m_Scratch.
const void* GfxDeviceWorker::ReadBufferData(StreamBuffer& stream, uint32_t size, bool byAddress)
{
    if (byAddress)
    {
        // Just the address is in the stream, so the space can be released at once; the bytes
        // themselves belong to the sender.
        const void* p = GetPtr<const void>(stream);
        stream.ReadReleaseData();
        return p;
    }
    // A block larger than a chunk arrives in pieces and is joined in m_Scratch. With a maximum of
    // 4096, say, 5000 bytes at depth 0 are copied, while inside a display list they are returned
    // in place, as the list's data is one contiguous block.
    if (size > stream.GetMaxChunkSize() && m_Depth == 0)
    {
        m_Scratch.resize_uninitialized(size);
        stream.ReadData(m_Scratch.data(), size, 4, kGfxStreamChunkSize);
        return m_Scratch.data();
    }
    // Hands back what was read so far, so the writer has room for this block. It must come before
    // GetReadPointer, as a release afterwards could let the returned bytes be overwritten.
    stream.ReadReleaseData();
    return stream.GetReadPointer(size, 4);
}

// Takes over one reference to the list; PopDisplayList gives it back. The current stream changes
// here, so the next command comes from the list.
void GfxDeviceWorker::PushDisplayList(ThreadedDisplayList* list)
{
    // Valid indices run from 0 to m_MaxDepth - 1: with a maximum of 4, a push at depth 3 uses the
    // last view and a push at depth 4 is refused.
    if (m_Depth >= m_MaxDepth)
    {
        // Replaying deeper would run past the preallocated views.
        WriteLogMessage("Display list nesting is deeper than the render thread supports; the call is skipped", 0, "",
                        0, kLogError);
        // The reference was handed over with the call, so a skipped list has to be released here
        // too. Callers detect the refusal by an unchanged m_Depth.
        list->Release(kMemGfxDevice);
        return;
    }
    m_ReplayLists[m_Depth] = list;
    StreamBuffer* view = m_ReplayViews[m_Depth];
    view->CreateReadOnly(list->GetData(), list->GetSize());
    m_CurrentStream = view;
    m_Depth++;
}

// Resumes where the call was made. The outer view or main stream kept its read position, so
// reading goes on just after the call command.
void GfxDeviceWorker::PopDisplayList()
{
    // An end command met outside a list is ignored, which keeps the index below from going
    // negative.
    if (m_Depth == 0)
        return;
    m_Depth--;
    ThreadedDisplayList* list = m_ReplayLists[m_Depth];
    m_ReplayLists[m_Depth] = nullptr;
    // m_Depth is already lowered: leaving depth 2 makes it 1 and selects view 0, the outer list;
    // leaving depth 1 makes it 0 and selects the main stream.
    m_CurrentStream = m_Depth > 0 ? m_ReplayViews[m_Depth - 1] : m_MainStream;
    // Comes last because it may free the memory the finished view was reading, and by now that
    // view is no longer current.
    if (list != nullptr)
        list->Release(kMemGfxDevice);
}

// Handles a call found in a stream. It pushes the list and returns; the list's commands are then
// run one by one by whichever loop is active.
void GfxDeviceWorker::ReadDisplayListCall(StreamBuffer& stream)
{
    ThreadedDisplayList* list = GetPtr<ThreadedDisplayList>(stream);
    if (list == nullptr)
        return;
    // The patch values follow the list pointer in the calling stream. They have to be applied
    // before the push, while reading still continues in that stream and before the list's commands
    // can see old values.
    list->ApplyPatchValues(stream);
    // A call read from inside another list carries no reference of its own
    // for this replay: take one, so every replay of the outer list balances.
    if (m_Depth > 0)
        list->AddRef();
    PushDisplayList(list);
}

// Runs a whole list before it returns, unlike ReadDisplayListCall. The caller keeps its own
// reference, so one is added for the push to consume.
void GfxDeviceWorker::CallDisplayList(ThreadedDisplayList* list)
{
    if (list == nullptr)
        return;
    list->AddRef();
    // Remembers how deep the replay already was. Starting at depth 1, the list runs at depth 2 and
    // the loop stops when m_Depth is back at 1, so outer lists are not touched.
    const int base = m_Depth;
    StreamBuffer* previous = m_CurrentStream;
    PushDisplayList(list);
    // The push was refused, and has already released the added reference and left the stream as it
    // was.
    if (m_Depth == base)
        return;
    while (m_Depth > base && !m_Quit)
    {
        // Keeps hold of the stream the command is read from, since RunCommand may change
        // m_CurrentStream and the validity test has to look at the one just read.
        StreamBuffer& s = *m_CurrentStream;
        RunCommand(s);
        if (!s.IsReadValid())
        {
            // A list that ends without its end command: unwind.
            while (m_Depth > base)
                PopDisplayList();
        }
    }
    // Popping to depth 0 selects the main stream, but the caller may have been reading a different
    // one that was switched in, so that one is put back.
    m_CurrentStream = previous;
}

// Runs one command. m_LastCommand is updated after the command, so while a case is running it
// still names the one before.
void GfxDeviceWorker::RunCommand(StreamBuffer& stream)
{
    const int id = Get<int32_t>(stream);
    // An invalid read means the stream has ended, not that an unknown id was found.
    // CallDisplayList makes the same test to unwind a list without an end.
    if (!stream.IsReadValid())
        return;
    if (id < kGfxCmd_First || id > kGfxCmd_Last || IsUnusedGfxCommand(id))
    {
        ReportUnhandledCommand(m_LastCommand, id, stream);
        // Set before the handler is called, because the default one reads it to name the unknown
        // id.
        m_LastCommand = id;
        // No payload size is known: the stream cannot be resynchronised.
        g_BrokenStream(*this);
        return;
    }
    RunStateCommand(id, stream);
    m_LastCommand = id;
}

// Decodes the payload of one command that has passed the id check. Values are read in the order
// they were written, even those that are not used, and several reads are kept in separate
// statements or declarators, as C++ leaves the order of function arguments open.
void GfxDeviceWorker::RunStateCommand(int id, StreamBuffer& s)
{
    // A real device must be set by now: the reference is formed for each command, including those
    // that do not use it.
    GfxDevice& d = *m_Real;
    switch (id)
    {
    case kGfxCmd_InvalidateState:
        d.InvalidateState();
        break;
    case kGfxCmd_SetMaxBufferedFrames:
        d.SetMaxBufferedFrames(Get<int32_t>(s));
        break;
    case kGfxCmd_Clear:
    {
        const GfxCmdClear c = Get<GfxCmdClear>(s);
        d.Clear(c.flags, c.color, c.depth, c.stencil);
        break;
    }
    case kGfxCmd_SetInvertCulling:
        d.SetInvertCulling(Get<int32_t>(s) != 0);
        break;
    case kGfxCmd_SetForceCullMode:
        d.SetForceCullMode(Get<int32_t>(s));
        break;
    case kGfxCmd_SetInvertProjectionMatrix:
        d.SetInvertProjectionMatrix(Get<int32_t>(s) != 0);
        break;
    case kGfxCmd_BlendBarrier:
        d.BlendBarrier();
        break;
    case kGfxCmd_CreateBlendState:
    {
        // The object was allocated by the client, which may already have written commands that use
        // it. Setting `real` here is in time for them, as they come later in the stream.
        ClientBlendState* o = GetPtr<ClientBlendState>(s);
        o->real = d.CreateBlendState(o->sourceState);
        break;
    }
    case kGfxCmd_CreateDepthState:
    {
        ClientDepthState* o = GetPtr<ClientDepthState>(s);
        o->real = d.CreateDepthState(o->sourceState);
        break;
    }
    case kGfxCmd_CreateStencilState:
    {
        ClientStencilState* o = GetPtr<ClientStencilState>(s);
        o->real = d.CreateStencilState(o->sourceState);
        break;
    }
    case kGfxCmd_CreateRasterState:
    {
        ClientRasterState* o = GetPtr<ClientRasterState>(s);
        o->real = d.CreateRasterState(o->sourceState);
        break;
    }
    case kGfxCmd_SetBlendState:
    {
        ClientBlendState* o = GetPtr<ClientBlendState>(s);
        // Null is passed on as null, so a state can be unset as well as set. The other three set
        // commands do the same.
        d.SetBlendState(o != nullptr ? o->real : nullptr);
        break;
    }
    case kGfxCmd_SetDepthState:
    {
        ClientDepthState* o = GetPtr<ClientDepthState>(s);
        d.SetDepthState(o != nullptr ? o->real : nullptr);
        break;
    }
    case kGfxCmd_SetStencilState:
    {
        ClientStencilState* o = GetPtr<ClientStencilState>(s);
        // Read before the call although the state may be null, as the reference value is in the
        // stream in either case.
        const int ref = Get<int32_t>(s);
        d.SetStencilState(o != nullptr ? o->real : nullptr, ref);
        break;
    }
    case kGfxCmd_SetRasterState:
    {
        ClientRasterState* o = GetPtr<ClientRasterState>(s);
        d.SetRasterState(o != nullptr ? o->real : nullptr);
        break;
    }
    case kGfxCmd_SetSRGBWrite:
        d.SetSRGBWrite(Get<int32_t>(s) != 0);
        break;
    case kGfxCmd_SetWorldMatrix:
        d.SetWorldMatrix(Get<Matrix4x4f>(s));
        break;
    case kGfxCmd_SetViewMatrix:
        d.SetViewMatrix(Get<Matrix4x4f>(s));
        break;
    case kGfxCmd_SetProjectionMatrix:
        d.SetProjectionMatrix(Get<Matrix4x4f>(s));
        break;
    case kGfxCmd_UpdateViewProjectionMatrix:
        d.UpdateViewProjectionMatrix();
        break;
    case kGfxCmd_SetMirroredTransform:
        d.SetMirroredTransform(GetByte(s));
        break;
    case kGfxCmd_SetViewport:
        d.SetViewport(Get<RectInt>(s));
        break;
    case kGfxCmd_SetScissorRect:
        d.SetScissorRect(Get<RectInt>(s));
        break;
    case kGfxCmd_DisableScissor:
        d.DisableScissor();
        break;
    case kGfxCmd_SetTextures:
    {
        uint32_t stage, count;
        GetPair(s, stage, count);
        // The bindings are used in place without a copy: 3 bindings take 3 *
        // sizeof(GfxTextureBinding) bytes at 4-byte alignment. They are valid for the length of
        // this call.
        const void* p = s.GetReadPointer(count * uint32_t(sizeof(GfxTextureBinding)), 4);
        d.SetTextures(int(stage), int(count), static_cast<const GfxTextureBinding*>(p));
        break;
    }
    case kGfxCmd_SetTextureParams:
    {
        const GfxCmdTextureParams r = Get<GfxCmdTextureParams>(s);
        GfxTextureParams p;
        p.dimension = r.dimension;
        p.filter = r.filter;
        p.wrap = r.wrap;
        p.anisotropy = r.anisotropy;
        p.mipBias = r.mipBias;
        p.hasMipMaps = r.hasMipMaps != 0;
        p.shadowCompare = r.shadowCompare;
        p.sRGB = r.sRGB;
        d.SetTextureParams(TextureID(r.texture), p);
        break;
    }
    case kGfxCmd_SetShaderPropertiesCopied:
    {
        const int64_t size = Get<int64_t>(s);
        const void* blob = s.GetReadPointer(uint32_t(size), 4);
        ShaderPropertySheet sheet(kMemTempAlloc);
        // A blob that cannot be read or parsed skips the device call. Its bytes were already
        // consumed, so the stream still stands at the next command.
        if (blob != nullptr && sheet.ReadBlob(blob, size_t(size)))
            d.SetShaderPropertiesCopied(sheet);
        break;
    }
    case kGfxCmd_SetShaderPropertiesShared:
    {
        ShaderPropertySheet* sheet = GetPtr<ShaderPropertySheet>(s);
        d.SetShaderPropertiesShared(*sheet);
        // Gives back the reference that came with the command. It must follow the device call,
        // since this may be the last one and would free the sheet.
        sheet->Release(kMemShader);
        break;
    }
    case kGfxCmd_SetShadersMainThread:
    {
        const GfxCmdShaders r = Get<GfxCmdShaders>(s);
        const uint8_t* blocks[kShaderTypeCount] = {};
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            // A stage without a program has no size and no block in the stream. With programs in
            // stages 0 and 1 alone, two size-and-block pairs follow; reading one for a null stage
            // would consume the next command.
            if (r.programs[stage] == nullptr)
                continue;
            const uint32_t n = uint32_t(Get<int32_t>(s));
            blocks[stage] = static_cast<const uint8_t*>(s.GetReadPointer(n, 4));
        }
        GpuProgram* programs[kShaderTypeCount];
        GpuProgramParamSet* params[kShaderTypeCount];
        std::memcpy(programs, r.programs, sizeof(programs));
        std::memcpy(params, r.params, sizeof(params));
        // A threadable device takes the prepared value blocks. Another device receives just
        // programs and parameter sets, but the blocks had to be read anyway to reach the next
        // command.
        if (m_RealThreadable != nullptr)
            m_RealThreadable->SetShadersThreadable(programs, params, blocks);
        else
            d.SetShadersMainThread(programs, params, nullptr);
        break;
    }
    case kGfxCmd_DestroySubProgram:
        d.DestroySubProgram(GetPtr(s));
        break;
    case kGfxCmd_UpdateConstantBuffer:
    {
        const GfxCmdConstantBuffer r = Get<GfxCmdConstantBuffer>(s);
        // No bytes are in the stream when `dataFollows` is zero, so reading them would move into
        // the next command.
        const void* data = r.dataFollows ? m_CurrentStream->GetReadPointer(uint32_t(r.size), 4) : nullptr;
        d.UpdateConstantBuffer(r.id, int(r.size), data);
        break;
    }
    case kGfxCmd_EndAllGeometryJobs:
        d.EndAllGeometryJobs();
        break;
    case kGfxCmd_EndGeometryJob:
        // The client retired the fence in its own table; the real device
        // keeps the job in the slot of the same index.
        d.EndGeometryJobAtSlot(Get<uint32_t>(s) & 0x00FFFFFFu);
        break;
    case kGfxCmd_ScheduleGeometryJobs:
    {
        JobFunc job = reinterpret_cast<JobFunc>(GetPtr(s));
        const int count = Get<int32_t>(s);
        dynamic_array<GeometryJobBufferRecord> records(kMemTempAlloc);
        // A negative count becomes 0, because converting it to size_t would ask for a huge array.
        records.resize_uninitialized(size_t(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i)
        {
            GeometryJobBufferRecord r = Get<GeometryJobBufferRecord>(s);
            // The records name client-side wrappers, while the jobs of the real device need its
            // own buffers.
            r.vertexBuffer = ResolveBuffer(r.vertexBuffer);
            r.indexBuffer = ResolveBuffer(r.indexBuffer);
            records[size_t(i)] = r;
        }
        d.ScheduleGeometryJobs(job, records.data(), count);
        break;
    }
    case kGfxCmd_ScheduleDynamicVBOGeometryJobs:
    {
        JobForEachFunc job = reinterpret_cast<JobForEachFunc>(GetPtr(s));
        JobFunc finish = reinterpret_cast<JobFunc>(GetPtr(s));
        // Part of the payload that is not needed here; it is read so that the header pointer after
        // it is found at the right place.
        Get<int32_t>(s);
        DynamicVBOGeometryJobHeader* header = GetPtr<DynamicVBOGeometryJobHeader>(s);
        const int topology = Get<int32_t>(s);
        const GfxCmdDynVBOHandle h = Get<GfxCmdDynVBOHandle>(s);
        DynamicVBOChunkHandle chunk;
        // The counts are read first: the finish function may free the
        // header before the call returns.
        uint32_t vertices = 0, indices = 0;
        for (int i = 0; i < header->count; ++i)
        {
            vertices += header->records[i].vertexCount;
            indices += header->records[i].indexCount;
        }
        d.ScheduleDynamicVBOGeometryJobs(job, finish, *header, topology, &chunk);
        // The client draws the chunk by the identity it made up: the real
        // chunk must be found under it.
        if (!chunk.IsEmpty())
        {
            chunk.vertexCount = vertices;
            chunk.indexCount = indices;
            // Filed under the client's id and frame, so the later draw command finds the chunk. An
            // empty chunk is not stored. Two records of 100 and 50 vertices give a vertex count of
            // 150.
            m_Chunks.Store(h.id, h.frame, chunk);
        }
        break;
    }
    case kGfxCmd_BeginDynamicBatching:
    {
        const GfxCmdBeginDynamicBatching r = Get<GfxCmdBeginDynamicBatching>(s);
        // The channel information is passed by the address of a local copy, which lasts until the
        // case ends. The declaration is resolved here because the client can hold its own kind.
        d.BeginDynamicBatching(&r.channelInfo, r.channelMask, r.stride, ResolveVertexDeclaration(d, r.declaration),
                               uint32_t(r.vertexCount), uint32_t(r.indexCount), r.topology);
        break;
    }
    case kGfxCmd_DynamicBatchMesh:
    {
        const GfxCmdDynamicBatchMesh r = Get<GfxCmdDynamicBatchMesh>(s);
        d.DynamicBatchMesh(r.matrix, r.vertices, r.firstVertex, r.vertexCount, r.indices, r.indexCount, r.meshFlags);
        break;
    }
    case kGfxCmd_EndDynamicBatching:
        d.EndDynamicBatching(Get<int32_t>(s));
        break;
    case kGfxCmd_RecordSetPassCall:
        d.RecordSetPassCall();
        break;
    case kGfxCmd_ReleaseSharedMeshData:
        // A null pointer is accepted and ignored. The label given to Release has to match the kind
        // of data, which is why the three release commands stay separate.
        if (ThreadSharedObject* o = GetPtr<ThreadSharedObject>(s))
            o->Release(kMemVertexData);
        break;
    case kGfxCmd_ReleaseSharedTextureData:
        if (ThreadSharedObject* o = GetPtr<ThreadSharedObject>(s))
            o->Release(kMemTexture);
        break;
    case kGfxCmd_ReleaseAsyncCommandHeader:
        if (ThreadSharedObject* o = GetPtr<ThreadSharedObject>(s))
            o->Release(kMemTempJobAlloc);
        break;
    case kGfxCmd_CreateGPUSkinPoseBuffer:
        GetPtr<ThreadedGPUSkinPoseBuffer>(s)->real = d.CreateGPUSkinPoseBuffer();
        break;
    case kGfxCmd_DeleteGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* p = GetPtr<ThreadedGPUSkinPoseBuffer>(s);
        // `real` is null if the device could not create the buffer. The wrapper is still freed
        // below.
        if (p->real != nullptr)
            d.DeleteGPUSkinPoseBuffer(p->real);
        // Freed on this thread rather than by the client, because commands ahead of this one in
        // the stream may still refer to the wrapper.
        DeleteObjectWithLabel(p, kMemGfxThread);
        break;
    }
    case kGfxCmd_UpdateSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* p = GetPtr<ThreadedGPUSkinPoseBuffer>(s);
        const int count = Get<int32_t>(s);
        // A matrix is 16 floats, so 64 bytes: 50 bones make 3200. By-address is off, which means
        // the bones come from the stream.
        const void* bones = ReadBufferData(s, uint32_t(count) * 64u, false);
        d.UpdateSkinPoseBuffer(p->real, static_cast<const Matrix4x4f*>(bones), count);
        break;
    }
    case kGfxCmd_SkinOnGPU:
    {
        const GfxCmdSkinOnGPU r = Get<GfxCmdSkinOnGPU>(s);
        d.SkinOnGPU(ResolveBuffer(r.source), RealPose(r.pose), ResolveBuffer(r.destination), r.info);
        break;
    }
    case kGfxCmd_CreateColorSurfacePlatform:
    case kGfxCmd_CreateDepthSurfacePlatform:
    {
        ClientRenderSurface* proxy = GetPtr<ClientRenderSurface>(s);
        const int format = Get<int32_t>(s);
        RenderSurfaceBase* real = proxy->real;
        // The client fills in size, format and flags in its proxy; copying the base part gives the
        // real surface the same description before its platform objects are made. It overwrites
        // the whole base part of the real surface.
        std::memcpy(real, proxy, sizeof(RenderSurfaceBase));
        const bool ok = id == kGfxCmd_CreateColorSurfacePlatform ? d.CreateColorSurfacePlatform(real, format)
                                                                 : d.CreateDepthSurfacePlatform(real, format);
        if (!ok)
        {
            real->flags |= kSurfaceNoAPIObjects;
            // The proxy is visible to the client's thread, so the bit is added atomically and
            // other flag bits are preserved. This is how a failure reaches the client, since the
            // command sends no signal.
            __atomic_or_fetch(&proxy->flags, kSurfaceNoAPIObjects, __ATOMIC_RELEASE);
        }
        break;
    }
    case kGfxCmd_AliasTextureToRenderSurface:
    {
        ClientRenderSurface* proxy = GetPtr<ClientRenderSurface>(s);
        const TextureID texture = TextureID(Get<int32_t>(s));
        std::memcpy(proxy->real, proxy, sizeof(RenderSurfaceBase));
        d.AliasTextureToRenderSurface(proxy->real, texture);
        break;
    }
    case kGfxCmd_DestroyRenderSurfacePlatform:
        d.DestroyRenderSurfacePlatform(RealSurface(GetPtr<RenderSurfaceBase>(s)));
        break;
    case kGfxCmd_DiscardContents:
    {
        // A local is needed because DiscardContents takes the pointer by reference; a change the
        // device makes to it stays here and does not reach the client.
        RenderSurfaceBase* real = RealSurface(GetPtr<RenderSurfaceBase>(s));
        d.DiscardContents(real);
        break;
    }
    case kGfxCmd_SetRenderTargets:
    {
        const GfxCmdRenderTargets r = Get<GfxCmdRenderTargets>(s);
        RenderSurfaceSetup setup;
        setup.colorCount = r.colorCount;
        setup.mipLevel = r.mipLevel;
        setup.cubemapFace = r.cubemapFace;
        setup.depthSlice = r.depthSlice;
        setup.loadFlags = r.loadFlags;
        setup.storeFlags = r.storeFlags;
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        {
            RenderSurfaceBase* real = RealSurface(r.color[i]);
            // Null within the count means the back buffer. With colorCount 2 and no second
            // surface, slot 0 gets its real surface, slot 1 the back buffer's colour surface, and
            // the remaining slots null.
            setup.color[i] = i < r.colorCount ? (real != nullptr ? real : d.GetBackBufferColorSurface()) : nullptr;
        }
        RenderSurfaceBase* depth = RealSurface(r.depth);
        // The same rule for depth: a null surface selects the back buffer's depth surface, so this
        // command cannot express a setup without depth.
        setup.depth = depth != nullptr ? depth : d.GetBackBufferDepthSurface();
        d.SetRenderTargetsAndRecord(setup);
        break;
    }
    case kGfxCmd_ResolveColorSurface:
    {
        RenderSurfaceBase* a = RealSurface(GetPtr<RenderSurfaceBase>(s));
        RenderSurfaceBase* b = RealSurface(GetPtr<RenderSurfaceBase>(s));
        d.ResolveColorSurface(a, b);
        break;
    }
    case kGfxCmd_ResolveDepthIntoTexture:
    {
        const GfxCmdSurfacePair r = Get<GfxCmdSurfacePair>(s);
        d.ResolveDepthIntoTexture(RealSurface(r.first), RealSurface(r.second));
        break;
    }
    case kGfxCmd_SetBackBufferColorDepthSurface:
    {
        RenderSurfaceBase* a = RealSurface(GetPtr<RenderSurfaceBase>(s));
        RenderSurfaceBase* b = RealSurface(GetPtr<RenderSurfaceBase>(s));
        d.SetBackBufferColorDepthSurface(a, b);
        break;
    }
    case kGfxCmd_SetRenderSurfaceFlags:
    {
        const GfxCmdSurfaceFlags r = Get<GfxCmdSurfaceFlags>(s);
        d.SetRenderSurfaceFlags(RealSurface(r.surface), r.bits, r.keepMask);
        break;
    }
    case kGfxCmd_GenerateMips:
        d.GenerateMips(RealSurface(GetPtr<RenderSurfaceBase>(s)));
        break;
    case kGfxCmd_RegisterNativeTexture:
    {
        const GfxCmdNativeTexture r = Get<GfxCmdNativeTexture>(s);
        d.RegisterNativeTexture(r.texture, intptr_t(r.native), r.dimension);
        break;
    }
    case kGfxCmd_UnregisterNativeTexture:
        d.UnregisterNativeTexture(TextureID(Get<int32_t>(s)));
        break;
    case kGfxCmd_UploadTexture2D:
    {
        const GfxCmdUploadTexture2D r = Get<GfxCmdUploadTexture2D>(s);
        // Bit 0 of the flags must mean by-address on both sides; a mismatch would take pixels for
        // a pointer or the reverse.
        const void* data = ReadBufferData(s, uint32_t(r.dataSize), (r.uploadFlags & 1) != 0);
        d.UploadTexture2D(TextureID(r.texture), r.dimension, static_cast<const uint8_t*>(data), r.dataSize, r.width,
                          r.height, r.format, r.mipCount, r.uploadFlags, r.usage, r.colorSpace);
        // Releases after the device has used the data, which may lie in the stream. The scratch
        // memory is freed as well, so one large texture does not keep its size allocated.
        s.ReadReleaseData();
        m_Scratch.FreeData();
        break;
    }
    case kGfxCmd_UploadTextureSubData2D:
    {
        const GfxCmdUploadTextureSub r = Get<GfxCmdUploadTextureSub>(s);
        const void* data = ReadBufferData(s, uint32_t(r.dataSize), false);
        d.UploadTextureSubData2D(TextureID(r.texture), static_cast<const uint8_t*>(data), r.dataSize, r.mip, r.x, r.y,
                                 r.width, r.height, r.format, r.colorSpace);
        s.ReadReleaseData();
        m_Scratch.FreeData();
        break;
    }
    case kGfxCmd_UploadTextureCube:
    {
        const GfxCmdUploadTextureCube3D r = Get<GfxCmdUploadTextureCube3D>(s);
        // This record is shared with 3D textures and keeps the rest in `args`: here the upload
        // flags are args[4], after size, format and mip count.
        const void* data = ReadBufferData(s, uint32_t(r.dataSize), (r.args[4] & 1) != 0);
        d.UploadTextureCube(TextureID(r.texture), static_cast<const uint8_t*>(data), r.dataSize, r.args[0],
                            r.args[1], r.args[2], r.args[3], uint32_t(r.args[4]), r.args[5]);
        s.ReadReleaseData();
        m_Scratch.FreeData();
        break;
    }
    case kGfxCmd_UploadTexture3D:
    {
        const GfxCmdUploadTextureCube3D r = Get<GfxCmdUploadTextureCube3D>(s);
        // The depth argument shifts the flags by one place, so they are args[5] in this command.
        const void* data = ReadBufferData(s, uint32_t(r.dataSize), (r.args[5] & 1) != 0);
        d.UploadTexture3D(TextureID(r.texture), static_cast<const uint8_t*>(data), r.dataSize, r.args[0], r.args[1],
                          r.args[2], r.args[3], r.args[4], uint32_t(r.args[5]));
        s.ReadReleaseData();
        m_Scratch.FreeData();
        break;
    }
    case kGfxCmd_UploadTexture2DArray:
    {
        const GfxCmdUploadTexture2DArray r = Get<GfxCmdUploadTexture2DArray>(s);
        // The size is not sent but computed from the parts: 4 elements of 1024 bytes give 4096. It
        // has to match what the client wrote.
        const uint32_t size = uint32_t(r.elementSize) * uint32_t(r.elementCount);
        const void* data = ReadBufferData(s, size, (r.uploadFlags & 1) != 0);
        d.UploadTexture2DArray(TextureID(r.texture), static_cast<const uint8_t*>(data), size_t(r.elementSize),
                               r.width, r.height, r.elementCount, r.format, r.mipCount, r.uploadFlags, r.colorSpace);
        s.ReadReleaseData();
        m_Scratch.FreeData();
        break;
    }
    case kGfxCmd_UploadTextureCubeArray:
    {
        const GfxCmdUploadTextureCubeArray r = Get<GfxCmdUploadTextureCubeArray>(s);
        // A cube has six faces: 1024 bytes per face and 2 cubes give 12288 bytes.
        const uint32_t size = uint32_t(r.faceDataSize) * uint32_t(r.cubeCount) * 6u;
        const void* data = ReadBufferData(s, size, (r.uploadFlags & 1) != 0);
        d.UploadTextureCubeArray(TextureID(r.texture), static_cast<const uint8_t*>(data), size_t(r.faceDataSize),
                                 r.width, r.cubeCount, r.format, r.mipCount, r.uploadFlags, r.colorSpace);
        s.ReadReleaseData();
        m_Scratch.FreeData();
        break;
    }
    case kGfxCmd_DeleteTexture:
        d.DeleteTexture(TextureID(Get<int32_t>(s)));
        break;
    case kGfxCmd_CreateSparseTexture:
    {
        const GfxCmdSparseTexture r = Get<GfxCmdSparseTexture>(s);
        // Both start at 1, so the client gets a usable tile size even if the device leaves them
        // alone.
        int w = 1, h = 1;
        d.CreateSparseTexture(TextureID(r.texture), r.width, r.height, r.format, r.mipCount, r.colorSpace, w, h);
        r.result[0] = w;
        r.result[1] = h;
        // The results above must be stored first, as the client may go on and read them the moment
        // it is woken. The other commands with results keep this order too.
        m_CallAndWaitSemaphore.Signal();
        break;
    }
    case kGfxCmd_UploadSparseTextureTile:
    {
        const GfxCmdSparseTile r = Get<GfxCmdSparseTile>(s);
        // Zero bytes means that the tile has no data: nothing is read and the device gets null.
        const void* data = r.dataSize != 0 ? ReadBufferData(s, uint32_t(r.dataSize), false) : nullptr;
        d.UploadSparseTextureTile(TextureID(r.texture), r.tileX, r.tileY, r.mip, static_cast<const uint8_t*>(data),
                                  r.dataSize, r.rowPitch);
        s.ReadReleaseData();
        m_Scratch.FreeData();
        break;
    }
    case kGfxCmd_CopyTexture:
    {
        uint32_t a, b;
        GetPair(s, a, b);
        d.CopyTexture(a, b);
        break;
    }
    case kGfxCmd_CopyTextureElement:
    {
        // The payload is 32 bytes, eight integers, of which the first six are used. If it cannot
        // be read, the zeros remain.
        int32_t r[8] = {};
        if (const void* p = s.GetReadPointer(32, 4))
            std::memcpy(r, p, 32);
        d.CopyTextureElement(TextureID(r[0]), r[1], r[2], TextureID(r[3]), r[4], r[5]);
        break;
    }
    case kGfxCmd_CopyTextureRegion:
    {
        const GfxCmdCopyTextureRegion r = Get<GfxCmdCopyTextureRegion>(s);
        d.CopyTextureRegion(TextureID(r.source), r.sourceElement, r.sourceMip, r.x, r.y, r.width, r.height,
                            TextureID(r.destination), r.destinationElement, int(r.destinationMip[0]),
                            int(r.destinationX[0]), r.destinationY);
        break;
    }
    case kGfxCmd_BeginFrame:
        d.BeginFrame();
        break;
    case kGfxCmd_EndFrame:
        d.EndFrame();
        break;
    case kGfxCmd_PresentFrame:
    {
        // Cleared first, since just 8 bytes are copied and a failed read should leave flags and
        // count at zero.
        GfxCmdPresent r;
        std::memset(&r, 0, sizeof(r));
        if (const void* p = s.GetReadPointer(8, 4))
            std::memcpy(&r, p, 8);
        // Two independent bits: 0x100 says a display index follows, bit 0 asks for a signal. Flags
        // of 0x101 read the extra integer, present to that display and then signal; 0x001 presents
        // without an index.
        if (r.flags & 0x100)
        {
            const int display = Get<int32_t>(s);
            d.PresentFrameToDisplay(&display);
        }
        else
            d.PresentFrame();
        if (r.flags & 1)
            m_PresentSemaphore.Signal();
        // Stored after the present call has returned, so whoever reads the number knows that this
        // frame has been handed to the device.
        __atomic_store_n(&m_PresentedFrame, int32_t(r.presentCount), __ATOMIC_SEQ_CST);
        break;
    }
    case kGfxCmd_HandleInvalidState:
    {
        uint8_t* result = GetPtr<uint8_t>(s);
        *result = d.HandleInvalidState() ? 1 : 0;
        m_CallAndWaitSemaphore.Signal();
        break;
    }
    case kGfxCmd_Flush:
        d.Flush();
        break;
    case kGfxCmd_Finish:
        d.Finish();
        // Signals after the device has finished; a signal before it would let the client run on
        // too early.
        m_CallAndWaitSemaphore.Signal();
        break;
    case kGfxCmd_InsertCPUFence:
    {
        s.ReadReleaseData();
        uint32_t next = m_PassedFences + 1;
        // The fence count skips 0 when it wraps: after 0xFFFFFFFF the sum is 0 and becomes 1. The
        // client's numbering has to skip it too.
        if (next == 0)
            next = 1;
        // Stored before the signal, so a thread that wakes up finds the new count and does not go
        // back to waiting.
        __atomic_store_n(&m_PassedFences, next, __ATOMIC_RELEASE);
        m_FenceSemaphore.Signal();
        break;
    }
    case kGfxCmd_ImmediateVertex:
    case kGfxCmd_ImmediateNormal:
    case kGfxCmd_ImmediateTexCoordAll:
    {
        // Three commands with the same 12-byte payload share this case, and the id picks the call.
        // If the read fails, the zeros are used.
        float v[3] = {};
        if (const void* p = s.GetReadPointer(12, 4))
            std::memcpy(v, p, 12);
        if (id == kGfxCmd_ImmediateVertex)
            d.ImmediateVertex(v[0], v[1], v[2]);
        else if (id == kGfxCmd_ImmediateNormal)
            d.ImmediateNormal(v[0], v[1], v[2]);
        else
            d.ImmediateTexCoordAll(v[0], v[1], v[2]);
        break;
    }
    case kGfxCmd_ImmediateColor:
    {
        float v[4] = {};
        if (const void* p = s.GetReadPointer(16, 4))
            std::memcpy(v, p, 16);
        d.ImmediateColor(v[0], v[1], v[2], v[3]);
        break;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        int32_t unit = 0;
        float v[3] = {};
        if (const uint8_t* p = static_cast<const uint8_t*>(s.GetReadPointer(16, 4)))
        {
            // The unit comes first and the three floats follow at byte 4, 16 bytes in all.
            std::memcpy(&unit, p, 4);
            std::memcpy(v, p + 4, 12);
        }
        d.ImmediateTexCoord(unit, v[0], v[1], v[2]);
        break;
    }
    case kGfxCmd_ImmediateBegin:
    {
        uint32_t topology, follows;
        GetPair(s, topology, follows);
        if (follows)
        {
            // The mask is in the stream only if the second value of the pair is nonzero; otherwise
            // the device is told that there is none. The local copy keeps its address valid during
            // the call.
            const uint32_t mask = Get<uint32_t>(s);
            d.ImmediateBegin(int(topology), &mask);
        }
        else
            d.ImmediateBegin(int(topology), nullptr);
        break;
    }
    case kGfxCmd_ImmediateEnd:
        d.ImmediateEnd();
        break;
    case kGfxCmd_ReadPixels:
    {
        const GfxCmdReadPixels r = Get<GfxCmdReadPixels>(s);
        *r.result = d.ReadPixels(r.x, r.y, r.width, r.height, r.destination) ? 1 : 0;
        m_CallAndWaitSemaphore.Signal();
        break;
    }
    case kGfxCmd_CaptureScreenshot:
    {
        const GfxCmdCaptureScreenshot r = Get<GfxCmdCaptureScreenshot>(s);
        *r.result =
            d.CaptureScreenshot(*r.image, r.left, r.bottom, r.width, r.height, r.destinationX, r.destinationY) ? 1 : 0;
        m_CallAndWaitSemaphore.Signal();
        break;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        const GfxCmdGrab r = Get<GfxCmdGrab>(s);
        d.GrabIntoRenderTexture(RealSurface(r.color), RealSurface(r.depth), r.x, r.y, r.width, r.height);
        break;
    }
    case kGfxCmd_SetupBackBuffer:
    {
        void* context = GetPtr(s);
        ClientRenderSurface* color = GetPtr<ClientRenderSurface>(s);
        ClientRenderSurface* depth = GetPtr<ClientRenderSurface>(s);
        // The back buffer exists on the real device after this call, so its surfaces can be
        // fetched just then. Storing them in the client's proxies links those before the client is
        // woken.
        d.SetupBackBuffer(context);
        color->real = d.GetBackBufferColorSurface();
        depth->real = d.GetBackBufferDepthSurface();
        m_CallAndWaitSemaphore.Signal();
        break;
    }
    case kGfxCmd_ResetFrameStats:
        d.ResetFrameStats();
        break;
    case kGfxCmd_BeginFrameStats:
        d.BeginFrameStats();
        // Starts measuring waits afresh with the frame, so that EndFrameStats subtracts this
        // frame's waiting and not that of earlier ones.
        if (m_CurrentStream != nullptr)
            m_CurrentStream->ResetReaderWaitSeconds();
        break;
    case kGfxCmd_EndFrameStats:
        d.EndFrameStats();
        // Time spent waiting for commands is not rendering time. A frame of 0.016 s with 0.006 s
        // of waiting is reported as 0.010 s. It must follow EndFrameStats, which would otherwise
        // overwrite the corrected value.
        if (m_CurrentStream != nullptr)
            d.GetFrameStats().frameTime -= float(m_CurrentStream->GetReaderWaitSeconds());
        break;
    case kGfxCmd_SaveDrawStats:
        d.SaveDrawStats();
        break;
    case kGfxCmd_RestoreDrawStats:
        d.RestoreDrawStats();
        break;
    case kGfxCmd_SynchronizeStats:
    {
        // The copy is read from the client's thread, and the lock keeps a reader from seeing half
        // of the old statistics and half of the new.
        Mutex::AutoLock lock(m_StatsMutex);
        m_StatsCopy = d.GetFrameStats();
        break;
    }
    case kGfxCmd_SetGlobalDepthBias:
    {
        float v[2] = {};
        if (const void* p = s.GetReadPointer(8, 4))
            std::memcpy(v, p, 8);
        d.SetGlobalDepthBias(v[0], v[1]);
        break;
    }
    case kGfxCmd_SetWireframe:
        d.SetWireframe(Get<int32_t>(s) != 0);
        break;
    case kGfxCmd_Quit:
        // Ends both Run and a running CallDisplayList, as both test this flag before the next
        // command. Commands behind this one are not read.
        m_Quit = true;
        m_CallAndWaitSemaphore.Signal();
        break;
    case kGfxCmd_CreateIndexBuffer:
        // Commands that use the buffer come later in the stream, so they find `real` already set.
        GetPtr<ThreadedBuffer>(s)->real = d.CreateIndexBuffer();
        s.ReadReleaseData();
        break;
    case kGfxCmd_CreateVertexBuffer:
        GetPtr<ThreadedBuffer>(s)->real = d.CreateVertexBuffer();
        s.ReadReleaseData();
        break;
    case kGfxCmd_DeleteBuffer:
    {
        ThreadedBuffer* b = GetPtr<ThreadedBuffer>(s);
        if (b->real != nullptr)
            d.DeleteBuffer(b->real);
        // The real buffer goes first, because the wrapper holds the one pointer to it used here.
        // After this the client's pointer is invalid.
        DeleteObjectWithLabel(b, kMemGfxThread);
        s.ReadReleaseData();
        break;
    }
    case kGfxCmd_UpdateBuffer:
    {
        const GfxCmdUpdateBuffer r = Get<GfxCmdUpdateBuffer>(s);
        // Without data the device gets null and a size, and nothing more is read from the stream.
        const void* data = r.dataFollows ? ReadBufferData(s, uint32_t(r.size), (r.flags & 1) != 0) : nullptr;
        d.UpdateBuffer(RealBuffer(r.buffer), r.usage, r.mode, uint32_t(r.size), data, r.flags);
        s.ReadReleaseData();
        break;
    }
    case kGfxCmd_EndBufferWrite:
    {
        const GfxCmdEndBufferWrite r = Get<GfxCmdEndBufferWrite>(s);
        // Read before the range check, so a refused write still leaves the stream at the next
        // command.
        const void* data = ReadBufferData(s, uint32_t(r.length), false);
        GfxBuffer* real = RealBuffer(r.buffer);
        const uint64_t size = real != nullptr ? real->GetSize() : 0;
        const uint64_t offset = uint64_t(r.offset), length = uint64_t(r.length);
        // Offset and length are checked on their own first, so that their sum cannot wrap in 64
        // bits. In a buffer of 256 bytes, offset 200 with length 56 fits exactly; with length 100
        // it would end at 300 and is refused.
        if (real != nullptr && offset <= size && length <= size && offset + length <= size)
        {
            // The device may return null, in which case the write is dropped and not ended either.
            if (void* p = d.BeginBufferWrite(real, uint32_t(offset), uint32_t(length)))
            {
                std::memcpy(p, data, size_t(length));
                d.EndBufferWrite(real, uint32_t(length));
            }
        }
        else
            WriteLogMessage("Illegal offset/size in BeginBufferWrite()", 0, "", 0, kLogError);
        s.ReadReleaseData();
        break;
    }
    case kGfxCmd_DrawBuffers:
    {
        const GfxCmdDrawBuffers r = Get<GfxCmdDrawBuffers>(s);
        VertexStreamSource streams[16];
        const int streamCount = r.streamCount < 0 ? 0 : r.streamCount;
        for (int i = 0; i < streamCount; ++i)
        {
            const GfxCmdVertexStream v = Get<GfxCmdVertexStream>(s);
            // Reads each stream record but keeps the first 16, the size of the local array. With
            // 18 records the last two are consumed and ignored, so the draw ranges after them are
            // still found.
            if (i < 16)
                streams[i] = VertexStreamSource{RealBuffer(v.buffer), uint32_t(v.stride)};
        }
        dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
        const int rangeCount = r.rangeCount < 0 ? 0 : r.rangeCount;
        ranges.resize_uninitialized(size_t(rangeCount));
        for (int i = 0; i < rangeCount; ++i)
            ranges[size_t(i)] = Get<GfxCmdDrawRange>(s).range;
        d.DrawBuffers(RealBuffer(r.indexBuffer), streams, streamCount < 16 ? streamCount : 16, ranges.data(),
                      rangeCount, ResolveVertexDeclaration(d, r.declaration));
        s.ReadReleaseData();
        break;
    }
    case kGfxCmd_DynVBOChunk:
        ThreadedDynamicVBO::ReadChunk(d, s, m_Chunks);
        break;
    case kGfxCmd_DynVBODrawChunk:
        ThreadedDynamicVBO::ReadDraw(d, s, m_Chunks);
        break;
    case kGfxCmd_EndDynamicVBOFrame:
        d.EndDynamicVBOFrame(Get<uint32_t>(s));
        // Chunk identities hold for one dynamic buffer frame. A draw replayed after this cannot
        // find a chunk stored before it.
        m_Chunks.Clear();
        s.ReadReleaseData();
        break;
    case kGfxCmd_DisplayList:
        ReadDisplayListCall(s);
        break;
    case kGfxCmd_DisplayListEnd:
        PopDisplayList();
        break;
    case kGfxCmd_AllocRenderSurface:
    {
        ClientRenderSurface* proxy = GetPtr<ClientRenderSurface>(s);
        // The proxy was made by the client; the byte after it tells colour from depth. Later
        // surface commands reach the real surface through this field.
        proxy->real = d.AllocRenderSurface(GetByte(s));
        s.ReadReleaseData();
        break;
    }
    case kGfxCmd_AliasRenderSurfacePlatform:
    {
        RenderSurfaceBase* a = RealSurface(GetPtr<RenderSurfaceBase>(s));
        RenderSurfaceBase* b = RealSurface(GetPtr<RenderSurfaceBase>(s));
        d.AliasRenderSurfacePlatform(a, b);
        break;
    }
    case kGfxCmd_DeallocRenderSurface:
    {
        ClientRenderSurface* proxy = GetPtr<ClientRenderSurface>(s);
        // The real surface may be missing if allocation failed, yet the proxy is freed in both
        // cases. It comes from plain allocation, so it is freed without a destructor call.
        if (proxy->real != nullptr)
            d.DeallocRenderSurface(proxy->real);
        ZZ_FREE(kMemGfxThread, proxy);
        s.ReadReleaseData();
        break;
    }
    case kGfxCmd_AcquireThreadOwnership:
        d.AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
        // Set after the device has been taken over, and before the signal, so that neither the
        // idle callback nor the client sees ownership too early.
        __atomic_store_n(&m_OwnsDevice, uint8_t(1), __ATOMIC_RELEASE);
        m_CallAndWaitSemaphore.Signal();
        break;
    case kGfxCmd_ReleaseThreadOwnership:
        d.ReleaseThreadOwnership();
        // Cleared after the device has let go and before the client is woken, so the idle callback
        // leaves the device alone while the client uses it.
        __atomic_store_n(&m_OwnsDevice, uint8_t(0), __ATOMIC_RELEASE);
        m_CallAndWaitSemaphore.Signal();
        break;
    case kGfxCmd_DispatchPluginDeviceEvent:
        d.DispatchPluginDeviceEvent(Get<int32_t>(s));
        break;
    case kGfxCmd_IssuePluginEvent:
    {
        GfxPluginRenderEvent callback = reinterpret_cast<GfxPluginRenderEvent>(GetPtr(s));
        d.IssuePluginEvent(callback, Get<int32_t>(s));
        break;
    }
    case kGfxCmd_SetComputeBufferData:
    {
        const ComputeBufferID buffer = ComputeBufferID(Get<int32_t>(s));
        const int64_t size = Get<int64_t>(s);
        // The data may be larger than a chunk, so it is gathered into one block first. The memory
        // is kept afterwards for later compute commands.
        m_Scratch.resize_uninitialized(size_t(size));
        s.ReadData(m_Scratch.data(), uint32_t(size), 4, kGfxStreamChunkSize);
        d.SetComputeBufferData(buffer, m_Scratch.data(), size_t(size));
        break;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        const ComputeBufferID buffer = ComputeBufferID(Get<int32_t>(s));
        const int64_t size = Get<int64_t>(s);
        void* destination = GetPtr(s);
        // Writes straight into the client's memory, which stays valid because the client waits for
        // the signal below.
        d.GetComputeBufferData(buffer, destination, size_t(size));
        s.ReadReleaseData();
        m_CallAndWaitSemaphore.Signal();
        break;
    }
    case kGfxCmd_SetComputeBufferCounterValue:
    {
        const ComputeBufferID buffer = ComputeBufferID(Get<int32_t>(s));
        d.SetComputeBufferCounterValue(buffer, Get<uint32_t>(s));
        break;
    }
    case kGfxCmd_CopyComputeBufferCount:
    {
        const ComputeBufferID a = ComputeBufferID(Get<int32_t>(s));
        const ComputeBufferID b = ComputeBufferID(Get<int32_t>(s));
        d.CopyComputeBufferCount(a, b, Get<uint32_t>(s));
        break;
    }
    case kGfxCmd_SetRandomWriteTargetTexture:
    {
        const int index = Get<int32_t>(s);
        d.SetRandomWriteTargetTexture(index, TextureID(Get<int32_t>(s)));
        break;
    }
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        const int index = Get<int32_t>(s);
        d.SetRandomWriteTargetBuffer(index, ComputeBufferID(Get<int32_t>(s)));
        break;
    }
    case kGfxCmd_ClearRandomWriteTargets:
        d.ClearRandomWriteTargets();
        break;
    case kGfxCmd_CreateComputeProgram:
    {
        ComputeProgramBox* box = GetPtr<ComputeProgramBox>(s);
        const int64_t size = Get<int64_t>(s);
        m_Scratch.resize_uninitialized(size_t(size));
        s.ReadData(m_Scratch.data(), uint32_t(size), 4, kGfxStreamChunkSize);
        // The device needs the code as one contiguous block, hence the copy. The box stands in for
        // the program on the client's side until then.
        box->real = d.CreateComputeProgram(m_Scratch.data(), size_t(size));
        break;
    }
    case kGfxCmd_DestroyComputeProgram:
    {
        ComputeProgramBox* box = GetPtr<ComputeProgramBox>(s);
        d.DestroyComputeProgram(box->real);
        // The box is freed after the real program, since the handle is stored inside it.
        DeleteObjectWithLabel(box, kMemGfxThread);
        break;
    }
    case kGfxCmd_ResolveComputeProgramResources:
    {
        const GfxCmdResolveCompute r = Get<GfxCmdResolveCompute>(s);
        d.ResolveComputeProgramResources(RealProgram(r.box), *r.kernel, r.constantBuffers, *r.resources, r.flags);
        m_CallAndWaitSemaphore.Signal();
        break;
    }
    case kGfxCmd_CreateComputeConstantBuffers:
    {
        int n = Get<int32_t>(s);
        ComputeConstantBufferBox* boxes[kMaxComputeBuffersPerCall] = {};
        uint32_t sizes[kMaxComputeBuffersPerCall] = {};
        // Goes through all `n` entries even beyond the array limit, as they are in the stream; the
        // surplus is read and ignored. A null box keeps its position with size 0.
        for (int i = 0; i < n; ++i)
        {
            ComputeConstantBufferBox* box = GetPtr<ComputeConstantBufferBox>(s);
            if (i < kMaxComputeBuffersPerCall)
            {
                boxes[i] = box;
                sizes[i] = box != nullptr ? box->size : 0;
            }
        }
        n = n < kMaxComputeBuffersPerCall ? n : kMaxComputeBuffersPerCall;
        ComputeConstantBufferHandle real[kMaxComputeBuffersPerCall] = {};
        d.CreateComputeConstantBuffers(n, sizes, real);
        // Results go back by position, so entry i of the device's output belongs to box i.
        for (int i = 0; i < n; ++i)
            if (boxes[i] != nullptr)
                boxes[i]->real = real[i];
        break;
    }
    case kGfxCmd_DestroyComputeConstantBuffers:
    {
        int n = Get<int32_t>(s);
        ComputeConstantBufferHandle real[kMaxComputeBuffersPerCall] = {};
        for (int i = 0; i < n; ++i)
        {
            ComputeConstantBufferBox* box = GetPtr<ComputeConstantBufferBox>(s);
            if (box == nullptr)
                continue;
            if (i < kMaxComputeBuffersPerCall)
                real[i] = box->real;
            // Frees boxes beyond the limit as well. The handle was copied out just before, because
            // it is needed after the loop.
            DeleteObjectWithLabel(box, kMemGfxThread);
        }
        d.DestroyComputeConstantBuffers(n < kMaxComputeBuffersPerCall ? n : kMaxComputeBuffersPerCall, real);
        break;
    }
    case kGfxCmd_CreateComputeBuffer:
    {
        const ComputeBufferID buffer = ComputeBufferID(Get<int32_t>(s));
        const int64_t count = Get<int64_t>(s);
        const int64_t stride = Get<int64_t>(s);
        d.CreateComputeBuffer(buffer, size_t(count), size_t(stride), Get<uint32_t>(s));
        break;
    }
    case kGfxCmd_DestroyComputeBuffer:
        d.DestroyComputeBuffer(ComputeBufferID(Get<int32_t>(s)));
        break;
    case kGfxCmd_UpdateComputeConstantBuffers:
    {
        int n = Get<int32_t>(s);
        const uint32_t dirty = Get<uint32_t>(s);
        ComputeConstantBufferHandle real[kMaxComputeBuffersPerCall] = {};
        uint32_t sizes[kMaxComputeBuffersPerCall] = {}, offsets[kMaxComputeBuffersPerCall] = {};
        int binds[kMaxComputeBuffersPerCall] = {};
        for (int i = 0; i < n; ++i)
        {
            // Box, size, offset and bind point make up one entry. They are read in this order for
            // each entry, even when the box is null.
            ComputeConstantBufferBox* box = GetPtr<ComputeConstantBufferBox>(s);
            const uint32_t size = Get<uint32_t>(s), offset = Get<uint32_t>(s);
            const int bind = Get<int32_t>(s);
            if (i < kMaxComputeBuffersPerCall)
            {
                real[i] = box != nullptr ? box->real : nullptr;
                sizes[i] = size;
                offsets[i] = offset;
                binds[i] = bind;
            }
        }
        // One block with the values of all buffers follows the entries; `offsets` and `sizes` say
        // which part belongs to which buffer.
        const int64_t length = Get<int64_t>(s);
        m_Scratch.resize_uninitialized(size_t(length));
        s.ReadData(m_Scratch.data(), uint32_t(length), 4, kGfxStreamChunkSize);
        n = n < kMaxComputeBuffersPerCall ? n : kMaxComputeBuffersPerCall;
        d.UpdateComputeConstantBuffers(n, real, dirty, m_Scratch.data(), sizes, offsets, binds);
        break;
    }
    case kGfxCmd_SetComputeProgram:
        d.SetComputeProgram(RealProgram(GetPtr(s)));
        break;
    case kGfxCmd_UpdateComputeResources:
    {
        TextureID textures[kMaxComputeBuffersPerCall] = {};
        int textureBinds[kMaxComputeBuffersPerCall] = {};
        uint32_t samplers[kMaxComputeBuffersPerCall] = {};
        ComputeBufferID buffers[kMaxComputeBuffersPerCall] = {}, counters[kMaxComputeBuffersPerCall] = {};
        int bufferBinds[kMaxComputeBuffersPerCall] = {};
        const int a = Get<int32_t>(s);
        for (int i = 0; i < a; ++i)
        {
            // An entry is 12 bytes, but just the texture and its bind point are used. The full
            // size has to be read to reach the next entry.
            int32_t e[3] = {};
            if (const void* p = s.GetReadPointer(12, 4))
                std::memcpy(e, p, 12);
            if (i < kMaxComputeBuffersPerCall)
            {
                textures[i] = TextureID(e[0]);
                textureBinds[i] = e[1];
            }
        }
        const int b = Get<int32_t>(s);
        for (int i = 0; i < b; ++i)
        {
            const uint32_t v = Get<uint32_t>(s);
            if (i < kMaxComputeBuffersPerCall)
                samplers[i] = v;
        }
        const int c = Get<int32_t>(s);
        for (int i = 0; i < c; ++i)
        {
            // Here an entry is 16 bytes: buffer, bind point and counter buffer, with the last
            // value unused.
            int32_t e[4] = {};
            if (const void* p = s.GetReadPointer(16, 4))
                std::memcpy(e, p, 16);
            if (i < kMaxComputeBuffersPerCall)
            {
                buffers[i] = ComputeBufferID(e[0]);
                bufferBinds[i] = e[1];
                counters[i] = ComputeBufferID(e[2]);
            }
        }
        const int targets = Get<int32_t>(s);
        // Steps over 24 bytes per entry without using them, to leave the stream at the next
        // command.
        for (int i = 0; i < targets; ++i)
            s.GetReadPointer(24, 4);
        auto clamp = [](int n) { return n < kMaxComputeBuffersPerCall ? n : kMaxComputeBuffersPerCall; };
        d.UpdateComputeResources(clamp(a), textures, textureBinds, clamp(b), samplers, clamp(c), buffers, bufferBinds,
                                 counters);
        break;
    }
    case kGfxCmd_DispatchComputeProgram:
    {
        void* box = GetPtr(s);
        const int x = Get<int32_t>(s), y = Get<int32_t>(s), z = Get<int32_t>(s);
        d.DispatchComputeProgram(RealProgram(box), x, y, z);
        break;
    }
    case kGfxCmd_DispatchComputeProgramIndirect:
    {
        void* box = GetPtr(s);
        const ComputeBufferID arguments = ComputeBufferID(Get<int32_t>(s));
        d.DispatchComputeProgramIndirect(RealProgram(box), arguments, Get<uint32_t>(s));
        break;
    }
    case kGfxCmd_DrawNullGeometry:
    {
        const int t = Get<int32_t>(s), v = Get<int32_t>(s), n = Get<int32_t>(s);
        d.DrawNullGeometry(t, v, n);
        break;
    }
    case kGfxCmd_DrawNullGeometryIndirect:
    {
        const int t = Get<int32_t>(s);
        const ComputeBufferID arguments = ComputeBufferID(Get<int32_t>(s));
        d.DrawNullGeometryIndirect(t, arguments, Get<uint32_t>(s));
        break;
    }
    case kGfxCmd_DrawIndexedNullGeometry:
    {
        const int t = Get<int32_t>(s);
        GfxBuffer* b = RealBuffer(GetPtr<GfxBuffer>(s));
        const int count = Get<int32_t>(s), instances = Get<int32_t>(s), first = Get<int32_t>(s);
        d.DrawIndexedNullGeometry(t, b, count, instances, first);
        break;
    }
    case kGfxCmd_DrawIndexedNullGeometryIndirect:
    {
        const int t = Get<int32_t>(s);
        GfxBuffer* b = RealBuffer(GetPtr<GfxBuffer>(s));
        const ComputeBufferID arguments = ComputeBufferID(Get<int32_t>(s));
        d.DrawIndexedNullGeometryIndirect(t, b, arguments, Get<uint32_t>(s));
        break;
    }
    case kGfxCmd_DestroyGpuProgram:
        d.DestroyGpuProgram(GetPtr<GpuProgram>(s));
        break;
    case kGfxCmd_SetStereoTarget:
        d.SetStereoTarget(Get<int32_t>(s));
        break;
    case kGfxCmd_SetSinglePassStereo:
        d.SetSinglePassStereo(Get<int32_t>(s));
        break;
    case kGfxCmd_IssueVRDeviceEvent:
    {
        uint32_t event, data;
        GetPair(s, event, data);
        // The pair holds unsigned values, so the data is made signed before it is widened:
        // 0xFFFFFFFF becomes -1, where direct widening on a 64-bit platform would give 4294967295.
        d.IssueVRDeviceEvent(int(event), intptr_t(int32_t(data)));
        break;
    }
    case kGfxCmd_SwitchStream:
    {
        StreamBuffer* next = GetPtr<StreamBuffer>(s);
        // A null stream is ignored and reading goes on in the present one. Otherwise the next
        // command comes from the new stream until it sends the restore command.
        if (next != nullptr)
            m_CurrentStream = next;
        break;
    }
    case kGfxCmd_RestoreMainStream:
        // The stream is handed back while this command is still its last one read; afterwards
        // reading resumes where the main stream was left.
        UnregisterThreadStream(GetPtr<StreamBuffer>(s));
        m_CurrentStream = m_MainStream;
        break;
    case kGfxCmd_CreateQueuedGpuPrograms:
        // Serves requests at a fixed point in the stream, whether or not the worker is idle.
        ServeGpuProgramRequests();
        break;
    case kGfxCmd_SetTextureName:
    {
        uint32_t texture, n;
        GetPair(s, texture, n);
        const char* name = static_cast<const char*>(s.GetReadPointer(n, 4));
        // The length includes the terminator: "abc" arrives with n = 4 and name[3] must be zero.
        // Testing n first keeps the index valid, and a name without terminator is skipped after
        // its bytes are consumed.
        if (name != nullptr && n > 0 && name[n - 1] == '\0')
            d.SetTextureName(texture, name);
        break;
    }
    case kGfxCmd_SetRenderSurfaceName:
    case kGfxCmd_SetBufferName:
    case kGfxCmd_SetGpuProgramName:
    {
        const GfxCmdNamed r = Get<GfxCmdNamed>(s);
        // A negative length is taken as 0, and the name is then ignored; converted directly it
        // would become a huge unsigned size.
        const uint32_t n = r.length < 0 ? 0 : uint32_t(r.length);
        const char* name = static_cast<const char*>(s.GetReadPointer(n, 4));
        if (name == nullptr || n == 0 || name[n - 1] != '\0')
            break;
        // The record has one untyped pointer for three kinds of object, and the command id decides
        // the cast. Surfaces and buffers are client objects and are translated, while programs are
        // passed as they are.
        void* object = const_cast<void*>(r.object);
        if (id == kGfxCmd_SetRenderSurfaceName)
            d.SetRenderSurfaceName(RealSurface(static_cast<RenderSurfaceBase*>(object)), name);
        else if (id == kGfxCmd_SetBufferName)
            d.SetBufferName(RealBuffer(static_cast<GfxBuffer*>(object)), name);
        else
            d.SetGpuProgramName(static_cast<GpuProgram*>(object), name);
        break;
    }
    case kGfxCmd_SetActiveDisplay:
        d.SetActiveDisplay(Get<int32_t>(s));
        break;
    case kGfxCmd_AsyncResourceUpload:
    {
        const int slice = Get<int32_t>(s), size = Get<int32_t>(s);
        d.AsyncResourceUpload(slice, size, Get<uint32_t>(s));
        break;
    }
    case kGfxCmd_SyncAsyncResourceUpload:
    {
        const uint32_t fence = uint32_t(Get<int32_t>(s));
        const GfxCmdAsyncUpload r = Get<GfxCmdAsyncUpload>(s);
        d.SyncAsyncResourceUpload(fence, r.upload, int(r.timeSlice), Get<int32_t>(s));
        break;
    }
    default:
        break;
    }
    // Uses the stream the command was read from, even if the command has made another one current.
    if (ReleasesAfter(id))
        s.ReadReleaseData();
}

/*
 * Dynamic geometry travels from client to worker in two commands joined by a chunk's id and frame.
 * GetChunk hands out staging memory, ReleaseChunk writes the used part to the stream, and
 * DrawChunk names the chunk by its handle. On the worker, ReadChunk copies the bytes into a real
 * chunk and files it in RealChunkTable, where ReadDraw looks it up. The client calls must come in
 * the order get, release, draw, and each reader takes the data in the order it was written.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/ThreadedCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedResources.h"
#include "Runtime/Threads/StreamBuffer.h"

using namespace gfxstream;

namespace
{
DynamicVBO& RealVBO()
{
    return GetRealGfxDevice().GetDynamicVBO();
}

DynamicVBOChunkHandle FromCommand(const GfxCmdDynVBOHandle& c)
{
    DynamicVBOChunkHandle h;
    h.vertices = c.vertices;
    h.indices = c.indices;
    h.id = c.id;
    h.frame = c.frame;
    return h;
}
} // namespace

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client), m_OwnerThread(GetCurrentThreadID())
{
}

ThreadedDynamicVBO::~ThreadedDynamicVBO()
{
    m_VertexStaging.FreeData();
    m_IndexStaging.FreeData();
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                                  DynamicVBOChunkHandle& outHandle)
{
    if (!m_Client.IsSerializing())
        return RealVBO().GetChunk(stride, maxVertices, maxIndices, renderMode, outHandle);
    DynamicVBOChunkHandle& chunk = outHandle;
    m_Stride = stride;
    m_RenderMode = uint32_t(renderMode);
    // This overwrites the whole handle, so it has to come before the fields are set. The worker
    // later finds the real chunk by the id and frame.
    chunk = NewChunkIdentity();
    chunk.stride = stride;
    chunk.maxVertices = maxVertices;
    chunk.maxIndices = maxIndices;
    chunk.renderMode = renderMode;
    bool ok = true;
    m_IndicesRequested = maxIndices != 0;
    if (maxVertices != 0)
    {
        // Room for the maximum: 100 vertices of stride 32 take 3200 bytes. The next GetChunk or
        // ReleaseChunk reuses or frees the staging arrays, so only one chunk can be open at a
        // time.
        m_VertexStaging.resize_uninitialized(size_t(maxVertices) * stride);
        chunk.vertices = m_VertexStaging.data();
        ok = ok && chunk.vertices != nullptr;
    }
    if (maxIndices != 0)
    {
        m_IndexStaging.resize_uninitialized(maxIndices);
        chunk.indices = m_IndexStaging.data();
        ok = ok && chunk.indices != nullptr;
    }
    m_ChunkValid = ok;
    return ok;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t actualVertices, uint32_t actualIndices)
{
    if (!m_Client.IsSerializing())
        return RealVBO().ReleaseChunk(chunk, actualVertices, actualIndices);
    const uint32_t vertexCount = actualVertices, indexCount = actualIndices;
    m_ReleasedVertices = vertexCount;
    m_ReleasedIndices = indexCount;
    m_ChunkValid = false;
    chunk.vertexCount = vertexCount;
    chunk.indexCount = indexCount;
    // Nothing is sent for a chunk without vertices, nor for one that asked for indices and wrote
    // none: 3 vertices with 0 of 6 requested indices are dropped, while 3 vertices with no indices
    // requested go out.
    if (vertexCount != 0 && !(indexCount == 0 && m_IndicesRequested))
    {
        StreamBuffer& s = m_Client.GetCurrentStream();
        Put<int32_t>(s, kGfxCmd_DynVBOChunk);
        GfxCmdDynVBOChunk r = {m_Stride, vertexCount, indexCount, m_RenderMode, ToCommandHandle(chunk)};
        Put(s, r);
        // ReadChunk must repeat these sizes, the alignment and the chunk size exactly. An index
        // takes 2 bytes.
        s.WriteData(m_VertexStaging.data(), vertexCount * m_Stride, 4, kGfxStreamChunkSize);
        if (indexCount != 0)
            s.WriteData(m_IndexStaging.data(), indexCount * 2u, 4, kGfxStreamChunkSize);
        s.WriteSubmitData();
    }
    // The next chunk allocates afresh: no dynamic geometry held between chunks.
    m_VertexStaging.FreeData();
    m_IndexStaging.FreeData();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask,
                                   VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount)
{
    DrawChunk(chunk, channelMask, 0, declaration, ranges, rangeCount);
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, uint32_t drawArgument,
                                   VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount)
{
    if (!m_Client.IsSerializing())
    {
        GfxDevice& real = GetRealGfxDevice();
        return real.GetDynamicVBO().DrawChunk(chunk, channelMask, ResolveVertexDeclaration(real, declaration), ranges,
                                              rangeCount);
    }
    m_Client.BeforeDrawCall();
    DynamicVBOChunkRange built;
    const bool haveRanges = ranges != nullptr && rangeCount > 0;
    if (!haveRanges)
    {
        // Stands for the whole chunk in the empty check below and is not sent. The numbers come
        // from the last release, not from the handle, so a draw without ranges expects its chunk
        // to be the one released last.
        built.stride = m_Stride;
        built.vertexCount = m_ReleasedVertices;
        built.indexCount = m_ReleasedIndices;
    }
    const DynamicVBOChunkRange& first = haveRanges ? ranges[0] : built;
    if (first.vertexCount == 0)
        return;
    StreamBuffer& s = m_Client.GetCurrentStream();
    Put<int32_t>(s, kGfxCmd_DynVBODrawChunk);
    GfxCmdDynVBODraw r = {};
    r.channelMask = channelMask;
    r.drawArgument = drawArgument;
    r.declaration = declaration;
    r.handle = ToCommandHandle(chunk);
    r.rangeCount = haveRanges ? rangeCount : 0;
    Put(s, r);
    static_assert(sizeof(DynamicVBOChunkRange) == 20, "draw ranges are 20 bytes");
    if (haveRanges)
        PutBytes(s, ranges, uint32_t(rangeCount) * 20u);
    s.WriteSubmitData();
}

// A second chunk with the same id and frame replaces the first, so Find has one match at most.
// After the clear at 4096 entries, draws of earlier chunks find nothing and are skipped.
void RealChunkTable::Store(uint32_t clientId, uint32_t clientFrame, const DynamicVBOChunkHandle& real)
{
    for (Entry& e : m_Entries)
        if (e.id == clientId && e.frame == clientFrame)
        {
            e.real = real;
            return;
        }
    // Chunks live one frame; a frame that never ends must not grow this
    // without bound.
    if (m_Entries.size() >= 4096)
        m_Entries.clear();
    m_Entries.push_back(Entry{clientId, clientFrame, real});
}

const DynamicVBOChunkHandle* RealChunkTable::Find(uint32_t clientId, uint32_t clientFrame) const
{
    // Starts at the newest entry, so a chunk drawn right after it was filled is found at once. The
    // returned pointer holds only until the next Store or Clear.
    for (size_t i = m_Entries.size(); i-- > 0;)
        if (m_Entries[i].id == clientId && m_Entries[i].frame == clientFrame)
            return &m_Entries[i].real;
    return nullptr;
}

void ThreadedDynamicVBO::ReadChunk(GfxDevice& real, StreamBuffer& stream, RealChunkTable& chunks)
{
    const GfxCmdDynVBOChunk r = Get<GfxCmdDynVBOChunk>(stream);
    DynamicVBOChunkHandle chunk = FromCommand(r.handle);
    bool obtained = false;
    if (real.IsValidState())
        obtained = real.GetDynamicVBO().GetChunk(r.stride, r.vertexCount, r.indexCount, int(r.renderMode), chunk);
    // Without a real chunk the handle may still hold the pointers from the command, so they are
    // not used. The reads below are made all the same, as the bytes are in the stream either way.
    void* vertices = obtained ? chunk.vertices : nullptr;
    void* indices = obtained ? chunk.indices : nullptr;
    stream.ReadData(vertices, r.vertexCount * r.stride, 4, kGfxStreamChunkSize);
    if (r.indexCount != 0)
        stream.ReadData(indices, r.indexCount * 2u, 4, kGfxStreamChunkSize);
    if (obtained)
    {
        real.GetDynamicVBO().ReleaseChunk(chunk, r.vertexCount, r.indexCount);
        // Stored after the release, so later draws get the handle as ReleaseChunk left it.
        chunks.Store(r.handle.id, r.handle.frame, chunk);
    }
    stream.ReadReleaseData();
}

void ThreadedDynamicVBO::ReadDraw(GfxDevice& real, StreamBuffer& stream, const RealChunkTable& chunks)
{
    const GfxCmdDynVBODraw r = Get<GfxCmdDynVBODraw>(stream);
    const int n = r.rangeCount < 0 ? 0 : r.rangeCount;
    const DynamicVBOChunkRange* ranges = nullptr;
    if (n > 0)
        ranges = static_cast<const DynamicVBOChunkRange*>(stream.GetReadPointer(uint32_t(n) * 20u, 4));
    // A chunk that was not sent or could not be obtained is not in the table, and its draw is
    // skipped. The ranges have been read by then, so the stream stays in step.
    const DynamicVBOChunkHandle* chunk = chunks.Find(r.handle.id, r.handle.frame);
    if (chunk != nullptr && real.IsValidState() && (n == 0 || ranges != nullptr))
    {
        // The ranges are used in place: the bytes stay until the release.
        real.GetDynamicVBO().DrawChunk(*chunk, r.channelMask, ResolveVertexDeclaration(real, r.declaration),
                                       n > 0 ? ranges : nullptr, n);
    }
    stream.ReadReleaseData();
}

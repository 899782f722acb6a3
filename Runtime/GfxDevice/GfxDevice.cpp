/*
 * Holds the state and default behaviour that concrete graphics devices build on: transforms,
 * culling flags, ids, job fences and render surface records. Geometry made on the fly goes into
 * one lazily created dynamic vertex buffer, filled either by scheduled jobs, whose bookkeeping
 * slot is found from a fence, or by the batching calls in the order begin, mesh, end. The
 * world-view matrix is combined on demand through dirty flags, while view-projection is rebuilt
 * eagerly. Engine features are reached through optional service hooks, and a step whose hook is
 * null is skipped.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

// Sections: process-wide counters; construction; state and matrices;
// programs; geometry jobs; dynamic batching; render surfaces; textures;
// frame; immediate mode; statistics; plug-ins; state copy and async work;
// base-state operations.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Threads/Mutex.h"
#include "platform/clock/Clock.h"

namespace
{
// Texture ids up to 10 are never issued; the first is 11. Ids are never
// reused: FreeTextureID does not give one back.
std::atomic<uint32_t> g_TextureIdCounter{10};
// fetch_add returns the value before the addition, so CreateComputeBufferID adds 1 and the first
// id handed out is 1, not 0.
std::atomic<uint32_t> g_ComputeBufferIdCounter{0};

const uint32_t kMinGeometryJobSlots = 128;
// A fence keeps its slot index in the low 24 bits and a generation in the top 8, so 0x01000003 is
// slot 3, generation 1.
const uint32_t kFenceIndexMask = 0x00FFFFFFu;

// Euclid's algorithm. Gcd(12, 16) steps through (16, 12), (12, 4), (4, 0) and returns 4. With b at
// 0 it returns a unchanged.
uint32_t Gcd(uint32_t a, uint32_t b)
{
    while (b != 0)
    {
        uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Zero counts as "no value yet" and yields the other argument, which lets a caller fold a list
// starting from 0. Dividing before multiplying keeps the intermediate small: Lcm(12, 16) is 12 / 4
// * 16 = 48.
uint32_t Lcm(uint32_t a, uint32_t b)
{
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    return a / Gcd(a, b) * b;
}

// Rounds up to a power of two: 5 gives 8, 8 stays 8, and both 0 and 1 give 1. Expects v to be at
// most 0x80000000, the largest power of two in 32 bits.
uint32_t NextPowerOfTwo(uint32_t v)
{
    uint32_t n = 1;
    while (n < v)
        n <<= 1;
    return n;
}
} // namespace

// ---- construction ----

GfxDevice::GfxDevice()
{
    // The clear has to come first, because the loops below put nonzero defaults into the same
    // block.
    std::memset(&m_BuiltinValues, 0, sizeof(m_BuiltinValues));
    for (int i = 0; i < 8; ++i)
        m_BuiltinValues.vectors[kBuiltinVectorLightPosition0 + i].x = 1.0f;
    for (BuiltinTextureSlot& slot : m_BuiltinValues.textures)
    {
        slot.values[0] = 0;
        slot.values[1] = 0;
        slot.values[2] = 1;
        slot.values[3] = 0;
        slot.values[4] = uint32_t(-1);
    }
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    for (BuiltinMatrixParam& p : m_DefaultBuiltinMatrices)
        p = BuiltinMatrixParam();
    // Each stage starts at the shared default table, so the stage pointers are not null even
    // before SetStageBuiltinMatrixParams is called.
    for (int i = 0; i < kShaderTypeCount; ++i)
        m_StageBuiltinMatrices[i] = &m_DefaultBuiltinMatrices;
    m_GeometryJobSlots.set_memory_label(kMemGfxDevice);
    m_FenceHandles.set_memory_label(kMemDynamicArray);
    m_FenceFreeNext.set_memory_label(kMemDynamicArray);
    m_FenceLive.set_memory_label(kMemDynamicArray);
    m_PendingAsyncRenderJobs.set_memory_label(kMemDynamicArray);
    // The derived part of the device does not exist yet at this point, so the GfxImmediateMode
    // constructor must not rely on anything a concrete device adds.
    m_ImmediateMode = NewWithLabel<GfxImmediateMode>(kMemGfxDevice, *this);
}

GfxDevice::~GfxDevice()
{
    // Must precede DeleteDynamicVBO: a running job may still be writing into a chunk of that
    // buffer, and ending its slot releases the chunk.
    EndAllGeometryJobs();
    DeleteDynamicVBO();
    // The lists link buffers without owning them. Remaining buffers are detached, not deleted, so
    // none keeps a pointer to a neighbour. The next pointer is read before the links are cleared.
    for (GfxBuffer*& head : m_BufferLists)
    {
        while (head != nullptr)
        {
            GfxBuffer* next = head->m_Next;
            head->m_Prev = head->m_Next = nullptr;
            head = next;
        }
    }
    // Frees just the records that SetBackBufferColorDepthSurface allocated here.
    // DestroyRenderSurface refuses back buffer records, so it would not have freed them.
    if (m_OwnsBackBufferRecords[0])
        ZZ_FREE(kMemGfxDevice, m_BackBufferColor);
    if (m_OwnsBackBufferRecords[1])
        ZZ_FREE(kMemGfxDevice, m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    // A concrete device deletes it earlier through DeleteDefaultBuffers.
    DeleteObjectWithLabel(m_ImmediateMode, kMemGfxDevice);
    m_ImmediateMode = nullptr;
}

// ---- state and matrices ----

void GfxDevice::InvalidateState()
{
    m_InvertCulling = false;
    m_ForceCullMode = -1;
    // The helper is absent after DeleteDefaultBuffers. There is then no current vertex to reset,
    // so it is not recreated for this.
    if (m_ImmediateMode != nullptr)
        m_ImmediateMode->ResetCurrentVertex();
}

// The tier is written to the global caps rather than to this object, so it applies to whatever
// else reads those caps.
void GfxDevice::SetShaderHardwareTier(int tier)
{
    GetGraphicsCaps().graphicsTier = tier;
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    // The sign change below is a toggle on the stored matrix, so repeating it for an unchanged
    // flag would undo the inversion.
    if (invert == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = invert;
    m_BuiltinValues.vectors[kBuiltinVectorProjectionParams].x = invert ? -1.0f : 1.0f;
    Matrix4x4f& device = m_BuiltinValues.matrices[kBuiltinMatrixProjection];
    device.m_Data[5] = -device.m_Data[5];
    device.m_Data[13] = -device.m_Data[13];
    UpdateViewProjectionMatrix();
}

// The bit with value 4 in transformType marks a mirroring transform: 5 sets the mirrored state, 3
// clears it.
void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    SetWorldMatrix(matrix);
    SetMirroredTransform((transformType & 4) != 0);
}

// Cheap by design of the dirty flags: nothing is multiplied until GetWorldViewMatrix is called, so
// several world changes in a row cost one multiplication at most.
void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_MatrixDirty |= kWorldDirty;
}

// Also resets the world matrix to identity, so callers set the view first and the world matrix
// after it. The inverse view and the view-projection product are refreshed at once, while
// world-view waits for GetWorldViewMatrix.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinValues.matrices[kBuiltinMatrixView] = matrix;
    InvertMatrix4x4Full(matrix, m_BuiltinValues.matrices[kBuiltinMatrixInverseView]);
    m_WorldMatrix.SetIdentity();
    m_MatrixDirty |= kWorldDirty | kViewDirty;
    UpdateViewProjectionMatrix();
}

// Keeps the matrix as given in m_ProjectionMatrix and stores a second copy, adjusted to the
// device's clip space, among the built-in values. The view-projection product is not rebuilt here;
// SetViewMatrix does that, so set the projection before the view.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    Matrix4x4f device = matrix;
    // The real device, when there is one, makes the adjustment, since its clip space conventions
    // are the ones that will apply. Otherwise this object does it.
    GfxDevice* real = GetRealGfxDeviceUnchecked();
    const GfxDevice& adjuster = real != nullptr ? *real : *this;
    adjuster.CalculateDeviceProjectionMatrix(device, GetGraphicsCaps().usesOpenGLTextureCoords,
                                             m_InvertProjectionMatrix);
    m_BuiltinValues.matrices[kBuiltinMatrixProjection] = device;
    m_MatrixDirty |= kProjectionDirty;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    MultiplyMatrices4x4(m_BuiltinValues.matrices[kBuiltinMatrixProjection],
                        m_BuiltinValues.matrices[kBuiltinMatrixView],
                        m_BuiltinValues.matrices[kBuiltinMatrixViewProjection]);
}

// Although const, it refreshes the cached product and the dirty flags, so two threads must not
// call it on the same device at once. The projection flag is left as it was, as the product does
// not depend on it.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix() const
{
    if (m_MatrixDirty & (kWorldDirty | kViewDirty))
    {
        // The world transform applies first.
        MultiplyMatrices4x4(m_BuiltinValues.matrices[kBuiltinMatrixView], m_WorldMatrix, m_WorldViewMatrix);
        m_MatrixDirty &= ~(kWorldDirty | kViewDirty);
    }
    return m_WorldViewMatrix;
}

// Converts a projection matrix from OpenGL conventions in place. With OpenGL texture coordinates
// nothing is changed, and invertY is then ignored too.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLTextureCoords, bool invertY) const
{
    if (usesOpenGLTextureCoords)
        return;
    if (invertY)
        for (int column = 0; column < 4; ++column)
            m.Get(1, column) = -m.Get(1, column);
    // Maps clip depth from -w..w to 0..w, or to w..0 with reversed depth. For w = 1, z = -1
    // becomes -0.5 + 0.5 = 0 normally and 0.5 + 0.5 = 1 when reversed; z = 1 becomes 1 and 0.
    const float s = GetGraphicsCaps().usesReverseZ ? -0.5f : 0.5f;
    for (int column = 0; column < 4; ++column)
        m.Get(2, column) = s * m.Get(2, column) + 0.5f * m.Get(3, column);
}

// A reflection reverses the winding and a second one restores it, so the parity of the flips
// decides. Inverted culling together with a mirrored transform makes 2 flips, and the front face
// is clockwise again. The caller chooses whether an inverted projection counts as a flip.
bool GfxDevice::IsFrontFaceClockwise(bool mirrored, bool countInvertProjection) const
{
    int flips = (m_InvertCulling ? 1 : 0) + (mirrored ? 1 : 0);
    if (countInvertProjection && m_InvertProjectionMatrix)
        flips++;
    return (flips & 1) == 0;
}

// ---- programs ----

GpuProgram* GfxDevice::CreateGpuProgram(int programType, const void* code, size_t codeSize,
                                        CreateGpuProgramOutput& output)
{
    // The leading :: selects the free function. Without it the name would resolve to this method,
    // which would call itself without end.
    return ::CreateGpuProgram(programType, code, codeSize, output);
}

namespace
{
// Null until SetGfxSubProgramDeleter is called; until then DeleteGfxSubProgram leaves the object
// it is given untouched. The pointer is not atomic, so set it before other threads delete
// sub-programs.
GfxSubProgramDeleter g_SubProgramDeleter = nullptr;
}

void SetGfxSubProgramDeleter(GfxSubProgramDeleter deleter)
{
    g_SubProgramDeleter = deleter;
}

void DeleteGfxSubProgram(void* subProgram)
{
    if (subProgram != nullptr && g_SubProgramDeleter != nullptr)
        g_SubProgramDeleter(subProgram);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

// Logs an error and applies none of its arguments.
void GfxThreadableDevice::SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                                               GpuProgramParamSet* const params[kShaderTypeCount],
                                               const ShaderPropertySheet* properties)
{
    WriteLogMessage("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead", 0, "", 0,
                    kLogError);
}

// ---- geometry jobs ----

GeometryJobFence GfxDevice::CreateGeometryJobFence()
{
    uint32_t index;
    if (m_FenceFreeHead >= 0)
    {
        index = uint32_t(m_FenceFreeHead);
        m_FenceFreeHead = m_FenceFreeNext[index];
    }
    else
    {
        index = uint32_t(m_FenceHandles.size());
        // A larger index would spill into the generation bits of the handle.
        if (index > kFenceIndexMask)
            return 0;
        // The bare index has generation 0, so the increment below gives a new slot generation 1.
        m_FenceHandles.push_back(index);
        m_FenceFreeNext.push_back(-1);
        m_FenceLive.push_back(0);
    }
    const uint32_t generation = ((m_FenceHandles[index] >> 24) + 1) & 0xFF;
    // Generation 0 would make the first handle of slot 0 the null fence.
    const uint32_t handle = index | ((generation == 0 ? 1 : generation) << 24);
    m_FenceHandles[index] = handle;
    m_FenceLive[index] = 1;
    return handle;
}

namespace
{
// Grows and never shrinks. Growing may move the slots, so take a reference to a slot after this
// call, not before.
template <class Slots> void GrowSlots(Slots& slots, size_t count)
{
    if (slots.size() < count)
        slots.resize_initialized(count);
}
} // namespace

// For each record it opens the requested vertex and index ranges for writing, notes the opened
// buffers in the fence's slot and starts one job. The writes stay open until the slot is ended
// through EndGeometryJob, EndGeometryJobAtSlot or EndAllGeometryJobs.
void GfxDevice::ScheduleGeometryJobs(JobFunc jobFunction, const GeometryJobBufferRecord* records, int count)
{
    GrowSlots(m_GeometryJobSlots, kMinGeometryJobSlots);
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobBufferRecord& r = records[i];
        const uint32_t index = r.fence & kFenceIndexMask;
        GrowSlots(m_GeometryJobSlots, size_t(index) + 1);
        GeometryJobSlot& slot = m_GeometryJobSlots[index];
        GeometryJobData* out = r.output;
        void* vertices = nullptr;
        void* indices = nullptr;
        if (r.vertexBuffer != nullptr && r.vertexSize > 0)
        {
            vertices = BeginBufferWrite(r.vertexBuffer, r.vertexOffset, r.vertexSize);
            // A buffer is noted only if its write really began, because EndGeometryJobSlot ends a
            // write for whatever buffer it finds in the slot.
            if (vertices != nullptr)
            {
                slot.mappedVertexBuffer = r.vertexBuffer;
                slot.vertexBytes = r.vertexSize;
            }
        }
        if (r.indexBuffer != nullptr && r.indexSize > 0)
        {
            indices = BeginBufferWrite(r.indexBuffer, r.indexOffset, r.indexSize);
            if (indices != nullptr)
            {
                slot.mappedIndexBuffer = r.indexBuffer;
                slot.indexBytes = r.indexSize;
            }
        }
        // The output must be complete before the job is scheduled, since the job may start right
        // away. A range that could not be opened is passed as a null pointer with size 0, and the
        // job still runs, so job functions have to accept that.
        if (out != nullptr)
        {
            out->vertexData = vertices;
            out->vertexSize = vertices != nullptr ? r.vertexSize : 0;
            out->indexData = indices;
            out->indexSize = indices != nullptr ? r.indexSize : 0;
        }
        ScheduleJob(slot.fence, jobFunction, out);
    }
}

// Reserves one chunk of the dynamic buffer for all records, gives each its own part, and schedules
// one job per record plus a finish function. The jobs receive the address of the header, so it and
// its records must stay alive until the fence has been synced.
void GfxDevice::ScheduleDynamicVBOGeometryJobs(JobForEachFunc jobFunction, JobFunc finishFunction,
                                               DynamicVBOGeometryJobHeader& header, int topology,
                                               DynamicVBOChunkHandle* outChunk)
{
    GrowSlots(m_GeometryJobSlots, kMinGeometryJobSlots);
    DynamicVBOGeometryJobRecord* records = header.records;
    const int count = header.count;
    // Records may differ in stride, so the chunk uses the least common multiple, of which each
    // nonzero stride is a divisor. Starting from 0 works because Lcm treats 0 as neutral.
    uint32_t stride = 0;
    for (int i = 0; i < count; ++i)
        stride = Lcm(stride, records[i].stride);
    // Each record starts on a multiple of its own stride.
    dynamic_array<uint32_t> offsets(kMemTempAlloc);
    offsets.resize_uninitialized(size_t(count));
    uint32_t bytes = 0, indexCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t s = records[i].stride;
        // With 3 vertices of stride 12 and then 2 of stride 16, the first record takes bytes 0 to
        // 35, and the second is moved from 36 up to 48 and ends at 80.
        if (s > 0)
            bytes = (bytes + s - 1) / s * s;
        offsets[size_t(i)] = bytes;
        bytes += s * records[i].vertexCount;
        indexCount += records[i].indexCount;
    }
    // Rounds up to whole vertices of the common stride. In the example above 80 bytes at stride 48
    // give (80 + 47) / 48 = 2 vertices, 96 bytes.
    const uint32_t vertexCount = stride > 0 ? (bytes + stride - 1) / stride : 0;

    DynamicVBOChunkHandle localChunk;
    DynamicVBOChunkHandle& chunk = outChunk != nullptr ? *outChunk : localChunk;
    bool reserved = false;
    if (vertexCount > 0 || indexCount > 0)
    {
        reserved = GetDynamicVBO().GetChunk(stride, vertexCount, indexCount, topology, chunk);
        if (reserved)
        {
            m_GeometryJobChunk = chunk;
            m_HasGeometryJobChunk = true;
        }
    }
    // Indices are 16 bits wide and packed without gaps, in record order. If the chunk could not be
    // reserved, the data pointers are null while the counts keep their values, so the jobs must
    // test the pointers.
    uint32_t runningIndices = 0;
    for (int i = 0; i < count; ++i)
    {
        DynamicVBOGeometryJobRecord& r = records[i];
        r.vertexData = reserved && r.vertexCount > 0 && chunk.vertices != nullptr
                           ? static_cast<uint8_t*>(chunk.vertices) + offsets[size_t(i)]
                           : nullptr;
        r.indexData = reserved && r.indexCount > 0 && chunk.indices != nullptr
                          ? static_cast<uint16_t*>(chunk.indices) + runningIndices
                          : nullptr;
        runningIndices += r.indexCount;
    }
    const uint32_t index = header.fence & kFenceIndexMask;
    GrowSlots(m_GeometryJobSlots, size_t(index) + 1);
    GeometryJobSlot& slot = m_GeometryJobSlots[index];
    if (reserved)
    {
        slot.usesDynamicVBO = true;
        slot.dynamicVBOVertexCount = vertexCount;
        slot.dynamicVBOIndexCount = indexCount;
    }
    ScheduleJobForEach(slot.fence, jobFunction, &header, count, finishFunction);
}

// Waits for the slot's job, then closes what scheduling opened. The wait comes first because the
// job may still be writing to the memory that EndBufferWrite and ReleaseChunk give back.
void GfxDevice::EndGeometryJobSlot(GeometryJobSlot& slot)
{
    SyncJobFence(slot.fence);
    if (slot.mappedVertexBuffer != nullptr)
        EndBufferWrite(slot.mappedVertexBuffer, slot.vertexBytes);
    if (slot.mappedIndexBuffer != nullptr)
        EndBufferWrite(slot.mappedIndexBuffer, slot.indexBytes);
    // Looks the buffer up without creating it, since a missing one has no chunk to release. The
    // chunk is released only while it is still the buffer's current one.
    DynamicVBO* vbo = GetDynamicVBOIfExists();
    if (slot.usesDynamicVBO && m_HasGeometryJobChunk && vbo != nullptr && vbo->IsCurrentChunk(m_GeometryJobChunk))
    {
        vbo->ReleaseChunk(m_GeometryJobChunk, slot.dynamicVBOVertexCount, slot.dynamicVBOIndexCount);
        m_HasGeometryJobChunk = false;
    }
    // Clearing the slot makes a second end harmless: no buffer or chunk is left in it to be closed
    // twice.
    slot = GeometryJobSlot();
}

// Ignores the null fence, unknown indices, fences already ended and old handles. If slot 3 has
// been reissued as 0x02000003, ending 0x01000003 does nothing and leaves the newer job alone.
void GfxDevice::EndGeometryJob(GeometryJobFence fence)
{
    const uint32_t index = fence & kFenceIndexMask;
    if (fence == 0 || index >= m_FenceHandles.size() || !m_FenceLive[index] || m_FenceHandles[index] != fence)
        return;
    m_FenceLive[index] = 0;
    m_FenceFreeNext[index] = m_FenceFreeHead;
    m_FenceFreeHead = int32_t(index);
    if (index < m_GeometryJobSlots.size())
        EndGeometryJobSlot(m_GeometryJobSlots[index]);
}

// Finishes the work in the slot but leaves the fence tables alone, so the handle stays live until
// EndGeometryJob or EndAllGeometryJobs returns it to the free list.
void GfxDevice::EndGeometryJobAtSlot(uint32_t index)
{
    if (index < m_GeometryJobSlots.size())
        EndGeometryJobSlot(m_GeometryJobSlots[index]);
}

void GfxDevice::EndAllGeometryJobs()
{
    for (size_t i = 0; i < m_GeometryJobSlots.size(); ++i)
        EndGeometryJobSlot(m_GeometryJobSlots[i]);
    // Live fences go back to the free list as well. Handles still held by callers then fail the
    // live check in EndGeometryJob.
    for (size_t i = 0; i < m_FenceHandles.size(); ++i)
        if (m_FenceLive[i])
        {
            m_FenceLive[i] = 0;
            m_FenceFreeNext[i] = m_FenceFreeHead;
            m_FenceFreeHead = int32_t(i);
        }
}

void GfxDevice::SyncAsyncRenderJobs()
{
    for (JobFence& fence : m_PendingAsyncRenderJobs)
        SyncJobFence(fence);
    m_PendingAsyncRenderJobs.clear();
    // With graphics jobs in use, the deferred cleanup is flushed here, after the waits, when none
    // of the listed jobs is running any more.
    const GfxDeviceEngineServices& services = GetGfxDeviceEngineServices();
    if (services.getGraphicsJobs != nullptr && services.getGraphicsJobs())
        FlushDeferredCleanup();
}

// ---- dynamic batching through the device ----

void GfxDevice::BeginDynamicBatching(const void* channelInfo, uint32_t channelMask, uint32_t stride,
                                     VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                                     int topology)
{
    DynamicBatchState& b = m_DynamicBatch;
    b = DynamicBatchState();
    b.startTime = uint64_t(GetTimeSinceStartup() * 1e9);
    b.channelMask = channelMask;
    b.stride = stride;
    b.declaration = declaration;
    b.vertexCount = vertexCount;
    b.topology = topology;
    // Quads are drawn as two triangles, so 4 indices become 6: 8 give 12. The integer division
    // comes first and drops an incomplete quad, so 10 also give 12.
    b.indexCount = topology == kPrimitiveQuads ? indexCount / 4 * 6 : indexCount;
    const int drawTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    if (!GetDynamicVBO().GetChunk(stride, vertexCount, b.indexCount, drawTopology, b.chunk))
        return;
    b.vertexWrite = static_cast<uint8_t*>(b.chunk.vertices);
    b.indexWrite = static_cast<uint16_t*>(b.chunk.indices);
    b.open = true;
}

// Appends one mesh to the open batch, moving its positions by the matrix on the CPU so that the
// whole batch can be drawn with a single world matrix.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const void* vertices, uint32_t firstVertex,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t meshFlags)
{
    DynamicBatchState& b = m_DynamicBatch;
    if (!b.open)
        return;
    // A mesh that exceeds the reserved vertices is left out whole, before anything is written.
    if (b.totalVertices + vertexCount > b.vertexCount)
        return;
    // Shifts mesh indices to the place of the vertices in the batch. With 100 vertices already
    // there and firstVertex 20 the offset is 80, so index 25 becomes 105. Results are stored in 16
    // bits.
    const int32_t offset = int32_t(b.totalVertices) - int32_t(firstVertex);
    uint32_t written = 0;
    const bool strip = b.topology == kPrimitiveTriangleStrip;
    // Repeats the last index of the old strip and the first of the new one: 5 6 7 8 followed by 9
    // 10 11 is written as 5 6 7 8 8 9 9 10 11. The triangles across the seam have no area. The
    // read of indexWrite[-1] needs an earlier index in the batch, hence the test on totalIndices.
    if (strip && b.totalIndices > 0 && indexCount > 0 && b.totalIndices + 2 <= b.indexCount)
    {
        // A degenerate join between strips.
        b.indexWrite[0] = b.indexWrite[-1];
        b.indexWrite[1] = uint16_t(indices[0] + offset);
        written += 2;
    }
    if (b.topology == kPrimitiveQuads)
    {
        // Corners 0 1 2 3 become the triangles 0 1 2 and 0 2 3, which keeps the winding of the
        // quad. The loop stops at an incomplete quad or when six more indices no longer fit.
        for (uint32_t q = 0; q + 3 < indexCount && b.totalIndices + written + 6 <= b.indexCount; q += 4)
        {
            const uint16_t a = uint16_t(indices[q] + offset), bb = uint16_t(indices[q + 1] + offset);
            const uint16_t c = uint16_t(indices[q + 2] + offset), d = uint16_t(indices[q + 3] + offset);
            const uint16_t quad[6] = {a, bb, c, a, c, d};
            std::memcpy(b.indexWrite + written, quad, sizeof(quad));
            written += 6;
        }
    }
    else
    {
        for (uint32_t i = 0; i < indexCount && b.totalIndices + written < b.indexCount; ++i)
            b.indexWrite[written++] = uint16_t(indices[i] + offset);
        // Pads an odd strip to an even length. The join adds two more indices, so the next strip
        // starts at an even position and keeps its winding.
        if (strip && (indexCount & 1) && b.totalIndices + written < b.indexCount)
            b.indexWrite[written++] = uint16_t(indices[indexCount - 1] + offset);
    }
    // Positions (the first three floats) by the matrix; the rest as it is.
    const uint8_t* src = static_cast<const uint8_t*>(vertices) + size_t(firstVertex) * b.stride;
    // Whole vertices are copied first and the positions then overwritten; in the opposite order
    // the copy would undo the transform. A stride under 12 bytes cannot hold three floats, so
    // those vertices are just copied.
    std::memcpy(b.vertexWrite, src, size_t(vertexCount) * b.stride);
    if (b.stride >= 12)
        TransformPointsStrided(matrix, src, b.stride, b.vertexWrite, b.stride, int(vertexCount));
    b.vertexWrite += size_t(vertexCount) * b.stride;
    b.indexWrite += written;
    b.totalVertices += vertexCount;
    b.totalIndices += written;
    b.meshCount++;
}

// Closes the batch, draws it and adds it to the statistics. The chunk is released with the counts
// really written, which can be lower than those reserved in BeginDynamicBatching.
void GfxDevice::EndDynamicBatching(int transformType)
{
    DynamicBatchState& b = m_DynamicBatch;
    if (!b.open)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.ReleaseChunk(b.chunk, b.totalVertices, b.totalIndices);
    // The vertices already contain their world transform, so the draw uses identity. transformType
    // still matters for its mirrored bit, which affects the winding.
    SetWorldMatrixAndType(Matrix4x4f::identity, transformType);
    vbo.DrawChunk(b.chunk, b.channelMask, b.declaration, nullptr, 0);
    GfxDrawStats& s = m_Stats.draw;
    // Quads were written as triangle indices, so primitives are counted as triangles too.
    const int topology = b.topology == kPrimitiveQuads ? kPrimitiveTriangles : b.topology;
    s.dynamicBatches++;
    s.dynamicBatchedCalls += int32_t(b.meshCount);
    s.dynamicBatchedTriangles += GfxDeviceStats::PrimitiveCount(topology, int32_t(b.totalIndices));
    s.dynamicBatchedVertices += int32_t(b.totalVertices);
    s.dynamicBatchingTicks += uint64_t(GetTimeSinceStartup() * 1e9) - b.startTime;
    b.open = false;
}

void GfxDevice::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release(kMemVertexData);
}

void GfxDevice::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release(kMemTexture);
}

void GfxDevice::ReleaseAsyncCommandHeader(ThreadSharedObject* header)
{
    if (header != nullptr)
        header->Release(kMemTempJobAlloc);
}

// ---- render surfaces ----

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                       int dimension, int colorFormat, uint32_t flags)
{
    RenderSurfaceBase* rs = AllocRenderSurface(true);
    rs->textureID = texture;
    rs->width = width;
    rs->height = height;
    rs->samples = std::max(samples, 1);
    rs->depth = depth;
    rs->dim = dimension;
    rs->flags = flags;
    rs->backBuffer = 0;
    if (!CreateColorSurfacePlatform(rs, colorFormat))
        rs->flags |= kSurfaceNoAPIObjects;
    return rs;
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                       int dimension, int depthFormat, uint32_t flags)
{
    RenderSurfaceBase* rs = AllocRenderSurface(false);
    rs->textureID = texture;
    rs->width = width;
    rs->height = height;
    rs->samples = std::max(samples, 1);
    rs->depth = dimension == 5 ? 2 : 1;
    rs->dim = dimension;
    rs->flags = flags;
    rs->backBuffer = 0;
    if (!CreateDepthSurfacePlatform(rs, depthFormat))
        rs->flags |= kSurfaceNoAPIObjects;
    return rs;
}

// Does nothing for null or for a back buffer record, and in that case the caller's pointer keeps
// its value. Otherwise it is set to null after the record is freed.
void GfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr || surface->backBuffer)
        return;
    // Jobs still in progress may refer to the surface, so the current device, which need not be
    // this one, waits for its pending jobs first.
    if (GfxDevice* current = GetGfxDeviceUnchecked())
        current->SyncAsyncRenderJobs();
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

int GfxDevice::GetCurrentTargetWidth() const
{
    RenderSurfaceBase* rs = GetActiveRenderColorSurface(0);
    return rs != nullptr ? rs->width : 0;
}

int GfxDevice::GetCurrentTargetHeight() const
{
    RenderSurfaceBase* rs = GetActiveRenderColorSurface(0);
    return rs != nullptr ? rs->height : 0;
}

// A null argument leaves that back buffer as it is. Each record is allocated once and overwritten
// on later calls, so pointers to it remain valid when the underlying surface changes.
void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != nullptr)
    {
        if (m_BackBufferColor == nullptr)
        {
            m_BackBufferColor = AllocRenderSurface(true);
            m_OwnsBackBufferRecords[0] = true;
        }
        AliasRenderSurfacePlatform(m_BackBufferColor, color);
        // Set after the copy, which replaces the whole record including this flag.
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr)
    {
        if (m_BackBufferDepth == nullptr)
        {
            m_BackBufferDepth = AllocRenderSurface(false);
            m_OwnsBackBufferRecords[1] = true;
        }
        AliasRenderSurfacePlatform(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

// The platform may use a larger struct than the base one, so its size is asked for each kind.
// Zeroing the full size also gives the platform's own fields a defined start.
RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool color)
{
    const size_t size = std::max(GetRenderSurfaceStructSize(color), sizeof(RenderSurfaceBase));
    RenderSurfaceBase* rs = static_cast<RenderSurfaceBase*>(ZZ_MALLOC_ALIGNED(kMemGfxDevice, size, 16));
    std::memset(rs, 0, size);
    rs->samples = 1;
    // AliasRenderSurfacePlatform reads this to decide how many bytes to copy, so it must match the
    // kind the memory was sized for.
    rs->colorSurface = color ? 1 : 0;
    return rs;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    ZZ_FREE(kMemGfxDevice, surface);
}

// Copies the record byte by byte, so both records then refer to the same platform objects. The
// destination must have been allocated for the same kind, colour or depth, as the source.
void GfxDevice::AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    std::memcpy(destination, source, GetRenderSurfaceStructSize(source->colorSurface != 0));
}

bool GfxDevice::IsRenderTextureSizeSupported(int width, int height) const
{
    const int maxSize = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

// ---- textures ----

TextureID GfxDevice::CreateTextureID()
{
    return g_TextureIdCounter.fetch_add(1) + 1;
}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension)
{
    TextureIdMap::Insert(texture, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMap::Remove(texture);
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return g_ComputeBufferIdCounter.fetch_add(1) + 1;
}

// ---- frame ----

void GfxDevice::EndDynamicVBOFrame(uint32_t frameNumber)
{
    // A device that never made its buffer has no fill positions to reset.
    if (DynamicVBO* vbo = GetDynamicVBOIfExists())
        vbo->BeginFrame(frameNumber);
}

// ---- immediate mode ----

void GfxDevice::ImmediateShape(int shape, float x, float y, float z, float size)
{
    DrawImmediateShape(*this, shape, x, y, z, size);
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    GetImmediateMode().Vertex(x, y, z);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    GetImmediateMode().Normal(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    GetImmediateMode().Color(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    GetImmediateMode().TexCoordAll(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    GetImmediateMode().TexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateBegin(int topology, const uint32_t* channelMask)
{
    GetImmediateMode().Begin(topology, channelMask);
}

void GfxDevice::ImmediateEnd()
{
    GetImmediateMode().End();
}

GfxImmediateMode& GfxDevice::GetImmediateMode()
{
    // Recreated on use after DeleteDefaultBuffers dropped it.
    if (m_ImmediateMode == nullptr)
        m_ImmediateMode = NewWithLabel<GfxImmediateMode>(kMemGfxDevice, *this);
    return *m_ImmediateMode;
}

// ---- statistics ----

void GfxDevice::BeginFrameStats()
{
    m_Stats.timerRunning = true;
    m_Stats.frameStartTime = GetTimeSinceStartup();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.timerRunning = false;
    // Adds to frameTime instead of replacing it, so several begin and end pairs add up.
    m_Stats.frameTime += float(GetTimeSinceStartup() - m_Stats.frameStartTime);
}

// ---- plug-ins and VR ----

void GfxDevice::DispatchPluginDeviceEvent(int eventType)
{
    if (!IsGfxDevicePresent())
        return;
    const GfxDeviceEngineServices& services = GetGfxDeviceEngineServices();
    if (services.forEachPluginDeviceEventCallback == nullptr)
        return;
    // The lambda captures nothing, so that it converts to a plain function pointer; the device and
    // the event travel through userData. The context lives on this stack frame, so the hook has to
    // make its calls before it returns.
    struct Context
    {
        GfxDevice* device;
        int eventType;
    } context{this, eventType};
    services.forEachPluginDeviceEventCallback(
        [](void (*callback)(int), void* userData)
        {
            Context& c = *static_cast<Context*>(userData);
            if (callback == nullptr)
                return;
            // Each callback gets its own before and after pair, so one plug-in's changes are dealt
            // with before the next one runs.
            c.device->BeforePluginRender();
            callback(c.eventType);
            c.device->AfterPluginRender();
        },
        &context);
}

void GfxDevice::NotifyPluginsOfDeviceEvent(void* deviceInterface, int eventType)
{
    const GfxDeviceEngineServices& services = GetGfxDeviceEngineServices();
    if (services.notifyPluginsOfDeviceEvent == nullptr)
        return;
    services.notifyPluginsOfDeviceEvent(deviceInterface, GetRenderer(), eventType);
    // What a plug-in set up on the new device is not in the state caches.
    if (eventType == kPluginDeviceEventInitialize)
        InvalidateState();
}

void GfxDevice::IssuePluginEvent(GfxPluginRenderEvent callback, int eventID)
{
    if (callback == nullptr)
        return;
    BeforePluginRender();
    callback(eventID);
    AfterPluginRender();
}

void GfxDevice::IssueVRDeviceEvent(int eventID, intptr_t data)
{
    const GfxDeviceEngineServices& services = GetGfxDeviceEngineServices();
    if (services.forwardVRDeviceEvent != nullptr)
        services.forwardVRDeviceEvent(eventID, data);
}

// ---- asynchronous work and state copy ----

void GfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, uint32_t flags)
{
    const GfxDeviceEngineServices& services = GetGfxDeviceEngineServices();
    if (services.runAsyncUploadQueue != nullptr)
        services.runAsyncUploadQueue(*this, timeSliceMs, bufferSizeMB, flags);
}

// Waits by running the upload queue on the calling thread between checks. Without both hooks it
// returns at once, even if the upload has not finished.
void GfxDevice::SyncAsyncResourceUpload(uint32_t fence, void* upload, int timeSliceMs, int bufferSizeMB)
{
    const GfxDeviceEngineServices& services = GetGfxDeviceEngineServices();
    if (services.runAsyncUploadQueue == nullptr || services.isAsyncUploadDone == nullptr)
        return;
    while (!services.isAsyncUploadDone(fence, upload))
        services.runAsyncUploadQueue(*this, timeSliceMs, bufferSizeMB, 0);
}

// The cached world-view matrix is copied together with its dirty flags, so a stale cache is still
// known to be stale. The stage parameter pointers are not taken over, since they may point at the
// other device's own default table.
void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    if (&other == this)
        return;
    m_WorldMatrix = other.m_WorldMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldViewMatrix = other.m_WorldViewMatrix;
    m_MatrixDirty = other.m_MatrixDirty;
    m_BuiltinValues = other.m_BuiltinValues;
    m_InsideFrame = other.m_InsideFrame;
    m_LastRenderTarget[1] = other.m_LastRenderTarget[1];
    m_StereoEyeIndex = other.m_StereoEyeIndex;
    m_SinglePassStereo = other.m_SinglePassStereo;
    m_InvertProjectionMatrix = other.m_InvertProjectionMatrix;
    m_InvertCulling = other.m_InvertCulling;
    m_ForceCullMode = other.m_ForceCullMode;
    m_GlobalDepthBias = other.m_GlobalDepthBias;
    m_GlobalSlopeDepthBias = other.m_GlobalSlopeDepthBias;
}

// Despite its name this version runs the jobs one after another on the calling thread, once the
// dependency has finished. It releases each non-null record after its job, or without running one
// if jobFunction is null, so a caller needs its own reference to use a record afterwards.
void GfxDevice::ExecuteAsync(int count, GfxAsyncJobFunc jobFunction, GfxAsyncJobRecord** records, void* userData,
                             const JobFence& dependsOn)
{
    if (!dependsOn.IsEmpty())
    {
        JobFence fence = dependsOn;
        SyncJobFence(fence);
    }
    for (int i = 0; i < count; ++i)
    {
        GfxAsyncJobRecord* record = records[i];
        if (record == nullptr)
            continue;
        record->device = this;
        if (jobFunction != nullptr)
            jobFunction(record, userData);
        record->Release();
    }
}

// ---- base-state operations ----

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    DynamicVBO* vbo = m_DynamicVBO.load(__ATOMIC_ACQUIRE);
    if (vbo == nullptr)
    {
        Mutex::AutoLock lock(GetDynamicVBOCreationMutex());
        vbo = m_DynamicVBO.load(__ATOMIC_RELAXED);
        if (vbo == nullptr)
        {
            vbo = CreateDynamicVBO();
            m_DynamicVBO.store(vbo, __ATOMIC_RELEASE);
        }
    }
    return *vbo;
}

void GfxDevice::DeleteDynamicVBO()
{
    // The pointer is swapped out before the delete, so a later GetDynamicVBO creates a new buffer.
    // References obtained earlier are no longer valid.
    delete m_DynamicVBO.exchange(nullptr);
}

// Puts the buffer at the front of an intrusive list: index buffers in list 1, other kinds in list
// 0. Unlinking first allows a repeated registration, which could otherwise make the list point
// back into itself.
void GfxDevice::RegisterBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnregisterBuffer(buffer);
    GfxBuffer*& head = m_BufferLists[buffer->GetKind() == GfxBuffer::kIndexBuffer ? 1 : 0];
    buffer->m_Next = head;
    buffer->m_Prev = nullptr;
    if (head != nullptr)
        head->m_Prev = buffer;
    head = buffer;
}

// A buffer that is in no list has null links and is not the head, so nothing changes. The list is
// chosen by kind, which therefore must not change while the buffer is registered.
void GfxDevice::UnregisterBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    GfxBuffer*& head = m_BufferLists[buffer->GetKind() == GfxBuffer::kIndexBuffer ? 1 : 0];
    if (buffer->m_Prev != nullptr)
        buffer->m_Prev->m_Next = buffer->m_Next;
    else if (head == buffer)
        head = buffer->m_Next;
    if (buffer->m_Next != nullptr)
        buffer->m_Next->m_Prev = buffer->m_Prev;
    buffer->m_Prev = buffer->m_Next = nullptr;
}

int GfxDevice::GetRegisteredBufferCount(GfxBuffer::Kind kind) const
{
    int n = 0;
    for (GfxBuffer* b = m_BufferLists[kind == GfxBuffer::kIndexBuffer ? 1 : 0]; b != nullptr; b = b->m_Next)
        ++n;
    return n;
}

void GfxDevice::DeleteDefaultBuffers()
{
    DeleteObjectWithLabel(m_ImmediateMode, kMemGfxDevice);
    m_ImmediateMode = nullptr;
    for (VertexBuffer*& vb : m_DefaultVertexBuffers)
    {
        if (vb != nullptr)
            DeleteBuffer(vb);
        vb = nullptr;
    }
}

// Returns a device-owned buffer of identical 8-byte entries, one for each of at least vertexCount
// vertices. It gives null for a kind other than 0 or 1, or if creation fails.
VertexBuffer* GfxDevice::GetDefaultVertexBuffer(int kind, int vertexCount)
{
    if (kind != 0 && kind != 1)
        return nullptr;
    VertexBuffer*& vb = m_DefaultVertexBuffers[kind];
    if (vb == nullptr)
    {
        vb = CreateVertexBuffer();
        if (vb == nullptr)
            return nullptr;
    }
    const uint32_t needed = uint32_t(std::max(vertexCount, 1));
    if (vb->GetSize() < needed * 8)
    {
        // Rounding up avoids a refill for each small increase: 100 vertices need 800 bytes, 128
        // entries or 1024 bytes are made, and requests up to 128 then reuse them.
        const uint32_t entries = NextPowerOfTwo(needed);
        static const uint8_t kEntries[2][8] = {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
                                               {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}};
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.resize_uninitialized(size_t(entries) * 8);
        for (uint32_t i = 0; i < entries; ++i)
            std::memcpy(data.data() + size_t(i) * 8, kEntries[kind], 8);
        UpdateBuffer(vb, 0, 1, entries * 8, data.data(), 0);
        vb->SetSize(entries * 8);
    }
    return vb;
}

void GfxDevice::SetRenderTargetsAndRecord(const RenderSurfaceSetup& setup)
{
    m_LastRenderTarget[0] = setup.mipLevel;
    m_LastRenderTarget[1] = setup.cubemapFace;
    m_LastRenderTarget[2] = setup.depthSlice;
    SetRenderTargets(setup);
}

// Makes a second record for the same surface under another texture id. The back buffer mark is
// cleared so that DestroyRenderSurface accepts the copy, even when the source was a back buffer.
RenderSurfaceBase* GfxDevice::CreateRenderSurfaceAlias(TextureID texture, const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    RenderSurfaceBase* copy = AllocRenderSurface(surface->colorSurface != 0);
    AliasRenderSurfacePlatform(copy, surface);
    // Saved before it is overwritten, because AliasTextureToRenderSurface is given both the copy
    // with its new id and the old one.
    const TextureID old = copy->textureID;
    copy->textureID = texture;
    copy->backBuffer = 0;
    AliasTextureToRenderSurface(copy, old);
    return copy;
}

void GfxDevice::SetStereoEyeIndex(int eye)
{
    m_StereoEyeIndex = eye;
    m_BuiltinValues.vectors[kBuiltinVectorStereoEyeIndex].x = eye != 0 ? 1.0f : 0.0f;
}

// Moves the vertical origin to the opposite edge. For a target height of 100, y 10 and height 30
// give edges 60 and 90, so y is 60 and height 30. A negative height is straightened by taking the
// lower and higher edge, and a part above the top is cut off: y 80 with height 40 gives y 0 and
// height 20.
RectInt GfxDevice::FlipRectToTopLeft(const RectInt& rect, int targetHeight)
{
    const int h = targetHeight;
    const int a = h - rect.y - rect.height;
    const int b = h - rect.y;
    RectInt r = rect;
    r.y = std::max(std::min(a, b), 0);
    r.height = std::max(std::max(a, b) - r.y, 0);
    return r;
}

// Stores the pointer and not a copy, so the table must outlive its use by the stage. Null brings
// back the default table, and a stage out of range is ignored.
void GfxDevice::SetStageBuiltinMatrixParams(int stage, const BuiltinMatrixParams* params)
{
    if (stage < 0 || stage >= kShaderTypeCount)
        return;
    m_StageBuiltinMatrices[stage] = params != nullptr ? params : &m_DefaultBuiltinMatrices;
}

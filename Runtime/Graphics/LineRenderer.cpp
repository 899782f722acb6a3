/*
 * Turns point lists into triangle strips and draws them through the render node queue.
 * PrepareGeometry collects the lines whose strip is out of date for a camera, and jobs write all
 * their strips into one dynamic vertex chunk. Each queue node then refers to a vertex range of
 * that chunk, and the draw code joins ranges of the same chunk into one call. Points and
 * parameters are reference counted and split before a write, so a job keeps reading the data it
 * was given. A separate property binding lets animation drive the width multiplier.
 */
#include "Runtime/Graphics/LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightPropertyBinding.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Player/AnimationBindingInterface.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/LineParameters.h"

// Sections: points; the component; the line builder; strip jobs and nodes;
// the property binding; registration.

namespace
{
const int kLineRendererPersistentTypeID = 120;
const int kLineRendererBindingKind = 29;
// Bytes per strip vertex. It must equal sizeof(LineVertex): StripJob steps through the buffer by
// LineVertex but sizes the reservation and the clearing by this value.
const uint32_t kStripStride = 24;
} // namespace

// ---- points ----

LineRenderer::LinePoints* LineRenderer::LinePoints::Create(MemLabelIdentifier label)
{
    void* block = AllocateWithLabel(sizeof(LinePoints), label, 16, "", __LINE__);
    return new (block) LinePoints(label);
}

// Copy on write. A sole owner gets the same object back; otherwise the points are copied and the
// caller's reference to the shared object is given up. With a count of 2, the renderer's and a
// job's, the renderer leaves with a fresh copy and the job's release becomes the last one. Callers
// must store the result, since they no longer hold the old pointer.
LineRenderer::LinePoints* LineRenderer::LinePoints::Unshare(LinePoints* points)
{
    if (points->GetRefCount() == 1)
        return points;
    const MemLabelIdentifier label = points->positions.get_memory_label();
    LinePoints* copy = Create(label);
    copy->positions.assign(points->positions.begin(), points->positions.end());
    points->Release();
    return copy;
}

// ---- the component ----

LineRenderer::LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererLine, label, mode), m_Points(LinePoints::Create(label)),
      m_Parameters(LineParameters::Create(label))
{
    SetMotionVectors(0);
    SetReflectionProbeUsage(0);
    SetLightProbeUsage(0);
    // Stays off until AfterLoad finds at least two points or Reset puts two in place.
    m_Renderable = false;
}

LineRenderer::~LineRenderer()
{
    // This drops only the component's own references; a strip job that still holds one keeps the
    // data alive.
    m_Parameters->Release(MemLabelIdentifier(m_Parameters->label));
    m_Points->Release();
}

template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    // Reading writes into the arrays in place, so shared data is split off first. Writing leaves
    // the sharing as it is.
    if (transfer.IsReading())
        m_Points = LinePoints::Unshare(m_Points);
    transfer.Transfer(m_Points->positions, "m_Positions");
    if (transfer.IsReading())
        m_Parameters = LineParameters::Unshare(m_Parameters);
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

LineParameters& LineRenderer::GetWritableParameters()
{
    m_Parameters = LineParameters::Unshare(m_Parameters);
    return *m_Parameters;
}

void LineRenderer::SetPositions(const Vector3f* positions, size_t count)
{
    // Unshare must come before assign, or a running job would see its points change. The new box
    // is not computed here: the flag makes UpdateTransformInfo do it.
    m_Points = LinePoints::Unshare(m_Points);
    m_Points->positions.assign(positions, positions + count);
    m_BoundsDirty = true;
    BoundsChanged();
}

void LineRenderer::SetUseWorldSpace(bool world)
{
    m_UseWorldSpace = world;
    m_BoundsDirty = true;
    BoundsChanged();
}

void LineRenderer::AfterLoad(int mode)
{
    Renderer::AfterLoad(mode);
    // Two points are the least that make a segment. The same limit guards FlattenToRenderNode,
    // MainThreadFill, PrepareGeometry and the builder.
    SetRenderable(m_Points->positions.size() >= 2);
    if ((mode & 1) == 0)
        BoundsChanged();
}

void LineRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // The check may correct values, so it runs on a writable copy and not on parameters a job may
    // be reading.
    GetWritableParameters().CheckConsistency();
}

void LineRenderer::Reset()
{
    Renderer::Reset();
    m_UseWorldSpace = true;
    // The default line is one unit long, along the Z axis.
    const Vector3f two[2] = {Vector3f(0, 0, 0), Vector3f(0, 0, 1)};
    m_Points = LinePoints::Unshare(m_Points);
    m_Points->positions.assign(two, two + 2);
    GetWritableParameters().Reset();
    SetRenderable(true);
}

void LineRenderer::UpdateSceneRegistration()
{
    Renderer::UpdateSceneRegistration();
    // Bounds that went stale before the registration are announced again now.
    if (m_BoundsDirty)
        BoundsChanged();
}

// Brings the matrix and both boxes up to date. The matrix is rebuilt only for a dirty transform,
// the boxes when either flag is set, because one of the two boxes depends on the matrix in each
// mode. The flags are read here but not cleared; MainThreadFill does that once it has asked for
// the result.
void LineRenderer::UpdateTransformInfo()
{
    if (m_TransformDirty)
    {
        Transform* t = GetTransformForRendering();
        if (t != nullptr)
            t->GetLocalToWorldMatrix(m_TransformInfo.worldMatrix);
        else
            m_TransformInfo.worldMatrix = Matrix4x4f::identity;
        m_TransformInfo.transformType = uint32_t(ComputeScaleClass(m_TransformInfo.worldMatrix, 1e-5f));
    }
    if (!m_BoundsDirty && !m_TransformDirty)
        return;
    const dynamic_array<Vector3f>& points = m_Points->positions;
    // An empty list keeps this zero box at the origin, since a MinMaxAABB that never took in a
    // point has no usable extent.
    AABB box(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (!points.empty())
    {
        MinMaxAABB mm;
        for (const Vector3f& p : points)
            mm.Encapsulate(p);
        box = mm.ToAABB();
    }
    // The points are already in one of the two spaces, so that box is exact and the other is
    // derived from it through the matrix or its inverse.
    if (m_UseWorldSpace)
    {
        m_TransformInfo.worldAABB = box;
        Matrix4x4f inverse;
        // A matrix with zero scale on an axis has no inverse; identity then carries the world box
        // over as the local one.
        if (!InvertMatrix4x4Full(m_TransformInfo.worldMatrix, inverse))
            inverse = Matrix4x4f::identity;
        m_TransformInfo.localAABB = TransformAABB(box, inverse);
    }
    else
    {
        m_TransformInfo.localAABB = box;
        m_TransformInfo.worldAABB = TransformAABB(box, m_TransformInfo.worldMatrix);
    }
}

// FillStripNode draws this many vertices, and BuildStripsWithJobs reserves space by the same
// parameter function. BuildLineStrip must therefore never write more than this count, so a change
// to how it emits corners or caps has to be matched there.
uint32_t LineRenderer::GetVertexCount() const
{
    return m_Parameters->GetStripVertexCount(int(m_Points->positions.size()));
}

// ---- the line builder ----

namespace
{
Vector3f Sub(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Perpendicular to the direction within the view's XY plane.
Vector3f SideOf(const Vector3f& direction, const Vector3f& fallback)
{
    // Z is ignored: direction (3, 4, 7) has length 5 here and gives (-0.8, 0.6, 0). A segment
    // pointing straight along the view axis has no such length and takes the fallback, which
    // avoids a division by zero.
    const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (len < 1e-12f)
        return fallback;
    return Vector3f(-direction.y / len, direction.x / len, 0);
}

// Appends vertices to the output and counts them. Positions arrive in view space, where the sides
// are worked out, and are stored after going back through fromView. The output must have room for
// the full strip count.
struct StripWriter
{
    LineVertex* out;
    const Matrix4x4f& fromView;
    uint32_t written = 0;

    void Emit(const Vector3f& viewPosition, ColorRGBA32 color, float u, float v)
    {
        LineVertex& vertex = out[written++];
        vertex.position = fromView.MultiplyPoint3(viewPosition);
        vertex.color = color;
        vertex.u = u;
        vertex.v = v;
    }
    void Pair(const Vector3f& p, const Vector3f& side, float half, ColorRGBA32 color, float u)
    {
        // The +side vertex always comes first, with v = 1, then the -side vertex with v = 0. Two
        // successive pairs form the two triangles of a quad; swapping the order in one pair would
        // twist the strip.
        Emit(Vector3f(p.x + side.x * half, p.y + side.y * half, p.z + side.z * half), color, u, 1.0f);
        Emit(Vector3f(p.x - side.x * half, p.y - side.y * half, p.z - side.z * half), color, u, 0.0f);
    }
    // A half circle around p from +side to -side through `outward`, as
    // (centre, rim) pairs: k + 2 rim positions pi / (k + 1) apart.
    void Cap(const Vector3f& p, const Vector3f& side, const Vector3f& outward, float half, int k, ColorRGBA32 color,
             float u)
    {
        // With k = 1 the step is a quarter turn: j = 0, 1, 2 puts the rim at +side, outward and
        // -side with v at 1, 0.5 and 0, six vertices in all. Repeating the centre before each rim
        // point makes the strip behave like a fan.
        const float step = 3.14159265f / float(k + 1);
        for (int j = 0; j <= k + 1; ++j)
        {
            const float a = step * float(j);
            const float c = std::cos(a) * half, s = std::sin(a) * half;
            Emit(p, color, u, 0.5f);
            Emit(Vector3f(p.x + side.x * c + outward.x * s, p.y + side.y * c + outward.y * s,
                          p.z + side.z * c + outward.z * s),
                 color, u, 0.5f + 0.5f * std::cos(a));
        }
    }
};
} // namespace

// Writes one continuous strip and returns its vertex count. Each end point gives one pair, each
// inner point one pair or corners + 1 pairs, and each cap k + 2 pairs. Three points with 2 corner
// and 1 cap vertices give 2 + 6 + 2 for the points and 6 for each cap, 22 in all.
uint32_t BuildLineStrip(LineVertex* out, const LineParameters& parameters, const Matrix4x4f& toView,
                        const Matrix4x4f& fromView, const Vector3f* points, int count)
{
    if (count < 2 || out == nullptr)
        return 0;
    dynamic_array<Vector3f> view(kMemTempJobAlloc);
    dynamic_array<float> distance(kMemTempJobAlloc);
    view.resize_uninitialized(size_t(count));
    distance.resize_uninitialized(size_t(count));
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        view[size_t(i)] = toView.MultiplyPoint3(points[i]);
        // Lengths come from the points as given, not from their view positions, so width, colour
        // and u along the line do not shift when the camera moves.
        if (i > 0)
            total += Length(Sub(points[i], points[i - 1]));
        distance[size_t(i)] = total;
    }
    // The floor keeps the divisions below defined when all points coincide; every t is then 0.
    const float length = std::max(total, 1e-6f);
    // Point colours four at a time: the gradient walk dominates the build,
    // and each lane gives what a single evaluation gives.
    dynamic_array<ColorRGBA32> colors(kMemTempJobAlloc);
    // Rounded up to a multiple of four because each gradient call fills four colours: 5 points
    // need 8 slots.
    colors.resize_uninitialized(size_t(count + 3) & ~size_t(3));
    for (int i = 0; i < count; i += 4)
    {
        float times[4];
        for (int k = 0; k < 4; ++k)
            times[k] = std::clamp(distance[size_t(std::min(i + k, count - 1))] / length, 0.0f, 1.0f);
        EvaluateGradientFour(parameters.colorGradient, times, &colors[size_t(i)]);
    }
    const int corners = std::max(parameters.numCornerVertices, 0);
    const int caps = parameters.numCapVertices;

    // Segment sides; a segment without extent in the view plane takes the
    // previous one's (the first such takes the next one's).
    dynamic_array<Vector3f> sides(kMemTempJobAlloc);
    sides.resize_uninitialized(size_t(count - 1));
    // The backward walk only finds a starting side for the forward one. For three segments of
    // which just the middle one has extent, with side A, it runs default, A, A; the forward walk
    // then starts from A and stores A for all three. If no segment has extent, all get (0, 1, 0).
    Vector3f next(0, 1, 0);
    for (int i = count - 2; i >= 0; --i)
        next = SideOf(Sub(view[size_t(i + 1)], view[size_t(i)]), next);
    Vector3f last = next;
    for (int i = 0; i + 1 < count; ++i)
        last = sides[size_t(i)] = SideOf(Sub(view[size_t(i + 1)], view[size_t(i)]), last);

    StripWriter writer{out, fromView};
    auto sample = [&](int i, float& half, ColorRGBA32& color, float& u) {
        // Width, colour and u are all taken at the same fraction t of the length. A curve value of
        // 1 with a multiplier of 2 gives a half width of 1. Halfway along a line of length 10, u
        // is 5 in texture mode 1 and 0.5 in the others.
        const float t = std::clamp(distance[size_t(i)] / length, 0.0f, 1.0f);
        half = parameters.widthCurve.EvaluateWithoutCache(t) * parameters.widthMultiplier * 0.5f; // jobs share the curve
        color = colors[size_t(i)];
        u = parameters.textureMode == 1 ? t * length : t;
    };
    auto outwardOf = [](const Vector3f& side, float sign) {
        // The side turned a quarter back along the line (start) or ahead (end).
        return Vector3f(side.y * sign, -side.x * sign, 0);
    };

    float half, u;
    ColorRGBA32 color;
    // Everything goes into a single strip, so emission order is line order: start cap, the points,
    // end cap. Moving a cap would stretch triangles across the line.
    if (caps >= 1)
    {
        sample(0, half, color, u);
        writer.Cap(view[0], sides[0], outwardOf(sides[0], 1.0f), half, caps, color, u);
    }
    for (int i = 0; i < count; ++i)
    {
        sample(i, half, color, u);
        // The end points touch a single segment and use its side directly. Segment i runs from
        // point i to i + 1, so the last point takes side i - 1.
        if (i == 0)
            writer.Pair(view[0], sides[0], half, color, u);
        else if (i == count - 1)
            writer.Pair(view[size_t(i)], sides[size_t(i - 1)], half, color, u);
        else if (corners > 0)
        {
            // Corner pairs turn the side from the incoming to the outgoing
            // segment's.
            const Vector3f& a = sides[size_t(i - 1)];
            const Vector3f& b = sides[size_t(i)];
            for (int j = 0; j <= corners; ++j)
            {
                // With 2 corner vertices f is 0, 0.5 and 1: the incoming side, the normalised
                // middle and the outgoing side. The pairs share one centre and differ only in
                // direction.
                const float f = float(j) / float(corners);
                Vector3f s(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, 0);
                const float len = Length(s);
                // When the line doubles back, the two sides cancel out halfway and leave no
                // direction to normalise; the nearer side is used then, the outgoing one at
                // exactly 0.5.
                s = len > 1e-6f ? Vector3f(s.x / len, s.y / len, 0) : (f < 0.5f ? a : b);
                writer.Pair(view[size_t(i)], s, half, color, u);
            }
        }
        else
        {
            const Vector3f& a = sides[size_t(i - 1)];
            const Vector3f& b = sides[size_t(i)];
            // Without corner vertices a single pair stands on the bisector: sides (0, 1) and (1,
            // 0) give about (0.707, 0.707). Opposite sides sum to zero, and the outgoing side is
            // taken.
            Vector3f s(a.x + b.x, a.y + b.y, 0);
            const float len = Length(s);
            s = len > 1e-6f ? Vector3f(s.x / len, s.y / len, 0) : b;
            writer.Pair(view[size_t(i)], s, half, color, u);
        }
    }
    if (caps >= 1)
    {
        sample(count - 1, half, color, u);
        writer.Cap(view[size_t(count - 1)], sides[size_t(count - 2)], outwardOf(sides[size_t(count - 2)], -1.0f),
                   half, caps, color, u);
    }
    return writer.written;
}

// ---- strip jobs and nodes ----

namespace
{
// One allocation the device frees after the jobs ran: the header and its
// records, and for a device that runs the jobs after the preparing call
// returned a copy of the entries (whose references the jobs give back).
struct StripJobGroup
{
    DynamicVBOGeometryJobHeader header; // first: the jobs receive its address
    dynamic_array<DynamicVBOGeometryJobRecord> records{kMemTempJobAlloc};
    // Points at the caller's array when the jobs are done by the time scheduling returns, and at
    // copies otherwise.
    StripJobEntry* entries = nullptr;
    dynamic_array<StripJobEntry> copies{kMemTempJobAlloc};
};

// Builds the strip of one entry into its own part of the chunk, so jobs share no output. Each
// entry carries one reference to its parameters and one to its points, and both are given back at
// the end even when there was no memory to write to or too few points.
void StripJob(void* userData, unsigned index)
{
    // This cast relies on the header staying the first member of the group.
    StripJobGroup& group = *static_cast<StripJobGroup*>(userData);
    StripJobEntry& entry = group.entries[index];
    const DynamicVBOGeometryJobRecord& target = group.header.records[index];
    if (target.vertexData != nullptr && entry.pointCount >= 2)
    {
        dynamic_array<Vector3f> points(kMemTempJobAlloc);
        points.resize_uninitialized(size_t(entry.pointCount));
        // The callback copies the points out, transformed where the entry asks for it, so the
        // builder works on one plain array whatever the owner's storage looks like.
        entry.gatherPoints(entry, points.data());
        const uint32_t written = BuildLineStrip(static_cast<LineVertex*>(target.vertexData), *entry.parameters,
                                                entry.toView, entry.fromView, points.data(), entry.pointCount);
        // The reservation was the strip count; a short write leaves no
        // stale bytes behind.
        if (written < target.vertexCount)
            std::memset(static_cast<LineVertex*>(target.vertexData) + written, 0,
                        size_t(target.vertexCount - written) * kStripStride);
    }
    entry.parameters->Release(MemLabelIdentifier(entry.parameters->label));
    entry.releasePoints(entry.pointsOwner);
}

// Frees the header, the records and the entry copies together; nothing may touch the group after
// this has run.
void FinishStripJobs(void* userData)
{
    DeleteObjectWithLabel(static_cast<StripJobGroup*>(userData), kMemTempJobAlloc);
}

VertexDeclaration* StripDeclaration(GfxDevice& device, uint32_t channelMask)
{
    // The shared dynamic geometry format is preferred; a default single-stream layout is built
    // only while that format does not exist. Its channel value is the one DrawStripNodes passes to
    // DrawChunk, so the two must change together.
    StaticVertexFormat& format = DynamicGeometryVertexFormat();
    if (format.format != nullptr)
        return format.format->GetVertexDeclaration(channelMask, nullptr);
    VertexChannelLayout layout;
    BuildDefaultSingleStreamLayout(13, layout);
    return device.GetVertexDeclaration(layout);
}
} // namespace

// Reserves one chunk for all entries and schedules a job for each. For a positive count it takes
// over the references held by the entries, whatever it returns: the jobs release them, or the
// early exit below does. Callers must not release them again.
bool BuildStripsWithJobs(StripJobEntry* entries, int count, DynamicVBOChunkHandle& chunk, uint32_t* firstVertices)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (count <= 0)
        return false;
    StripJobGroup* group = NewWithLabel<StripJobGroup>(kMemTempJobAlloc);
    group->records.resize_initialized(size_t(count));
    uint32_t running = 0;
    for (int i = 0; i < count; ++i)
    {
        DynamicVBOGeometryJobRecord& r = group->records[size_t(i)];
        r.stride = kStripStride;
        r.vertexCount = entries[i].parameters->GetStripVertexCount(entries[i].pointCount);
        // Each strip starts where the previous one ended: counts of 6, 0 and 10 give first
        // vertices 0, 6 and 6 and a total of 16.
        firstVertices[i] = running;
        running += r.vertexCount;
    }
    // No job will run on this path, so the references the jobs would have released are released
    // here.
    if (device == nullptr || running == 0)
    {
        for (int i = 0; i < count; ++i)
        {
            entries[i].parameters->Release(MemLabelIdentifier(entries[i].parameters->label));
            entries[i].releasePoints(entries[i].pointsOwner);
        }
        DeleteObjectWithLabel(group, kMemTempJobAlloc);
        return false;
    }
    group->entries = entries;
    // The caller's array is a local of PrepareGeometry and would be gone before a late job reads
    // it. Copying the entries adds no references, so each is still released once.
    if (device->RunsGeometryJobsLater())
    {
        group->copies.assign(entries, entries + count);
        group->entries = group->copies.data();
    }
    group->header.records = group->records.data();
    group->header.count = count;
    group->header.userData = group;
    group->header.fence = device->CreateGeometryJobFence();
    // The group is the device's from here on.
    const GeometryJobFence fence = group->header.fence;
    device->ScheduleDynamicVBOGeometryJobs(&StripJob, &FinishStripJobs, group->header, kPrimitiveTriangleStrip,
                                           &chunk);
    device->EndGeometryJob(fence);
    chunk.vertexCount = running;
    chunk.indexCount = 0;
    // An empty chunk counts as failure, though the jobs were scheduled and the references are
    // already handed over.
    return !chunk.IsEmpty();
}

// Places a record in the page buffer, opening a new page of 0x8000 (32768) bytes and trying once
// more when the current one has no room. The buffer owns the memory, so records are never deleted
// one by one. Returns null if no page can be had.
StripNodeRecord* TakeStripNodeRecord(PagedBuffer& pages)
{
    void* p = pages.Reserve(sizeof(StripNodeRecord));
    if (p == nullptr)
    {
        if (!pages.AllocatePage(0x8000))
            return nullptr;
        p = pages.Reserve(sizeof(StripNodeRecord));
    }
    return p != nullptr ? new (p) StripNodeRecord{nullptr, 0, 0} : nullptr;
}

void DrawStripNodes(const RenderNode* nodes, const int* indices, int count, const ChannelAssigns& channels, int)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || count <= 0)
        return;
    // The strip vertices were already brought back to world space by the builder, so no further
    // world transform may apply.
    device->SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    dynamic_array<DynamicVBOChunkRange> ranges(kMemTempAlloc);
    const DynamicVBOChunkHandle* chunk = nullptr;
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[indices[i]];
        const StripNodeRecord* record = static_cast<const StripNodeRecord*>(node.typeRecord);
        if (node.customProperties != nullptr)
            device->SetShaderPropertiesShared(*node.customProperties);
        if (record == nullptr || record->chunk == nullptr || record->vertexCount == 0)
            continue;
        // A batch draws one chunk; a strip of another goes alone.
        if (chunk != nullptr && (record->chunk->id != chunk->id || record->chunk->frame != chunk->frame))
        {
            device->GetDynamicVBO().DrawChunk(*chunk, 13, StripDeclaration(*device, channels.channelMask),
                                              ranges.data(), int(ranges.size()));
            ranges.clear();
        }
        chunk = record->chunk;
        DynamicVBOChunkRange range;
        range.stride = kStripStride;
        range.firstVertex = record->firstVertex;
        range.vertexCount = record->vertexCount;
        ranges.push_back(range);
    }
    // If every node was skipped, chunk is still null and nothing is drawn.
    if (chunk != nullptr && !ranges.empty() && device->GetDynamicVBO().IsChunkHandleValid(*chunk))
        device->GetDynamicVBO().DrawChunk(*chunk, 13, StripDeclaration(*device, channels.channelMask), ranges.data(),
                                          int(ranges.size()));
}

void DrawStripNode(const RenderNode& node, const ChannelAssigns& channels, int subsetIndex)
{
    const int index = 0;
    DrawStripNodes(&node, &index, 1, channels, subsetIndex);
}

namespace
{
void ReleaseStripNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    // Only the pointer is cleared; the record itself lives in the page buffer.
    queue.GetNode(int(nodeIndex)).typeRecord = nullptr;
}
} // namespace

// Gives a node its draw functions and a record of where its strip lies. The functions are set even
// if no record could be taken, as DrawStripNodes skips a null record. The record points at the
// chunk handle inside the strip, so the strip's owner must outlive the node.
bool FillStripNode(RenderNode& node, PagedBuffer& pages, StripGeometry& strip, uint32_t vertexCount)
{
    StripNodeRecord* record = TakeStripNodeRecord(pages);
    node.typeRecord = record;
    node.drawFunction = &DrawStripNode;
    node.drawMotionVectorsFunction = nullptr;
    node.batchDrawFunction = &DrawStripNodes;
    node.cleanupFunction = &ReleaseStripNode;
    node.batchFlag = 1;
    if (record == nullptr)
        return false;
    GfxDevice* device = GetGfxDeviceUnchecked();
    const bool valid = device != nullptr && device->GetDynamicVBO().IsChunkHandleValid(strip.chunk);
    record->chunk = valid ? &strip.chunk : nullptr;
    // Turns the byte offset back into a vertex index: 144 bytes are vertex 6.
    record->firstVertex = strip.vertexByteOffset / kStripStride;
    // A count of zero makes the draw code pass over a strip whose chunk is no longer valid.
    record->vertexCount = valid ? vertexCount : 0;
    return true;
}

void SetStripView(StripJobEntry& e, int alignment, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToCamera,
                  const Matrix4x4f& cameraToWorld)
{
    // Alignment 0 builds the strip in the camera's XY plane, so it faces the viewer.
    if (alignment == 0)
    {
        e.toView = worldToCamera;
        e.fromView = cameraToWorld;
        return;
    }
    // The transform's XY plane: its Z axis stands in for the view axis.
    Matrix4x4f m = localToWorld;
    // The Z axis column overwrites the translation column. The object's position drops out, which
    // does not move the line: points go through toView and back through its inverse, so the origin
    // chosen here cancels out.
    m.Get(0, 3) = m.Get(0, 2);
    m.Get(1, 3) = m.Get(1, 2);
    m.Get(2, 3) = m.Get(2, 2);
    e.fromView = m;
    if (!InvertMatrix4x4Full(m, e.toView))
        e.toView = Matrix4x4f::identity;
}

// Builds all entries and notes the result in their strips. The two arrays run in parallel:
// owners[i] must be the strip that entries[i] describes.
void BuildStripsForOwners(dynamic_array<StripJobEntry>& entries, dynamic_array<StripGeometry*>& owners, void* camera,
                          const Matrix4x4f& worldToCamera)
{
    if (entries.empty())
        return;
    dynamic_array<uint32_t> first(kMemTempJobAlloc);
    first.resize_uninitialized(entries.size());
    DynamicVBOChunkHandle chunk;
    const bool built = BuildStripsWithJobs(entries.data(), int(entries.size()), chunk, first.data());
    for (size_t i = 0; i < owners.size(); ++i)
    {
        StripGeometry& strip = *owners[i];
        // After a failed build the strip gets a default handle, which replaces the one from an
        // earlier build.
        strip.chunk = built ? chunk : DynamicVBOChunkHandle();
        strip.vertexByteOffset = first[i] * kStripStride;
        strip.cachedView = worldToCamera;
        strip.cachedCamera = camera;
    }
}

namespace
{
void GatherLinePoints(const StripJobEntry& entry, Vector3f* out)
{
    // Runs inside the job. The raw pointer stays good because the entry holds a reference to the
    // points' owner.
    const Vector3f* points = static_cast<const Vector3f*>(entry.points);
    for (int i = 0; i < entry.pointCount; ++i)
        out[i] = entry.transformPoints ? entry.localToWorld.MultiplyPoint3(points[i]) : points[i];
}
} // namespace

bool LineRenderer::FillLineNode(RenderNode& node, PagedBuffer& pages)
{
    return FillStripNode(node, pages, m_Strip, GetVertexCount());
}

int LineRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    if (m_Points->positions.size() < 2)
        return -1;
    const int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    if (index >= 0)
        FillLineNode(nodes[index], *request.materialBuffer);
    return index;
}

void LineRenderer::MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    LineRenderer& r = *static_cast<LineRenderer*>(item.renderer);
    // All reasons to skip are checked before AppendNode, so no half-filled node is left in the
    // context.
    if ((item.sceneNode->flags & kSceneNodeRemovalPending) || r.m_Points->positions.size() < 2)
        return;
    if ((context.flags & kFillShadowCasters) && r.GetCastShadows() == 0)
        return;
    if (r.IsTransformDirty() || r.IsBoundsDirty())
    {
        // The info must be asked for before the flags are cleared, because UpdateTransformInfo
        // decides from them what to recompute.
        r.BaseRenderer::GetTransformInfo();
        r.ClearDirtyFlags();
    }
    const int index = context.AppendNode();
    RenderNode& node = context.Node(index);
    r.FlattenBasicData(node, item.lodFade);
    if (context.flags & kFillProbeData)
        r.FlattenProbeData(node);
    r.FlattenMaterials(node, *context.materialBuffer);
    r.FillLineNode(node, *context.materialBuffer);
}

// Starts the strip builds for one camera ahead of drawing. Lines with fewer than two points, and
// lines whose strip is still valid for this same view, are left out; the rest are described by
// entries that no longer depend on the renderer itself, only on its reference-counted data.
void LineRenderer::PrepareGeometry(BaseRenderer** renderers, int count, void* camera, const Matrix4x4f& worldToCamera)
{
    if (count <= 0 || camera == nullptr)
        return; // without a camera there is nothing to face
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return;
    Matrix4x4f cameraToWorld;
    if (!InvertMatrix4x4Full(worldToCamera, cameraToWorld))
        return;
    dynamic_array<StripJobEntry> entries(kMemTempJobAlloc);
    dynamic_array<StripGeometry*> owners(kMemTempJobAlloc);
    for (int i = 0; i < count; ++i)
    {
        LineRenderer& r = *static_cast<LineRenderer*>(renderers[i]);
        if (r.m_Points->positions.size() < 2)
            continue;
        // The matrices are compared bit by bit, so the slightest camera movement leads to a
        // rebuild.
        if (device->GetDynamicVBO().IsChunkHandleValid(r.m_Strip.chunk) && r.m_Strip.cachedCamera == camera &&
            std::memcmp(&r.m_Strip.cachedView, &worldToCamera, sizeof(Matrix4x4f)) == 0)
            continue; // built earlier this frame for the same view
        StripJobEntry e;
        // One reference each for the job. While it is held, a change through SetPositions or
        // GetWritableParameters makes a copy instead of altering what the job reads.
        r.m_Parameters->AddRef();
        r.m_Points->AddRef();
        e.parameters = r.m_Parameters;
        e.pointsOwner = r.m_Points;
        // The owner travels as an untyped pointer, so the shared strip code can release it without
        // knowing LinePoints.
        e.releasePoints = [](void* owner) { static_cast<LinePoints*>(owner)->Release(); };
        e.gatherPoints = &GatherLinePoints;
        e.points = r.m_Points->positions.data();
        e.pointCount = int(r.m_Points->positions.size());
        e.ringTail = 0;
        e.ringSize = 0;
        e.position = Vector3f(0, 0, 0);
        e.localToWorld = r.BaseRenderer::GetTransformInfo().worldMatrix;
        // World-space points are used as they are, but localToWorld is still filled in because
        // SetStripView needs it for any alignment other than 0.
        e.transformPoints = !r.m_UseWorldSpace;
        SetStripView(e, r.m_Parameters->alignment, e.localToWorld, worldToCamera, cameraToWorld);
        entries.push_back(e);
        owners.push_back(&r.m_Strip);
    }
    BuildStripsForOwners(entries, owners, camera, worldToCamera);
}

// ---- the property binding ----

namespace
{
struct ParametersAccessEntry
{
    int classID;
    int bindingKind;
    LineParametersAccess access;
};
// The first g_AccessCount slots are in use, in no fixed order.
ParametersAccessEntry g_Access[4];
int g_AccessCount = 0;

// Asks each registered accessor in turn; one that does not handle the object's type answers null.
// Readers pass writable = false, because asking for writable parameters can split shared data.
LineParameters* FindParameters(void* target, bool writable)
{
    Object* o = static_cast<Object*>(target);
    if (o == nullptr)
        return nullptr;
    for (int i = 0; i < g_AccessCount; ++i)
        if (LineParameters* p = g_Access[i].access(o, writable))
            return p;
    return nullptr;
}

class LineParametersPropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override
    {
        LineParameters* p = FindParameters(bind.targetObject, false);
        return p != nullptr ? p->widthMultiplier : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        if (LineParameters* p = FindParameters(bind.targetObject, true))
            p->widthMultiplier = value;
    }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    // This binding's attribute is the inverted CRC-32 of the name, all 32
    // bits; it binds with the same form.
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& out) const override
    {
        if (attribute == nullptr)
            return false;
        // Any name is accepted and hashed here; BindValue is where all but "widthMultiplier" are
        // turned away.
        out.attribute = ~ComputeCRC32(attribute, std::strlen(attribute));
        out.isPPtrCurve = pptrCurve;
        return true;
    }
    int32_t BindValue(void*, const GenericBinding& binding, uint32_t& outIndex) const override
    {
        static const char kName[] = "widthMultiplier";
        // sizeof counts the terminating zero, so 16 - 1 = 15 characters are hashed, matching
        // strlen in GenerateBinding.
        if (binding.isPPtrCurve || binding.attribute != ~ComputeCRC32(kName, sizeof(kName) - 1))
            return -1;
        outIndex = 0;
        // The same value as kBoundFloatValue in the blend-shape binding.
        return 100002;
    }
    const char* CurveAttributeToSerializedPath(void*, const GenericBinding&) const override { return ""; }
};

LineParametersPropertyBinding* g_LineBinding = nullptr;
} // namespace

IAnimationBinding* GetLineParametersPropertyBinding()
{
    return g_LineBinding;
}

// Registers one class with the line binding. All classes share a single binding object, made on
// the first call, and are told apart by their accessors. Without a registrar or with all four
// slots taken, nothing is stored.
void AcquireLineParametersPropertyBinding(int classID, int bindingKind, LineParametersAccess access)
{
    AnimationBindingRegistrar registrar = GetAnimationBindingRegistrar();
    if (registrar == nullptr || g_AccessCount >= 4)
        return;
    if (g_LineBinding == nullptr)
    {
        void* block = AllocateWithLabel(sizeof(LineParametersPropertyBinding), kMemAnimation, 16, "", __LINE__);
        g_LineBinding = new (block) LineParametersPropertyBinding();
    }
    g_Access[g_AccessCount++] = ParametersAccessEntry{classID, bindingKind, access};
    registrar(classID, bindingKind, g_LineBinding);
}

void ReleaseLineParametersPropertyBinding(int classID, int bindingKind)
{
    for (int i = 0; i < g_AccessCount; ++i)
        if (g_Access[i].classID == classID && g_Access[i].bindingKind == bindingKind)
        {
            // Registering null withdraws the binding for this class, and it happens before the
            // object can be freed below.
            if (AnimationBindingRegistrar registrar = GetAnimationBindingRegistrar())
                registrar(classID, bindingKind, nullptr);
            // The last entry fills the gap: removing A from A, B, C leaves C, B.
            g_Access[i] = g_Access[--g_AccessCount];
            break;
        }
    if (g_AccessCount == 0 && g_LineBinding != nullptr)
    {
        // The object was built by placement new in a labelled block, so it is destroyed by hand
        // and then freed under the same label.
        g_LineBinding->~LineParametersPropertyBinding();
        FreeWithLabel(g_LineBinding, kMemAnimation);
        g_LineBinding = nullptr;
    }
}

// ---- registration ----

namespace
{
LineParameters* LineParametersOf(Object* target, bool writable)
{
    // The target must not be null; FindParameters has checked that before calling.
    if (!target->Is<LineRenderer>())
        return nullptr;
    LineRenderer& r = *static_cast<LineRenderer*>(target);
    return writable ? &r.GetWritableParameters() : r.GetParametersObject();
}

void InitializeLineRendererClass()
{
    // Data stored under the old field name is read into m_UseWorldSpace.
    RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    RegisterRenderNodeFillCallbacks(kRendererLine, &LineRenderer::MainThreadFill, nullptr, nullptr, nullptr);
    RegisterRendererTypeCallback(kRendererLine, &LineRenderer::PrepareGeometry);
    AcquireLineParametersPropertyBinding(kLineRendererPersistentTypeID, kLineRendererBindingKind, &LineParametersOf);
}

void CleanupLineRendererClass()
{
    UnregisterRenderNodeFillCallbacks(kRendererLine);
    UnregisterRendererTypeCallbacks(kRendererLine);
    // Gives back the slot taken at initialisation; the last class to do so also frees the shared
    // binding.
    ReleaseLineParametersPropertyBinding(kLineRendererPersistentTypeID, kLineRendererBindingKind);
}
} // namespace

void LineRenderer::RegisterClass()
{
    RegisterObjectClass<LineRenderer, Renderer>("LineRenderer", "", kLineRendererPersistentTypeID, false, false,
                                                &InitializeLineRendererClass, nullptr, &CleanupLineRendererClass);
}

void RegisterLineRendererClasses()
{
    LineRenderer::RegisterClass();
}

#pragma once

// LineRenderer (persistent type id 120, renderer type 6) draws a strip
// through a list of points, with width and colour varying along it, optional
// corner and cap vertices, and stretched or tiled texture coordinates. Its
// geometry is written every frame into the device's dynamic vertex buffer by
// one geometry job per visible line, through the line builder below that the
// trail renderer shares.
//
// Both the points and the parameters are shared with those jobs by reference
// count; every write goes to a private copy (Unshare).
//
// Sections: the component; the line builder; strip geometry shared with the
// trail renderer.

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Renderers/Renderer.h"

class LineParameters;
class IAnimationBinding;
struct ChannelAssigns;
struct RenderNodeChunkContext;
struct RenderNodeFillItem;

// This frame's strip of a line or trail renderer: the chunk, where the
// strip starts in it, and the view it was built for.
struct StripGeometry
{
    DynamicVBOChunkHandle chunk;
    uint32_t vertexByteOffset = 0;
    Matrix4x4f cachedView = Matrix4x4f::identity;
    void* cachedCamera = nullptr;
};

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    class LinePoints : public ThreadSharedObject
    {
    public:
        explicit LinePoints(MemLabelIdentifier label) : positions(label) {}
        dynamic_array<Vector3f> positions;
        static LinePoints* Create(MemLabelIdentifier label);
        // The object the caller alone references (a copy when shared).
        static LinePoints* Unshare(LinePoints* points);
        void Release() { ThreadSharedObject::Release(positions.get_memory_label()); }
    };

    explicit LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LineRenderer() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void UpdateSceneRegistration() override;
    void UpdateTransformInfo() override;
    int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request) override;

    const LineParameters& GetParameters() const { return *m_Parameters; }
    // For writing: unshares first.
    LineParameters& GetWritableParameters();
    const dynamic_array<Vector3f>& GetPositions() const { return m_Points->positions; }
    void SetPositions(const Vector3f* positions, size_t count);
    LinePoints* GetPointsObject() const { return m_Points; }
    LineParameters* GetParametersObject() const { return m_Parameters; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool world);
    // 2 x (n + c x (n - 2)) for n points and c corner vertices, plus caps.
    uint32_t GetVertexCount() const;

    // The per-type callback: schedules this frame's strips of the visible
    // lines for the camera.
    static void PrepareGeometry(BaseRenderer** renderers, int count, void* camera, const Matrix4x4f& worldToCamera);
    static void MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item);

private:
    bool FillLineNode(RenderNode& node, PagedBuffer& pages);

    LinePoints* m_Points;
    LineParameters* m_Parameters;
    bool m_UseWorldSpace = true;
    StripGeometry m_Strip;
};

// ---- the line builder ----

// The strip vertex: position, colour, texture coordinate (u along the line,
// v 1 on the left edge and 0 on the right).
struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LineVertex) == 24, "strip vertices are 24 bytes");

// Writes the triangle strip of the points (world space) into `out`, which
// holds LineParameters::GetStripVertexCount(count) vertices. The side of
// each point is found in the space `toView` maps into: perpendicular to the
// line and to that space's z axis, so the strip faces a camera (the camera's
// world-to-camera matrix) or lies in a transform's XY plane; `fromView`
// brings the edges back. Returns the vertex count written.
uint32_t BuildLineStrip(LineVertex* out, const LineParameters& parameters, const Matrix4x4f& toView,
                        const Matrix4x4f& fromView, const Vector3f* points, int count);

// ---- strip geometry shared with the trail renderer ----

// What a line or trail node points at, on the frame's pages.
struct StripNodeRecord
{
    const DynamicVBOChunkHandle* chunk;
    uint32_t firstVertex;
    uint32_t vertexCount;
};
void DrawStripNode(const RenderNode& node, const ChannelAssigns& channels, int subsetIndex);
void DrawStripNodes(const RenderNode* nodes, const int* indices, int count, const ChannelAssigns& channels,
                    int subsetIndex);
StripNodeRecord* TakeStripNodeRecord(PagedBuffer& pages);

// One strip a geometry job builds: references to the parameters and to the
// owner of the points (released by the job), the points, and the matrices.
struct StripJobEntry
{
    LineParameters* parameters;
    void* pointsOwner;
    void (*releasePoints)(void* owner);
    // Fills `out` with the strip's points (world space); the count given.
    void (*gatherPoints)(const StripJobEntry& entry, Vector3f* out);
    const void* points;
    int pointCount;
    int ringTail;      // trails: ring index of the oldest point
    int ringSize;      // trails: ring capacity
    Vector3f position; // trails: the live position, point 0
    Matrix4x4f localToWorld;
    bool transformPoints;
    Matrix4x4f toView, fromView;
};
// Builds every entry's strip into one dynamic chunk (triangle strips,
// 24-byte vertices) through graphics jobs and waits for them; out receives
// the chunk and, per entry, its first vertex. False when nothing was built.
bool BuildStripsWithJobs(StripJobEntry* entries, int count, DynamicVBOChunkHandle& chunk, uint32_t* firstVertices);
// The strip node of a line or trail renderer over the chunk its strip sits in.
bool FillStripNode(RenderNode& node, PagedBuffer& pages, StripGeometry& strip, uint32_t vertexCount);
// The entry's view space: the camera's (alignment 0) or the transform's XY plane.
void SetStripView(StripJobEntry& e, int alignment, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToCamera,
                  const Matrix4x4f& cameraToWorld);
// Builds the entries' strips and hands each owner its place in the chunk and
// the view it was built for.
void BuildStripsForOwners(dynamic_array<StripJobEntry>& entries, dynamic_array<StripGeometry*>& owners, void* camera,
                          const Matrix4x4f& worldToCamera);

// The binding of animation clips to widthMultiplier, shared by line and
// trail renderers (class 120 kind 29, class 96 kind 30).
IAnimationBinding* GetLineParametersPropertyBinding();
// Made on the first acquisition when an animation module is installed and
// freed with the last release; each class says how to reach the parameters
// of its objects (null for objects of other classes).
typedef LineParameters* (*LineParametersAccess)(Object* target, bool writable);
void AcquireLineParametersPropertyBinding(int classID, int bindingKind, LineParametersAccess access);
void ReleaseLineParametersPropertyBinding(int classID, int bindingKind);

void RegisterLineRendererClasses();

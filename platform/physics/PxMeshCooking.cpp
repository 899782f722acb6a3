// Cooking and cooked meshes of the kit stand-in. A cooked mesh is our own
// versioned little-endian record:
//   "ZZCK", version 1, kind (1 triangle mesh, 2 convex mesh), target,
//   triangle mesh: vertex count, triangle count, flags (1 flip normals),
//                  the vertices (3 floats each), the triangles (3 u32 each);
//   convex mesh:   vertex count, the hull's vertices (3 floats each).
// Reading checks every count against what the stream still holds, every
// index against the vertices and every float for finiteness: bytes from
// files never build a mesh out of what they do not say.

#include "platform/physics/PxPhysicsKit.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace physx
{
namespace
{
// Four bytes without a terminating null, so they are written and compared by length, as bytes and
// not as a string.
constexpr char kMagic[4] = {'Z', 'Z', 'C', 'K'};
// ReadHeader accepts exactly this number. Raise it when the layout changes, and records cooked
// before that are refused instead of misread.
constexpr PxU32 kVersion = 1;
constexpr PxU32 kKindTriangles = 1;
constexpr PxU32 kKindConvex = 2;
// Beyond these a count is taken for damage, not a mesh.
constexpr PxU32 kMaxVertices = 1u << 24;
// Times three this is 100663296, so the index count nt * 3 in ReadTriangleMesh fits in 32 bits,
// and so does the byte size handed to Writer.
constexpr PxU32 kMaxTriangles = 1u << 25;

// The counters go up in the constructors and down in the destructors, so a mesh deleted halfway
// through reading is taken off again as well.
std::atomic<PxU32> g_TriangleMeshes{0};
std::atomic<PxU32> g_ConvexMeshes{0};

// The file and line passed on are those of this helper, not of its caller, so the message itself
// has to name the operation that failed.
void Report(const char* message)
{
    detail::KitReportError(eINVALID_PARAMETER, __FILE__, __LINE__, message);
}

// Remembers the first short write and skips what follows it. The cooking functions can therefore
// write a whole record without checks between the fields and ask Ok() once at the end. Bytes that
// were written before the failure stay in the stream.
class Writer
{
public:
    explicit Writer(PxOutputStream& stream) : mStream(stream) {}
    void Bytes(const void* p, size_t n)
    {
        if (mOk && n != 0 && mStream.write(p, PxU32(n)) != PxU32(n))
            mOk = false;
    }
    void U32(PxU32 v) { Bytes(&v, 4); }
    bool Ok() const { return mOk; }

private:
    PxOutputStream& mStream;
    bool mOk = true;
};

// Keeps no failure state, unlike Writer: each result has to be tested at the call. The callers
// chain the calls with || or && so that reading stops at the first short read.
class Reader
{
public:
    explicit Reader(PxInputStream& stream) : mStream(stream) {}
    bool Bytes(void* p, size_t n) { return n == 0 || mStream.read(p, PxU32(n)) == PxU32(n); }
    bool U32(PxU32& v) { return Bytes(&v, 4); }

private:
    PxInputStream& mStream;
};

// Copies with memcpy because a caller's stride may leave the points unaligned for floats. The
// stride must already be resolved: with 0 each index would yield the first point. The index is not
// checked here, and the offset is computed in size_t so that it does not wrap at 32 bits.
PxVec3 PointAt(const PxBoundedData& points, PxU32 i)
{
    PxVec3 v;
    std::memcpy(&v, static_cast<const char*>(points.data) + size_t(i) * points.stride, sizeof v);
    return v;
}

bool AllFinite(const std::vector<PxVec3>& v)
{
    for (const PxVec3& p : v)
        if (!p.isFinite())
            return false;
    return true;
}

// The creator holds the first reference, so the count starts at 1. Drop() returns true when the
// last one is given up, and the derived release() then deletes the object. mRefs is a plain
// integer, so changes to it have to come from one thread at a time.
template <class Base> class RefCounted : public Base
{
public:
    void acquireReference() override { ++mRefs; }
    PxU32 getReferenceCount() const override { return mRefs; }

protected:
    bool Drop() { return --mRefs == 0; }
    PxU32 mRefs = 1;
};

// Deletes itself on the last release, so it must be made with new. ReadTriangleMesh fills the
// public fields before handing the mesh out through its interface. The triangles vector holds
// three indices per triangle, hence the division by 3 in getNbTriangles.
class TriangleMeshImpl final : public RefCounted<PxTriangleMesh>
{
public:
    TriangleMeshImpl() { ++g_TriangleMeshes; }
    ~TriangleMeshImpl() override { --g_TriangleMeshes; }
    void release() override
    {
        if (Drop())
            delete this;
    }
    PxU32 getNbVertices() const override { return PxU32(vertices.size()); }
    const PxVec3* getVertices() const override { return vertices.data(); }
    PxU32 getNbTriangles() const override { return PxU32(triangles.size() / 3); }
    const PxU32* getTriangles() const override { return triangles.data(); }
    bool getFlipsNormals() const override { return flip; }

    std::vector<PxVec3> vertices;
    std::vector<PxU32> triangles;
    bool flip = false;
};

// Until TriangulateHull has run, the vertices are the points as read and there are no triangles.
// Afterwards both describe the recomputed hull.
class ConvexMeshImpl final : public RefCounted<PxConvexMesh>
{
public:
    ConvexMeshImpl() { ++g_ConvexMeshes; }
    ~ConvexMeshImpl() override { --g_ConvexMeshes; }
    void release() override
    {
        if (Drop())
            delete this;
    }
    PxU32 getNbVertices() const override { return PxU32(vertices.size()); }
    const PxVec3* getVertices() const override { return vertices.data(); }
    PxU32 getNbTriangles() const override { return PxU32(triangles.size() / 3); }
    const PxU32* getTriangles() const override { return triangles.data(); }

    std::vector<PxVec3> vertices;
    std::vector<PxU32> triangles;
};

std::atomic<PxU32> g_HeightFields{0};

// Holds the samples row by row, together with a triangle mesh built from them. MakeHeightField
// fills everything once, so a later change to the samples would also need new height limits and a
// new mesh.
class HeightFieldImpl final : public RefCounted<PxHeightField>
{
public:
    HeightFieldImpl() { ++g_HeightFields; }
    ~HeightFieldImpl() override
    {
        --g_HeightFields;
        // This call does nothing for an OwnedMesh. The mesh is a member and its memory goes with
        // the field.
        mesh.release();
    }
    void release() override
    {
        if (Drop())
            delete this;
    }
    PxU32 getNbRows() const override { return rows; }
    PxU32 getNbColumns() const override { return columns; }
    PxHeightFieldFormat getFormat() const override { return PxHeightFieldFormat::eS16_TM; }
    float getThickness() const override { return thickness; }
    float getConvexEdgeThreshold() const override { return edgeThreshold; }
    PxU32 getFlags() const override { return flags; }
    const PxHeightFieldSample& getSample(PxU32 row, PxU32 column) const override
    {
        // Positions past the edge are clamped: in a field of 10 rows, row 12 reads row 9. This
        // needs at least one row and one column, since 0 - 1 would wrap; the descriptor check
        // demands two of each.
        row = row < rows ? row : rows - 1;
        column = column < columns ? column : columns - 1;
        return samples[size_t(row) * columns + column];
    }
    float getHeight(PxU32 row, PxU32 column) const override { return float(getSample(row, column).height); }
    float getMinHeight() const override { return lowest; }
    float getMaxHeight() const override { return highest; }
    const PxTriangleMesh& getCollisionMesh() const override { return mesh; }

    PxU32 rows = 0, columns = 0, flags = 0;
    float thickness = -1, edgeThreshold = 0;
    // In raw sample units, without any scale applied.
    float lowest = 0, highest = 0;
    std::vector<PxHeightFieldSample> samples;
    // Owned, never shared: it is not counted among the live triangle meshes.
    class OwnedMesh final : public PxTriangleMesh
    {
    public:
        // Reference calls have no effect here. Whoever keeps the collision mesh must hold a
        // reference to the height field, because the mesh dies with it.
        void release() override {}
        void acquireReference() override {}
        PxU32 getReferenceCount() const override { return 1; }
        PxU32 getNbVertices() const override { return PxU32(vertices.size()); }
        const PxVec3* getVertices() const override { return vertices.data(); }
        PxU32 getNbTriangles() const override { return PxU32(triangles.size() / 3); }
        const PxU32* getTriangles() const override { return triangles.data(); }
        bool getFlipsNormals() const override { return false; }
        std::vector<PxVec3> vertices;
        std::vector<PxU32> triangles;
    } mesh;
};

// The hull of the mesh's points becomes its vertices and outward triangles;
// false when they span no volume.
bool TriangulateHull(ConvexMeshImpl& mesh)
{
    // The points are copied out first because mesh.vertices is both the input and the place for
    // the result.
    std::vector<float> flat;
    for (const PxVec3& v : mesh.vertices)
        flat.insert(flat.end(), {v.x, v.y, v.z});
    btConvexHullComputer hull;
    // The stride is 12 bytes, three packed floats. The two zeros switch off shrinking, so the
    // faces stay on the outermost points.
    hull.compute(flat.data(), 12, int(mesh.vertices.size()), 0, 0);
    if (hull.vertices.size() < 4)
        return false;
    // The edges refer to positions in hull.vertices, so the stored vertices have to be replaced by
    // the hull's own, in the same order.
    mesh.vertices.clear();
    PxVec3 centroid;
    for (int i = 0; i < hull.vertices.size(); ++i)
    {
        const btVector3& v = hull.vertices[i];
        mesh.vertices.push_back(PxVec3(float(v.x()), float(v.y()), float(v.z())));
        centroid = centroid + mesh.vertices.back();
    }
    // The average of a convex hull's corners lies inside it, which makes it a reference point for
    // telling outward from inward.
    centroid = centroid * (1.0f / float(mesh.vertices.size()));
    mesh.triangles.clear();
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        // Each face is cut into a fan around the source vertex of its first edge. A face with
        // corners 0, 1, 2, 3 gives (0, 1, 2) and (0, 2, 3), then the next edge is the first one
        // again and the walk ends. The guard bounds the walk should it not come back.
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const PxU32 a = PxU32(first->getSourceVertex());
        const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
        for (int guard = 0; e->getNextEdgeOfFace() != first && guard < hull.vertices.size(); ++guard)
        {
            PxU32 b = PxU32(e->getSourceVertex()), c = PxU32(e->getNextEdgeOfFace()->getSourceVertex());
            const PxVec3 n = (mesh.vertices[b] - mesh.vertices[a]).cross(mesh.vertices[c] - mesh.vertices[a]);
            // A normal that points towards the centroid means the triangle is wound inward.
            // Swapping two corners turns it round.
            if (n.dot(mesh.vertices[a] - centroid) < 0)
                std::swap(b, c);
            mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
            e = e->getNextEdgeOfFace();
        }
    }
    return !mesh.triangles.empty();
}

// Consumes the 16 bytes common to both kinds: magic, version, kind and target. The target is read
// to move past it but is not compared with anything. After a failure the stream is left somewhere
// inside the header.
bool ReadHeader(Reader& r, PxU32 expectedKind)
{
    char magic[4];
    PxU32 version = 0, kind = 0, target = 0;
    if (!r.Bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !r.U32(version) || version != kVersion ||
        !r.U32(kind) || kind != expectedKind || !r.U32(target))
        return false;
    return true;
}

// The faces around each hull vertex, from the hull's half-edges.
std::vector<PxVec3> InflatedHull(const btConvexHullComputer& hull, float skin)
{
    const int n = hull.vertices.size();
    std::vector<PxVec3> out(static_cast<size_t>(n));
    std::vector<PxVec3> normalSum(static_cast<size_t>(n));
    std::vector<int> faceCount(size_t(n), 0);
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        std::vector<int> ring;
        const btConvexHullComputer::Edge* e = first;
        // Collects the face's corners in order. The size test ends the walk after at most n + 1
        // steps if it does not return to the first edge.
        do
        {
            ring.push_back(e->getSourceVertex());
            e = e->getNextEdgeOfFace();
        } while (e != first && ring.size() <= size_t(n));
        if (ring.size() < 3)
            continue;
        // A hull face is flat, so its first three corners are enough to give the normal of the
        // whole face.
        const btVector3 a = hull.vertices[ring[0]], b = hull.vertices[ring[1]], c = hull.vertices[ring[2]];
        btVector3 normal = (b - a).cross(c - a);
        // Corners in a line give a zero normal, which cannot be normalized. Such a face is left
        // out of both the sum and the count.
        if (normal.length2() <= 0)
            continue;
        normal.normalize();
        for (int v : ring)
        {
            normalSum[size_t(v)] = normalSum[size_t(v)] + PxVec3(normal.x(), normal.y(), normal.z());
            ++faceCount[size_t(v)];
        }
    }
    for (int i = 0; i < n; ++i)
    {
        const btVector3& v = hull.vertices[i];
        PxVec3 p(v.x(), v.y(), v.z());
        const PxVec3 s = normalSum[size_t(i)];
        // The offset is s * skin * count / s2, which makes the average advance along the adjacent
        // normals equal to the skin. At a cube's corner s is (1, 1, 1), s2 is 3 and the count is
        // 3, so the corner moves by (skin, skin, skin) and each of its three faces by exactly the
        // skin. A skin of 0 leaves the points where they are.
        const float s2 = s.dot(s);
        // Each adjacent face moves out by about the skin: exactly for faces
        // at right angles.
        if (faceCount[size_t(i)] > 0 && s2 > 0)
            p = p + s * (skin * float(faceCount[size_t(i)]) / s2);
        out[size_t(i)] = p;
    }
    return out;
}
} // namespace

namespace detail
{
// Checks the whole description before the first write, so a refused one leaves the stream
// untouched. False without a report means that the stream took fewer bytes than it was given.
bool CookTriangleMesh(const PxCookingParams& params, const PxTriangleMeshDesc& desc, PxOutputStream& stream)
{
    const PxU32 nv = desc.points.count, nt = desc.triangles.count;
    if (nv == 0 || nt == 0 || desc.points.data == nullptr || desc.triangles.data == nullptr || nv > kMaxVertices ||
        nt > kMaxTriangles)
    {
        Report("PxCooking::cookTriangleMesh: the description has no points or no triangles");
        return false;
    }
    const bool sixteen = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    // A stride of 0 stands for tightly packed data: 12 bytes per point, and 6 or 12 bytes per
    // triangle depending on the index width.
    const PxU32 pointStride = desc.points.stride != 0 ? desc.points.stride : 12;
    const PxU32 triangleStride = desc.triangles.stride != 0 ? desc.triangles.stride : (sixteen ? 6 : 12);
    std::vector<PxVec3> vertices(nv);
    PxBoundedData points = desc.points;
    points.stride = pointStride;
    for (PxU32 i = 0; i < nv; ++i)
        vertices[i] = PointAt(points, i);
    if (!AllFinite(vertices))
    {
        Report("PxCooking::cookTriangleMesh: a point is not finite");
        return false;
    }
    std::vector<PxU32> triangles(size_t(nt) * 3);
    for (PxU32 t = 0; t < nt; ++t)
    {
        const char* row = static_cast<const char*>(desc.triangles.data) + size_t(t) * triangleStride;
        for (int k = 0; k < 3; ++k)
        {
            // 16-bit indices are widened here, so the record holds 32-bit ones whatever the source
            // used and the reader needs no second path.
            PxU32 index = 0;
            if (sixteen)
            {
                uint16_t i16;
                std::memcpy(&i16, row + 2 * k, 2);
                index = i16;
            }
            else
                std::memcpy(&index, row + 4 * k, 4);
            // With 3 points the indices 0 to 2 pass and 3 is refused. ReadTriangleMesh applies the
            // same test to the stored indices.
            if (index >= nv)
            {
                Report("PxCooking::cookTriangleMesh: an index lies beyond the points");
                return false;
            }
            triangles[size_t(t) * 3 + size_t(k)] = index;
        }
    }
    // The order of these writes is the file format. ReadHeader and ReadTriangleMesh read the
    // fields in the same sequence, so a change here needs one there and a new version. One
    // triangle with 3 vertices takes 16 + 12 + 36 + 12 = 76 bytes.
    Writer w(stream);
    w.Bytes(kMagic, 4);
    w.U32(kVersion);
    w.U32(kKindTriangles);
    w.U32(PxU32(params.targetPlatform));
    w.U32(nv);
    w.U32(nt);
    // The flip is recorded, not applied: the triangles keep the winding they came with, and users
    // of the mesh ask getFlipsNormals().
    w.U32((desc.flags & PxMeshFlag::eFLIPNORMALS) != 0 ? 1u : 0u);
    w.Bytes(vertices.data(), vertices.size() * sizeof(PxVec3));
    w.Bytes(triangles.data(), triangles.size() * sizeof(PxU32));
    return w.Ok();
}

// Stores the hull's vertices without its faces; ReadConvexMesh computes the hull again from them.
// Everything is checked before the first write, as for triangle meshes.
bool CookConvexMesh(const PxCookingParams& params, const PxConvexMeshDesc& desc, PxOutputStream& stream)
{
    const PxU32 n = desc.points.count;
    if (n < 4 || desc.points.data == nullptr || n > kMaxVertices)
    {
        Report("PxCooking::cookConvexMesh: a hull needs at least four points");
        return false;
    }
    PxBoundedData points = desc.points;
    points.stride = points.stride != 0 ? points.stride : 12;
    std::vector<float> flat(size_t(n) * 3);
    for (PxU32 i = 0; i < n; ++i)
    {
        const PxVec3 p = PointAt(points, i);
        if (!p.isFinite())
        {
            Report("PxCooking::cookConvexMesh: a point is not finite");
            return false;
        }
        flat[size_t(i) * 3] = p.x;
        flat[size_t(i) * 3 + 1] = p.y;
        flat[size_t(i) * 3 + 2] = p.z;
    }
    btConvexHullComputer hull;
    hull.compute(flat.data(), 12, int(n), 0, 0);
    // A flat or degenerate set has no volume to stand in for.
    double volume = 0;
    if (hull.vertices.size() >= 4)
    {
        // The volume is a sum of signed tetrahedra between this vertex and the fan triangles of
        // each face. Measuring from a hull vertex instead of the world origin keeps the terms
        // small for a mesh far from the origin.
        const btVector3 origin = hull.vertices[0];
        for (int f = 0; f < hull.faces.size(); ++f)
        {
            const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
            const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
            const btVector3 a = hull.vertices[first->getSourceVertex()];
            for (int guard = 0; e->getNextEdgeOfFace() != first && guard < hull.vertices.size(); ++guard)
            {
                const btVector3 b = hull.vertices[e->getSourceVertex()];
                const btVector3 c = hull.vertices[e->getNextEdgeOfFace()->getSourceVertex()];
                // The triple product is six times the tetrahedron's volume: edges (1, 0, 0), (0,
                // 1, 0) and (0, 0, 1) give 1, hence 1/6.
                volume += double((a - origin).dot((b - origin).cross(c - origin))) / 6.0;
                e = e->getNextEdgeOfFace();
            }
        }
    }
    // The sign depends on which way the faces are walked, so the size alone is tested. The bound
    // is the volume of a cube with sides of 0.001.
    if (std::fabs(volume) < 1e-9)
    {
        Report("PxCooking::cookConvexMesh: the points span no volume");
        return false;
    }
    // The limit applies to the finished hull, not to the points supplied: a cube's 8 corners with
    // a thousand points inside count as 8.
    if (PxU32(hull.vertices.size()) > desc.vertexLimit)
    {
        Report("PxCooking::cookConvexMesh: the hull has more vertices than its limit");
        return false;
    }
    const float skin = (desc.flags & PxConvexFlag::eINFLATE_CONVEX) != 0 ? params.skinWidth : 0.0f;
    // Inflating moves the vertices but keeps their number, so the limit checked above still holds.
    const std::vector<PxVec3> vertices = InflatedHull(hull, skin);
    Writer w(stream);
    w.Bytes(kMagic, 4);
    w.U32(kVersion);
    w.U32(kKindConvex);
    w.U32(PxU32(params.targetPlatform));
    w.U32(PxU32(vertices.size()));
    w.Bytes(vertices.data(), vertices.size() * sizeof(PxVec3));
    return w.Ok();
}

// Returns a mesh with one reference, which the caller must release, or null after a report. The
// two messages separate a header or count that does not fit from a body that is short or holds bad
// values.
PxTriangleMesh* ReadTriangleMesh(PxInputStream& stream)
{
    Reader r(stream);
    PxU32 nv = 0, nt = 0, flags = 0;
    // The || chain fixes the order of reading and stops at the first failure, so the counts are
    // tested after they have really been read. Flags above 1 are refused, since cooking writes 0
    // or 1.
    if (!ReadHeader(r, kKindTriangles) || !r.U32(nv) || !r.U32(nt) || !r.U32(flags) || nv == 0 || nt == 0 ||
        nv > kMaxVertices || nt > kMaxTriangles || flags > 1)
    {
        Report("PxPhysics::createTriangleMesh: the bytes are no cooked triangle mesh");
        return nullptr;
    }
    auto* mesh = new TriangleMeshImpl();
    mesh->flip = flags == 1;
    // Grown as the bytes arrive: a count larger than the data costs nothing.
    bool ok = true;
    for (PxU32 i = 0; i < nv && ok; ++i)
    {
        PxVec3 v;
        // The read is tested before the value is looked at. A bad vertex is still appended, but
        // the loop ends there and the mesh is deleted below.
        ok = r.Bytes(&v, sizeof v) && v.isFinite();
        mesh->vertices.push_back(v);
    }
    for (PxU32 i = 0; i < nt * 3 && ok; ++i)
    {
        PxU32 index = 0;
        ok = r.U32(index) && index < nv;
        mesh->triangles.push_back(index);
    }
    if (!ok)
    {
        // Nobody else has seen the mesh yet, so it is deleted directly instead of going through
        // release().
        delete mesh;
        Report("PxPhysics::createTriangleMesh: the cooked triangle mesh is damaged");
        return nullptr;
    }
    return mesh;
}

PxConvexMesh* ReadConvexMesh(PxInputStream& stream)
{
    Reader r(stream);
    PxU32 n = 0;
    // Four points are the fewest that can enclose a volume. The upper limit here is far below
    // kMaxVertices.
    if (!ReadHeader(r, kKindConvex) || !r.U32(n) || n < 4 || n > 65536)
    {
        Report("PxPhysics::createConvexMesh: the bytes are no cooked convex mesh");
        return nullptr;
    }
    auto* mesh = new ConvexMeshImpl();
    bool ok = true;
    for (PxU32 i = 0; i < n && ok; ++i)
    {
        PxVec3 v;
        ok = r.Bytes(&v, sizeof v) && v.isFinite();
        mesh->vertices.push_back(v);
    }
    // The hull is computed only once all the points have arrived and are finite. It replaces the
    // vertices, so their number and order may differ from those in the record.
    if (!ok || !TriangulateHull(*mesh))
    {
        delete mesh;
        Report("PxPhysics::createConvexMesh: the cooked convex mesh is damaged");
        return nullptr;
    }
    return mesh;
}

// Returns a field with one reference, or null for an invalid description, in that case without a
// report. The samples are copied, so the caller's buffer is not needed afterwards.
PxHeightField* MakeHeightField(const PxHeightFieldDesc& desc)
{
    if (!desc.isValid())
        return nullptr;
    auto* field = new HeightFieldImpl();
    field->rows = desc.nbRows;
    field->columns = desc.nbColumns;
    field->flags = desc.flags;
    field->thickness = desc.thickness;
    field->edgeThreshold = desc.convexEdgeThreshold;
    const size_t count = size_t(desc.nbRows) * desc.nbColumns;
    field->samples.resize(count);
    const uint8_t* in = static_cast<const uint8_t*>(desc.samples.data);
    // Copied one at a time because the stride may be larger than a sample, leaving gaps between
    // them.
    for (size_t k = 0; k < count; ++k)
        std::memcpy(&field->samples[k], in + k * desc.samples.stride, sizeof(PxHeightFieldSample));
    // Each starts at the opposite end of the 16-bit range, so the first sample replaces both. A
    // valid description has at least four samples.
    int lowest = 32767, highest = -32768;
    for (const PxHeightFieldSample& sample : field->samples)
    {
        lowest = std::min(lowest, int(sample.height));
        highest = std::max(highest, int(sample.height));
    }
    field->lowest = float(lowest);
    field->highest = float(highest);
    std::vector<PxVec3>& points = field->mesh.vertices;
    points.resize(count);
    for (PxU32 r = 0; r < desc.nbRows; ++r)
        for (PxU32 c = 0; c < desc.nbColumns; ++c)
        {
            const size_t k = size_t(r) * desc.nbColumns + c;
            // The mesh is unscaled: the row becomes x, the raw height y and the column z. A height
            // of 50 at row 2, column 3 becomes (2, 50, 3).
            points[k] = PxVec3(float(r), float(field->samples[k].height), float(c));
        }
    std::vector<PxU32>& triangles = field->mesh.triangles;
    // Two triangles of three indices per cell: 3 rows by 4 columns have 2 * 3 cells and need 36
    // indices. Holes make it fewer.
    triangles.reserve(size_t(desc.nbRows - 1) * (desc.nbColumns - 1) * 6);
    // The top bit of the material is masked off before the comparison. A hole's triangle is left
    // out altogether, so a triangle's position in the list cannot be worked out from its row and
    // column.
    auto add = [&](PxU32 a, PxU32 b, PxU32 c, uint8_t material)
    {
        if ((material & 0x7F) == kPxHeightFieldHoleMaterial)
            return;
        triangles.insert(triangles.end(), {a, b, c});
    };
    for (PxU32 r = 0; r + 1 < desc.nbRows; ++r)
        for (PxU32 c = 0; c + 1 < desc.nbColumns; ++c)
        {
            // a (r, c), b (r + 1, c), d (r, c + 1), e (r + 1, c + 1): with x
            // along rows and z along columns (a, d, b) faces up.
            const PxU32 a = r * desc.nbColumns + c, b = a + desc.nbColumns, d = a + 1, e = b + 1;
            // The sample at the cell's first corner decides the diagonal and both materials. Those
            // settings in the last row and last column are therefore not used here.
            const PxHeightFieldSample& first = field->samples[a];
            // With the flag set the cell is split along a to e, otherwise along b to d. The corner
            // orders in both cases keep the two triangles facing up.
            if (first.tessFlag())
            {
                add(a, d, e, first.materialIndex0);
                add(a, e, b, first.materialIndex1);
            }
            else
            {
                add(a, d, b, first.materialIndex0);
                add(b, d, e, first.materialIndex1);
            }
        }
    return field;
}

// Counts the fields that exist at the moment of the call. A field with several references counts
// once and leaves the count when the last is released.
PxU32 LiveHeightFields()
{
    return g_HeightFields.load();
}

PxU32 LiveTriangleMeshes()
{
    return g_TriangleMeshes.load();
}
PxU32 LiveConvexMeshes()
{
    return g_ConvexMeshes.load();
}
} // namespace detail

bool PxHeightFieldDesc::isValid() const
{
    // The product is taken in 64 bits, since 65536 by 65536 would wrap to 0 in 32. 4096 by 4096 is
    // exactly the limit and still passes.
    constexpr uint64_t kMaxSamples = uint64_t(1) << 24;
    // Two rows and two columns give at least one cell, which MakeHeightField relies on when it
    // subtracts 1 from each. A stride of 0 is refused here, whereas the mesh descriptions take it
    // to mean packed data.
    return format == PxHeightFieldFormat::eS16_TM && nbRows >= 2 && nbColumns >= 2 &&
           uint64_t(nbRows) * nbColumns <= kMaxSamples && samples.data != nullptr &&
           samples.stride >= sizeof(PxHeightFieldSample) && std::isfinite(thickness) &&
           std::isfinite(convexEdgeThreshold);
}
} // namespace physx

/*
 * Turns engine meshes and height samples into objects of the physics kit. A mesh first passes
 * through extraction, which validates its positions and indices, unrolls strips and welds
 * duplicate vertices; the result is optionally transformed, cooked into a growing memory stream
 * and read back from that stream as a kit mesh, or copied out as bytes. Cooking parameters belong
 * to the cooking object, so CookMesh and CookMeshToMemory set them before a cook and a scope
 * object restores them afterwards. Kit meshes leave as untyped pointers, so a release must pass
 * the convex flag used at creation.
 */
#include "Runtime/Physics/MeshCooking.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsInterface.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
// clang-format off
const char kNotAccessible[] = "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.";
const char kNonFiniteVertex[] = "Failed extracting collision mesh because vertex at index %i contains a non-finite value (%f, %f, %f).";
const char kUnsupportedTopology[] = "Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use either \"%s\" or \"%s\".";
const char kKeepQuads[] = " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
const char kConvexFailed[] = "Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too many smooth surface regions. Please reduce the surface smoothness of the source mesh. Alternatively turn on Inflate Mesh and increase the Skin Width sufficiently for this mesh.";
// clang-format on

const char* const kTopologyNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};

// The bounds test matches the six entries of the table, so topology 2 gives "Quads" while -1 or 6
// gives "Unknown type" and reads nothing past the array.
const char* TopologyName(int32_t topology)
{
    return topology >= 0 && topology <= 5 ? kTopologyNames[topology] : "Unknown type";
}

bool AllFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Holds a position as raw bits so that equality and hash agree: as floats, 0.0 and -0.0 would
// compare equal while hashing apart.
struct PositionBits
{
    uint32_t x, y, z;
    bool operator==(const PositionBits& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PositionBitsHash
{
    size_t operator()(const PositionBits& p) const
    {
        return (size_t(p.x) * 73856093u) ^ (size_t(p.y) * 19349663u) ^ (size_t(p.z) * 83492791u);
    }
};
PositionBits BitsOf(const Vector3f& v)
{
    PositionBits b;
    std::memcpy(&b.x, &v.x, 4);
    std::memcpy(&b.y, &v.y, 4);
    std::memcpy(&b.z, &v.z, 4);
    return b;
}

// Strip windows as triangles: degenerate windows skipped, odd windows with
// their first two indices swapped so every triangle keeps the strip's winding.
void AppendStrip(const uint16_t* strip, uint32_t count, dynamic_array<uint16_t>& out)
{
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        const uint16_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || b == c || a == c)
            continue;
        // Parity follows the window's place in the strip, not the number of triangles emitted, so
        // a skipped degenerate window does not upset the winding after it. Indices 0 1 2 3 give
        // (0, 1, 2) and then (2, 1, 3).
        if ((i & 1) == 0)
        {
            out.push_back(a);
            out.push_back(b);
        }
        else
        {
            out.push_back(b);
            out.push_back(a);
        }
        out.push_back(c);
    }
}
} // namespace

bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                     dynamic_array<uint16_t>& remap)
{
    remap.clear();
    const size_t count = vertices.size();
    if (count > 65536u)
        return false;
    // Checked before any vertex or index is changed, because the last loop uses each index to
    // address the remap.
    for (uint16_t index : indices)
        if (index >= count)
            return false;
    std::unordered_map<PositionBits, uint16_t, PositionBitsHash> seen;
    seen.reserve(count);
    remap.resize_uninitialized(count);
    size_t kept = 0;
    // Compacts in place: kept never exceeds i, so a write cannot overwrite a vertex still to be
    // read, and the kept index fits 16 bits. Positions A B A C become A B C with remap 0 1 0 2, so
    // an index of 3 turns into 2.
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f v = vertices[i];
        auto [it, added] = seen.emplace(BitsOf(v), uint16_t(kept));
        if (added)
            vertices[kept++] = v;
        remap[i] = it->second;
    }
    if (kept == count)
        return false;
    vertices.resize_uninitialized(kept);
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}

std::string GetMeshDebugDescription(const Mesh& mesh)
{
    std::string owner;
    if (Object* o = DereferenceInstanceID(mesh.GetOwningFilter()))
        if (o->Is(TypeOf<Zazav::Component>()))
            owner = PhysicsObjectDescription(*static_cast<Zazav::Component*>(o));
    return owner + ", Mesh asset path \"\" Mesh name \"" + mesh.GetName() + "\"";
}

bool ExtractCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                              dynamic_array<uint16_t>& remap)
{
    vertices.clear();
    indices.clear();
    remap.clear();
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    const int32_t id = mesh.GetInstanceID();
    uint32_t stride = 0;
    const uint8_t* positions = mesh.GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, stride);
    if (positions == nullptr)
    {
        LogFormatted(kLogError, id, "%s %s", kNotAccessible, GetMeshDebugDescription(mesh).c_str());
        return false;
    }
    // 16-bit indices reach 65536 vertices at most.
    if (vertexCount > 65536u)
    {
        LogFormatted(kLogError, id, "Failed extracting collision mesh because it has %u vertices (at most 65536). %s",
                     vertexCount, GetMeshDebugDescription(mesh).c_str());
        return false;
    }
    vertices.resize_uninitialized(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        // Positions may be interleaved with other channels, so the stride steps from vertex to
        // vertex: with a stride of 32, vertex 2 starts at byte 64. memcpy needs no alignment of
        // the source.
        std::memcpy(&vertices[i], positions + size_t(i) * stride, sizeof(Vector3f));
        if (!AllFinite(vertices[i]))
        {
            char text[256];
            std::snprintf(text, sizeof text, kNonFiniteVertex, int(i), vertices[i].x, vertices[i].y, vertices[i].z);
            LogFormatted(kLogError, id, "%s %s", text, GetMeshDebugDescription(mesh).c_str());
            vertices.clear();
            return false;
        }
    }

    for (int s = 0, n = mesh.GetSubMeshCount(); s < n; ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        const uint16_t* data = sub.indexCount != 0 ? mesh.GetSubMeshIndices(s) : nullptr;
        if (data == nullptr)
        {
            LogFormatted(kLogError, id, "Failed getting triangles. Submesh %u has no indices. %s", unsigned(s),
                         GetMeshDebugDescription(mesh).c_str());
            vertices.clear();
            indices.clear();
            return false;
        }
        // Indices come from files: one past the vertices would read beyond them.
        for (uint32_t i = 0; i < sub.indexCount; ++i)
            if (data[i] >= vertexCount)
            {
                LogFormatted(kLogError, id,
                             "Failed getting triangles. Submesh %u has index %u beyond its %u vertices. %s",
                             unsigned(s), unsigned(data[i]), vertexCount, GetMeshDebugDescription(mesh).c_str());
                vertices.clear();
                indices.clear();
                return false;
            }
        // Only whole triples are taken: 7 indices give two triangles and the last index is
        // ignored. Degenerate triples are kept here, unlike in strips.
        if (sub.topology == kMeshTopologyTriangles)
            for (uint32_t i = 0; i + 2 < sub.indexCount; i += 3)
            {
                indices.push_back(data[i]);
                indices.push_back(data[i + 1]);
                indices.push_back(data[i + 2]);
            }
        else if (sub.topology == kMeshTopologyTriangleStrip)
            AppendStrip(data, sub.indexCount, indices);
        else
        {
            char text[512];
            std::snprintf(text, sizeof text, kUnsupportedTopology, unsigned(s), TopologyName(sub.topology),
                          "TriangleStrip", "Triangles");
            const char* quads = sub.topology == kMeshTopologyQuads ? kKeepQuads : "";
            LogFormatted(kLogError, id, "%s%s %s", text, quads, GetMeshDebugDescription(mesh).c_str());
            vertices.clear();
            indices.clear();
            return false;
        }
    }

    // The result can be ignored: the checks above rule out the inputs it refuses, so false only
    // means there were no duplicates. Sub-meshes share one vertex array, so welding waits until
    // all of their indices are gathered.
    WeldVertexArray(vertices, indices, remap);
    return true;
}

MemoryStream::MemoryStream(uint8_t* buffer, uint32_t length) : m_Capacity(length), m_Buffer(buffer)
{
    if (buffer == nullptr)
    {
        m_OwnsBuffer = true;
        m_Buffer = length != 0 ? static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(kMemFile, length, 16)) : nullptr;
    }
    else
        m_WrittenLength = length;
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        ZZ_FREE(kMemFile, m_Buffer);
}

physx::PxU32 MemoryStream::write(const void* source, physx::PxU32 count)
{
    if (count == 0)
        return 0;
    // The sum is taken in 64 bits so that it cannot wrap. A stream over the caller's bytes starts
    // full, so its first non-empty write lands here and moves to memory of its own, leaving the
    // caller's bytes unmodified.
    if (!(m_WrittenLength + uint64_t(count) < m_Capacity))
    {
        // Growth is at least count, so the new capacity holds the write: from empty, 100 bytes
        // give a capacity of 4096 and 10000 bytes give 20000. Past 32 bits the write is refused
        // with 0 and the stream stays as it was.
        const uint64_t growth = count <= 4096 ? 4096 : 2 * uint64_t(count);
        const uint64_t capacity = m_Capacity + growth;
        if (capacity > 0xFFFFFFFFull)
            return 0;
        auto* grown = static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(kMemFile, size_t(capacity), 16));
        if (m_WrittenLength != 0)
            std::memcpy(grown, m_Buffer, m_WrittenLength);
        // Freed only after its bytes were copied, and only when the stream allocated it; a
        // caller's buffer is just let go.
        if (m_OwnsBuffer && m_Buffer != nullptr)
            ZZ_FREE(kMemFile, m_Buffer);
        m_Buffer = grown;
        m_OwnsBuffer = true;
        m_Capacity = uint32_t(capacity);
    }
    std::memcpy(m_Buffer + m_WrittenLength, source, count);
    m_WrittenLength += count;
    return count;
}

physx::PxU32 MemoryStream::read(void* destination, physx::PxU32 count)
{
    // The read position never passes the written length, so this cannot wrap. With 10 bytes
    // written and 8 read, a request for 4 copies and returns 2.
    const uint32_t left = m_WrittenLength - m_ReadPosition;
    if (count > left)
        count = left;
    if (count != 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, count);
    m_ReadPosition += count;
    return count;
}

bool CookMeshToStream(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int kind,
                      physx::PxOutputStream& stream)
{
    physx::PxCooking* cooking = GetPhysicsCooking();
    if (cooking == nullptr)
        return false;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    if (!ExtractCollisionMeshData(mesh, vertices, indices, remap))
        return false;
    // Runs after welding, so positions the matrix makes coincide stay separate vertices.
    if (kind != kCookNoTransform)
        for (Vector3f& v : vertices)
            v = matrix.MultiplyPoint3(v);
    if (!convex)
    {
        physx::PxTriangleMeshDesc desc;
        desc.points = {uint32_t(vertices.size()), 12, vertices.data()};
        desc.triangles = {uint32_t(indices.size() / 3), 6, indices.data()};
        // A mirroring transform turns the triangles inside out, and the flag makes up for that:
        // kind 5, uniform scale with an odd number of negative factors, has bit 4 set and flips.
        desc.flags = physx::PxMeshFlag::e16_BIT_INDICES |
                     ((kind & kCookOddNegativeScale) != 0 ? physx::PxMeshFlag::eFLIPNORMALS : 0u);
        desc.convexEdgeThreshold = 0.001f;
        return cooking->cookTriangleMesh(desc, stream);
    }
    // The hull is computed from the points alone; the triangle indices play no part here.
    physx::PxConvexMeshDesc desc;
    desc.points = {uint32_t(vertices.size()), 12, vertices.data()};
    desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX | (inflate ? physx::PxConvexFlag::eINFLATE_CONVEX : 0u);
    desc.vertexLimit = 256;
    if (cooking->cookConvexMesh(desc, stream))
        return true;
    LogFormatted(kLogError, mesh.GetInstanceID(), kConvexFailed, mesh.GetName());
    return false;
}

namespace
{
// Reading starts at the first byte without a rewind, because the stream keeps its read position
// apart from its written length.
void* CreateKitMesh(bool convex, MemoryStream& stream)
{
    physx::PxPhysics* physics = GetPhysicsSDK();
    if (physics == nullptr)
        return nullptr;
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

// Sets the cooking parameters for one cook and puts the old ones back.
class CookingParamsScope
{
public:
    explicit CookingParamsScope(physx::PxCooking* cooking) : m_Cooking(cooking)
    {
        // Built in place inside m_Storage, so a null cooking object leaves nothing to restore; the
        // destructor has to end its life by hand.
        if (cooking != nullptr)
            m_Saved = new (m_Storage) physx::PxCookingParams(cooking->getParams());
    }
    ~CookingParamsScope()
    {
        if (m_Saved != nullptr)
        {
            m_Cooking->setParams(*m_Saved);
            m_Saved->~PxCookingParams();
        }
    }
    physx::PxCookingParams* Saved() const { return m_Saved; }

private:
    physx::PxCooking* m_Cooking;
    physx::PxCookingParams* m_Saved = nullptr;
    alignas(physx::PxCookingParams) unsigned char m_Storage[sizeof(physx::PxCookingParams)];
};
} // namespace

void* CookMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int kind, float skinWidth)
{
    physx::PxCooking* cooking = GetPhysicsCooking();
    if (cooking == nullptr)
        return nullptr;
    MemoryStream stream(nullptr, 0);
    CookingParamsScope scope(cooking);
    // Only the skin width differs from the current settings. CookMeshToStream fetches the cooking
    // object itself, so the change must be set on it before the call; the scope restores the old
    // values on both returns below.
    physx::PxCookingParams params = *scope.Saved();
    params.skinWidth = skinWidth;
    cooking->setParams(params);
    if (!CookMeshToStream(mesh, convex, inflate, matrix, kind, stream))
        return nullptr;
    return CreateKitMesh(convex, stream);
}

void CookMeshToMemory(const Mesh& mesh, bool convex, bool inflate, bool otherTarget, dynamic_array<uint8_t>& out)
{
    out.clear();
    physx::PxCooking* cooking = GetPhysicsCooking();
    if (cooking == nullptr)
        return;
    MemoryStream stream(nullptr, 0);
    CookingParamsScope scope(cooking);
    physx::PxCookingParams params = *scope.Saved();
    params.targetPlatform = otherTarget ? 2 : 0;
    cooking->setParams(params);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The matrix only fills the signature here, since kCookNoTransform keeps it from being
    // applied.
    if (!CookMeshToStream(mesh, convex, inflate, identity, kCookNoTransform, stream))
        return;
    out.resize_uninitialized(stream.GetWrittenLength());
    if (stream.GetWrittenLength() != 0)
        std::memcpy(out.data(), stream.GetData(), stream.GetWrittenLength());
}

// The stream borrows the bytes and is only read from, so the const_cast does not lead to a write
// and the caller keeps ownership.
void* CreateMeshFromCookedData(bool convex, const uint8_t* bytes, uint32_t length)
{
    // With no bytes the stream holds none: no mesh comes of it.
    MemoryStream stream(const_cast<uint8_t*>(bytes), bytes != nullptr ? length : 0);
    return CreateKitMesh(convex, stream);
}

void* CreateHeightField(const HeightFieldDesc& desc)
{
    physx::PxPhysics* sdk = GetPhysicsSDK();
    if (sdk == nullptr || desc.samples == nullptr || desc.format != HeightFieldDesc::kFormatS16WithMaterials)
        return nullptr;
    // The samples go to the kit without conversion, so both sample types must have the same size.
    static_assert(sizeof(HeightFieldSample) == sizeof(physx::PxHeightFieldSample), "the kit's sample layout");
    physx::PxHeightFieldDesc kit;
    kit.nbRows = desc.rows;
    kit.nbColumns = desc.columns;
    kit.samples = {desc.rows * desc.columns, uint32_t(sizeof(HeightFieldSample)), desc.samples};
    kit.thickness = desc.thickness;
    kit.convexEdgeThreshold = desc.convexEdgeThreshold;
    kit.flags = desc.flags;
    // Checked here too: a description the kit refuses is no kit error.
    if (!kit.isValid())
        return nullptr;
    return sdk->createHeightField(kit);
}

void ReleaseHeightField(void* heightField)
{
    if (heightField != nullptr)
        static_cast<physx::PxHeightField*>(heightField)->release();
}

// Null is accepted and does nothing; a convex flag that differs from the one at creation would
// cast to the wrong class.
void ReleaseKitMesh(void* kitMesh, bool convex)
{
    if (kitMesh == nullptr)
        return;
    if (convex)
        static_cast<physx::PxConvexMesh*>(kitMesh)->release();
    else
        static_cast<physx::PxTriangleMesh*>(kitMesh)->release();
}

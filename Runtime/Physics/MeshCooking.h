#pragma once

// The first steps of the cooking pipeline every mesh user of the physics
// module goes through: the collision data of a mesh (welded positions and
// triangles) and the memory stream the kit cooks into and reads from.

#include <cstdint>
#include <string>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "platform/physics/PxPhysicsKit.h"

class Mesh;

// Positions welded by their bit patterns (0.0 and -0.0 stay apart), every
// sub-mesh's triangles over the welded positions (strips turned into
// triangles), and for each source vertex its welded index. False, with an
// error naming the mesh, when the mesh cannot give collision data; false
// without a report for a mesh without vertices.
bool ExtractCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                              dynamic_array<uint16_t>& remap);
// Drops every vertex whose position is bit-identical to an earlier one
// (0.0 and -0.0 stay apart), keeping first occurrences in order; rewrites the
// indices onto the kept vertices and fills the remap with each original
// vertex's kept index. True when anything was dropped. More than 65536
// vertices or an index past the vertices changes nothing and leaves the
// remap empty.
bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                     dynamic_array<uint16_t>& remap);
// "<owner description>, Mesh asset path \"\" Mesh name \"<name>\"".
std::string GetMeshDebugDescription(const Mesh& mesh);

// A kit stream over engine memory. Reads stop at the bytes written (or
// given): the spare capacity of a grown buffer is never read.
class MemoryStream final : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    // Over the caller's bytes (not owned; they count as written), or, with
    // null, over `length` bytes of its own holding no data yet.
    MemoryStream(uint8_t* buffer, uint32_t length);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    physx::PxU32 write(const void* source, physx::PxU32 count) override;
    physx::PxU32 read(void* destination, physx::PxU32 count) override;

    const uint8_t* GetData() const { return m_Buffer; }
    uint32_t GetWrittenLength() const { return m_WrittenLength; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }

private:
    bool m_OwnsBuffer = false;
    uint32_t m_ReadPosition = 0;
    uint32_t m_WrittenLength = 0;
    uint32_t m_Capacity = 0;
    uint8_t* m_Buffer = nullptr;
};

// Transform kinds of a cook: bit 1 uniform scale, bit 2 non-uniform, bit 4
// an odd number of negative factors (a triangle mesh then flips its
// normals). Kind 0 leaves the positions as they are.
enum CookTransformKind : int
{
    kCookNoTransform = 0,
    kCookUniformScale = 1,
    kCookNonUniformScale = 2,
    kCookOddNegativeScale = 4,
};

// The mesh's collision data, transformed by the matrix unless kind is 0,
// cooked into the stream as a triangle mesh or a hull (inflated by the
// cooking's skin width when asked).
bool CookMeshToStream(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int kind,
                      physx::PxOutputStream& stream);
// A kit mesh (PxConvexMesh or PxTriangleMesh) cooked with that skin width,
// or null. The cooking parameters are as before afterwards.
void* CookMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int kind, float skinWidth);
// The cooked bytes, untransformed (the other target's layout when asked);
// empty on failure.
void CookMeshToMemory(const Mesh& mesh, bool convex, bool inflate, bool otherTarget, dynamic_array<uint8_t>& out);
// A kit mesh from cooked bytes; none, or bytes that are no cooked mesh, give
// null.
void* CreateMeshFromCookedData(bool convex, const uint8_t* bytes, uint32_t length);
struct HeightFieldDesc;
// The kit's height field of the description (see HeightFieldDesc), or null.
void* CreateHeightField(const HeightFieldDesc& desc);
void ReleaseHeightField(void* heightField);
// Drops the creator's reference of a kit mesh.
void ReleaseKitMesh(void* kitMesh, bool convex);

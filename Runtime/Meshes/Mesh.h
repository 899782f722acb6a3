#pragma once

// Mesh: the geometry asset (persistent type id 43). Its CPU geometry lives in
// a reference-counted SharedMeshData and its device buffers in a
// SharedMeshRenderingData; render nodes, jobs and device commands hold
// references to these blocks, so every write first makes the mesh's own copy
// of a shared block (copy on write). Main thread only.
//
// Sections: records; SharedMeshData; device capabilities the mesh asks;
// physics hooks; Mesh (model, editing, rendering, serialization).

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/NamedObject.h"

class GfxDevice;
class MeshVertexFormat;
class SharedMeshRenderingData;
struct MeshBuffers;
struct MessageRecord;
struct CompressedMesh;
class GfxBuffer;

enum MeshTopology : int32_t
{
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5,
};

struct SubMesh
{
    uint32_t triangleFirstByte = 0;
    uint32_t triangleIndexCount = 0;
    AABB localAABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kMeshTopologyTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BoneInfluence
{
    float weight[4] = {0, 0, 0, 0};
    int32_t boneIndex[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};

struct BlendShapeVertex
{
    Vector3f vertex{0, 0, 0};
    Vector3f normal{0, 0, 0};
    Vector3f tangent{0, 0, 0};
    uint32_t index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MeshBlendShapeChannel
{
    std::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kMemDynamicArray};
    std::vector<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights{kMemDynamicArray};

    void Clear();
    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class SharedMeshData : public ThreadSharedObject
{
public:
    explicit SharedMeshData(MemLabelIdentifier label);
    // A full copy (vertex data by CopyFrom, arrays with their labels).
    SharedMeshData(const SharedMeshData& other);

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer{kMemVertexData};
    dynamic_array<SubMesh> m_SubMeshes{kMemGeometry};
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<BoneInfluence2> m_Skin2;
    dynamic_array<int32_t> m_Skin1;

    uint32_t GetIndexCount() const { return uint32_t(m_IndexBuffer.size() / 2); }
    const uint16_t* GetIndices() const { return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data()); }
};

// What the device offers that meshes ask about; the devices set them.
struct MeshDeviceCaps
{
    bool hasByteVertexChannels = true;
    bool hasHalfVertexChannels = true;
    bool colorsInDeviceOrder = false;
    bool hasNativeQuads = false;
};
MeshDeviceCaps& GetMeshDeviceCaps();

// The physics module's services for cooked collision meshes (its IPhysics
// calls, which this module sits beneath). Until a physics module installs
// them, nothing is cooked and baked bytes are dropped. Kind 0 is the
// triangle mesh, 1 the convex mesh.
struct MeshPhysicsHooks
{
    void* (*CookMesh)(class Mesh& mesh, int kind) = nullptr;
    void* (*CreateMeshFromBakedData)(int kind, const uint8_t* bytes, uint32_t length) = nullptr;
    void (*ReleaseTriangleMesh)(void* physicsMesh) = nullptr;
    void (*ReleaseConvexMesh)(void* physicsMesh) = nullptr;
};
void SetMeshPhysicsHooks(const MeshPhysicsHooks& hooks);

// Mesh cooking flags: what CookOnLoad makes after loading.
enum : int
{
    kMeshCookConvexOnLoad = 2,
    kMeshCookTriangleOnLoad = 4,
};

// The physics engine's cooked forms of a mesh, shared by every collider of
// it. Each form is cooked once, lazily by its getter or after loading, and
// lives until Release; a change of the mesh only marks it stale (the
// colliders decide what to do). A failed cook stays null, so the next ask
// tries again. Main thread only.
struct MeshCollisionData
{
    uint64_t reserved[2] = {0, 0}; // kept for the record's layout; never read
    void* convexMesh = nullptr;
    void* triangleMesh = nullptr;
    bool stale = false;

    void* GetTriangleMesh(class Mesh& mesh);
    void* GetConvexMesh(class Mesh& mesh);
    void CookOnLoad(class Mesh& mesh, int cookingFlags);
    void MarkStale()
    {
        if (convexMesh != nullptr || triangleMesh != nullptr)
            stale = true;
    }
    // Hands both forms back to the physics engine; a second call finds null.
    void Release();
};
using CollisionMeshCache = MeshCollisionData;

// An object told of the mesh's built-in messages ("OnDidModifyMesh" ...).
// The owner keeps the node and unlinks it before it dies.
struct MeshUserNode
{
    MeshUserNode* prev = nullptr;
    MeshUserNode* next = nullptr;
    Object* owner = nullptr;
    bool IsLinked() const { return prev != nullptr; }
    void Unlink();
};

class AssetUser
{
public:
    virtual void AssetDeleted() = 0;
    virtual void AssetBoundsChanged() = 0;
protected:
    ~AssetUser() = default;
};

enum MeshChangeFlags : uint8_t
{
    kMeshVerticesDirty = 1 << 0,
    kMeshIndicesDirty = 1 << 1,
    kMeshDynamic = 1 << 2,
    kMeshUsageFlag = 1 << 3,
    kMeshColorsInDeviceOrder = 1 << 4,
};

// Flags of SetIndices.
enum MeshIndicesFlags : uint32_t
{
    kMeshIndices16Bit = 1,
    kMeshIndicesMarkCollisionStale = 4,
    kMeshIndicesNoData = 8,
    kMeshIndicesWholeMesh = 16,
    kMeshIndicesNoBounds = 32,
};

struct MeshSubMeshDrawRange;

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Mesh(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Mesh() override;

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void AfterReadThreaded() override;
    void Reset() override;
    bool ReservedQuery() const override { return true; }
    int64_t MemorySize() const override;

    static void RegisterClass();

    // ---- sharing ----
    void UnshareMeshData();
    void UnshareRenderingData();
    SharedMeshData* AcquireSharedMeshData() const;
    SharedMeshData* GetSharedMeshData() const { return m_SharedData; }
    SharedMeshRenderingData* GetRenderingData() const { return m_RenderingData; }
    SharedMeshRenderingData* AcquireRenderingData() const;

    // ---- change and notification ----
    void AddObjectUser(MeshUserNode& node);
    void AddAssetUser(AssetUser* user);
    void RemoveAssetUser(AssetUser* user);
    void NotifyObjectUsers(const MessageRecord& message);
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);
    void RecalculateBounds();
    void RecalculateSubMeshBounds(int index);
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }
    uint8_t GetChangeFlags() const { return m_ChangeFlags; }
    void SetChangeFlags(uint8_t flags) { m_ChangeFlags = flags; }

    // ---- vertex layout ----
    void GetStreamLayout(VertexStreamMasks out) const;
    void ResizeVertices(uint32_t count, uint32_t wanted, uint32_t recreate, const VertexChannelFormats formats,
                        const VertexStreamMasks streams);
    void ResizeVerticesDefault(uint32_t count, uint32_t wanted);
    void AddChannel(int channel);
    void AddChannelWithFormat(int channel, int format, int dimension);
    void RemoveChannel(int channel);
    void ConvertUnsupportedFormats();
    void RestoreColorOrder(bool convert);
    void SyncColorOrder(bool convert);

    // ---- whole mesh ----
    void Clear(bool keepVertexLayout);
    void ClearSkinCaches();
    void DeleteSkinBuffers();
    void UnloadFromGfxDevice();
    void UploadAndReleaseCpuData(bool release);
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    // The strided range over a channel stored in that format with at least
    // that dimension; begin null otherwise.
    uint8_t* GetChannelRange(int channel, int format, int minimumDimension, uint32_t& stride) const;
    void SwapIndexBytes();
    uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
    uint32_t GetChannelMask() const { return m_SharedData->m_VertexData.GetChannelMask(); }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    VertexData& GetVertexDataForWrite()
    {
        UnshareMeshData();
        return m_SharedData->m_VertexData;
    }
    void* GetCookedConvexMesh();
    void* GetCookedTriangleMesh();
    CollisionMeshCache& GetCollisionCache() { return m_CollisionCache; }
    uint32_t GetRenderID() const { return m_RenderID; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    int GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(int level) { m_MeshCompression = uint8_t(level); }
    int32_t GetOwningFilter() const { return m_OwningFilter; }
    void SetOwningFilter(int32_t id) { m_OwningFilter = id; }

    // ---- editing ----
    bool SetVertices(const Vector3f* vertices, uint32_t count);
    bool SetNormals(const Vector3f* normals, uint32_t count);
    bool SetTangents(const Vector4f* tangents, uint32_t count);
    bool SetUv(int uvIndex, const float* uvs, int dimension, uint32_t count);
    bool SetColors(const float* rgba, uint32_t count);
    bool SetColors32(const uint8_t* rgba, uint32_t count);
    void GetVertices(Vector3f* out) const;
    void GetColors32(uint8_t* out) const;
    void GetTriangles(std::vector<int32_t>& out) const;
    void GetSubMeshTriangles(std::vector<int32_t>& out, int submesh) const;
    void GetIndices(std::vector<int32_t>& out, int submesh) const;
    bool SetIndices(const void* source, uint32_t count, int submesh, int topology, uint32_t flags);
    bool SetIndicesFromInt32(const int32_t* source, uint32_t count, int submesh, int topology, bool calculateBounds);
    bool SetIndicesFromUInt16(const uint16_t* source, uint32_t count, int submesh, int topology,
                              bool calculateBounds);
    const uint16_t* GetSubMeshIndices(int submesh) const;
    int GetSubMeshCount() const { return int(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(int index) const { return m_SharedData->m_SubMeshes[size_t(index)]; }
    void SetSubMeshCount(int count, bool recalculateBounds);
    // The script's "subMeshCount" setter and "SetTriangles" / "SetIndices"
    // (submesh -1 sets one submesh first and fills it).
    bool ScriptSetSubMeshCount(int count);
    bool ScriptSetIndices(const int32_t* source, uint32_t count, int submesh, int topology, bool calculateBounds);
    void UpdateSubMeshVertexRange(int submesh);
    int32_t GetPrimitiveCount() const;
    void SetBindposes(const Matrix4x4f* poses, uint32_t count);
    bool SetBoneWeights(const BoneInfluence* weights, uint32_t count);
    const dynamic_array<Matrix4x4f>& GetBindposes() const { return m_SharedData->m_BindPose; }
    const dynamic_array<BoneInfluence>& GetBoneWeights() const { return m_SharedData->m_Skin; }
    void RecalculateNormals();
    void MarkDynamic();
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    BlendShapeData& GetBlendShapes() { return m_Shapes; }
    const BlendShapeData& GetBlendShapes() const { return m_Shapes; }
    dynamic_array<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    dynamic_array<Matrix4x4f>& GetBindposesForWrite()
    {
        UnshareMeshData();
        return m_SharedData->m_BindPose;
    }
    dynamic_array<BoneInfluence>& GetSkinForWrite()
    {
        UnshareMeshData();
        return m_SharedData->m_Skin;
    }

    // ---- rendering ----
    void UploadToGfxDevice();
    bool GetMeshBuffers(MeshBuffers& out, uint32_t requiredChannels, Mesh* additional, bool append);
    MeshSubMeshDrawRange GetSubMeshDrawRange(int submesh, bool useTriangleCopyForStrips) const;
    const void* GetSkinData(int boneCount);
    GfxBuffer* GetSkinBuffer(int boneCount);
    const dynamic_array<MinMaxAABB>& GetBoneBounds();
    bool ValidateBoneIndices(int boneCount);

    // ---- serialization ----
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferBakedCollisionMeshes(TransferFunction& transfer);

    // ComputeBounds without notifications.
    void ComputeBounds();
    void ComputeSubMeshBounds(int index);

private:
    friend struct CompressedMesh;
    bool AppendSubMeshTriangles(std::vector<int32_t>& out, int submesh, int& code) const;
    void ResizeChannelFromArray(int channel, const void* data, int format, int dimension, uint32_t count);

    SharedMeshData* m_SharedData = nullptr;
    SharedMeshRenderingData* m_RenderingData = nullptr;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_ChangeFlags = kMeshVerticesDirty | kMeshIndicesDirty;
    AABB m_LocalAABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxAABB> m_BoneBounds;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_HighestBoneIndex = -1;
    GfxBuffer* m_SkinBuffers[3] = {nullptr, nullptr, nullptr};
    CollisionMeshCache m_CollisionCache;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_RenderID = 0;
    MeshUserNode m_ObjectUsers; // sentinel
    std::vector<AssetUser*> m_AssetUsers;
    int32_t m_OwningFilter = 0;
};

// The draw range of one submesh (eight 32-bit fields).
struct MeshSubMeshDrawRange
{
    int32_t topology = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t reserved0 = 0;
    uint32_t reserved1 = 0;
};

// The mesh part of a render node; every non-null reference is counted.
struct MeshNodeRenderData
{
    SharedMeshData* meshData = nullptr;
    SharedMeshData* additionalData = nullptr;
    SharedMeshRenderingData* renderingData = nullptr;
    SharedMeshRenderingData* additionalRenderingData = nullptr;
    int32_t rendererInstanceID = 0;
    ThreadSharedObject* skinnedBuffer = nullptr;
    ThreadSharedObject* previousSkinnedBuffer = nullptr;
    // The stream buffers of the two skinned-buffer holders (the holders'
    // own type belongs to the skinned renderer).
    GfxBuffer* skinnedVertexBuffer = nullptr;
    GfxBuffer* previousSkinnedVertexBuffer = nullptr;

    void Fill(Mesh& mesh, Mesh* additional, int32_t rendererInstanceID);
    void Release();
    bool GetMeshBuffers(uint32_t requiredChannels, MeshBuffers& out, bool append, bool withPreviousFrameStream) const;
    bool GetSubMeshDrawRange(uint32_t requiredChannels, int submesh, MeshBuffers& out,
                             MeshSubMeshDrawRange& range) const;
};

// The mesh behind the script property "MeshFilter.mesh": the filter's own
// instance of a shared mesh, made on first access (filterName names the new
// empty mesh when there is none).
Mesh* GetInstantiatedMesh(Mesh* mesh, Object& filter, const char* filterName);

// The triangle list of a strip: windows with a repeated index are skipped,
// odd windows swap their first two indices.
void ExpandTriangleStrip(const uint16_t* strip, uint32_t count, std::vector<int32_t>& out);

// Registers Mesh and installs the mesh module's services (the strip
// builder, the vertex-format manager).
void RegisterMeshModuleClasses();

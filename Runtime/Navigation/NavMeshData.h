#pragma once

// The baked navigation asset's serialized form: tiles (each one tile blob),
// bake parameters, the terrains and height meshes that give exact heights,
// and the off-mesh links the bake found. One Transfer per record, run by
// every backend; tiles read from a file of the other byte order are swapped
// into machine order after their bytes are read.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMeshParams.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Navigation/NavTileData.h"
#include "Runtime/Serialize/SerializeTraits.h"

enum : uint32_t
{
    kNavVector3MetaFlag = 0x200000,
};

// An array with no storage yet takes the reading transfer's memory label
// (the asset's own, when it is read as an object); held storage keeps its.
template <class TF, class T> void NavTakeReadLabel(TF& transfer, dynamic_array<T>& array)
{
    if constexpr (TF::IsReading())
        if (array.capacity() == 0)
            array.set_memory_label(transfer.GetMemoryLabel());
}

// A reference held as an instance id; serialized as "PPtr<Object>".
struct NavObjectRef
{
    int32_t instanceID = 0;
};
template <> struct SerializeTraits<NavObjectRef>
{
    static constexpr SerializeKind kKind = kSerializeReference;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    static int32_t GetInstanceID(const NavObjectRef& r) { return r.instanceID; }
    template <class TF> static void SetInstanceID(NavObjectRef& r, int32_t id, TF&) { r.instanceID = id; }
};

struct NavMeshTileData
{
    dynamic_array<uint8_t> m_MeshData{kMemDynamicArray};

    static const char* GetTypeString() { return "NavMeshTileData"; }
    template <class TF> void Transfer(TF& transfer)
    {
        NavTakeReadLabel(transfer, m_MeshData);
        transfer.Transfer(m_MeshData, "m_MeshData");
        transfer.Align();
        if constexpr (TF::IsReading())
            if (transfer.ConvertEndianess() && !m_MeshData.empty())
                SwapNavTileBlobFromFile(m_MeshData.data(), m_MeshData.size());
    }
};

// A height mesh vertex: a Vector3f whose stored array element carries the
// meta flag every Vector3f of the asset carries.
struct NavHeightVertex : Vector3f
{
    NavHeightVertex() = default;
    NavHeightVertex(const Vector3f& v) : Vector3f(v) {}
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // Only the type-tree builder has a node to mark; the element's own
        // field was begun by the array transfer without flags.
        if constexpr (requires { transfer.Current().Node().metaFlags; transfer.SetCurrentByteSize(0); })
            transfer.Current().Node().metaFlags |= kNavVector3MetaFlag;
        Vector3f::Transfer(transfer);
    }
};

struct HeightmapData
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    NavObjectRef terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(position, "position", kNavVector3MetaFlag);
        transfer.Transfer(terrainData, "terrainData");
    }
};

struct HeightMeshBVNode
{
    Vector3f min{0.0f, 0.0f, 0.0f};
    Vector3f max{0.0f, 0.0f, 0.0f};
    int32_t i = 0;
    int32_t n = 0;

    static const char* GetTypeString() { return "HeightMeshBVNode"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(min, "min", kNavVector3MetaFlag);
        transfer.Transfer(max, "max", kNavVector3MetaFlag);
        transfer.Transfer(i, "i");
        transfer.Transfer(n, "n");
    }
};

struct HeightMeshData
{
    dynamic_array<NavHeightVertex> m_Vertices{kMemDynamicArray};
    dynamic_array<int32_t> m_Indices{kMemDynamicArray};
    dynamic_array<HeightMeshBVNode> m_Nodes{kMemDynamicArray};
    AABB m_Bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};

    static const char* GetTypeString() { return "HeightMeshData"; }
    template <class TF> void Transfer(TF& transfer)
    {
        NavTakeReadLabel(transfer, m_Vertices);
        NavTakeReadLabel(transfer, m_Indices);
        NavTakeReadLabel(transfer, m_Nodes);
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_Indices, "m_Indices");
        transfer.Transfer(m_Bounds, "m_Bounds");
        transfer.Transfer(m_Nodes, "m_Nodes");
    }
};

struct AutoOffMeshLinkData
{
    Vector3f m_Start{0.0f, 0.0f, 0.0f};
    Vector3f m_End{0.0f, 0.0f, 0.0f};
    float m_Radius = 0.0f;
    uint16_t m_LinkType = 0;
    uint8_t m_Area = 0;
    uint8_t m_LinkDirection = 0;

    static const char* GetTypeString() { return "AutoOffMeshLinkData"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Start, "m_Start", kNavVector3MetaFlag);
        transfer.Transfer(m_End, "m_End", kNavVector3MetaFlag);
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_LinkType, "m_LinkType");
        transfer.Transfer(m_Area, "m_Area");
        transfer.Transfer(m_LinkDirection, "m_LinkDirection");
    }
};
static_assert(sizeof(AutoOffMeshLinkData) == 32, "link record is copied bytewise");

// The asset's vectors: label AI, 16-byte aligned, as the navigation code's
// other lasting storage.
template <class T> class NavAIAllocator
{
public:
    typedef T value_type;
    template <class U> struct rebind
    {
        typedef NavAIAllocator<U> other;
    };
    NavAIAllocator() = default;
    template <class U> NavAIAllocator(const NavAIAllocator<U>&) {}
    T* allocate(size_t n)
    {
        const size_t align = alignof(T) > 16 ? alignof(T) : 16;
        return static_cast<T*>(AllocateAligned(n * sizeof(T), align, kMemAI, kAllocateOptionNone, "", __LINE__));
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, kMemAI); }
    template <class U> bool operator==(const NavAIAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const NavAIAllocator<U>&) const { return false; }
};
template <class T> using NavAIVector = std::vector<T, NavAIAllocator<T>>;

// The baked navigation asset (persistent type id 238). Loading it puts
// nothing into the world: a scene that references it hands it to the
// navigation manager, which uses its tile blobs in place until the scene
// goes or the asset is destroyed (its destruction unloads it).
class NavMeshData : public NamedObject
{
    DECLARE_OBJECT_CLASS(NavMeshData)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit NavMeshData(MemLabelIdentifier label = kMemAI, ObjectCreationMode mode = kCreateObjectDefault);
    ~NavMeshData() override;
    static void RegisterClass();
    void CleanupOnDestroy() override;

    NavMeshParams m_NavMeshParams;
    NavAIVector<NavMeshTileData> m_NavMeshTiles;
    dynamic_array<HeightmapData> m_Heightmaps{kMemDynamicArray};
    NavAIVector<HeightMeshData> m_HeightMeshes;
    NavAIVector<AutoOffMeshLinkData> m_OffMeshLinks;

    static const char* GetTypeString() { return "NavMeshData"; }
    template <class TF> void Transfer(TF& transfer)
    {
        NamedObject::Transfer(transfer);
        NavTakeReadLabel(transfer, m_Heightmaps);
        transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
        transfer.Transfer(m_NavMeshParams, "m_NavMeshParams");
        transfer.Transfer(m_Heightmaps, "m_Heightmaps");
        transfer.Transfer(m_HeightMeshes, "m_HeightMeshes");
        transfer.Transfer(m_OffMeshLinks, "m_OffMeshLinks");
    }
};

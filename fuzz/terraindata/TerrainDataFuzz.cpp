// Feeds arbitrary bytes to the terrain data's stored record (name, splat
// database, detail database with the trees inside, heightmap), to a
// TerrainCollider, a WindZone, a Terrain or a Tree. The first byte picks the
// reader (low two bits: stream, swapped stream, converting read over the
// stored tree in either order) and the record (the rest, modulo 5: data,
// collider, zone, terrain, tree); what reads is then
// checked as a load checks it (levels out of range, wrong sizes, bad tree
// and layer indices repaired) and woken: height and normal queries at the
// corners, the centre and a NaN point, the patch bounds of every level; the
// collider's shape creation without a game object, its trigger refusal and
// its stored form again; the zone's force and direction at a box; the
// tree's wind step and its clean-up without a game object or renderer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/PatchQuadTree.h"
#include "Runtime/Terrain/TerrainTreeRenderer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeStore.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"
#include "Runtime/TerrainPhysics/TerrainPhysicsModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

// The asset's record as it is stored, without the object around it.
struct TerrainRecord
{
    std::string m_Name;
    SplatDatabase splat;
    TreeStore trees;
    DetailDatabase detail{nullptr, &trees};
    Heightmap heightmap;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(splat, "m_SplatDatabase");
        transfer.Transfer(detail, "m_DetailDatabase");
        transfer.Transfer(heightmap, "m_Heightmap");
    }
};

// Every prototype drawn as the quad of one texture (the stored references
// name nothing here); the first patches built in every mode, twice alike.
void ExerciseDetails(DetailDatabase& detail)
{
    static Texture2D* texture = []
    {
        Texture2D* t =
            static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        t->Reset();
        t->InitTexture(2, 2, 4, 0, 1, -1, 0);
        return t;
    }();
    for (DetailPrototype& p : detail.m_DetailPrototypes)
    {
        p.prototypeTexture = PPtr<Texture2D>(texture->GetInstanceID());
        p.usePrototypeMesh = 0;
    }
    std::vector<Texture2D*> textures;
    detail.RefreshPrototypes(textures);
    const int side = std::min(detail.m_PatchCount, 2);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int mode = 0; mode < 3; ++mode)
            {
                Mesh* a = detail.BuildPatchMesh(x, y, Vector3f(64, 10, 64), mode, 0.75f);
                Mesh* b = detail.BuildPatchMesh(x, y, Vector3f(64, 10, 64), mode, 0.75f);
                if ((a == nullptr) != (b == nullptr) ||
                    (a != nullptr && (a->GetVertexCount() != b->GetVertexCount() || a->GetVertexCount() > 65000)))
                    __builtin_trap();
                if (a != nullptr)
                    DestroySingleObject(a);
                if (b != nullptr)
                    DestroySingleObject(b);
            }
    (void)detail.BuildPatchMesh(-1, detail.m_PatchCount, Vector3f(64, 10, 64), 2, 1.0f);
}

// The tree renderer over the read trees: every third prototype a mesh tree
// without mesh or materials, every third a LOD tree, the rest rejected; the
// read bend factor as its box's height. Passes at odd distances, a rebuild.
void ExerciseTreeRenderer(TreeStore& trees, const Heightmap& map)
{
    trees.m_Records.assign(trees.m_TreePrototypes.size(), TreePrototypeRecord());
    for (size_t i = 0; i < trees.m_Records.size(); ++i)
    {
        TreePrototypeRecord& r = trees.m_Records[i];
        r.kind = i % 3 == 0 ? kTreePrototypeMesh : i % 3 == 1 ? kTreePrototypeLOD : kTreePrototypeInvalid;
        r.bendFactor = trees.m_TreePrototypes[i].bendFactor;
        r.centre = Vector3f(0, r.bendFactor, 0);
        r.extents = Vector3f(1, r.bendFactor, 1);
    }
    const Vector3f size = map.GetSize();
    TerrainTreeRenderer renderer(trees, Vector3f(0, 0, 0), size);
    TreeCamera view;
    view.position = Vector3f(size.x * 0.5f, 10.0f, size.z * 0.5f);
    const float nan = std::nanf("");
    const float passes[][3] = {{5000, 50, 5}, {30, 50, -1}, {nan, nan, nan}, {1e30f, 0, 1e30f}, {-5, -5, 0}};
    for (const auto& d : passes)
        renderer.PrepareForCamera(nullptr, view, 0, d[0], d[1], d[2], nullptr);
    renderer.RebuildBillboardTree();
    renderer.PrepareForCamera(nullptr, view, 0, 5000, 50, 5, nullptr);
    for (uint64_t i : renderer.GetNearInstances())
        if (i >= trees.m_TreeInstances.size())
            __builtin_trap();
    trees.m_Records.clear();
}

void Exercise(TerrainRecord& record)
{
    Heightmap& map = record.heightmap;
    // A grid of 2^10 patches a side is legal but takes seconds to check;
    // the fuzzer looks at every path below it.
    if (map.m_Levels > 5 && map.m_Levels <= Heightmap::kMaxLevels)
        map.m_Levels = 5;
    map.CheckConsistency();
    if (map.m_Width != Heightmap::SideForLevels(map.m_Levels) ||
        map.m_Heights.size() != size_t(map.m_Width) * map.m_Width)
        __builtin_trap();
    record.trees.ValidateTrees();
    for (const TreeInstance& t : record.trees.m_TreeInstances)
        if (t.index < 0 || size_t(t.index) >= record.trees.m_TreePrototypes.size() || !(t.position.x >= 0.0f) ||
            !(t.position.x <= 1.0f))
            __builtin_trap();
    ExerciseTreeRenderer(record.trees, map);
    record.detail.RemoveInvalidLayers();
    ExerciseDetails(record.detail);
    const float points[][2] = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0.25f, 0.75f}, {std::nanf(""), 0.5f}, {-3, 9}};
    for (const auto& p : points)
    {
        (void)map.GetInterpolatedHeight(p[0], p[1]);
        (void)map.GetInterpolatedNormal(p[0], p[1]);
    }
    (void)map.GetSize();
    for (int level = 0; level <= map.m_Levels; ++level)
    {
        const int side = 1 << (map.m_Levels - level);
        (void)map.GetPatchBounds(side - 1, side - 1, level);
        (void)map.GetPatchError(0, 0, level);
    }
    Vector3f positions[17 * 17];
    map.FillPatchPositions(positions, sizeof(Vector3f), 0, 0, 0);
    // One cull of the heights: level choice, neighbour pass, renderer
    // updates into a list nothing draws.
    PatchQuadTree tree(&map, Vector3f(0, 0, 0));
    PatchLODCamera camera;
    camera.position = Vector3f(8, 40, -20);
    camera.pixelHeight = 600.0f;
    tree.SelectLOD(camera, 0, 5.0f, 100.0f);
    tree.EnforceNeighbourLevels(tree.GetRoot());
    size_t drawn = 0;
    for (const PatchNode& n : tree.GetNodes())
        drawn += n.state == kPatchDrawn ? 1 : 0;
    if (drawn == 0 || drawn > tree.GetNodes().size())
        __builtin_trap();
}
// A collider or zone read by the chosen reader, checked, woken and
// written again.
void ReadComponent(const TypeRecord* type, uint8_t mode, const dynamic_array<uint8_t>& bytes)
{
    Object* object = Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    MemoryCacheReader cache(bytes);
    if (mode == 0)
    {
        StreamReadTransfer t(0, object->GetMemoryLabel());
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        object->VirtualRedirectTransfer(t);
        t.GetCachedReader().End();
    }
    else if (mode == 1)
    {
        SwappedStreamReadTransfer t(kSwapEndianess, object->GetMemoryLabel());
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        object->VirtualRedirectTransfer(t);
        t.GetCachedReader().End();
    }
    else
    {
        // The class's own stored tree.
        Object* sample = Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
        sample->Reset();
        TypeTree tree;
        TypeTreeBuildTransfer builder(tree, 0, nullptr, 0);
        sample->VirtualRedirectTransfer(builder);
        DestroySingleObject(sample);
        ConvertingReadTransfer t(cache, 0, bytes.size(), tree.Root(), mode == 3 ? uint32_t(kSwapEndianess) : 0u);
        object->VirtualRedirectTransfer(t);
    }
    object->CheckConsistency();
    if (TerrainCollider* collider = dynamic_cast<TerrainCollider*>(object))
    {
        // No game object and no data in memory: no shape, silently.
        collider->Create(nullptr);
        if (collider->GetShape() != nullptr)
            __builtin_trap();
        collider->SetIsTrigger(true);
        (void)collider->GetTerrainData();
    }
    else if (WindZone* zone = dynamic_cast<WindZone*>(object))
    {
        const AABB boxes[] = {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)),
                              AABB(Vector3f(1e30f, -5, 3), Vector3f(0, 0, 0)),
                              AABB(Vector3f(std::nanf(""), 0, 0), Vector3f(1, 1, 1))};
        for (const AABB& box : boxes)
        {
            Vector3f direction;
            float weight = 0;
            (void)zone->ComputeWindDirection(box, direction, weight);
            (void)zone->ComputeWindForce(box, 12.5f);
        }
    }
    else if (Tree* tree = dynamic_cast<Tree*>(object))
    {
        // No game object: no renderer to write into, silently.
        tree->OnWillRenderObject();
        tree->WillDestroyWithGameObject();
        if (tree->IsSpeedTreeWindActive())
            __builtin_trap();
    }
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToBuffer(*object, again, 0);
    DestroySingleObject(object);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* tree = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Mesh::RegisterClass();
        RegisterPhysicsModuleClasses();
        RegisterTerrainModuleClasses();
        RegisterTerrainPhysicsModuleClasses();
        TypeRegistry::Initialize();
        TypeRegistry::CallInitializeClass();
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
        TypeTree* t = new TypeTree;
        TerrainRecord sample;
        sample.trees.m_TreePrototypes.resize(1);
        BuildTypeTreeOf(sample, "TerrainData", *t, 0);
        return t;
    }();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    const int kind = (data[0] / 4) % 5;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size - 1);
    if (size > 1)
        std::memcpy(bytes.data(), data + 1, size - 1);
    if (kind != 0)
    {
        const TypeRecord* types[] = {TypeOf<TerrainCollider>(), TypeOf<WindZone>(), TypeOf<Terrain>(), TypeOf<Tree>()};
        ReadComponent(types[kind - 1], mode, bytes);
        return 0;
    }
    MemoryCacheReader cache(bytes);
    TerrainRecord record;
    if (mode == 0)
    {
        StreamReadTransfer t(0);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(record, "TerrainData");
    }
    else if (mode == 1)
    {
        SwappedStreamReadTransfer t(kSwapEndianess);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(record, "TerrainData");
    }
    else
    {
        ConvertingReadTransfer t(cache, 0, bytes.size(), tree->Root(), mode == 3 ? uint32_t(kSwapEndianess) : 0u);
        t.TransferRoot(record, "TerrainData");
    }
    Exercise(record);
    return 0;
}

// Feeds arbitrary bytes to the readers of NavMeshSettings,
// NavMeshProjectSettings, NavMeshAgent, NavMeshObstacle and OffMeshLink. The first byte picks the class
// (low bits), the byte order (bit 7) and the converting read over the
// class's stored tree (bit 6); the rest is the stored object. Whatever reads
// is checked, written again and used: project settings become the project's
// areas and an agent on a floor takes their costs; an agent joins the crowd
// on that floor, walks across it for 30 frames of hooks 48 and 53 and is
// written back. An obstacle stands on the floor and a link joins two points
// of it (or whatever its ends name) for 30 frames of both hooks. No NaN or
// infinity may reach the crowd, a carved tile or a transform.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavTileWriter.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// One object is read per input, made consistent, written out and then put to work in a navigation
// world that outlives the input: the manager, its crowd and the floor are set up once. Walk, Stand
// and Join each place their component on a game object, step the manager and take everything down
// again, destroying the component they were given. Since the world is shared, each must leave no
// agent, obstacle or link behind, or the next input would meet it. Require aborts the process as
// soon as a rule is broken.
bool Quiet(int, const char*, va_list)
{
    return false;
}

// Unlike assert, this check stays active when NDEBUG is defined.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The pointer must lead to three readable floats; positions, velocities and extents are all passed
// this way.
bool Finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// One 8 x 8 square polygon at the origin, y 0.
NavMeshData* MakeFloor()
{
    NavMeshData* data = static_cast<NavMeshData*>(
        Object::CreateByType(TypeOf<NavMeshData>(), 0, kMemBaseObject, kCreateObjectDefault));
    data->m_NavMeshParams = {8.0f, 2.0f, 0.5f, 0.25f, 0.2f};
    NavTileInput in;
    // Four corners as flat x, y, z triples: (0,0,0), (0,0,8), (8,0,8), (8,0,0). The polygon below
    // takes them in this order, so its indices are simply 0 to 3.
    in.vertices = {0, 0, 0, 0, 0, 8, 8, 0, 8, 8, 0, 0};
    NavTilePolygonInput p;
    p.vertexCount = 4;
    for (uint16_t i = 0; i < 4; ++i)
        p.vertices[i] = i;
    in.polygons.push_back(p);
    in.boundsMax[0] = in.boundsMax[2] = 8.0f;
    // The factor is 31.875, which scales the far edge at 8 to 255, the largest value of a byte. It
    // must change along with the bounds if the floor is resized.
    in.treeQuantFactor = 255.0f / 8.0f;
    in.buildTree = true;
    data->m_NavMeshTiles.emplace_back();
    data->m_NavMeshTiles.back().m_MeshData = WriteNavTile(in, kMemDynamicArray);
    return data;
}

// Valid only after CheckConsistency, since the raw bytes may hold anything. A NaN fails every
// comparison, so the range checks also catch it; the radius and height need isfinite besides,
// because infinity would pass their lower bound.
void CheckAgent(NavMeshAgent& agent)
{
    Require(agent.avoidancePriority >= 0 && agent.avoidancePriority <= 99);
    Require(agent.m_Speed >= 0.0f && agent.m_Speed <= 1e15f);
    Require(agent.m_Radius >= 1e-5f && std::isfinite(agent.m_Radius));
    Require(agent.m_Height >= 1e-5f && std::isfinite(agent.m_Height));
    Require(std::isfinite(agent.m_BaseOffset) && std::isfinite(agent.m_Acceleration));
    Require(std::isfinite(agent.m_AngularSpeed) && std::isfinite(agent.m_StoppingDistance));
    // The parameters are derived values, so finite fields alone do not prove them finite; they are
    // checked on their own.
    CrowdMemberParams params;
    agent.BuildCrowdParameters(params);
    Require(std::isfinite(params.radius) && params.radius > 0.0f && std::isfinite(params.height));
    Require(std::isfinite(params.maxSpeed) && std::isfinite(params.maxAcceleration));
    Require(params.avoidanceType <= 4);
}

// Puts the agent on a game object over the floor, steps the crowd and
// writes it back; the member and the transform stay finite.
void Walk(NavMeshAgent& agent)
{
    GameObject* go = static_cast<GameObject*>(
        Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    Transform* t = static_cast<Transform*>(
        Object::CreateByType(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    t->Reset();
    go->AddComponentInternal(t);
    // The centre of the 8 x 8 floor, raised by the base offset: an offset of 0.5 puts the
    // transform at (4, 0.5, 4).
    t->SetPosition(Vector3f(4.0f, agent.m_BaseOffset, 4.0f));
    go->AddComponentInternal(&agent);
    go->Activate();
    NavMeshManager& manager = GetNavMeshManager();
    // A negative handle means the agent did not join the crowd, which is allowed; the member
    // checks are then skipped.
    if (agent.GetCrowdHandle() >= 0)
    {
        const CrowdMember& m = manager.GetCrowd()->GetMember(agent.GetCrowdHandle());
        Require(Finite3(m.position) && std::isfinite(m.params.radius) && std::isfinite(m.params.height));
        Require(std::isfinite(m.params.maxSpeed) && std::isfinite(m.params.maxAcceleration));
        const dtQueryFilter& f = manager.GetCrowd()->GetMemberFilter(agent.GetCrowdHandle());
        // Costs reach this filter from the project settings when those are the object under test.
        for (float c : f.areaCosts)
            Require(std::isfinite(c));
    }
    // 30 frames of hooks 48 and 53 with the member walking across the floor.
    if (agent.GetCrowdHandle() >= 0)
    {
        // About 4.2 units from the start and still inside the floor. The loop below covers 3
        // seconds in steps of 0.1.
        const float target[3] = {7.0f, 0.0f, 1.0f};
        manager.GetCrowd()->RequestMoveTarget(agent.GetCrowdHandle(), target);
    }
    for (int frame = 0; frame < 30; ++frame)
    {
        // RunFrames steps the manager in the same order. Carving comes last, so what it changes is
        // met by the next frame's Update.
        manager.Update(0.1f);
        manager.UpdateObstacles(0.1f);
        manager.UpdateCarving();
        const Vector3f p = t->GetPosition();
        Require(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        // The handle is asked for anew in each frame, so an agent that has left the crowd is not
        // looked up by an old one.
        if (agent.GetCrowdHandle() >= 0)
        {
            const CrowdMember& m = manager.GetCrowd()->GetMember(agent.GetCrowdHandle());
            Require(Finite3(m.position) && Finite3(m.velocity));
        }
    }
    go->Deactivate(0);
    // The manager outlives the agent, so deactivation must have cleared both indices before the
    // agent is destroyed below.
    Require(agent.GetCrowdHandle() == -1 && agent.GetManagerIndex() == -1);
    // The agent ends here, so callers must pass one from the heap and not touch it afterwards.
    DestroySingleObject(&agent);
    DestroySingleObject(t);
    DestroySingleObject(go);
}

// The object comes back not yet activated, so the caller can add its component first and then call
// Activate. It is released with DestroyPlaced.
GameObject* MakePlaced(const Vector3f& position)
{
    GameObject* go = static_cast<GameObject*>(
        Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    Transform* t = static_cast<Transform*>(
        Object::CreateByType(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    t->Reset();
    go->AddComponentInternal(t);
    t->SetPosition(position);
    return go;
}

// Destroys the components along with the object, including one that the caller added. Going from
// the last index down, the transform that MakePlaced added first goes last.
void DestroyPlaced(GameObject* go)
{
    go->Deactivate(0);
    while (go->GetComponentCount() > 0)
    {
        // The pointer is fetched before the removal, because the index no longer leads to the
        // component after it.
        Zazav::Component* c = go->GetComponentAtIndex(go->GetComponentCount() - 1);
        go->RemoveComponentAtIndex(go->GetComponentCount() - 1);
        DestroySingleObject(c);
    }
    DestroySingleObject(go);
}

// 30 frames of both hooks with a walking agent beside what stands there; crowd obstacles, members and transforms stay finite.
void RunFrames()
{
    NavMeshManager& manager = GetNavMeshManager();
    // From (1, 0, 1) to the target (7, 0, 7) the straight way is the floor's diagonal. It passes
    // the centre, where Stand puts its obstacle, and its ends are the two points that Join offers
    // a link.
    GameObject* walker = MakePlaced(Vector3f(1.0f, 0.0f, 1.0f));
    NavMeshAgent* agent = static_cast<NavMeshAgent*>(
        Object::CreateByType(TypeOf<NavMeshAgent>(), 0, kMemBaseObject, kCreateObjectDefault));
    agent->Reset();
    walker->AddComponentInternal(agent);
    walker->Activate();
    if (agent->GetCrowdHandle() >= 0)
    {
        const float target[3] = {7.0f, 0.0f, 7.0f};
        manager.GetCrowd()->RequestMoveTarget(agent->GetCrowdHandle(), target);
    }
    for (int frame = 0; frame < 30; ++frame)
    {
        manager.Update(0.1f);
        manager.UpdateObstacles(0.1f);
        manager.UpdateCarving();
        for (const NavMeshObstacleSlot& slot : manager.GetObstacles())
            if (slot.crowdHandle >= 0)
            {
                const CrowdObstacle& o = manager.GetCrowd()->GetObstacle(slot.crowdHandle);
                Require(Finite3(o.centre) && Finite3(o.velocity) && Finite3(o.extents) && Finite3(o.worldExtents));
            }
        if (agent->GetCrowdHandle() >= 0)
        {
            const CrowdMember& m = manager.GetCrowd()->GetMember(agent->GetCrowdHandle());
            Require(Finite3(m.position) && Finite3(m.velocity));
        }
        const Vector3f p = walker->GetTransform()->GetPosition();
        Require(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    // This destroys the walking agent too, so nothing may use it from here on.
    DestroyPlaced(walker);
    // The carving of the last frame lands before the next input.
    manager.Update(0.0f);
}

void Stand(NavMeshObstacle& obstacle, const uint8_t* tail, size_t size)
{
    // The obstacle belongs to this object from here and is destroyed with it at the end, so the
    // caller must not use it again.
    GameObject* go = MakePlaced(Vector3f(4.0f, 0.5f, 4.0f));
    go->AddComponentInternal(&obstacle);
    go->Activate();
    // The input's last bytes, when there are 12, are a velocity "physics" sent.
    if (size >= 12)
    {
        Vector3f v;
        // Although named tail, the pointer is the start of the whole input: with a size of 40 the
        // velocity is bytes 28 to 39. The same bytes were also read as part of the stored object.
        // A copy is needed because the address may be unaligned.
        std::memcpy(&v, tail + size - 12, sizeof(v));
        obstacle.OnDidVelocityChange(v);
    }
    RunFrames();
    // The raw velocity may be NaN or infinite, so this proves that the component did not keep such
    // a value. It has to come before DestroyPlaced, which frees the obstacle.
    Require(IsFinite(obstacle.GetVelocity()));
    DestroyPlaced(go);
}

void Join(OffMeshLink& link)
{
    // Both end objects are active, and null ends are filled in, before the link's own object is
    // activated, so the link does not start with a null end.
    GameObject* a = MakePlaced(Vector3f(1.0f, 0.0f, 1.0f));
    GameObject* b = MakePlaced(Vector3f(7.0f, 0.0f, 7.0f));
    a->Activate();
    b->Activate();
    // References of the input that name nothing here stay as they are;
    // null ones get the two points of the floor.
    if (link.m_Start.IsNull())
        link.m_Start = PPtr<Transform>(a->GetTransform()->GetInstanceID());
    if (link.m_End.IsNull())
        link.m_End = PPtr<Transform>(b->GetTransform()->GetInstanceID());
    GameObject* go = MakePlaced(Vector3f(0.0f, 0.0f, 0.0f));
    go->AddComponentInternal(&link);
    go->Activate();
    RunFrames();
    // A zero reference means no connection was made, as can happen when an end names nothing;
    // there is then nothing to check.
    if (link.GetConnectionRef() != 0)
    {
        const NavOffMeshConnection* c = GetNavMeshManager().GetNavMesh()->offMeshConnectionByRef(
            link.GetConnectionRef());
        // A reference that the link still holds must resolve in the mesh, with finite ends and an
        // area from 0 to 31.
        Require(c != nullptr && Finite3(c->endpoints[0]) && Finite3(c->endpoints[1]) && c->area < 32);
    }
    go->Deactivate(0);
    // The link must have withdrawn its connection by now, or the shared mesh would keep it for the
    // next input.
    Require(link.GetManagerIndex() == -1 && link.GetConnectionRef() == 0);
    // The link goes before the two objects whose transforms it may refer to. DestroyPlaced
    // deactivates this object a second time, so Deactivate must accept one that is already
    // inactive.
    DestroyPlaced(go);
    DestroyPlaced(a);
    DestroyPlaced(b);
}

// A throwaway object in its default state supplies the layout. The root carries the same type
// string that Read passes to TransferRoot.
template <class T> void BuildTree(TypeTree& tree)
{
    T* o = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    o->Reset();
    BuildTypeTreeOf(*o, T::GetTypeString(), tree, 0);
    DestroySingleObject(o);
}

template <class T>
void Read(T& object, const dynamic_array<uint8_t>& bytes, TypeTree& tree, bool swapped, bool converting)
{
    // Converting is tested first because that one class handles both byte orders through its flag,
    // while the direct read needs a separate type for each. The tree matters only to the
    // converting read.
    MemoryCacheReader reader(bytes);
    if (converting)
    {
        ConvertingReadTransfer transfer(reader, 0, bytes.size(), tree.Root(),
                                        swapped ? uint32_t(kSwapEndianess) : 0u);
        transfer.TransferRoot(object, T::GetTypeString());
    }
    else if (swapped)
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess, object.GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        transfer.TransferRoot(object, T::GetTypeString());
    }
    else
    {
        StreamReadTransfer transfer(0, object.GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        transfer.TransferRoot(object, T::GetTypeString());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The order of this array is the kind number. It must agree with the types array, the
    // BuildTree calls and the chain of reads below, and the length 5 with the modulus.
    static TypeTree* trees[5] = {};
    static bool started = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        RegisterNavigationModuleClasses();
        TypeRegistry::Initialize();
        InitializeNavigationModule();
        // Needs the module initialised and the classes registered, since MakeFloor creates its
        // data by type. This floor then serves all inputs.
        GetNavMeshManager().LoadData(MakeFloor());
        for (TypeTree*& t : trees)
            t = new TypeTree;
        BuildTree<NavMeshSettings>(*trees[0]);
        BuildTree<NavMeshProjectSettings>(*trees[1]);
        BuildTree<NavMeshAgent>(*trees[2]);
        BuildTree<NavMeshObstacle>(*trees[3]);
        BuildTree<OffMeshLink>(*trees[4]);
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    // A first byte of 0x87 gives 7 % 5 = 2, a swapped agent read; 0xC4 gives kind 4, a link,
    // swapped and converting.
    const int kind = (data[0] & 0x3F) % 5;
    const bool swapped = (data[0] & 0x80) != 0, converting = (data[0] & 0x40) != 0;
    const TypeRecord* types[5] = {TypeOf<NavMeshSettings>(), TypeOf<NavMeshProjectSettings>(),
                                  TypeOf<NavMeshAgent>(), TypeOf<NavMeshObstacle>(), TypeOf<OffMeshLink>()};
    Object* object = Object::CreateByType(types[kind], 0, kMemBaseObject, kCreateObjectDefault);
    // Fields that the read leaves alone keep these defaults.
    object->Reset();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // A lone first byte gets the object's own defaults as data, written unswapped, so byte 2 reads
    // back a well-formed default agent.
    if (size == 1)
        WriteObjectToBuffer(*object, bytes, 0);
    else
        bytes.assign(data + 1, data + size);
    if (kind == 0)
        Read(*static_cast<NavMeshSettings*>(object), bytes, *trees[0], swapped, converting);
    else if (kind == 1)
        Read(*static_cast<NavMeshProjectSettings*>(object), bytes, *trees[1], swapped, converting);
    else if (kind == 2)
        Read(*static_cast<NavMeshAgent*>(object), bytes, *trees[2], swapped, converting);
    else if (kind == 3)
        Read(*static_cast<NavMeshObstacle*>(object), bytes, *trees[3], swapped, converting);
    else
        Read(*static_cast<OffMeshLink*>(object), bytes, *trees[4], swapped, converting);
    // This must precede every use below: the checks on agents and obstacles describe corrected
    // values and not the raw ones.
    object->CheckConsistency();
    dynamic_array<uint8_t> again(kMemTempAlloc);
    // The result is not compared with anything; the write itself is what is exercised.
    WriteObjectToBuffer(*object, again, 0);
    if (kind == 0)
    {
        // Whatever the reference names, nothing here can load it.
        (void)static_cast<NavMeshSettings*>(object)->HasNavMeshData();
        DestroySingleObject(object);
    }
    else if (kind == 1)
    {
        // The settings must sit in the slot before the agent joins, so that their costs apply to
        // it. The slot is emptied before the object is destroyed, or it would point at freed
        // memory.
        SetManagerInSlot(kManagerNavMeshProjectSettings, static_cast<GameManager*>(object));
        NavMeshAgent* agent = static_cast<NavMeshAgent*>(
            Object::CreateByType(TypeOf<NavMeshAgent>(), 0, kMemBaseObject, kCreateObjectDefault));
        agent->Reset();
        Walk(*agent);
        SetManagerInSlot(kManagerNavMeshProjectSettings, nullptr);
        DestroySingleObject(object);
    }
    else if (kind == 2)
    {
        NavMeshAgent& agent = *static_cast<NavMeshAgent*>(object);
        CheckAgent(agent);
        // Walk destroys the agent, so this branch has no destroy call of its own; the obstacle and
        // link branches likewise leave that to Stand and Join.
        Walk(agent);
    }
    else if (kind == 3)
    {
        NavMeshObstacle& obstacle = *static_cast<NavMeshObstacle*>(object);
        Require(obstacle.m_Shape == 0 || obstacle.m_Shape == 1);
        Require(IsFinite(obstacle.m_Extents) && IsFinite(obstacle.m_Center));
        // A NaN fails both comparisons, so no separate test is needed for it.
        Require(obstacle.m_MoveThreshold >= 0.0f && obstacle.m_TimeToStationary >= 0.0f);
        // The whole input is passed, first byte included, and not the payload array, because Stand
        // counts back from its end.
        Stand(obstacle, data, size);
    }
    else
        Join(*static_cast<OffMeshLink*>(object));
    return 0;
}

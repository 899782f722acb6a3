/*
 * Connects baked occlusion data to the renderer scene: stored bytes become a tome, settings map
 * the tome's user indices to renderers and portals, and culling then queries which static objects
 * are visible. RebuildStaticPart and BuildUmbraGateStates both start from the current settings,
 * find their data, then go over the settings objects that name that data to fill one id table by
 * scene range. Portals sit in a process-wide list and, once given an index, push their open state
 * to their gate through the scene. The scene calls in through hooks, which need the occlusion
 * module to exist first.
 */
#include "Runtime/Renderers/OcclusionCulling.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Renderers/UmbraModule.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "platform/occlusion/OcclusionKit.h"

// Sections: occlusion data; settings; portals; area; the renderer scene's
// static part and gate states; module start-up.

namespace
{
// Only the converting read can tell whether a field was stored, by walking the children of the
// current type tree node. The other transfers get true, so for them the field counts as present.
template <class TransferFunction>
bool StoredFieldPresent(TransferFunction& transfer, const char* name)
{
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        for (TypeTreeIterator it = transfer.GetCurrentNode().FirstChild(); it; it = it.NextSibling())
            if (std::strcmp(it.Name(), name) == 0)
                return true;
        return false;
    }
    return true;
}

// Gives null both for an id that yields no object and for one of another type, so callers need a
// single null check.
template <class T>
T* Resolve(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}
} // namespace

// ---- occlusion data ----

OcclusionCullingData::OcclusionCullingData(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

OcclusionCullingData::~OcclusionCullingData()
{
    ReleaseTome();
}

// May run more than once, as CleanupOnDestroy and the destructor both call it: the pointer is null
// after the first call. When the module is already gone the tome is not unloaded, only forgotten.
void OcclusionCullingData::ReleaseTome()
{
    if (m_Tome != nullptr)
        if (IUmbra* umbra = GetIUmbra())
            umbra->UnloadTome(m_Tome);
    m_Tome = nullptr;
}

// The old tome goes first, whatever follows. With zero bytes or without the module m_Tome
// therefore stays null, and RebuildStaticPart builds nothing from this object.
void OcclusionCullingData::SetBytes(const void* data, size_t size)
{
    ReleaseTome();
    if (size != 0)
        if (IUmbra* umbra = GetIUmbra())
            m_Tome = umbra->LoadTome(data, size);
}

void OcclusionCullingData::CleanupOnDestroy()
{
    ReleaseTome();
    NamedObject::CleanupOnDestroy();
}

// The tome itself is the only copy of the bytes kept here, so writing fetches them back from the
// module. Without a tome or a module an empty array is written.
template <class TransferFunction>
void OcclusionCullingData::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
    {
        IUmbra* umbra = GetIUmbra();
        if (m_Tome != nullptr && umbra != nullptr)
        {
            const uint8_t* data = static_cast<const uint8_t*>(umbra->GetTomeData(m_Tome));
            bytes.assign(data, data + umbra->GetTomeSize(m_Tome));
        }
    }
    bool present = StoredFieldPresent(transfer, "m_PVSData");
    transfer.Transfer(bytes, "m_PVSData");
    transfer.Align();
    // SetBytes with no bytes drops the loaded tome, so a converting read whose source lacks the
    // field must not reach it: the present tome is kept. A field stored empty does clear it.
    if constexpr (TransferFunction::IsReading())
        if (present)
            SetBytes(bytes.data(), bytes.size());
    transfer.Transfer(m_Scenes, "m_Scenes");
}

IMPLEMENT_OBJECT_SERIALIZE(OcclusionCullingData)

const OcclusionScene* OcclusionCullingData::FindScene(const GUID& guid) const
{
    // The first entry with this GUID wins. The pointer goes into m_Scenes and holds only until
    // that array changes.
    for (const OcclusionScene& s : m_Scenes)
        if (s.scene.value == guid)
            return &s;
    return nullptr;
}

// Negative sizes count as zero, and the sum is made in 64 bits before it is capped to what an int
// holds: sizes 10, -3 and 5 give 15. The result is the length of the renderer id table and also
// the user index at which portals begin.
int OcclusionCullingData::GetStaticRendererCount() const
{
    int64_t n = 0;
    for (const OcclusionScene& s : m_Scenes)
        n += s.sizeRenderers > 0 ? s.sizeRenderers : 0;
    return int(std::min<int64_t>(n, 0x7fffffff));
}

void OcclusionCullingData::RegisterClass()
{
    RegisterObjectClass<OcclusionCullingData, NamedObject>("OcclusionCullingData", "", 363, false);
}

// ---- settings ----

OcclusionCullingSettings::OcclusionCullingSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : LevelGameManager(label, mode)
{
}

template <class TransferFunction>
void OcclusionCullingSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    // Version 1 kept the occlusion bytes in the settings themselves. They are read and dropped, as
    // the data now comes from the referenced asset; the error is logged only when there were bytes
    // to lose.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            dynamic_array<uint8_t> old(kMemTempAlloc);
            transfer.Transfer(old, "m_PVSData");
            if (!old.empty())
                LogErrorF("Occlusion culling data is out of date. Please rebake");
        }
    // The wrapper gives the value its serialized type name. It starts from the current GUID so
    // that a write stores it, and is copied back so that a read takes effect.
    OcclusionGUID guid{m_SceneGUID};
    transfer.Transfer(guid, "m_SceneGUID");
    m_SceneGUID = guid.value;
    transfer.Transfer(m_OcclusionCullingData, "m_OcclusionCullingData");
    transfer.Transfer(m_StaticRenderers, "m_StaticRenderers");
    transfer.Transfer(m_Portals, "m_Portals");
}

IMPLEMENT_OBJECT_SERIALIZE(OcclusionCullingSettings)

OcclusionCullingData* OcclusionCullingSettings::GetData() const
{
    return Resolve<OcclusionCullingData>(m_OcclusionCullingData.GetInstanceID());
}

void OcclusionCullingSettings::AfterLoad(int mode)
{
    LevelGameManager::AfterLoad(mode);
    if (RendererScene* scene = GetRendererScene())
        scene->OnOcclusionSettingsChanged();
}

void OcclusionCullingSettings::CleanupOnDestroy()
{
    // The scene is told before the base class cleans up, the reverse of the order in AfterLoad.
    if (RendererScene* scene = GetRendererScene())
        scene->OnOcclusionSettingsChanged();
    LevelGameManager::CleanupOnDestroy();
}

void OcclusionCullingSettings::RegisterClass()
{
    RegisterObjectClass<OcclusionCullingSettings, LevelGameManager>("OcclusionCullingSettings", "", 29, false);
}

OcclusionCullingSettings* GetOcclusionCullingSettingsIfExists()
{
    GameManager* m = GetManagerIfExists(kManagerOcclusionCullingSettings);
    return m != nullptr && m->Is<OcclusionCullingSettings>() ? static_cast<OcclusionCullingSettings*>(m) : nullptr;
}

// ---- portals ----

struct PortalList
{
    static OcclusionPortal* s_First;

    // The last entry's m_Next points to itself, so a non-null m_Next means listed even for a lone
    // portal; IsListed relies on this. The portal must not be listed already, or its old
    // neighbours would keep stale links.
    static void InsertFront(OcclusionPortal& p)
    {
        p.m_Previous = nullptr;
        p.m_Next = s_First != nullptr ? s_First : &p; // a lone portal links to itself
        if (s_First != nullptr)
            s_First->m_Previous = &p;
        s_First = &p;
    }
    // Does nothing for an unlisted portal, so deactivation, clean-up and the destructor may each
    // call it. With the list A, B, removing B makes A's m_Next point to A, as A is now last;
    // removing A makes B the first with no previous entry.
    static void Remove(OcclusionPortal& p)
    {
        if (p.m_Next == nullptr)
            return;
        OcclusionPortal* next = p.m_Next == &p ? nullptr : p.m_Next;
        if (p.m_Previous != nullptr)
            p.m_Previous->m_Next = next != nullptr ? next : p.m_Previous;
        else
            s_First = next;
        if (next != nullptr)
            next->m_Previous = p.m_Previous;
        // The last entry links to itself.
        if (p.m_Previous != nullptr && next == nullptr)
            p.m_Previous->m_Next = p.m_Previous;
        p.m_Previous = p.m_Next = nullptr;
    }
    // Turns the self link of the last entry into null. Loops must step with this and not with
    // m_Next, or they would never end.
    static OcclusionPortal* Next(const OcclusionPortal& p) { return p.m_Next == &p ? nullptr : p.m_Next; }
};
OcclusionPortal* PortalList::s_First = nullptr;

// Appends in list order, the most recently inserted portal first, and leaves what is already in
// the array.
void CollectListedPortals(dynamic_array<OcclusionPortal*>& out)
{
    for (OcclusionPortal* p = PortalList::s_First; p != nullptr; p = PortalList::Next(*p))
        out.push_back(p);
}

OcclusionPortal::OcclusionPortal(MemLabelIdentifier label, ObjectCreationMode mode) : Zazav::Component(label, mode) {}

OcclusionPortal::~OcclusionPortal()
{
    PortalList::Remove(*this);
}

template <class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.Transfer(m_Open, "m_Open");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}

IMPLEMENT_OBJECT_SERIALIZE(OcclusionPortal)

bool OcclusionPortal::IsOpen() const
{
    // A portal blocks only when it has an active game object and m_Open is false. One that is
    // detached or inactive counts as open whatever its flag says.
    return GetGameObjectPtr() == nullptr || !GetGameObjectPtr()->IsActive() || m_Open;
}

void OcclusionPortal::SetOpen(bool open)
{
    m_Open = open;
    // Index -1 means that no gate has been assigned, so only the flag changes. What goes to the
    // gate is IsOpen(), not the argument: closing a portal on an inactive object leaves its gate
    // open until it is next updated.
    if (m_PortalIndex != -1)
        if (RendererScene* scene = GetRendererScene())
            scene->SetPortalOpen(m_PortalIndex, IsOpen());
}

void OcclusionPortal::AwakeFromLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    // This can run again for a portal that is already listed; the check prevents a second
    // insertion, which would break the links.
    if (!IsListed() && IsActiveInHierarchy())
        PortalList::InsertFront(*this);
    if (m_PortalIndex != -1)
        if (RendererScene* scene = GetRendererScene())
            scene->SetPortalOpen(m_PortalIndex, IsOpen());
}

void OcclusionPortal::Deactivate(int)
{
    if (m_PortalIndex != -1)
        if (RendererScene* scene = GetRendererScene())
            scene->SetPortalOpen(m_PortalIndex, IsOpen());
    PortalList::Remove(*this);
}

void OcclusionPortal::CleanupOnDestroy()
{
    PortalList::Remove(*this);
    Zazav::Component::CleanupOnDestroy();
}

void OcclusionPortal::RegisterClass()
{
    RegisterObjectClass<OcclusionPortal, Zazav::Component>("OcclusionPortal", "", 41, false);
}

// ---- area ----

OcclusionArea::OcclusionArea(MemLabelIdentifier label, ObjectCreationMode mode) : Zazav::Component(label, mode) {}

// Size comes before center here, while OcclusionPortal stores center first. The order of the calls
// is the stored layout, so neither may be rearranged.
template <class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)

void OcclusionArea::Reset()
{
    Zazav::Component::Reset();
    m_Size = Vector3f(1, 1, 1);
    m_Center = Vector3f(0, 0, 0);
    m_IsViewVolume = true;
}

void OcclusionArea::RegisterClass()
{
    RegisterObjectClass<OcclusionArea, Zazav::Component>("OcclusionArea", "", 192, false);
}

// ---- the renderer scene's static part and gate states ----

namespace
{
// Every live settings object that names this data.
void CollectSettingsOf(const OcclusionCullingData& data, dynamic_array<Object*>& out)
{
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<OcclusionCullingSettings>(), all, true);
    for (Object* o : all)
        if (static_cast<OcclusionCullingSettings*>(o)->m_OcclusionCullingData.GetInstanceID() == data.GetInstanceID())
            out.push_back(o);
}

// Callback through which BuildStaticPart gets the user index of a static object. All bits set is
// the answer without a module, a value no table index reaches.
uint32_t ObjectUserIndex(const void* tome, int object)
{
    IUmbra* umbra = GetIUmbra();
    return umbra != nullptr ? umbra->GetStaticObjectUserID(static_cast<const UmbraTome*>(tome), object) : 0xffffffffu;
}

// Leaves the scene untouched when the module, the settings, their data or its tome is missing.
// Otherwise one id table is filled from all settings that share the data, since several scenes may
// have been baked into one tome.
void RebuildStaticPart(RendererScene& scene)
{
    IUmbra* umbra = GetIUmbra();
    OcclusionCullingSettings* settings = GetOcclusionCullingSettingsIfExists();
    OcclusionCullingData* data = settings != nullptr ? settings->GetData() : nullptr;
    if (umbra == nullptr || data == nullptr || data->GetTome() == nullptr)
        return;
    UmbraTome* tome = data->GetTome();
    // User index k of a static object names entry k; offsets and counts from
    // the file are checked against the table.
    const int tableSize = data->GetStaticRendererCount();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // Entries that no settings object fills stay 0, so a scene that is not loaded leaves a gap
    // instead of shifting the others.
    ids.resize_initialized(size_t(tableSize), 0);
    dynamic_array<Object*> users(kMemTempAlloc);
    CollectSettingsOf(*data, users);
    for (Object* o : users)
    {
        OcclusionCullingSettings& s = *static_cast<OcclusionCullingSettings*>(o);
        const OcclusionScene* range = data->FindScene(s.m_SceneGUID);
        if (range == nullptr || range->indexRenderers < 0 || range->indexRenderers > tableSize)
            continue;
        // The count is the smallest of the settings' list, the stored size and the room left. With
        // a table of 10, a start of 6, a stored size of 8 and 7 renderers, n becomes 7 and then 4,
        // filling entries 6 to 9. A start equal to the table size passes the check above and gives
        // 0.
        size_t n = std::min<size_t>(s.m_StaticRenderers.size(), size_t(std::max(range->sizeRenderers, 0)));
        n = std::min<size_t>(n, size_t(tableSize - range->indexRenderers));
        for (size_t i = 0; i < n; ++i)
            ids[size_t(range->indexRenderers) + i] = s.m_StaticRenderers[i].GetInstanceID();
    }
    scene.BuildStaticPart(tome, umbra->GetStaticObjectCount(tome), ids.data(), tableSize, &ObjectUserIndex);
    scene.SetOcclusionVisibilityBuffer(umbra->CreateGateStates(tome));
}

void DestroyGates(void* gates)
{
    if (IUmbra* umbra = GetIUmbra())
        umbra->DestroyGateStates(static_cast<uint8_t*>(gates));
}

void SetPortalGate(const void* tome, void* gates, int index, bool open)
{
    if (IUmbra* umbra = GetIUmbra())
        umbra->SetPortalState(static_cast<const UmbraTome*>(tome), static_cast<uint8_t*>(gates), index, open);
}

// Reaches listed portals only. After this their SetOpen no longer touches a gate until
// BuildUmbraGateStates assigns new indices.
void ClearPortalIndices()
{
    for (OcclusionPortal* p = PortalList::s_First; p != nullptr; p = PortalList::Next(*p))
        p->SetPortalIndex(-1);
}

// Finds the visible static objects of one slice. Each call makes its own visibility query into a
// local buffer, so slices share no state here. False means that no answer could be had, which
// differs from true with a count of 0.
bool QueryStatic(const SceneCullingParameters& p, int slice, int sliceCount, IndexList& out)
{
    using namespace occlusion_kit;
    const Tome* tome = reinterpret_cast<const Tome*>(p.umbraTome);
    out.count = 0;
    if (tome == nullptr)
        return false;
    PlaneEquation planes[kMaxPlanes];
    // Planes beyond kMaxPlanes are dropped to fit the array; fewer planes can only make the test
    // less strict.
    int count = std::min<int>(p.cullingPlaneCount, int(kMaxPlanes));
    for (int i = 0; i < count; ++i)
        planes[i] = PlaneEquation{p.cullingPlanes[i].normal.x, p.cullingPlanes[i].normal.y,
                                  p.cullingPlanes[i].normal.z, p.cullingPlanes[i].distance};
    float position[3] = {p.position.x, p.position.y, p.position.z};
    OcclusionBuffer buffer;
    if (occlusion_kit::QueryPortalVisibility(tome, p.gateStates, position, planes, count, buffer) ==
        kQueryCameraOutsideData)
        return false;
    // The object count is held to the scene's static renderer list so that no index lies past its
    // end. The slice size rounds up: 10 objects in 4 slices give 3 per slice, starting at 0, 3, 6
    // and 9, the last with 1. A slice count of 0 puts everything in slice 0.
    int objects = std::min(GetObjectCount(tome), p.lists[kCullStaticRenderers].count);
    int per = sliceCount > 0 ? (objects + sliceCount - 1) / sliceCount : objects;
    int first = slice * per;
    out.count = QueryStaticObjects(buffer, first, std::min(per, objects - first), out.indices, out.capacity);
    return true;
}

void InitializeOcclusionModule(void*)
{
    InstallOcclusionModule();
}

void CleanupOcclusionModule(void*)
{
    RemoveOcclusionModule();
}

RegisterInitializeCleanup s_OcclusionRecord(&InitializeOcclusionModule, &CleanupOcclusionModule, 1);
} // namespace

void InstallOcclusionModule()
{
    CreateUmbraModule();
    RendererSceneOcclusionHooks& hooks = GetRendererSceneOcclusionHooks();
    hooks.rebuildStaticPart = &RebuildStaticPart;
    hooks.destroyGates = &DestroyGates;
    hooks.setPortalGate = &SetPortalGate;
    hooks.clearPortalIndices = &ClearPortalIndices;
    hooks.queryStatic = &QueryStatic;
}

void RemoveOcclusionModule()
{
    // The static part must go while the hooks and the module still exist, because DestroyGates
    // frees nothing once the module is gone.
    if (RendererScene* scene = GetRendererScene())
        scene->ClearStaticPart();
    GetRendererSceneOcclusionHooks() = RendererSceneOcclusionHooks();
    DestroyUmbraModule();
}

// Makes the gate block for a tome and gives each portal found its index, which is what lets later
// SetOpen calls reach the gate. The block passes to the caller; null means there is nothing to
// gate or no data to map it with.
uint8_t* BuildUmbraGateStates(const UmbraTome* tome)
{
    IUmbra* umbra = GetIUmbra();
    if (umbra == nullptr || tome == nullptr)
        return nullptr;
    const int n = umbra->GetPortalCount(tome);
    OcclusionCullingSettings* settings = GetOcclusionCullingSettingsIfExists();
    OcclusionCullingData* data = settings != nullptr ? settings->GetData() : nullptr;
    if (data == nullptr)
        return nullptr;
    // Portal user ids continue after those of the static renderers, so this count is subtracted to
    // get a portal's place in the id table.
    const int base = data->GetStaticRendererCount();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    dynamic_array<Object*> users(kMemTempAlloc);
    CollectSettingsOf(*data, users);
    for (Object* o : users)
    {
        OcclusionCullingSettings& s = *static_cast<OcclusionCullingSettings*>(o);
        const OcclusionScene* range = data->FindScene(s.m_SceneGUID);
        // There is no known table size to check against, as there is for renderers. The table
        // grows to fit each range, so the bound on the start keeps a bad stored value from forcing
        // a huge allocation.
        if (range == nullptr || range->indexPortals < 0 || range->indexPortals > 0x100000)
            continue;
        size_t n2 = std::min<size_t>(s.m_Portals.size(), size_t(std::max(range->sizePortals, 0)));
        if (ids.size() < size_t(range->indexPortals) + n2)
            ids.resize_initialized(size_t(range->indexPortals) + n2, 0);
        for (size_t i = 0; i < n2; ++i)
            ids[size_t(range->indexPortals) + i] = s.m_Portals[i].GetInstanceID();
    }
    if (n == 0 || ids.empty())
        return nullptr;
    const occlusion_kit::Tome* kit = reinterpret_cast<const occlusion_kit::Tome*>(tome);
    size_t bytes = occlusion_kit::GetGateStateSize(kit);
    uint8_t* gates =
        static_cast<uint8_t*>(AllocateAligned(bytes, 16, kMemCulling, kAllocateOptionNone, "", __LINE__));
    std::memset(gates, 0, bytes);
    for (int i = 0; i < n; ++i)
    {
        // Worked in 64 bits so that an id below the base turns negative and is skipped instead of
        // wrapping. With a base of 100, user id 103 names entry 3.
        int64_t k = int64_t(occlusion_kit::GetPortalUserID(kit, i)) - base;
        if (k < 0 || k >= int64_t(ids.size()))
            continue;
        // A portal whose object is not live, or is of another type, is passed over and its gate
        // keeps the zeroed state.
        Object* o = instance_id_map_detail::FindLive(ids[size_t(k)]);
        if (o == nullptr || !o->Is<OcclusionPortal>())
            continue;
        OcclusionPortal& portal = *static_cast<OcclusionPortal*>(o);
        portal.SetPortalIndex(i);
        occlusion_kit::SetGate(gates, i, portal.IsOpen());
    }
    return gates;
}

void RegisterOcclusionClasses()
{
    OcclusionCullingData::RegisterClass();
    OcclusionCullingSettings::RegisterClass();
    OcclusionPortal::RegisterClass();
    OcclusionArea::RegisterClass();
}

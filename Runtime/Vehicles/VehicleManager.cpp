/*
 * Keeps the registered vehicles in dense parallel arrays and steps them all in one batch through
 * the backend. Registering, or moving a vehicle to another index, only marks the index dirty;
 * UpdateVehicles later writes the filter tags, grows the raycast buffer if needed, casts the
 * suspension rays and then steps the vehicles with their results. All functions share g_State, so
 * CreateVehicleManager must come before registration and updates. DestroyVehicleManager keeps the
 * backend and the wheel material for a restart, while CloseVehicleManager drops both.
 */
#include "Runtime/Vehicles/VehicleManager.h"

#include <cassert>

#include "Runtime/Memory/DynamicArray.h"

namespace
{
enum
{
    kInitialVehicleCapacity = 256,
    kInitialRaycastCapacity = 128,
    kRaycastHeadroom = 32,
    kShapeBatch = 8,
};

// The wheel material: no friction of its own (the tire model does it),
// full restitution, friction disabled (material flag 1).
const float kWheelStaticFriction = 0.0f;
const float kWheelDynamicFriction = 0.0f;
const float kWheelRestitution = 1.0f;
const uint32_t kWheelMaterialFlags = 1;

struct VehicleManagerState
{
    VehicleBackend* backend = nullptr;
    dynamic_array<PhysicsVehicle*> vehicles{kMemPhysics};
    dynamic_array<VehicleWheelQueryResults> wheelResults{kMemPhysics};
    // May hold stale or repeated indices; the bit in dirtyBits decides whether an entry still
    // counts.
    dynamic_array<uint32_t> dirtyList{kMemPhysics};
    dynamic_array<uint32_t> dirtyBits{kMemPhysics}; // one bit per index
    // Sum of the wheel counts, each rounded up to a multiple of 4, so itself a multiple of 4.
    uint32_t wheelSlots = 0;
    SuspensionRaycastBuffer raycasts;
    PhysicsBatchQuery* batchQuery = nullptr;
    PhysicsFrictionPairs* frictionPairs = nullptr;
    PhysicsMaterial* wheelMaterial = nullptr;
    SuspensionRaycastPreFilter preFilter = nullptr;
};

VehicleManagerState g_State;

// Used when the scene gives no pre-filter: answers false for shapes of the ray's own vehicle and
// true for the rest.
bool SameVehicleOnlyPreFilter(const PhysicsFilterData& ray, const PhysicsFilterData& shape)
{
    return !IsSameVehicleHit(ray, shape);
}

uint32_t RoundUp4(uint32_t n) { return (n + 3u) & ~3u; }
uint32_t RoundDown4(uint32_t n) { return n & ~3u; }

bool DirtyBit(uint32_t index)
{
    // Index 37 is bit 5 of word 1. An index beyond the stored words reads as not dirty.
    const uint32_t word = index >> 5;
    return word < g_State.dirtyBits.size() && (g_State.dirtyBits[word] >> (index & 31)) & 1u;
}

void SetDirtyBit(uint32_t index, bool value)
{
    const uint32_t word = index >> 5;
    if (word >= g_State.dirtyBits.size())
    {
        // A missing word already reads as clear, so clearing never grows the array.
        if (!value)
            return;
        g_State.dirtyBits.resize_initialized(word + 1, 0u);
    }
    const uint32_t bit = 1u << (index & 31);
    if (value)
        g_State.dirtyBits[word] |= bit;
    else
        g_State.dirtyBits[word] &= ~bit;
}

void AllocateRaycastBuffer(uint32_t capacity)
{
    // Results and hits in one block.
    const size_t bytes = capacity * (sizeof(SuspensionRaycastResult) + sizeof(SuspensionRaycastHit));
    char* block = static_cast<char*>(ZZ_MALLOC(kMemPhysics, bytes));
    g_State.raycasts.capacity = capacity;
    g_State.raycasts.results = reinterpret_cast<SuspensionRaycastResult*>(block);
    g_State.raycasts.hits = reinterpret_cast<SuspensionRaycastHit*>(block + capacity * sizeof(SuspensionRaycastResult));
    for (uint32_t i = 0; i < capacity; i++)
    {
        new (&g_State.raycasts.results[i]) SuspensionRaycastResult();
        new (&g_State.raycasts.hits[i]) SuspensionRaycastHit();
    }
    g_State.raycasts.preFilter = g_State.preFilter;
}

void FreeRaycastBuffer()
{
    // The results pointer is the start of the shared block, so this one call frees the hits as
    // well.
    ZZ_FREE(kMemPhysics, g_State.raycasts.results);
    g_State.raycasts.results = nullptr;
    g_State.raycasts.hits = nullptr;
    g_State.raycasts.capacity = 0;
}

void ReleaseBatchQuery()
{
    if (g_State.batchQuery != nullptr)
        g_State.backend->ReleaseBatchQuery(g_State.batchQuery);
    g_State.batchQuery = nullptr;
}

// Puts the vehicle's tag in the upper half of word 2 and keeps the lower 16 bits, which hold other
// filter data. Index 0 gives 0x10000, so a tag of zero is left for shapes of no vehicle.
void WriteVehicleTag(uint32_t index)
{
    VehicleBackend& b = *g_State.backend;
    PhysicsVehicle* vehicle = g_State.vehicles[index];
    const uint32_t tag = VehicleTagForIndex(index);

    PhysicsShape* shapes[kShapeBatch];
    for (uint32_t start = 0;; start += kShapeBatch)
    {
        const uint32_t count = b.GetVehicleShapes(vehicle, shapes, kShapeBatch, start);
        for (uint32_t s = 0; s < count; s++)
        {
            PhysicsFilterData data = b.GetShapeQueryFilterData(shapes[s]);
            data.word2 = (data.word2 & 0xFFFFu) | tag;
            b.SetShapeQueryFilterData(shapes[s], data);
        }
        // A short batch is the last one. With exactly 8 shapes a second call returns 0 and ends
        // the loop.
        if (count < kShapeBatch)
            break;
    }

    const uint32_t wheels = b.GetWheelCount(vehicle);
    for (uint32_t w = 0; w < wheels; w++)
    {
        PhysicsFilterData data = b.GetWheelSceneQueryFilterData(vehicle, w);
        data.word2 = (data.word2 & 0xFFFFu) | tag;
        b.SetWheelSceneQueryFilterData(vehicle, w, data);
    }
}
} // namespace

void CreateVehicleManager(VehicleBackend& backend, SuspensionRaycastPreFilter preFilter)
{
    assert(g_State.backend == nullptr || g_State.backend == &backend);
    g_State.backend = &backend;
    g_State.preFilter = preFilter != nullptr ? preFilter : &SameVehicleOnlyPreFilter;

    // After DestroyVehicleManager the material is still there, so a restart sets its values again
    // instead of creating a second one.
    if (g_State.wheelMaterial == nullptr)
        g_State.wheelMaterial = backend.CreateMaterial(kWheelStaticFriction, kWheelDynamicFriction,
                                                       kWheelRestitution, kWheelMaterialFlags);
    else
        backend.ResetMaterial(g_State.wheelMaterial, kWheelStaticFriction, kWheelDynamicFriction, kWheelRestitution,
                              kWheelMaterialFlags);

    g_State.vehicles.reserve(kInitialVehicleCapacity);
    g_State.wheelResults.reserve(kInitialVehicleCapacity);
    g_State.dirtyList.reserve(kInitialVehicleCapacity);
    // 256 bits in 8 words, all clear; SetDirtyBit adds words for higher indices.
    g_State.dirtyBits.resize_initialized(kInitialVehicleCapacity / 32, 0u);
    g_State.wheelSlots = 0;

    AllocateRaycastBuffer(kInitialRaycastCapacity);
    g_State.batchQuery = backend.CreateBatchQuery(g_State.raycasts);
    // One tire type against one surface type; no drivable material.
    g_State.frictionPairs = backend.CreateFrictionPairs(1, 1);
}

void DestroyVehicleManager()
{
    if (g_State.backend == nullptr)
        return;
    VehicleBackend& b = *g_State.backend;
    FreeRaycastBuffer();
    ReleaseBatchQuery();
    if (g_State.frictionPairs != nullptr)
        b.ReleaseFrictionPairs(g_State.frictionPairs);
    g_State.frictionPairs = nullptr;
    // Releases the vehicles directly, without UnregisterVehicle, so owners get no index changes
    // and any index they still hold is void.
    for (PhysicsVehicle* v : g_State.vehicles)
        b.ReleaseVehicle(v);
    // Storage goes too: the manager may be started again, or never.
    g_State.vehicles.FreeData();
    g_State.wheelResults.FreeData();
    g_State.dirtyList.FreeData();
    g_State.dirtyBits.FreeData();
    g_State.wheelSlots = 0;
}

void CloseVehicleManager()
{
    if (g_State.backend == nullptr)
        return;
    g_State.vehicles.FreeData();
    g_State.wheelResults.FreeData();
    g_State.dirtyList.FreeData();
    g_State.dirtyBits.FreeData();
    // The library is closed through the backend, so the pointer is cleared only afterwards. Once
    // it is null, CreateVehicleManager accepts a different backend.
    g_State.backend->CloseVehicleLibrary();
    g_State.backend = nullptr;
    // The library owned the material.
    g_State.wheelMaterial = nullptr;
}

// The returned index holds until the backend's VehicleIndexChanged reports another one for this
// vehicle. A vehicle with 6 wheels takes 8 wheel slots.
uint32_t RegisterVehicle(PhysicsVehicle* vehicle, uint32_t wheelCount, VehicleWheelQueryResult* wheelResults)
{
    g_State.wheelSlots += RoundUp4(wheelCount);
    const uint32_t index = uint32_t(g_State.vehicles.size());
    g_State.vehicles.push_back(vehicle);
    VehicleWheelQueryResults entry;
    entry.wheelQueryResults = wheelResults;
    entry.wheelCount = wheelCount;
    g_State.wheelResults.push_back(entry);
    MarkVehicleDirty(index);
    return index;
}

void UnregisterVehicle(PhysicsVehicle* vehicle, uint32_t index)
{
    const uint32_t count = uint32_t(g_State.vehicles.size());
    assert(index < count && g_State.vehicles[index] == vehicle);
    if (index >= count)
        return;

    // Rounding down undoes the rounding up at registration: with 12 slots, removing 6 wheels
    // leaves 6, rounded down to 4, which is 12 - 8. The count must be read before the entry is
    // overwritten below.
    g_State.wheelSlots = RoundDown4(g_State.wheelSlots - g_State.wheelResults[index].wheelCount);
    const uint32_t last = count - 1;
    if (index != last)
    {
        g_State.vehicles[index] = g_State.vehicles[last];
        g_State.wheelResults[index] = g_State.wheelResults[last];
        // The moved vehicle's shapes and wheels still carry the tag of its old index.
        MarkVehicleDirty(index);
        g_State.backend->VehicleIndexChanged(g_State.vehicles[index], index);
    }
    // The old last index may still be in the dirty list; without its bit the next update skips it.
    // If a new vehicle takes the index first, registration sets the bit and lists it again.
    SetDirtyBit(last, false);
    g_State.vehicles.pop_back();
    g_State.wheelResults.pop_back();
}

// The bit keeps an index from being listed again while it is waiting, however often it is marked.
void MarkVehicleDirty(uint32_t index)
{
    if (DirtyBit(index))
        return;
    SetDirtyBit(index, true);
    g_State.dirtyList.push_back(index);
}

void UpdateVehicles(float timeStep)
{
    VehicleBackend& b = *g_State.backend;

    for (uint32_t index : g_State.dirtyList)
    {
        // Clearing the bit at the first visit makes a repeated entry fall through here, so each
        // vehicle is tagged once per update.
        if (!DirtyBit(index) || index >= g_State.vehicles.size())
            continue;
        SetDirtyBit(index, false);
        WriteVehicleTag(index);
    }
    g_State.dirtyList.clear();
    // A bit left on an index past the end would make MarkVehicleDirty take that index for already
    // listed.
    for (uint32_t& word : g_State.dirtyBits)
        word = 0;

    // The batch query was created from the buffer and has to be replaced with it. The headroom
    // avoids a new buffer for each added vehicle: 132 slots exceed 128 and give 164, enough for
    // eight more four-wheeled vehicles. The buffer never shrinks here.
    if (g_State.raycasts.capacity < g_State.wheelSlots)
    {
        FreeRaycastBuffer();
        ReleaseBatchQuery();
        AllocateRaycastBuffer(g_State.wheelSlots + kRaycastHeadroom);
        g_State.batchQuery = b.CreateBatchQuery(g_State.raycasts);
    }

    const uint32_t count = uint32_t(g_State.vehicles.size());
    if (count == 0)
        return;
    // The rays go first, as the vehicle update works from the suspension hits they find.
    b.SuspensionRaycasts(g_State.batchQuery, count, g_State.vehicles.data(), g_State.raycasts.capacity,
                         g_State.raycasts.results);
    b.UpdateVehicles(timeStep, b.GetSceneGravity(), g_State.frictionPairs, count, g_State.vehicles.data(),
                     g_State.wheelResults.data());
}

// The wheel results keep raw pointers between updates, so they must be cleared before anyone
// follows them to the removed actor. It visits every wheel of every registered vehicle.
void ForgetActorInWheelResults(PhysicsActor* actor)
{
    for (VehicleWheelQueryResults& entry : g_State.wheelResults)
    {
        for (uint32_t w = 0; w < entry.wheelCount; w++)
        {
            VehicleWheelQueryResult& r = entry.wheelQueryResults[w];
            if (r.tireContactActor != actor)
                continue;
            r.tireContactActor = nullptr;
            r.tireContactShape = nullptr;
            r.isInAir = true;
        }
    }
}

uint32_t GetVehicleCount() { return uint32_t(g_State.vehicles.size()); }
PhysicsVehicle* GetVehicle(uint32_t index) { return index < g_State.vehicles.size() ? g_State.vehicles[index] : nullptr; }
uint32_t GetVehicleWheelSlots() { return g_State.wheelSlots; }
uint32_t GetVehicleRaycastCapacity() { return g_State.raycasts.capacity; }

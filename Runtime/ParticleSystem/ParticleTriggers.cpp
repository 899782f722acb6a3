// The trigger module's step: the particles' swept spheres tested against up
// to six colliders, then the inside, outside, enter and exit actions (kill,
// or a list handed to "OnParticleTrigger").
#include <algorithm>
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics2D/Physics2DInterface.h"
#include "Runtime/Player/RaycastInterface.h"

namespace
{
// The values index triggerParticleLists, so their order is tied to that array.
enum TriggerList
{
    kTriggerInside = 0,
    kTriggerOutside = 1,
    kTriggerEnter = 2,
    kTriggerExit = 3,
};

// Just past 100, so the next integration's test for ages above 100 removes the particle. Nothing
// is removed in this step, which keeps the indices already put in the lists valid while it runs.
constexpr float kKilledAge = 100.00001f;

// The game object's first collider of the 3D physics, which sits above this
// module: found by its registered type.
Collider* FirstCollider(int32_t instanceId)
{
    // Looked up on the first call and kept from then on, a null result included.
    static const TypeRecord* const kColliderType = TypeRegistry::FindTypeByName("Collider");
    if (kColliderType == nullptr)
        return nullptr;
    Object* object = instance_id_map_detail::FindLive(instanceId);
    if (object == nullptr || !object->Is<Zazav::Component>())
        return nullptr;
    GameObject* go = static_cast<Zazav::Component*>(object)->GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    // Collider derives from Component alone, so the pointer is the same.
    return reinterpret_cast<Collider*>(go->QueryComponentByType(kColliderType));
}
} // namespace

// Packs the particles from first into blocks of four swept spheres, has the 3D and then the 2D
// physics mark the lanes that touch a collider, and compares the result with the flags of the
// previous step. Enter and exit are differences between the two, so the flags may be overwritten
// only after both were evaluated.
void TriggerModule::Update(const ParticleMainSettings& settings, const Matrix4x4f& localToWorld, ParticleArrays& p,
                           size_t first, const float dt4[4])
{
    dynamic_array<uint32_t>* lists = p.triggerParticleLists;
    // Inside and outside restart on each call, even one that returns early. Enter and exit are not
    // cleared here, so they keep entries from earlier sub-steps.
    lists[kTriggerInside].clear();
    lists[kTriggerOutside].clear();
    const size_t count = p.count();
    if (first >= count)
        return;
    if (inside == kIgnore && outside == kIgnore && enter == kIgnore && exit == kIgnore)
        return;
    // Previous flags are needed just where a change of state matters. Enter with kKill does
    // without them, because it kills whatever is inside.
    const bool keepBits = enter == kCallback || exit == kKill || exit == kCallback;
    p.setTriggerInsideFlagsEnabled(keepBits);
    ParticleBitset& wasInside = p.triggerInsideFlags;
    // Flags that do not cover all particles cannot be tested by index, so enter callbacks and exit
    // actions are skipped without them.
    const bool haveBits = p.usesTriggerInsideFlags && wasInside.BitCount() >= count;

    Collider* colliders[kMaxShapes];
    int colliderCount = 0;
    // References without a collider are skipped and the rest packed to the front, so the array has
    // no gaps.
    for (int k = 0; k < kMaxShapes; ++k)
        if (Collider* c = FirstCollider(collisionShapes[k].GetInstanceID()))
            colliders[colliderCount++] = c;
    // The six references again, as the 2D physics finds its colliders.
    Collider2D* colliders2D[kMaxShapes];
    int collider2DCount = 0;
    IPhysics2D* physics2D = GetIPhysics2D();
    if (physics2D != nullptr)
    {
        int32_t ids[kMaxShapes];
        for (int k = 0; k < kMaxShapes; ++k)
            ids[k] = collisionShapes[k].GetInstanceID();
        // The clamp keeps the count within the array and turns a negative result into no
        // colliders.
        collider2DCount = std::clamp(physics2D->GetCollidersFromInstanceIDs(ids, kMaxShapes, colliders2D), 0,
                                     int(kMaxShapes));
    }
    IRaycast* raycast = GetIRaycast();

    // With no collider left, a particle flagged as inside counts as having left. The flags are
    // cleared afterwards, so the exit is reported once.
    if (colliderCount == 0 && collider2DCount == 0)
    {
        if (haveBits && (exit == kCallback || exit == kKill))
            for (size_t i = 0; i < count; ++i)
                if (wasInside.Test(i))
                {
                    if (exit == kCallback)
                        lists[kTriggerExit].push_back(uint32_t(i));
                    else
                        p.agePercent[i] = kKilledAge;
                }
        if (p.usesTriggerInsideFlags)
            wasInside.ClearAll();
        return;
    }

    const size_t n = count - first;
    dynamic_array<SweepTestPacket> blocks(kMemTempAlloc);
    // Rounds up to whole blocks: 5 particles take 2 blocks, whose last 3 lanes are spare.
    blocks.resize_uninitialized((n + 3) / 4);
    const bool world = settings.moveWithTransform == 1;
    const float halfScale = 0.5f * radiusScale;
    for (size_t k = 0; k < blocks.size() * 4; ++k)
    {
        SweepTestPacket& block = blocks[k / 4];
        SweepSegmentPacket& g = block.segments;
        const int lane = int(k & 3);
        // The blocks start uninitialised, and a result of 0 reads as outside if no test sets it.
        block.result[lane] = 0;
        if (k >= n)
        {
            // Spare lanes copy the block's first lane, named by the count.
            g.laneId[lane] = int32_t(count);
            // Lane 0 is a real particle even in the last block, and it was filled earlier in this
            // loop.
            g.startX[lane] = g.startX[0];
            g.startY[lane] = g.startY[0];
            g.startZ[lane] = g.startZ[0];
            g.endX[lane] = g.endX[0];
            g.endY[lane] = g.endY[0];
            g.endZ[lane] = g.endZ[0];
            g.radius[lane] = g.radius[0];
            continue;
        }
        const size_t i = first + k;
        const float dt = dt4[k & 3];
        Vector3f current(p.position[0][i], p.position[1][i], p.position[2][i]);
        // Integration has already moved the particle, so the start of the sweep is found by
        // stepping back along its total velocity. The step is chosen by the offset from first, not
        // by the particle index.
        Vector3f previous(current.x - (p.velocity[0][i] + p.animatedVelocity[0][i]) * dt,
                          current.y - (p.velocity[1][i] + p.animatedVelocity[1][i]) * dt,
                          current.z - (p.velocity[2][i] + p.animatedVelocity[2][i]) * dt);
        if (!world)
        {
            current = localToWorld.MultiplyPoint3(current);
            previous = localToWorld.MultiplyPoint3(previous);
        }
        float size = p.size[0][i];
        if (p.uses3DSize)
            size = std::fmax(size, std::fmax(p.size[1][i], p.size[2][i]));
        g.laneId[lane] = int32_t(i);
        g.startX[lane] = previous.x;
        g.startY[lane] = previous.y;
        g.startZ[lane] = previous.z;
        g.endX[lane] = current.x;
        g.endY[lane] = current.y;
        g.endZ[lane] = current.z;
        g.radius[lane] = halfScale * size;
    }
    if (raycast != nullptr && colliderCount > 0)
        raycast->BatchedSweepTest(blocks.data(), int(blocks.size()), colliders, colliderCount);
    if (physics2D != nullptr && collider2DCount > 0)
        physics2D->TestParticlesInsideColliders(blocks.data(), blocks.size(), colliders2D, collider2DCount);

    // (index << 1) | inside, in particle order; spare lanes dropped.
    dynamic_array<uint32_t> entries(kMemTempAlloc);
    entries.resize_uninitialized(n);
    // Particle 5 inside becomes 11: 11 >> 1 gives 5 back and the low bit is the flag.
    for (size_t k = 0; k < n; ++k)
        entries[k] = (uint32_t(first + k) << 1) | (uint32_t(blocks[k / 4].result[k & 3]) & 1u);

    auto isInside = [](uint32_t e) { return (e & 1u) != 0; };
    if (inside == kCallback)
        for (uint32_t e : entries)
            if (isInside(e))
                lists[kTriggerInside].push_back(e >> 1);
    if (outside == kCallback)
        for (uint32_t e : entries)
            if (!isInside(e))
                lists[kTriggerOutside].push_back(e >> 1);
    // Has to run before the flags are overwritten below, or no particle would ever count as new.
    if (enter == kCallback && haveBits)
        for (uint32_t e : entries)
            if (isInside(e) && !wasInside.Test(e >> 1))
                lists[kTriggerEnter].push_back(e >> 1);
    if ((exit == kCallback || exit == kKill) && haveBits)
        for (uint32_t e : entries)
            if (!isInside(e) && wasInside.Test(e >> 1))
            {
                if (exit == kCallback)
                    lists[kTriggerExit].push_back(e >> 1);
                else
                    p.agePercent[e >> 1] = kKilledAge;
            }
    if (keepBits && haveBits)
        for (uint32_t e : entries)
            wasInside.Set(e >> 1, isInside(e));
    if (inside == kKill || enter == kKill)
    {
        for (uint32_t e : entries)
            if (isInside(e))
                p.agePercent[e >> 1] = kKilledAge;
    }
    if (outside == kKill)
        for (uint32_t e : entries)
            if (!isInside(e))
                p.agePercent[e >> 1] = kKilledAge;
}

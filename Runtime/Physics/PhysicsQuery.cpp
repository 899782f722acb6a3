/*
 * Converts engine vectors and masks into kit scene queries and writes the kit's hits back as
 * RaycastHit records. The functions in PhysicsQuery that reach the scene fetch it and the manager
 * per call, and give an empty answer if either is missing. They put a CastFilter on the stack,
 * whose preFilter rejects shapes before the exact test and whose postFilter judges the computed
 * hit. Raycast, RaycastTest and CapsuleCast use a blocking filter and read the buffer's block.
 * RaycastAll and OverlapBox use touches, delivered through processTouches and through the filter
 * itself.
 */
#include "Runtime/Physics/PhysicsQuery.h"

#include <cmath>
#include <limits>

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

namespace
{
PxVec3 ToPx(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}
Vector3f FromPx(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The kit gets the largest finite float for an unlimited ray.
float ClampRayDistance(float distance)
{
    return distance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : distance;
}

// The two masks differ by one bit: 143 is 15 + 128, and the 128 is added when the manager wants
// backfaces hit.
PxHitFlags LocationFlags(const PhysicsManager& manager)
{
    return manager.GetQueriesHitBackfaces() ? PxHitFlags(143) : PxHitFlags(15);
}

// Without the two filter bits the kit would skip preFilter and postFilter, and layer masks and
// trigger rules would have no effect.
constexpr PxQueryFlags kAllActorsFiltered =
    PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;

// Touches of the all-hits ray cast go straight into the manager's records.
class RaycastCallback : public PxHitCallback<PxRaycastHit>
{
public:
    // Borrows both the landing buffer and the output vector, so both must outlive the query.
    RaycastCallback(PxRaycastHit* buffer, PxU32 size, dynamic_array<RaycastHit>& out)
        : PxHitCallback<PxRaycastHit>(buffer, size), m_Out(out)
    {
    }
    // The kit calls this whenever the landing buffer is full and once more for the remainder, so
    // one query can arrive in batches. With room for 4 touches, 10 hits come as 4, 4 and 2. Hits
    // are therefore appended, and clearing the vector is left to RaycastAll.
    bool processTouches(const PxRaycastHit* buffer, PxU32 count) override
    {
        const size_t needed = m_Out.size() + count;
        if (m_Out.capacity() < needed)
            m_Out.reserve(needed);
        for (PxU32 i = 0; i < count; ++i)
        {
            RaycastHit hit;
            ConvertKitHit(buffer[i], hit);
            // The barycentric pair is copied here because ConvertKitHit takes a PxLocationHit,
            // which has no u and v.
            hit.m_UV[0] = buffer[i].u;
            hit.m_UV[1] = buffer[i].v;
            m_Out.push_back(hit);
        }
        // False would end the query early and lose the remaining touches.
        return true;
    }

private:
    dynamic_array<RaycastHit>& m_Out;
};

// Hands every admitted collider to the caller and records nothing.
class PostFilteredUserCollector : public CastFilter
{
public:
    // Touch rather than block, so that one admitted shape does not end the search for others.
    PostFilteredUserCollector(int32_t layerMask, int queryTriggerInteraction, OverlapCollector& collector)
        : CastFilter(nullptr, false, layerMask, queryTriggerInteraction), m_Collector(collector)
    {
    }
    // Collecting is a side effect of filtering: the shape is handed over and eNONE returned, so
    // the kit stores nothing and keeps going. This also replaces the base's distance test, which
    // has no meaning for an overlap.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        if (hit.shape != nullptr && hit.shape->userData != nullptr)
            m_Collector.Collect(*static_cast<Collider*>(hit.shape->userData), static_cast<const PxOverlapHit&>(hit));
        return PxQueryHitType::eNONE;
    }

private:
    OverlapCollector& m_Collector;
};
} // namespace

// An explicit collide or ignore value wins over the project setting. Any other value follows the
// manager's setting, and without a manager triggers are skipped.
CastFilter::CastFilter(const PxRigidActor* ignored, bool blocking, int32_t layerMask, int queryTriggerInteraction)
    : m_HitKind(blocking ? PxQueryHitType::eBLOCK : PxQueryHitType::eTOUCH), m_Ignored(ignored), m_LayerMask(layerMask)
{
    if (queryTriggerInteraction == kQueryTriggerCollide)
        m_HitTriggers = true;
    else if (queryTriggerInteraction == kQueryTriggerIgnore)
        m_HitTriggers = false;
    else
    {
        const PhysicsManager* manager = GetPhysicsManager();
        m_HitTriggers = manager != nullptr && manager->GetQueriesHitTriggers();
    }
}

// Runs per candidate shape before its exact geometry is tested; eNONE drops the shape, and one
// that passes every test gets the kind chosen in the constructor.
PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags&)
{
    if (actor == m_Ignored)
        return PxQueryHitType::eNONE;
    if (!m_HitTriggers && (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0)
        return PxQueryHitType::eNONE;
    // The type test must come first: userData is read as a Rigidbody only for dynamic actors.
    if (actor->getConcreteType() == PxConcreteType::eRIGID_DYNAMIC && actor->userData != nullptr &&
        !static_cast<const Rigidbody*>(actor->userData)->GetDetectCollisions())
        return PxQueryHitType::eNONE;
    const PxFilterData shapeData = shape->getQueryFilterData();
    // A pair is looked up only if both sides carry something in word1 or word3. The queries in
    // PhysicsQuery pass a default PxFilterData, whose words are zero, so they skip this step.
    if ((filterData.word1 != 0 || filterData.word3 != 0) && (shapeData.word1 != 0 || shapeData.word3 != 0))
    {
        const Collider* a = ColliderFromFilterData(filterData);
        const Collider* b = ColliderFromFilterData(shapeData);
        if (a != nullptr && b != nullptr && a->IgnoresCollider(*b))
            return PxQueryHitType::eNONE;
    }
    const uint32_t layer = shapeData.word0 & 0xFF;
    // The modulo keeps the shift below 32, where a larger one would be undefined. Layer 8 tests
    // bit 0x100, so a mask of 0x100 admits it and 0xFF does not; a mask of -1 admits every layer.
    if ((uint32_t(m_LayerMask) & (1u << (layer % 32))) == 0)
        return PxQueryHitType::eNONE;
    return m_HitKind;
}

// The cast to PxLocationHit holds for rays and sweeps only, so an overlap filter has to override
// this.
PxQueryHitType::Enum CastFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    // A cast starting inside or touching a collider never reports it.
    return static_cast<const PxLocationHit&>(hit).distance > 0 ? m_HitKind : PxQueryHitType::eNONE;
}

// Leaves m_UV alone; callers fill it, since not every kind of hit has such coordinates.
void ConvertKitHit(const PxLocationHit& kitHit, RaycastHit& hit)
{
    hit.m_Point = FromPx(kitHit.position);
    hit.m_Normal = FromPx(kitHit.normal);
    hit.m_Distance = kitHit.distance;
    hit.m_Collider = kitHit.shape != nullptr ? static_cast<Collider*>(kitHit.shape->userData) : nullptr;
    // Only triangle meshes carry faces; the kit's "none" reads as -1.
    hit.m_FaceIndex = int32_t(kitHit.faceIndex);
}

namespace PhysicsQuery
{
bool NormalizeQueryDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negation so that NaN fails too. Squares that overflow give an infinite length,
    // which isfinite catches. On failure unit is not written. For (0, 3, 4) the length is 5 and
    // unit becomes (0, 0.6, 0.8).
    if (!(length > 1e-5f) || !std::isfinite(length))
        return false;
    unit = direction / length;
    return true;
}

// Finds the nearest admitted hit; hit is written only when the result is true.
bool Raycast(const Vector3f& origin, const Vector3f& unitDir, RaycastHit& hit, int32_t layerMask,
             int queryTriggerInteraction, float maxDistance)
{
    PxScene* scene = GetPhysicsScene();
    PhysicsManager* manager = GetPhysicsManager();
    if (scene == nullptr || manager == nullptr)
        return false;
    CastFilter filter(nullptr, true, layerMask, queryTriggerInteraction);
    PxRaycastBuffer buffer;
    scene->raycast(ToPx(origin), ToPx(unitDir), ClampRayDistance(maxDistance), buffer, LocationFlags(*manager),
                   PxQueryFilterData(PxFilterData(), kAllActorsFiltered), &filter);
    if (!buffer.hasBlock || buffer.block.shape == nullptr)
        return false;
    ConvertKitHit(buffer.block, hit);
    hit.m_UV[0] = buffer.block.u;
    hit.m_UV[1] = buffer.block.v;
    return true;
}

bool RaycastTest(const Vector3f& origin, const Vector3f& unitDir, int32_t layerMask, int queryTriggerInteraction,
                 float maxDistance)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr || GetPhysicsManager() == nullptr)
        return false;
    CastFilter filter(nullptr, true, layerMask, queryTriggerInteraction);
    PxRaycastBuffer buffer;
    // eANY_HIT lets the kit stop at the first accepted hit, which need not be the nearest; only
    // its existence is returned.
    scene->raycast(ToPx(origin), ToPx(unitDir), ClampRayDistance(maxDistance), buffer, 0,
                   PxQueryFilterData(PxFilterData(), kAllActorsFiltered | PxQueryFlag::eANY_HIT), &filter);
    return buffer.hasBlock;
}

const dynamic_array<RaycastHit>& RaycastAll(const Vector3f& origin, const Vector3f& unitDir, int32_t layerMask,
                                            int queryTriggerInteraction, float maxDistance)
{
    // Gives the reference something to point at when there is no scene; nothing is ever added to
    // it.
    static dynamic_array<RaycastHit> s_None(kMemPhysics);
    PxScene* scene = GetPhysicsScene();
    PhysicsManager* manager = GetPhysicsManager();
    if (scene == nullptr || manager == nullptr)
        return s_None;
    PhysicsQueryScratch& scratch = manager->GetQueryScratch();
    scratch.results.resize_uninitialized(0);
    // rayHits is only the kit's landing area, and its current size sets the batch size; converted
    // records gather in results.
    RaycastCallback callback(scratch.rayHits.data(), PxU32(scratch.rayHits.size()), scratch.results);
    CastFilter filter(nullptr, false, layerMask, queryTriggerInteraction);
    scene->raycast(ToPx(origin), ToPx(unitDir), ClampRayDistance(maxDistance), callback, LocationFlags(*manager),
                   PxQueryFilterData(PxFilterData(), kAllActorsFiltered), &filter);
    return scratch.results;
}

bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& unitDir, RaycastHit& hit,
                 float maxDistance, int32_t layerMask, int queryTriggerInteraction)
{
    PxScene* scene = GetPhysicsScene();
    PhysicsManager* manager = GetPhysicsManager();
    // A negative or NaN distance asks for nothing; +infinity is clipped by
    // the kit to the scene.
    if (scene == nullptr || manager == nullptr || !(maxDistance >= 0))
        return false;
    const Vector3f d = point2 - point1;
    PxCapsuleGeometry capsule(radius, 0.5f * Magnitude(d));
    if (!capsule.isValid())
        return false;
    // The kit's capsule lies along x, so this builds the turn from x to d: the cross product (0,
    // -d.z, d.y) with w = |d| + d.x, then normalised. For d = (0, 2, 0) that is (0, 0, 2, 2), or
    // (0, 0, 0.707, 0.707), a quarter turn about z.
    const float w = Magnitude(d) + d.x;
    PxQuat rotation(0, 0, 1, 0);
    // When d points along -x the sum cancels to about 0 and the quaternion would vanish, so the
    // half turn about z set above is kept.
    if (!(w < 1e-4f))
    {
        rotation = PxQuat(0, -d.z, d.y, w);
        const float len = rotation.magnitude();
        if (len > 0)
            rotation = PxQuat(rotation.x / len, rotation.y / len, rotation.z / len, rotation.w / len);
    }
    const PxTransform pose(ToPx((point1 + point2) * 0.5f), rotation);
    CastFilter filter(nullptr, true, layerMask, queryTriggerInteraction);
    PxSweepBuffer buffer;
    scene->sweep(capsule, pose, ToPx(unitDir), maxDistance, buffer, LocationFlags(*manager),
                 PxQueryFilterData(PxFilterData(), kAllActorsFiltered), &filter, nullptr, 0);
    if (!buffer.hasBlock || buffer.block.shape == nullptr)
        return false;
    ConvertKitHit(buffer.block, hit);
    // A sweep has no barycentric coordinates; zeros replace whatever the caller's record held.
    hit.m_UV[0] = hit.m_UV[1] = 0;
    return true;
}

void OverlapBox(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                int queryTriggerInteraction, OverlapCollector& collector)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr || GetPhysicsManager() == nullptr)
        return;
    const PxBoxGeometry box(ToPx(halfExtents));
    if (!box.isValid())
        return;
    PostFilteredUserCollector filter(layerMask, queryTriggerInteraction, collector);
    // Required by the kit's call but left empty, as the filter accepts no hit.
    PxOverlapBufferN<1> buffer;
    scene->overlap(box, PxTransform(ToPx(centre), PxQuat(rotation.x, rotation.y, rotation.z, rotation.w)), buffer,
                   PxQueryFilterData(PxFilterData(), kAllActorsFiltered), &filter);
}
} // namespace PhysicsQuery

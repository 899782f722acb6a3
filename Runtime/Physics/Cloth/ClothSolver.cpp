/*
 * Simulates cloth as particles whose velocity is the difference between their current and previous
 * positions. ClothFabric::Cook turns a mesh into distance constraints and tethers; a KitCloth
 * holds the particles and refers to such a fabric; ClothScene runs one solve task for each awake
 * cloth. KitCloth::Simulate first accounts for the motion of the cloth's frame, then splits the
 * step into iterations that integrate, satisfy the constraints and collide, in that order.
 * Particles, constraints and spheres are in the cloth's local frame, while gravity and external
 * acceleration come in world space. A scene waits for its running tasks before cloths are removed
 * or the scene is released.
 */
#include "Runtime/Physics/Cloth/ClothSolver.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>

#include "Runtime/Threads/JobQueue.h"

using namespace physx;

namespace
{
// Live object counts, atomic so they can change and be read from different threads. Relaxed order
// is enough because no other data depends on them.
std::atomic<uint32_t> g_LiveFabrics{0};
std::atomic<uint32_t> g_LiveScenes{0};
// KitCloth::Create refuses to make cloths while this is false.
bool g_ClothFeature = false;

// Steps in a row below the sleep velocity before a cloth sleeps.
constexpr uint32_t kStepsBeforeSleep = 10;

inline Vector3f P(const ClothParticle& p)
{
    return Vector3f(p.x, p.y, p.z);
}
// Leaves invMass alone, so moving a particle never changes whether it is pinned.
inline void Set(ClothParticle& p, const Vector3f& v)
{
    p.x = v.x;
    p.y = v.y;
    p.z = v.z;
}
inline PxVec3 ToPx(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}
inline Vector3f FromPx(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Pushes the point out of a sphere; true on contact.
inline bool PushOut(Vector3f& x, const Vector3f& centre, float radius)
{
    // A point exactly on the surface is not a contact, so a sphere of radius 0 never touches
    // anything. Inside, the point moves out along its own direction: with radius 2 at the origin,
    // (0, 1, 0) becomes (0, 2, 0). At the very centre there is no direction, so it goes straight
    // up by the radius.
    const Vector3f d = x - centre;
    const float sq = SqrMagnitude(d);
    if (sq >= radius * radius)
        return false;
    const float len = std::sqrt(sq);
    x = len > 1e-12f ? centre + d * (radius / len) : centre + Vector3f(0, radius, 0);
    return true;
}
} // namespace

// ---- fabric ----
ClothFabric::~ClothFabric()
{
    g_LiveFabrics.fetch_sub(1, std::memory_order_relaxed);
}

uint32_t ClothFabric::LiveCount()
{
    return g_LiveFabrics.load(std::memory_order_relaxed);
}

void ClothFabric::release()
{
    delete this;
}

// Builds the constraint lists, which stay fixed while the cloth moves; rest lengths are the
// distances between the given points. Returns null for missing points, a missing triangle array or
// an index out of range. The caller ends the fabric with release.
ClothFabric* ClothFabric::Cook(const ClothMeshDesc& desc)
{
    if (desc.points == nullptr || desc.pointCount == 0 || (desc.triangleCount != 0 && desc.triangles == nullptr))
        return nullptr;
    // All indices are checked before anything is allocated, because the loops below index the
    // points without further tests.
    for (uint32_t i = 0; i < desc.triangleCount * 3; ++i)
        if (desc.triangles[i] >= desc.pointCount)
            return nullptr;
    ClothFabric* fabric = new ClothFabric();
    g_LiveFabrics.fetch_add(1, std::memory_order_relaxed);
    fabric->m_ParticleCount = desc.pointCount;
    // Only the direction counts, and it is used without its sign. A zero vector falls back to the
    // negative y axis.
    const Vector3f down = SqrMagnitude(desc.gravityDirection) > 0 ? Normalize(desc.gravityDirection)
                                                                   : Vector3f(0, -1, 0);

    // Edges with the triangles' third corners: an edge seen twice gets a
    // bending constraint across its two corners.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> edgeCorner;
    // Edge lengths in both directions, used for walking the mesh when tethers are measured along
    // it.
    std::vector<std::vector<std::pair<uint32_t, float>>> neighbours(desc.pointCount);
    // The first sight of an edge adds a stretch constraint, the second a bending constraint
    // between the two opposite corners. For triangles (0, 1, 2) and (2, 1, 3), edge 1-2 is first
    // stored with corner 0 and then met with corner 3, which adds a bending constraint 0-3. The
    // key is sorted, so the winding of the triangles does not matter.
    auto addEdge = [&](uint32_t a, uint32_t b, uint32_t corner) {
        const std::pair<uint32_t, uint32_t> key(std::min(a, b), std::max(a, b));
        auto it = edgeCorner.find(key);
        const float length = Magnitude(P(desc.points[a]) - P(desc.points[b]));
        if (it == edgeCorner.end())
        {
            edgeCorner.emplace(key, corner);
            // An edge of length zero has no direction and counts as lying along x, which avoids a
            // division by zero.
            const Vector3f dir = length > 0 ? (P(desc.points[b]) - P(desc.points[a])) / length : Vector3f(1, 0, 0);
            // Edges closer to the gravity direction than 45 degrees hang.
            const ClothPhaseType type = std::fabs(Dot(dir, down)) > 0.70710678f ? kClothPhaseVertical
                                                                                 : kClothPhaseHorizontal;
            fabric->m_Phases[type].push_back({key.first, key.second, length});
            neighbours[a].push_back({b, length});
            neighbours[b].push_back({a, length});
        }
        else if (it->second != corner && it->second != ~0u)
        {
            const uint32_t other = it->second;
            fabric->m_Phases[kClothPhaseBending].push_back(
                {other, corner, Magnitude(P(desc.points[other]) - P(desc.points[corner]))});
            // Marks the edge as used up, so a third triangle on it adds no further bending. A
            // repeat with the same corner is skipped by the condition above.
            it->second = ~0u;
        }
    };
    for (uint32_t t = 0; t < desc.triangleCount; ++t)
    {
        const uint32_t a = desc.triangles[t * 3], b = desc.triangles[t * 3 + 1], c = desc.triangles[t * 3 + 2];
        addEdge(a, b, c);
        addEdge(b, c, a);
        addEdge(c, a, b);
    }

    // Tethers: every particle to its nearest pinned particle, measured
    // along the mesh's edges (geodesic) or straight.
    fabric->m_TetherAnchors.resize(desc.pointCount);
    // Length 0 together with a particle being its own anchor means no tether. That stays so for
    // pinned particles, and for all particles when none is pinned.
    fabric->m_TetherLengths.assign(desc.pointCount, 0.0f);
    std::vector<float> dist(desc.pointCount, 3.4028235e38f);
    typedef std::pair<float, uint32_t> Item;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    for (uint32_t i = 0; i < desc.pointCount; ++i)
    {
        fabric->m_TetherAnchors[i] = i;
        if (desc.points[i].invMass == 0)
        {
            // Each pinned particle is a starting point at distance 0, so a single search finds the
            // nearest one for the whole mesh.
            dist[i] = 0;
            open.push({0.0f, i});
        }
    }
    if (!open.empty())
    {
        if (desc.geodesicTethers)
        {
            // Shortest-path search from the pinned particles. With 0 pinned and a chain 0-1-2 of
            // edges of length 1, particle 2 gets length 2 and anchor 0, even where the mesh is
            // folded and the straight distance is shorter.
            while (!open.empty())
            {
                const Item top = open.top();
                open.pop();
                // The queue keeps old entries when a shorter way is found; an entry longer than
                // the recorded distance is outdated.
                if (top.first > dist[top.second])
                    continue;
                for (const auto& n : neighbours[top.second])
                    if (top.first + n.second < dist[n.first])
                    {
                        dist[n.first] = top.first + n.second;
                        fabric->m_TetherAnchors[n.first] = fabric->m_TetherAnchors[top.second];
                        open.push({dist[n.first], n.first});
                    }
            }
        }
        for (uint32_t i = 0; i < desc.pointCount; ++i)
        {
            if (desc.points[i].invMass == 0)
                continue;
            if (!desc.geodesicTethers || dist[i] == 3.4028235e38f)
            {
                // Straight to the nearest pinned particle (also for parts of
                // the mesh no edge joins to a pinned one).
                float best = 3.4028235e38f;
                for (uint32_t j = 0; j < desc.pointCount; ++j)
                    if (desc.points[j].invMass == 0)
                    {
                        const float d = Magnitude(P(desc.points[i]) - P(desc.points[j]));
                        if (d < best)
                        {
                            best = d;
                            fabric->m_TetherAnchors[i] = j;
                        }
                    }
                dist[i] = best;
            }
            // The rest length of the tether, which SolveIteration multiplies by the stretch limit.
            fabric->m_TetherLengths[i] = dist[i];
        }
    }
    return fabric;
}

// ---- cloth ----
void RegisterClothFeature(PxPhysics&)
{
    g_ClothFeature = true;
}
void UnregisterClothFeature()
{
    g_ClothFeature = false;
}
bool IsClothFeatureRegistered()
{
    return g_ClothFeature;
}

// Copies as many particles as the fabric has, so the array must hold that many. The fabric is kept
// by pointer and read in each iteration, so it must outlive the cloth's steps. Previous positions
// start equal to the current ones, so the cloth starts at rest. Null comes back when the feature
// is not registered, the particles are missing or the pose is not finite.
KitCloth* KitCloth::Create(const PxTransform& pose, ClothFabric& fabric, const ClothParticle* particles,
                           uint32_t flags)
{
    if (!g_ClothFeature || particles == nullptr || !pose.isFinite())
        return nullptr;
    KitCloth* cloth = new KitCloth();
    cloth->m_Fabric = &fabric;
    cloth->m_Particles.assign(particles, particles + fabric.GetParticleCount());
    cloth->m_Previous = cloth->m_Particles;
    cloth->m_Pose = cloth->m_TargetPose = pose;
    cloth->m_ClothFlags = flags;
    return cloth;
}

// Leaving the scene first waits for a running step, so no task still uses the cloth when it is
// deleted.
void KitCloth::release()
{
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
    delete this;
}

// Hands out pointers into the live arrays. Writes take effect without a copy, but unlike
// setParticles they do not wake the cloth.
KitCloth::ParticleData KitCloth::lockParticleData()
{
    m_Locked = true;
    return ParticleData{m_Particles.data(), m_Previous.data()};
}

void KitCloth::unlockParticleData()
{
    m_Locked = false;
}

// Either array may be null to leave it as it is. Replacing only the current positions also changes
// the velocity, which is their distance from the previous ones.
void KitCloth::setParticles(const ClothParticle* current, const ClothParticle* previous)
{
    if (current != nullptr)
        std::copy(current, current + m_Particles.size(), m_Particles.begin());
    if (previous != nullptr)
        for (size_t i = 0; i < m_Previous.size(); ++i)
        {
            m_Previous[i] = previous[i];
            // The pinned state is taken from the current particles, which were updated first, so
            // both arrays agree on it.
            m_Previous[i].invMass = m_Particles[i].invMass;
        }
    m_Sleeping = false;
    m_QuietSteps = 0;
}

// Moves pose and target together, so the next step sees no frame motion: the particles keep their
// local positions and jump along.
void KitCloth::setGlobalPose(const PxTransform& pose)
{
    m_Pose = m_TargetPose = pose;
}

// Only a pose that differs wakes the cloth, so setting the same target each frame lets it fall
// asleep. The pose itself catches up in Simulate.
void KitCloth::setTargetPose(const PxTransform& pose)
{
    if (!(pose.p == m_TargetPose.p) || pose.q.x != m_TargetPose.q.x || pose.q.y != m_TargetPose.q.y ||
        pose.q.z != m_TargetPose.q.z || pose.q.w != m_TargetPose.q.w)
        wakeUp();
    m_TargetPose = pose;
}

void KitCloth::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    m_ActorFlags = value ? (m_ActorFlags | flag) : (m_ActorFlags & ~uint32_t(flag));
}

void KitCloth::setClothFlag(ClothFlag::Enum flag, bool value)
{
    m_ClothFlags = value ? (m_ClothFlags | flag) : (m_ClothFlags & ~uint32_t(flag));
}

// A record is four numbers: three particle indices and a row in the weights. The weights are
// stored first because the records are checked against their count. Null indices remove all
// virtual particles.
void KitCloth::setVirtualParticles(uint32_t count, const uint32_t* indices, uint32_t weightCount,
                                   const Vector3f* weights)
{
    m_VirtualWeights.assign(weights, weights + (weights != nullptr ? weightCount : 0));
    m_VirtualParticles.clear();
    if (indices == nullptr)
        return;
    // Records naming a particle or weight row that does not exist are
    // dropped here, so the solver never reads past its arrays.
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t* r = indices + i * 4;
        if (r[0] < m_Particles.size() && r[1] < m_Particles.size() && r[2] < m_Particles.size() &&
            r[3] < m_VirtualWeights.size())
            m_VirtualParticles.insert(m_VirtualParticles.end(), r, r + 4);
    }
}

// Null removes the constraints; otherwise there must be one sphere for each particle. Only a
// changed centre wakes the cloth, while a new radius is stored without waking it.
void KitCloth::setMotionConstraints(const ClothSphere* constraints)
{
    if (constraints == nullptr)
    {
        m_Motion.clear();
        return;
    }
    if (m_Motion.size() == m_Particles.size())
    {
        // A moved constraint wakes the cloth.
        for (size_t i = 0; i < m_Motion.size(); ++i)
            if (m_Motion[i].x != constraints[i].x || m_Motion[i].y != constraints[i].y ||
                m_Motion[i].z != constraints[i].z)
            {
                wakeUp();
                break;
            }
    }
    m_Motion.assign(constraints, constraints + m_Particles.size());
}

bool KitCloth::getMotionConstraints(ClothSphere* out) const
{
    if (m_Motion.empty() || out == nullptr)
        return false;
    std::copy(m_Motion.begin(), m_Motion.end(), out);
    return true;
}

void KitCloth::setSeparationConstraints(const ClothSphere* constraints)
{
    if (constraints == nullptr)
        m_Separation.clear();
    else
        m_Separation.assign(constraints, constraints + m_Particles.size());
}

// Replaces the whole set, and a null pointer empties it. Capsules refer to these spheres by index,
// so a new order also changes the capsules.
void KitCloth::setCollisionSpheres(const ClothSphere* spheres, uint32_t count)
{
    m_Spheres.assign(spheres, spheres + (spheres != nullptr ? count : 0));
}

// Stores the two sphere indices as a flat pair. They are checked in Collide rather than here, so a
// capsule may be added before its spheres.
void KitCloth::addCollisionCapsule(uint32_t first, uint32_t second)
{
    m_Capsules.push_back(first);
    m_Capsules.push_back(second);
}

// The factor scales the box about its centre. An extent from 0 to 4 with inflation 1.5 has centre
// 2 and half size 3, which gives -1 to 5. Without particles the box is a single point at the pose.
PxBounds3 KitCloth::getWorldBounds(float inflation) const
{
    PxBounds3 b;
    if (m_Particles.empty())
    {
        b.minimum = b.maximum = m_Pose.p;
        return b;
    }
    // Starts inside out, so the first particle sets both corners.
    Vector3f lo(3.4028235e38f, 3.4028235e38f, 3.4028235e38f), hi = lo * -1.0f;
    for (const ClothParticle& p : m_Particles)
    {
        const Vector3f w = FromPx(m_Pose.transform(PxVec3(p.x, p.y, p.z)));
        lo = Min(lo, w);
        hi = Max(hi, w);
    }
    const Vector3f centre = (lo + hi) * 0.5f, half = (hi - lo) * (0.5f * inflation);
    b.minimum = ToPx(centre - half);
    b.maximum = ToPx(centre + half);
    return b;
}

void KitCloth::wakeUp()
{
    m_Sleeping = false;
    m_QuietSteps = 0;
}

// Runs on a job thread for a single cloth and touches only that cloth and its fabric. A time of
// zero or less changes nothing, not even the count of quiet steps.
void KitCloth::Simulate(float dt, const Vector3f& gravity)
{
    if (dt <= 0 || m_Particles.empty())
        return;
    // The frame's motion: with inertia 1 the particles keep their world
    // place (and velocity) while the frame moves under them.
    if (m_Teleported)
    {
        // The first step after joining a scene jumps to the target, so the distance to a far-off
        // starting pose does not throw the particles about.
        m_Pose = m_TargetPose;
        m_Teleported = false;
    }
    else
    {
        // Maps old local coordinates to the new local ones of the same world point. If the frame
        // moves by 1 along x, a particle at local 0 maps to -1. Inertia 1 puts it there and so
        // holds its world place, 0.5 gives -0.5, and 0 leaves it at 0, carried along by the frame.
        const PxTransform toTarget = m_TargetPose.getInverse() * m_Pose;
        const bool moved = !(toTarget.p == PxVec3(0, 0, 0)) || toTarget.q.w < 1.0f;
        if (moved)
        {
            auto drag = [&](ClothParticle& p) {
                const Vector3f local = P(p);
                const Vector3f kept = FromPx(toTarget.transform(ToPx(local)));
                Set(p, local + Scale(kept - local, m_LinearInertia));
            };
            // Pinned particles are left out and so travel with the frame.
            for (ClothParticle& p : m_Particles)
                if (p.invMass > 0)
                    drag(p);
            // The previous positions get the same treatment; otherwise the shift itself would be
            // read as velocity in the next iteration.
            for (size_t i = 0; i < m_Previous.size(); ++i)
                if (m_Particles[i].invMass > 0)
                    drag(m_Previous[i]);
        }
        m_Pose = m_TargetPose;
    }

    // Particles are in local coordinates, so world accelerations are rotated into the frame. The
    // actor flag switches off only the scene's gravity, not the external acceleration.
    Vector3f acceleration = FromPx(m_Pose.q.rotateInv(ToPx(m_ExternalAcceleration)));
    if ((m_ActorFlags & PxActorFlag::eDISABLE_GRAVITY) == 0)
        acceleration = acceleration + FromPx(m_Pose.q.rotateInv(ToPx(gravity)));
    const float frequency = std::max(m_SolverFrequency, 1.0f);
    // Rounds up, so an iteration is not longer than the solver frequency asks for: 0.02 s at 120
    // is 2.4 and gives 3 iterations. The small subtraction keeps rounding noise from adding one,
    // so 1/60 s at 120 stays at 2.
    const int iterations = std::max(1, int(std::ceil(dt * frequency - 1e-4f)));
    const float h = dt / float(iterations);
    // Scaling the exponent by the iteration time makes damping independent of the iteration count.
    // Damping 0.2 with h = 1/120 keeps about 0.894 of the velocity, and after two iterations 0.8.
    const float d = std::clamp(m_Damping.x, 0.0f, 1.0f);
    // Damping is given per sixtieth of a second.
    const float keep = d >= 1 ? 0.0f : std::pow(1.0f - d, h * 60.0f);
    for (int i = 0; i < iterations; ++i)
        SolveIteration(h, acceleration, keep);

    // The speed is taken from the last iteration alone. A single particle at or above the sleep
    // velocity sets the count back to zero, so the whole cloth has to be quiet for the required
    // number of steps in a row.
    float fastest = 0;
    for (size_t i = 0; i < m_Particles.size(); ++i)
        fastest = std::max(fastest, Magnitude(P(m_Particles[i]) - P(m_Previous[i])) / h);
    m_QuietSteps = fastest < m_SleepVelocity ? m_QuietSteps + 1 : 0;
    if (m_QuietSteps >= kStepsBeforeSleep)
        m_Sleeping = true;
    ++m_StepCount;
}

// Each stage works on the positions left by the one before, so the later stages have the last
// word: motion constraints override stretching and tethers, and collision comes at the end.
void KitCloth::SolveIteration(float h, const Vector3f& acceleration, float keep)
{
    const size_t n = m_Particles.size();
    // Acceleration times the squared time is the change of position for one iteration, as velocity
    // is not stored separately.
    const Vector3f step = acceleration * (h * h);
    for (size_t i = 0; i < n; ++i)
    {
        ClothParticle& p = m_Particles[i];
        if (p.invMass <= 0)
        {
            // Pinned particles are not integrated, and resetting their history keeps old motion
            // from piling up as velocity.
            m_Previous[i] = p;
            continue;
        }
        const Vector3f x = P(p);
        const Vector3f v = (x - P(m_Previous[i])) * keep;
        // The old position is saved before the particle moves. A particle at 1 that was at 0.9
        // goes on to 1.1 when there is no damping and no acceleration.
        Set(m_Previous[i], x);
        Set(p, x + v + step);
    }

    static const ClothPhaseType kOrder[] = {kClothPhaseVertical, kClothPhaseHorizontal, kClothPhaseShearing,
                                            kClothPhaseBending};
    for (ClothPhaseType type : kOrder)
    {
        const float k = std::clamp(m_StretchConfigs[type].stiffness * m_StretchConfigs[type].stiffnessMultiplier,
                                   0.0f, 1.0f);
        if (k <= 0)
            continue;
        // Corrections are applied at once and seen by the next constraint, so the order of the
        // phases and of their entries affects the result.
        for (const ClothDistanceConstraint& c : m_Fabric->GetPhase(type))
        {
            ClothParticle& a = m_Particles[c.a];
            ClothParticle& b = m_Particles[c.b];
            // The sum is zero when both ends are pinned; there is nothing to move, and the
            // division below would fail.
            const float w = a.invMass + b.invMass;
            if (w <= 0)
                continue;
            const Vector3f delta = P(b) - P(a);
            const float len = Magnitude(delta);
            if (len < 1e-12f)
                continue;
            // Shares the error by inverse mass. With rest length 1, actual length 1.5, stiffness 1
            // and equal masses, each end moves 0.25; if one end is pinned, the other moves the
            // full 0.5.
            const Vector3f corr = delta * ((len - c.restLength) / len * k / w);
            Set(a, P(a) + corr * a.invMass);
            Set(b, P(b) - corr * b.invMass);
        }
    }

    if (m_Tether.stiffness > 0)
    {
        const std::vector<uint32_t>& anchors = m_Fabric->GetTetherAnchors();
        const std::vector<float>& lengths = m_Fabric->GetTetherLengths();
        for (size_t i = 0; i < n; ++i)
        {
            // Skips particles that are their own anchor, which is how Cook marks the absence of a
            // tether.
            if (anchors[i] == i || m_Particles[i].invMass <= 0)
                continue;
            // Pulls only when the particle is beyond the limit, and moves the particle but not its
            // anchor. With length 2 and stretch limit 1.1 the limit is 2.2; at distance 2.75 and
            // stiffness 1 the particle moves back by 0.55.
            const Vector3f delta = P(m_Particles[i]) - P(m_Particles[anchors[i]]);
            const float len = Magnitude(delta), limit = lengths[i] * m_Tether.stretchLimit;
            if (len > limit && len > 1e-12f)
                Set(m_Particles[i], P(m_Particles[i]) - delta * ((1 - limit / len) * m_Tether.stiffness));
        }
    }

    if (m_Motion.size() == n)
        for (size_t i = 0; i < n; ++i)
        {
            // Pinned particles are not skipped here: a radius of 0 puts any particle exactly on
            // its centre, so moving the centres moves the pinned ones too. Within a positive
            // radius the particle is free.
            const ClothSphere& s = m_Motion[i];
            const Vector3f c(s.x, s.y, s.z), delta = P(m_Particles[i]) - c;
            const float len = Magnitude(delta);
            if (s.radius <= 0)
                Set(m_Particles[i], c);
            else if (len > s.radius)
                Set(m_Particles[i], c + delta * (s.radius / len));
        }
    if (m_Separation.size() == n)
        for (size_t i = 0; i < n; ++i)
        {
            if (m_Particles[i].invMass <= 0)
                continue;
            // The reverse of the motion constraint: the particle is kept outside its sphere.
            Vector3f x = P(m_Particles[i]);
            const ClothSphere& s = m_Separation[i];
            if (PushOut(x, Vector3f(s.x, s.y, s.z), s.radius))
                Set(m_Particles[i], x);
        }
    Collide(std::clamp(m_Friction, 0.0f, 1.0f));
}

// Pushes free particles and then the virtual ones out of the spheres and capsules. Capsules are
// built from the spheres, so without spheres there is nothing to test.
void KitCloth::Collide(float friction)
{
    if (m_Spheres.empty())
        return;
    const uint32_t sphereCount = uint32_t(m_Spheres.size());
    // Moves the point in place, so each shape sees the result of the ones before it. The return
    // value tells whether any of them touched it.
    auto collidePoint = [&](Vector3f& x) {
        bool contact = false;
        for (const ClothSphere& s : m_Spheres)
            contact |= PushOut(x, Vector3f(s.x, s.y, s.z), s.radius);
        for (size_t c = 0; c + 1 < m_Capsules.size(); c += 2)
        {
            // A pair naming a sphere that is not in the current set is passed over.
            if (m_Capsules[c] >= sphereCount || m_Capsules[c + 1] >= sphereCount)
                continue;
            const ClothSphere& s0 = m_Spheres[m_Capsules[c]];
            const ClothSphere& s1 = m_Spheres[m_Capsules[c + 1]];
            const Vector3f a(s0.x, s0.y, s0.z), b(s1.x, s1.y, s1.z), ab = b - a;
            const float sq = SqrMagnitude(ab);
            // The nearest place on the axis, from 0 at the first sphere to 1 at the second. The
            // radius is blended the same way: halfway between radii 1 and 2 it is 1.5. Two spheres
            // at the same place give 0, which avoids a division by zero.
            const float t = sq > 0 ? std::clamp(Dot(x - a, ab) / sq, 0.0f, 1.0f) : 0.0f;
            contact |= PushOut(x, a + ab * t, s0.radius + (s1.radius - s0.radius) * t);
        }
        return contact;
    };
    for (size_t i = 0; i < m_Particles.size(); ++i)
    {
        if (m_Particles[i].invMass <= 0)
            continue;
        Vector3f x = P(m_Particles[i]);
        if (!collidePoint(x))
            continue;
        // Friction takes away part of the motion along the surface.
        const Vector3f prev = P(m_Previous[i]);
        Set(m_Particles[i], x);
        // Moving the previous position towards the new one shortens the next velocity. With
        // friction 0.5, a previous position of 0 and a new one of 1, it becomes 0.5 and half the
        // motion remains; friction 1 stops the particle.
        Set(m_Previous[i], prev + (x - prev) * friction);
    }
    for (size_t v = 0; v + 4 <= m_VirtualParticles.size(); v += 4)
    {
        const uint32_t i0 = m_VirtualParticles[v], i1 = m_VirtualParticles[v + 1], i2 = m_VirtualParticles[v + 2];
        const Vector3f w = m_VirtualWeights[m_VirtualParticles[v + 3]];
        // A virtual particle is a weighted point between three real ones, which lets contacts be
        // found between the particles.
        const Vector3f centre = P(m_Particles[i0]) * w.x + P(m_Particles[i1]) * w.y + P(m_Particles[i2]) * w.z;
        Vector3f moved = centre;
        if (!collidePoint(moved))
            continue;
        const float norm = w.x * w.x + w.y * w.y + w.z * w.z;
        if (norm <= 0)
            continue;
        // Dividing by the sum of squared weights makes the point itself move by the full push.
        // With three weights of 1/3 the sum is 1/3, so a push of 0.3 becomes 0.9, and each
        // particle moves 0.9 / 3 = 0.3. Pinned particles keep their place, and the point then
        // moves less.
        const Vector3f corr = (moved - centre) / norm;
        const uint32_t ids[3] = {i0, i1, i2};
        const float ws[3] = {w.x, w.y, w.z};
        for (int k = 0; k < 3; ++k)
            if (m_Particles[ids[k]].invMass > 0)
                Set(m_Particles[ids[k]], P(m_Particles[ids[k]]) + corr * ws[k]);
    }
}

// ---- scene ----
class ClothScene::SolveTask final : public PxLightCpuTask
{
public:
    void run() override { cloth->Simulate(dt, gravity); }
    const char* getName() const override { return "Cloth Solve"; }
    // Signals the completion task first and lowers the running count last, because a count of zero
    // lets the scene refill or delete its tasks.
    void release() override
    {
        // Nothing of the task is touched once the scene counts it done.
        ClothScene* owner = scene;
        PxLightCpuTask::release();
        owner->m_Running.fetch_sub(1, std::memory_order_acq_rel);
    }
    KitCloth* cloth = nullptr;
    ClothScene* scene = nullptr;
    float dt = 0;
    Vector3f gravity;
};

ClothScene::ClothScene(const Vector3f& gravity, PxCpuDispatcher* dispatcher)
    : m_Gravity(gravity), m_TaskManager(dispatcher)
{
    g_LiveScenes.fetch_add(1, std::memory_order_relaxed);
}

// The tasks are reused from step to step and freed only here; release has waited for them before
// it deletes the scene.
ClothScene::~ClothScene()
{
    for (SolveTask* t : m_Tasks)
        delete t;
    g_LiveScenes.fetch_sub(1, std::memory_order_relaxed);
}

uint32_t ClothScene::LiveCount()
{
    return g_LiveScenes.load(std::memory_order_relaxed);
}

ClothScene* ClothScene::Create(const Vector3f& gravity, PxCpuDispatcher* dispatcher)
{
    return new ClothScene(gravity, dispatcher);
}

// Cloths are detached rather than deleted. Clearing their scene pointer keeps a later
// KitCloth::release from calling into a scene that is gone.
void ClothScene::release()
{
    fetchResults(true);
    for (KitCloth* c : m_Cloths)
        c->m_Scene = nullptr;
    m_Cloths.clear();
    delete this;
}

// A cloth is in one scene at a time, so it leaves its old one first. Adding it again to the same
// scene changes nothing, and in particular does not count as a jump.
void ClothScene::addActor(KitCloth& cloth)
{
    if (cloth.m_Scene == this)
        return;
    if (cloth.m_Scene != nullptr)
        cloth.m_Scene->removeActor(cloth);
    cloth.m_Scene = this;
    cloth.m_Teleported = true;
    m_Cloths.push_back(&cloth);
}

void ClothScene::removeActor(KitCloth& cloth)
{
    if (cloth.m_Scene != this)
        return;
    // Waits for the running step, since one of its tasks may be working on this cloth.
    fetchResults(true);
    m_Cloths.erase(std::remove(m_Cloths.begin(), m_Cloths.end(), &cloth), m_Cloths.end());
    cloth.m_Scene = nullptr;
}

// Writes at most size pointers and returns how many it wrote, in the order in which the cloths
// were added.
uint32_t ClothScene::getCloths(KitCloth** buffer, uint32_t size) const
{
    const uint32_t n = std::min(size, uint32_t(m_Cloths.size()));
    std::copy(m_Cloths.begin(), m_Cloths.begin() + n, buffer);
    return n;
}

// Starts the solves and returns without waiting; the caller learns of the end through the
// completion task or fetchResults. With no cloth awake no task starts, and the completion task
// depends only on the caller's own reference.
void ClothScene::simulate(float dt, PxBaseTask* completionTask)
{
    fetchResults(true);
    std::vector<KitCloth*> awake;
    for (KitCloth* c : m_Cloths)
        if (!c->isSleeping())
            awake.push_back(c);
    while (m_Tasks.size() < awake.size())
        m_Tasks.push_back(new SolveTask());
    // Set before any task can run, because each one lowers the count as it finishes.
    m_Running.store(int32_t(awake.size()), std::memory_order_release);
    for (size_t i = 0; i < awake.size(); ++i)
    {
        SolveTask& t = *m_Tasks[i];
        t.cloth = awake[i];
        t.scene = this;
        t.dt = dt;
        t.gravity = m_Gravity;
        t.setContinuation(m_TaskManager, completionTask);
    }
    // Every continuation reference is taken before the first task can end.
    for (size_t i = 0; i < awake.size(); ++i)
        m_Tasks[i]->removeReference();
    ++m_StepCount;
}

// Returns true once no solve is running. When blocking, the waiting thread runs queued jobs
// itself, so the step goes on even if the other job threads are busy, and gives up its time slice
// when there is no job to take. Without blocking it returns false while solves are still running.
bool ClothScene::fetchResults(bool block)
{
    while (m_Running.load(std::memory_order_acquire) > 0)
    {
        if (!block)
            return false;
        if (!ExecuteOneJob())
            sched_yield();
    }
    return true;
}

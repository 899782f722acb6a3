/*
 * Simulates a skinned mesh's vertices as cloth. Create welds the mesh into particles and builds
 * the kit cloth; from then on each push of skinned vertices through SetSkinnedVertices supplies
 * the pose, the limits and the collider spheres, and WriteBackResults later puts the simulated
 * positions and normals into the same buffers. LateUpdate adds wind and drag and advances the fade
 * between skin and simulation. Particles live in the root's frame without its scale, so scale is
 * applied to positions and distances by hand. The setters store a checked value and pass it on if
 * a kit cloth exists, which lets Create replay them through ApplyParameters.
 */
#include "Runtime/Physics/Cloth/Cloth.h"

// Sections: lock and random generator; construction and settings; set-up
// from the skinned mesh; colliders; the push and the write-back; per-frame
// update and life cycle.

#include <cmath>
#include <cstring>
#include <mutex>

#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Physics/Cloth/ClothModule.h"
#include "Runtime/Physics/ClothInterface.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace physx;

IMPLEMENT_OBJECT_SERIALIZE(Zazav::Cloth)

// ---- lock and random generator ----
namespace
{
// A function-local static is built on first use, so the lock is ready whatever the order of static
// initialisation. It is recursive because a thread that holds it through LockCloth may destroy a
// cloth, whose destructor takes it again.
std::recursive_mutex& ClothMutex()
{
    static std::recursive_mutex m;
    return m;
}

// State of a xorshift generator with four words. It must not become all zero, since every draw
// would then be 0.
uint32_t g_Random[4];
uint64_t g_RandomDraws = 0;

// The largest finite float, used as the mark for "no limit". Distances are compared with it before
// they are scaled, so the mark itself is never multiplied by the scale.
constexpr float kUnconstrained = 3.4028235e38f;

// Seeds the generator during static initialisation, so draws made before an explicit
// SeedClothRandom don't run on the zeroed state.
struct ClothRandomSeeder
{
    ClothRandomSeeder() { SeedClothRandom(); }
} g_Seeder;

// Turns an instance id into a typed pointer. An id that finds nothing or finds another type gives
// null, so callers treat both as an absent object.
template <class T> T* Resolve(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

// Reads a vector from an interleaved vertex buffer, with the stride in bytes. Both factors are
// widened first, so a large index times the stride doesn't wrap at 32 bits.
inline const Vector3f& At(const uint8_t* base, int stride, uint32_t index)
{
    return *reinterpret_cast<const Vector3f*>(base + size_t(index) * size_t(stride));
}

// Writes just the vector's own bytes, leaving the other channels of an interleaved vertex as they
// were.
inline void Store(uint8_t* base, int stride, uint32_t index, const Vector3f& v)
{
    std::memcpy(base + size_t(index) * size_t(stride), &v, sizeof(Vector3f));
}

// The shared range check of the setters: an error (no context) and the bound.
float CheckUnit(float value)
{
    if (value < 0)
    {
        LogErrorF("%s", "value must be greater than or equal to 0");
        return 0;
    }
    if (value > 1)
    {
        LogErrorF("%s", "value must be smaller than or equal to 1");
        return 1;
    }
    return value;
}

// As CheckUnit, but without an upper bound.
float CheckNonNegative(float value)
{
    if (value < 0)
    {
        LogErrorF("%s", "value must be greater than or equal to 0");
        return 0;
    }
    return value;
}
} // namespace

// Every call needs a matching UnlockCloth on the same thread; nested calls are allowed and must be
// undone the same number of times.
void LockCloth()
{
    ClothMutex().lock();
}

void UnlockCloth()
{
    ClothMutex().unlock();
}

// Puts the generator back to a fixed start, so a run can be repeated draw for draw. The words
// follow from 1: the second is 1812433253 * 1 + 1 = 1812433254, and so on, wrapping at 32 bits.
void SeedClothRandom()
{
    g_Random[0] = 1;
    for (int i = 0; i < 3; ++i)
        g_Random[i + 1] = 1812433253u * g_Random[i] + 1u;
    g_RandomDraws = 0;
}

// One xorshift step, giving a value from 0 to 1 with both ends possible. On the first draw after
// seeding, the first word is 1, so t = 1 ^ 2048 = 2049, and t ^ (t >> 8) = 2057 is mixed into the
// last word.
float NextClothRandom()
{
    const uint32_t t = g_Random[0] ^ (g_Random[0] << 11);
    g_Random[0] = g_Random[1];
    g_Random[1] = g_Random[2];
    g_Random[2] = g_Random[3];
    g_Random[3] = g_Random[3] ^ (g_Random[3] >> 19) ^ t ^ (t >> 8);
    ++g_RandomDraws;
    // The low 23 bits have a maximum of 8388607, the divisor, so the result can reach exactly 1.
    return float(g_Random[3] & 0x7FFFFFu) / 8388607.0f;
}

uint64_t GetClothRandomDrawCount()
{
    return g_RandomDraws;
}

// ---- construction and settings ----
namespace Zazav
{
Cloth::Cloth(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Coefficients(kMemPhysics), m_CapsuleColliders(kMemPhysics),
      m_SphereColliders(kMemPhysics), sphereColliderIds(kMemPhysics), collisionSpheres(kMemPhysics),
      vertexToParticle(kMemPhysics), triangles(kMemPhysics), particlePositions(kMemPhysics),
      particleNormals(kMemPhysics)
{
}

Cloth::~Cloth()
{
    // Held for the whole teardown, so code that works under LockCloth on another thread doesn't
    // meet a half destroyed cloth.
    std::lock_guard<std::recursive_mutex> lock(ClothMutex());
    m_LateNode.Unlink();
    Destroy();
    DetachClothRenderer(*this);
}

// Sets the members alone and tells the kit nothing; ApplyParameters has to follow for a living kit
// cloth to see them. Coefficients and collider lists are left alone.
void Cloth::SetDefaults()
{
    m_StretchingStiffness = 1;
    m_BendingStiffness = 0;
    m_UseTethers = true;
    m_UseGravity = true;
    m_Damping = 0;
    m_ExternalAcceleration = Vector3f(0, 0, 0);
    m_RandomAcceleration = Vector3f(0, 0, 0);
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1;
    m_Friction = 0.5f;
    m_CollisionMassScale = 0;
    m_UseContinuousCollision = true;
    m_UseVirtualParticles = true;
    m_SolverFrequency = 120;
    m_SleepThreshold = 0.1f;
}

void Cloth::Reset()
{
    Behaviour::Reset();
    SetDefaults();
}

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = CheckUnit(value);
    if (kitCloth == nullptr)
        return;
    // The config is read, changed and written back, so its other fields keep their values.
    ClothStretchConfig c = kitCloth->getStretchConfig(kClothPhaseBending);
    c.stiffness = m_BendingStiffness;
    kitCloth->setStretchConfig(kClothPhaseBending, c);
}

void Cloth::SetStretchingStiffness(float value)
{
    if (value <= 0)
    {
        // Stored as 0, not as a small positive value.
        LogErrorF("%s", "value must be greater than 0");
        value = 0;
    }
    else if (value > 1)
    {
        LogErrorF("%s", "value must be smaller than or equal to 1");
        value = 1;
    }
    m_StretchingStiffness = value;
    if (kitCloth == nullptr)
        return;
    // Stretching acts along both the vertical and the horizontal phase, so both get the same
    // stiffness. Bending has a phase and a setter of its own.
    for (ClothPhaseType type : {kClothPhaseVertical, kClothPhaseHorizontal})
    {
        ClothStretchConfig c = kitCloth->getStretchConfig(type);
        c.stiffness = value;
        kitCloth->setStretchConfig(type, c);
    }
}

// Tethers hold free particles within reach of fixed ones, so they are given stiffness only when
// the setting is on and at least one particle is fixed. hasFixedParticles must therefore be
// settled before this runs.
void Cloth::UpdateTethers()
{
    if (kitCloth == nullptr)
        return;
    ClothTetherConfig c;
    c.stiffness = m_UseTethers && hasFixedParticles ? 1.0f : 0.0f;
    c.stretchLimit = 1;
    kitCloth->setTetherConfig(c);
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    UpdateTethers();
}

void Cloth::SetDamping(float value)
{
    m_Damping = CheckUnit(value);
    if (kitCloth != nullptr)
        kitCloth->setDampingCoefficient(Vector3f(m_Damping, m_Damping, m_Damping));
}

void Cloth::SetFriction(float value)
{
    m_Friction = CheckUnit(value);
    if (kitCloth != nullptr)
        kitCloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = CheckNonNegative(value);
    if (kitCloth != nullptr)
        kitCloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (kitCloth == nullptr)
        return;
    // One set of equal weights puts a virtual particle at the centroid of its triangle.
    const Vector3f weights(1.0f / 3, 1.0f / 3, 1.0f / 3);
    if (!value)
    {
        // A count of 0 removes the virtual particles set earlier.
        kitCloth->setVirtualParticles(0, nullptr, 1, &weights);
        return;
    }
    // One record of four numbers per triangle: its three particle indices, then the index of the
    // weight set, which is 0 as there is one set. Triangle (5, 6, 9) becomes 5, 6, 9, 0.
    const uint32_t count = uint32_t(triangles.size() / 3);
    dynamic_array<uint32_t> records(kMemTempAlloc);
    records.resize_uninitialized(size_t(count) * 4);
    for (uint32_t t = 0; t < count; ++t)
    {
        records[t * 4] = triangles[t * 3];
        records[t * 4 + 1] = triangles[t * 3 + 1];
        records[t * 4 + 2] = triangles[t * 3 + 2];
        records[t * 4 + 3] = 0;
    }
    kitCloth->setVirtualParticles(count, records.data(), 1, &weights);
}

void Cloth::SetSolverFrequency(float value)
{
    if (value < 1)
    {
        LogErrorF("%s", "value must be greater than or equal to 1");
        value = 1;
    }
    m_SolverFrequency = value;
    if (kitCloth != nullptr)
        kitCloth->setSolverFrequency(value);
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = CheckNonNegative(value);
    if (kitCloth != nullptr)
        kitCloth->setSleepLinearVelocity(m_SleepThreshold);
}

// Replays every stored setting through its setter. This clamps values that came from loading and,
// if a kit cloth exists, hands them to it; without one, just the clamping takes effect.
void Cloth::ApplyParameters()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    // The kit's flag disables gravity, hence the negation.
    if (kitCloth != nullptr)
        kitCloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    SetDamping(m_Damping);
    if (kitCloth != nullptr)
    {
        const float s = m_WorldAccelerationScale;
        kitCloth->setLinearInertiaScale(Vector3f(s, s, s));
        kitCloth->setAngularInertiaScale(Vector3f(s, s, s));
    }
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    if (kitCloth != nullptr)
        kitCloth->setClothFlag(ClothFlag::eSWEPT_CONTACT, m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
}

// ---- set-up from the skinned mesh ----
SkinnedMeshRenderer* Cloth::GetSkinnedRenderer() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<SkinnedMeshRenderer>() : nullptr;
}

// The frame the cloth is simulated in: the renderer's root bone, or the object's own transform
// when there is no renderer. May be null, which callers check.
Transform* Cloth::GetRootTransform() const
{
    SkinnedMeshRenderer* r = GetSkinnedRenderer();
    if (r != nullptr)
        return r->GetActualRootBone();
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->GetTransform() : nullptr;
}

// Stores the kit's box as centre and half size: a range from -1 to 3 on one axis gives centre 1
// and extent 2.
void Cloth::UpdateBounds()
{
    if (kitCloth == nullptr)
        return;
    const PxBounds3 b = kitCloth->getWorldBounds(1);
    boundsCenter = Vector3f((b.minimum.x + b.maximum.x) * 0.5f, (b.minimum.y + b.maximum.y) * 0.5f,
                              (b.minimum.z + b.maximum.z) * 0.5f);
    boundsExtents = Vector3f((b.maximum.x - b.minimum.x) * 0.5f, (b.maximum.y - b.minimum.y) * 0.5f,
                               (b.maximum.z - b.minimum.z) * 0.5f);
}

// Builds the kit cloth from the renderer's current mesh, and does nothing if one exists. It can
// stop at several points with kitCloth still null; the first pushes after that may try again,
// depending on which counts were already stored.
void Cloth::Create()
{
    if (kitCloth != nullptr)
        return;
    // No kit cloth is left to release; the renderer's link is kept (it is
    // made again below), since a retry runs from inside the renderers' push
    // while that link's vertex array is the pushed buffer.
    particleCount = 0;
    // With the count at 0, an early exit leaves it different from that of a mesh with vertices,
    // which makes SetSkinnedVertices call Create again at the next push.
    meshVertexCount = 0;
    SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
    if (renderer == nullptr)
    {
        Destroy();
        LogErrorObjectF(GetInstanceID(), "%s", "Cannot initialize Cloth: Missing SkinnedMeshRenderer component");
        return;
    }
    // Linked before the mesh and scale checks, so the renderer keeps pushing after a failure and a
    // later push can finish the set-up.
    AttachClothRenderer(*this, *renderer);
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr)
        return;
    Transform* root = GetRootTransform();
    if (root == nullptr)
        return;
    // A zero scale would collapse all particles into one point, leaving nothing to cook.
    if (Magnitude(root->GetWorldScaleLossy()) < 1.1920929e-7f)
    {
        LogWarningObjectF(GetInstanceID(), "%s", "Cannot initialise Cloth: scale is zero!");
        return;
    }
    // Starts the drag in LateUpdate from the present position, so the first update doesn't see a
    // jump from an old one.
    previousRootPosition = root->GetPosition();

    // Coefficients are per particle and mean nothing on another mesh. They are dropped only if the
    // earlier mesh still resolves and differs; when the earlier id finds no mesh, as may happen
    // after loading, they are kept.
    if (Resolve<Mesh>(meshId) != nullptr && meshId != mesh->GetInstanceID())
        m_Coefficients.clear();
    meshId = mesh->GetInstanceID();

    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    dynamic_array<uint16_t> remap(kMemTempAlloc);
    // An empty mesh skips the extraction and goes on with no particles, which ends at the test for
    // free particles below.
    if (mesh->GetVertexCount() != 0 && !ExtractCollisionMeshData(*mesh, positions, indices, remap))
    {
        LogErrorObjectF(GetInstanceID(), "%s", "Cannot initialize Cloth: Unable to extract collision mesh");
        return;
    }
    particlePositions.assign(positions.begin(), positions.end());
    triangles.assign(indices.begin(), indices.end());
    vertexToParticle.assign(remap.begin(), remap.end());
    particleCount = uint32_t(particlePositions.size());
    meshVertexCount = uint32_t(vertexToParticle.size());

    // Degenerate triangles: the last one takes the place, which is looked
    // at again.
    for (size_t t = 0; t * 3 < triangles.size();)
    {
        // Vertices that share a particle can give a triangle the same index twice; it then has no
        // area.
        const uint16_t a = triangles[t * 3], b = triangles[t * 3 + 1], c = triangles[t * 3 + 2];
        if (a != b && b != c && a != c)
        {
            ++t;
            continue;
        }
        // With triangles 0, 1, 2 and 1 degenerate, 2 moves into place 1, the count drops to 2 and
        // place 1 is tested again. A degenerate last triangle is copied onto itself and cut off.
        const size_t last = triangles.size() / 3 - 1;
        for (int k = 0; k < 3; ++k)
            triangles[t * 3 + k] = triangles[last * 3 + k];
        triangles.resize_uninitialized(last * 3);
    }
    ComputeNormals();

    ICloth* module = GetICloth();
    ClothScene* scene = module != nullptr ? module->GetClothScene() : nullptr;
    if (scene == nullptr)
        return;
    clothScene = scene;
    const Quaternionf rootRotation = root->GetRotation();
    // Particles are in the root's frame, so world gravity is turned by the inverse rotation. With
    // the root turned 90 degrees about z, gravity (0, -10, 0) becomes (-10, 0, 0).
    const Vector3f gravityDirection = RotateVectorByQuat(Conjugate(rootRotation), scene->getGravity());

    // Resizing keeps the coefficients already there and leaves added ones uninitialised, so the
    // loop fills from the old count on. If the array shrinks, the loop doesn't run.
    const size_t oldCount = m_Coefficients.size();
    m_Coefficients.resize_uninitialized(particleCount);
    for (size_t i = oldCount; i < m_Coefficients.size(); ++i)
        m_Coefficients[i] = ClothConstrainCoefficients();
    hasFixedParticles = false;

    // The kit's pose holds position and rotation but no scale, so the root's scale is built into
    // the rest shape here.
    Matrix3x3f scale;
    root->GetWorldScaleMatrix(scale);
    for (Vector3f& p : particlePositions)
        p = scale.MultiplyVector3(p);

    dynamic_array<ClothParticle> particles(kMemTempAlloc);
    particles.resize_uninitialized(particleCount);
    bool anyFree = false;
    for (uint32_t i = 0; i < particleCount; ++i)
    {
        // The fourth component is the inverse mass: 0 pins a particle whose allowed distance is 0,
        // 1 lets it move.
        const bool free = m_Coefficients[i].maxDistance > 0;
        particles[i] = ClothParticle{particlePositions[i].x, particlePositions[i].y, particlePositions[i].z,
                                     free ? 1.0f : 0.0f};
        anyFree |= free;
        hasFixedParticles |= !free;
    }
    if (!anyFree)
    {
        // Mesh id and vertex count are already stored at this point, so the next push finds them
        // matching and doesn't repeat the set-up and this message.
        LogFormatted(kLogMessage, GetInstanceID(), "%s",
                     "All cloth particles are fixed so the Cloth component is not initialized");
        return;
    }

    ClothMeshDesc desc;
    desc.points = particles.data();
    desc.pointCount = particleCount;
    desc.triangles = triangles.data();
    desc.triangleCount = uint32_t(triangles.size() / 3);
    desc.gravityDirection = gravityDirection;
    desc.geodesicTethers = true;
    ClothFabric* fabric = ClothFabric::Cook(desc);
    if (fabric == nullptr)
    {
        LogErrorObjectF(GetInstanceID(), "%s", "Cannot initialize Cloth: Could not create PhysX PxClothFabric");
        return;
    }
    // The identity pose is a placeholder; each push sets the root's real pose.
    KitCloth* cloth = KitCloth::Create(PxTransform(PxVec3(0, 0, 0)), *fabric, particles.data(), 0);
    if (cloth == nullptr)
    {
        // The kit refused a valid fabric: nothing is kept half made.
        fabric->release();
        LogErrorObjectF(GetInstanceID(), "%s", "Cannot initialize Cloth: Could not create PhysX PxCloth");
        return;
    }
    kitCloth = cloth;
    SetupColliders();
    kitCloth->userData = this;
    scene->addActor(*kitCloth);
    // No buffer belongs to the new cloth yet, so WriteBackResults does nothing until a push
    // supplies one.
    pushedPositions = pushedNormals = nullptr;
    pushedStride = 0;
    UpdateBounds();
    // Comes after kitCloth is set, because the setters pass nothing on without it, and after the
    // triangles are final, because the virtual particles are made from them.
    ApplyParameters();
}

void Cloth::Destroy()
{
    if (kitCloth != nullptr)
    {
        // The fabric is reached through the cloth, so the reference is taken before the cloth is
        // released. The cloth goes first because it uses the fabric.
        ClothFabric& fabric = kitCloth->getFabric();
        kitCloth->release();
        fabric.release();
        kitCloth = nullptr;
    }
    DetachClothRenderer(*this);
    particleCount = 0;
    meshVertexCount = 0;
}

// Sums the unnormalised face normals at each particle. A cross product is as long as twice the
// triangle's area, so larger triangles weigh more. Triangles with an index out of range are
// skipped.
void Cloth::ComputeNormals()
{
    particleNormals.resize_uninitialized(particleCount);
    for (Vector3f& n : particleNormals)
        n = Vector3f(0, 0, 0);
    const size_t count = std::min<size_t>(particlePositions.size(), particleCount);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const uint16_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a >= count || b >= count || c >= count)
            continue;
        const Vector3f n = Cross(particlePositions[b] - particlePositions[a],
                                 particlePositions[c] - particlePositions[a]);
        particleNormals[a] = particleNormals[a] + n;
        particleNormals[b] = particleNormals[b] + n;
        particleNormals[c] = particleNormals[c] + n;
    }
    for (Vector3f& n : particleNormals)
    {
        // A particle without triangles, or whose faces cancel out, gets a zero normal instead of a
        // division by almost nothing.
        const float len = Magnitude(n);
        n = len > 1e-5f ? n / len : Vector3f(0, 0, 0);
    }
}

// ---- colliders ----
void Cloth::SetupColliders()
{
    if (kitCloth == nullptr)
        return;
    sphereColliderIds.clear();
    dynamic_array<uint32_t> capsules(kMemTempAlloc);
    auto indexOf = [&](int32_t id) -> int {
        for (size_t i = 0; i < sphereColliderIds.size(); ++i)
            if (sphereColliderIds[i] == id)
                return int(i);
        sphereColliderIds.push_back(id);
        return int(sphereColliderIds.size() - 1);
    };
    for (const SpherePair& pair : m_SphereColliders)
    {
        SphereCollider* a = Resolve<SphereCollider>(pair.first.GetInstanceID());
        SphereCollider* b = Resolve<SphereCollider>(pair.second.GetInstanceID());
        const int ia = a != nullptr ? indexOf(a->GetInstanceID()) : -1;
        const int ib = b != nullptr ? indexOf(b->GetInstanceID()) : -1;
        if (a != nullptr && b != nullptr && a->GetInstanceID() != b->GetInstanceID())
        {
            capsules.push_back(uint32_t(ia));
            capsules.push_back(uint32_t(ib));
        }
    }
    // Each capsule collider adds two end spheres after all sphere colliders: with three spheres,
    // the first takes 3 and 4. UpdateColliderSpheres must append in this same order, or the
    // indices join the wrong spheres.
    uint32_t next = uint32_t(sphereColliderIds.size());
    for (const PPtr<CapsuleCollider>& c : m_CapsuleColliders)
        if (Resolve<CapsuleCollider>(c.GetInstanceID()) != nullptr)
        {
            capsules.push_back(next);
            capsules.push_back(next + 1);
            next += 2;
        }
    UpdateColliderSpheres();
    // Spheres go in before the capsules, which refer to them by index.
    kitCloth->setCollisionSpheres(collisionSpheres.data(), uint32_t(collisionSpheres.size()));
    for (size_t i = 0; i + 1 < capsules.size(); i += 2)
        kitCloth->addCollisionCapsule(capsules[i], capsules[i + 1]);
}

void Cloth::UpdateColliderSpheres()
{
    collisionSpheres.clear();
    Transform* root = GetRootTransform();
    if (root == nullptr)
        return;
    // The matrix carries no scale, so centres land in the particles' frame while world radii can
    // be used unchanged.
    Matrix4x4f m;
    root->GetWorldToLocalMatrixNoScale(m);
    for (int32_t id : sphereColliderIds)
        if (SphereCollider* s = Resolve<SphereCollider>(id))
        {
            const Vector3f c = m.MultiplyPoint3(s->GetWorldCenter());
            collisionSpheres.push_back(ClothSphere{c.x, c.y, c.z, s->GetWorldRadius()});
        }
    for (const PPtr<CapsuleCollider>& ref : m_CapsuleColliders)
        if (CapsuleCollider* c = Resolve<CapsuleCollider>(ref.GetInstanceID()))
        {
            float r = 0, length = 0;
            c->GetWorldRadiusAndLength(r, length);
            Matrix4x4f mc;
            MultiplyMatrices4x4(m, c->GetWorldMatrix(), mc);
            // The ends lie on the capsule matrix's x axis: a length of 2 puts them at x = 1 and x
            // = -1 before the transform.
            const Vector3f a = mc.MultiplyPoint3(Vector3f(length * 0.5f, 0, 0));
            const Vector3f b = mc.MultiplyPoint3(Vector3f(-length * 0.5f, 0, 0));
            collisionSpheres.push_back(ClothSphere{a.x, a.y, a.z, r});
            collisionSpheres.push_back(ClothSphere{b.x, b.y, b.z, r});
        }
}

// ---- the push and the write-back ----
void Cloth::SetSkinnedVertices(void* positionsIn, void* normalsIn, void*, int stride)
{
    SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr || mesh->GetInstanceID() != meshId || mesh->GetVertexCount() != meshVertexCount)
        Create();
    if (kitCloth == nullptr || positionsIn == nullptr)
        return;
    mesh = renderer->GetMesh();
    // A cloth created from another mesh keeps its particles until it is
    // initialised again; only vertices both know are exchanged.
    const uint32_t vertexCount = mesh != nullptr ? std::min<uint32_t>(mesh->GetVertexCount(), meshVertexCount) : 0;
    uint8_t* positions = static_cast<uint8_t*>(positionsIn);
    uint8_t* normals = static_cast<uint8_t*>(normalsIn);
    Transform* root = GetRootTransform();
    const Vector3f rootPosition = root->GetPosition();
    const Quaternionf rootRotation = root->GetRotation();
    const PxTransform pose(PxVec3(rootPosition.x, rootPosition.y, rootPosition.z),
                           PxQuat(rootRotation.x, rootRotation.y, rootRotation.z, rootRotation.w));
    // A target pose lets the kit treat the change as movement during the step, whereas the reset
    // below sets the pose outright.
    kitCloth->setTargetPose(pose);

    // Snaps the particles onto the skin after enabling or relisting, and on every push outside
    // play mode, where the cloth just follows the skin.
    if (resetParticles || !GetPlayModeFlag())
    {
        resetParticles = false;
        KitCloth::ParticleData data = kitCloth->lockParticleData();
        dynamic_array<ClothParticle> copy(kMemTempAlloc);
        // Copied from the kit so that the inverse masses survive; only the positions are replaced.
        // If several vertices share a particle, the last one counts.
        copy.assign(data.particles, data.particles + particleCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const Vector3f& p = At(positions, stride, v);
            ClothParticle& q = copy[vertexToParticle[v]];
            q.x = p.x;
            q.y = p.y;
            q.z = p.z;
        }
        kitCloth->unlockParticleData();
        // The same array as current and previous positions leaves the particles without velocity.
        kitCloth->setParticles(copy.data(), copy.data());
        kitCloth->setGlobalPose(pose);
        kitCloth->clearInterpolation();
    }

    // Limits are spheres with a single radius, so an uneven scale is averaged: (1, 2, 3) gives 2,
    // and a distance of 0.5 becomes a radius of 1.
    const Vector3f lossy = root->GetWorldScaleLossy();
    const float s = (lossy.x + lossy.y + lossy.z) / 3.0f;
    dynamic_array<ClothSphere> motion(kMemTempAlloc);
    motion.resize_uninitialized(particleCount);
    for (ClothSphere& c : motion)
        c = ClothSphere{0, 0, 0, kUnconstrained};
    bool anyFinite = false;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint32_t p = vertexToParticle[v];
        const Vector3f& x = At(positions, stride, v);
        const float maxDistance = m_Coefficients[p].maxDistance;
        const float radius = maxDistance < kUnconstrained ? s * maxDistance : kUnconstrained;
        anyFinite |= maxDistance < kUnconstrained;
        motion[p] = ClothSphere{x.x, x.y, x.z, radius};
    }
    // During a fade the constraints are sent even if none limits anything, because
    // WriteBackResults reads the skinned positions back from them. Otherwise, unlimited
    // constraints are removed.
    if (anyFinite || fadeWeight != 1)
        kitCloth->setMotionConstraints(motion.data());
    else if (kitCloth->getNbMotionConstraints() != 0)
        kitCloth->setMotionConstraints(nullptr);

    bool separation = false;
    if (normals != nullptr)
    {
        const float g = Magnitude(mesh->GetBounds().extent);
        dynamic_array<ClothSphere> spheres(kMemTempAlloc);
        spheres.resize_uninitialized(particleCount);
        for (ClothSphere& c : spheres)
            c = ClothSphere{0, 0, 0, 0};
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const uint32_t p = vertexToParticle[v];
            const ClothConstrainCoefficients& k = m_Coefficients[p];
            // The mesh's extent caps the sphere. For an unlimited particle, doubling the distance
            // overflows to infinity and the minimum picks the cap.
            const float r = std::min(g, 2 * k.maxDistance);
            const float d = k.collisionSphereDistance + r;
            // The sphere sits behind the skin, against the normal. With scale 1, extent 5,
            // maxDistance 0.5 and collisionSphereDistance 0.1, r is 1 and d is 1.1, so its surface
            // lies 0.1 behind the skin and the particle can't sink deeper.
            const Vector3f c = At(positions, stride, v) - At(normals, stride, v) * d;
            spheres[p] = ClothSphere{c.x, c.y, c.z, d < kUnconstrained ? s * r : r};
            separation |= d < kUnconstrained;
        }
        if (separation)
            kitCloth->setSeparationConstraints(spheres.data());
    }
    if (!separation && kitCloth->getNbSeparationConstraints() != 0)
        kitCloth->setSeparationConstraints(nullptr);

    pushedPositions = positions;
    pushedNormals = normals;
    pushedStride = stride;
    // Colliders move between pushes, so their spheres are computed anew; the capsules join them by
    // index and needn't be added again.
    UpdateColliderSpheres();
    if (!collisionSpheres.empty())
        kitCloth->setCollisionSpheres(collisionSpheres.data(), uint32_t(collisionSpheres.size()));
}

void Cloth::WriteBackResults()
{
    if (pushedPositions == nullptr || kitCloth == nullptr || !GetEnabled())
        return;
    KitCloth::ParticleData data = kitCloth->lockParticleData();
    if (data.particles == nullptr)
        return;
    const uint32_t vertexCount = std::min<uint32_t>(meshVertexCount, uint32_t(vertexToParticle.size()));
    dynamic_array<ClothSphere> motion(kMemTempAlloc);
    // The motion constraints hold the skinned positions of the last push, which are the other end
    // of the blend.
    const bool blend = fadeWeight != 1 && kitCloth->getNbMotionConstraints() != 0;
    if (blend)
    {
        motion.resize_uninitialized(kitCloth->getNbMotionConstraints());
        kitCloth->getMotionConstraints(motion.data());
    }
    // Weight 0 shows the skin and 1 the simulation: at 0.25, a particle at x = 4 with its skin at
    // 0 is written as 1.
    const float w = fadeWeight;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint32_t p = vertexToParticle[v];
        Vector3f x(data.particles[p].x, data.particles[p].y, data.particles[p].z);
        if (blend)
            x = x * w + Vector3f(motion[p].x, motion[p].y, motion[p].z) * (1 - w);
        // Stored before ComputeNormals runs, so the normals follow the positions that are shown,
        // blend included.
        particlePositions[p] = x;
        Store(pushedPositions, pushedStride, v, x);
    }
    if (pushedNormals != nullptr)
    {
        ComputeNormals();
        for (uint32_t v = 0; v < vertexCount; ++v)
            Store(pushedNormals, pushedStride, v, particleNormals[vertexToParticle[v]]);
    }
    kitCloth->unlockParticleData();
    UpdateBounds();
}

// ---- per-frame update and life cycle ----
void Cloth::LateUpdate()
{
    Transform* root = GetRootTransform();
    if (kitCloth != nullptr && root != nullptr)
    {
        // Three draws are made whenever there is a kit cloth and a root, even if the random
        // acceleration is zero, so the sequence doesn't depend on that setting. 1 - 2u maps 0 to 1
        // onto 1 to -1.
        const float u1 = NextClothRandom(), u2 = NextClothRandom(), u3 = NextClothRandom();
        Vector3f a = m_ExternalAcceleration + Vector3f(m_RandomAcceleration.x * (1 - 2 * u1),
                                                       m_RandomAcceleration.y * (1 - 2 * u2),
                                                       m_RandomAcceleration.z * (1 - 2 * u3));
        const Vector3f position = root->GetPosition();
        // Air drag from the root's movement, growing with the square of its speed. A root moving
        // at 2 along x gives v = -2, so -2 * 2 * 0.5 adds -2 on x at the default scale.
        if (hasFixedParticles)
        {
            TimeManager* time = GetTimeManagerPtr();
            const float inv = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
            const Vector3f v = (previousRootPosition - position) * inv;
            a = a + v * Magnitude(v) * m_WorldVelocityScale;
        }
        previousRootPosition = position;
        kitCloth->setExternalAcceleration(a);
    }
    if (fadeWeight != fadeTarget)
    {
        // A zero fade time jumps to the target, as the step below divides by it.
        if (fadeTime == 0)
            fadeWeight = fadeTarget;
        else
        {
            TimeManager* time = GetTimeManagerPtr();
            // The step is the share of the fade this frame covers: 0.02 of 0.1 seconds moves the
            // weight by 0.2, and min or max stops it at the target.
            const float step = (time != nullptr ? time->GetDeltaTime() : 0.0f) / fadeTime;
            if (fadeWeight < fadeTarget)
                fadeWeight = std::min(fadeTarget, fadeWeight + step);
            else
                fadeWeight = std::max(fadeTarget, fadeWeight - step);
        }
    }
    // A cloth put to sleep by SetSuspended stays asleep. The request is cleared either way and
    // doesn't carry over to a later update.
    if (kitCloth != nullptr && wakeOnNextUpdate && !sleptByComponent)
        kitCloth->wakeUp();
    wakeOnNextUpdate = false;
}

void Cloth::SetSuspended(bool suspend)
{
    suspendCount += suspend ? 1 : -1;
    if (kitCloth == nullptr)
        return;
    if (suspendCount != 0 && !kitCloth->isSleeping())
    {
        // Records that the sleep came from here. A cloth that had already settled by itself leaves
        // the flag clear, so resuming doesn't wake it.
        sleptByComponent = true;
        kitCloth->putToSleep();
    }
    else if (sleptByComponent)
    {
        sleptByComponent = false;
        kitCloth->wakeUp();
    }
}

void Cloth::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    // Runs ahead of the choice below: an existing kit cloth takes the loaded values here, while a
    // new one gets them at the end of Create.
    ApplyParameters();
    if (GetGameObjectPtr() == nullptr || !IsActiveInHierarchy() || !GetEnabled())
        Destroy();
    else if (kitCloth != nullptr)
        wakeOnNextUpdate = true;
    else
        Create();
    // Loading starts the count afresh, with one suspension for a disabled component, which the
    // next SetEnabled(true) takes back.
    suspendCount = 0;
    if (!GetEnabled())
        SetSuspended(true);
}

void Cloth::SetEnabled(bool value)
{
    // Without this exit, a repeated value would change the suspend count with no opposite call to
    // balance it.
    if (value == GetEnabled())
        return;
    Behaviour::SetEnabled(value);
    SetSuspended(!value);
    if (value)
    {
        // Enabling starts at the skin and blends to the simulation over 0.1 seconds, which hides
        // the jump. Disabling leaves the kit cloth asleep, so Create usually has nothing to do
        // here.
        fadeWeight = 0;
        fadeTarget = 1;
        fadeTime = 0.1f;
        resetParticles = true;
        Create();
    }
}

void Cloth::AddToLateUpdateList()
{
    if (LateBehaviourManager* manager = GetLateBehaviourManager())
        manager->AddToList(m_LateNode, -1);
    // While off the list the cloth may have fallen behind its skin, so the next push places the
    // particles on it again.
    resetParticles = true;
}

void Cloth::RemoveFromLateUpdateList()
{
    BaseBehaviourManager::RemoveFromList(m_LateNode);
}

void Cloth::RegisterClass()
{
    RegisterObjectClass<Cloth, Behaviour>("Cloth", "Zazav", 183, false, true);
}
} // namespace Zazav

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
std::recursive_mutex& ClothMutex()
{
    static std::recursive_mutex m;
    return m;
}

uint32_t g_Random[4];
uint64_t g_RandomDraws = 0;

constexpr float kUnconstrained = 3.4028235e38f;

struct ClothRandomSeeder
{
    ClothRandomSeeder() { SeedClothRandom(); }
} g_Seeder;

template <class T> T* Resolve(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

inline const Vector3f& At(const uint8_t* base, int stride, uint32_t index)
{
    return *reinterpret_cast<const Vector3f*>(base + size_t(index) * size_t(stride));
}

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

void LockCloth()
{
    ClothMutex().lock();
}

void UnlockCloth()
{
    ClothMutex().unlock();
}

void SeedClothRandom()
{
    g_Random[0] = 1;
    for (int i = 0; i < 3; ++i)
        g_Random[i + 1] = 1812433253u * g_Random[i] + 1u;
    g_RandomDraws = 0;
}

float NextClothRandom()
{
    const uint32_t t = g_Random[0] ^ (g_Random[0] << 11);
    g_Random[0] = g_Random[1];
    g_Random[1] = g_Random[2];
    g_Random[2] = g_Random[3];
    g_Random[3] = g_Random[3] ^ (g_Random[3] >> 19) ^ t ^ (t >> 8);
    ++g_RandomDraws;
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
      m_SphereColliders(kMemPhysics), m_SphereColliderIds(kMemPhysics), m_CollisionSpheres(kMemPhysics),
      m_VertexToParticle(kMemPhysics), m_Triangles(kMemPhysics), m_ParticlePositions(kMemPhysics),
      m_ParticleNormals(kMemPhysics)
{
}

Cloth::~Cloth()
{
    std::lock_guard<std::recursive_mutex> lock(ClothMutex());
    m_LateNode.Unlink();
    Destroy();
    DetachClothRenderer(*this);
}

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
    if (m_KitCloth == nullptr)
        return;
    ClothStretchConfig c = m_KitCloth->getStretchConfig(kClothPhaseBending);
    c.stiffness = m_BendingStiffness;
    m_KitCloth->setStretchConfig(kClothPhaseBending, c);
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
    if (m_KitCloth == nullptr)
        return;
    for (ClothPhaseType type : {kClothPhaseVertical, kClothPhaseHorizontal})
    {
        ClothStretchConfig c = m_KitCloth->getStretchConfig(type);
        c.stiffness = value;
        m_KitCloth->setStretchConfig(type, c);
    }
}

void Cloth::UpdateTethers()
{
    if (m_KitCloth == nullptr)
        return;
    ClothTetherConfig c;
    c.stiffness = m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f;
    c.stretchLimit = 1;
    m_KitCloth->setTetherConfig(c);
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    UpdateTethers();
}

void Cloth::SetDamping(float value)
{
    m_Damping = CheckUnit(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setDampingCoefficient(Vector3f(m_Damping, m_Damping, m_Damping));
}

void Cloth::SetFriction(float value)
{
    m_Friction = CheckUnit(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = CheckNonNegative(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_KitCloth == nullptr)
        return;
    const Vector3f weights(1.0f / 3, 1.0f / 3, 1.0f / 3);
    if (!value)
    {
        m_KitCloth->setVirtualParticles(0, nullptr, 1, &weights);
        return;
    }
    const uint32_t count = uint32_t(m_Triangles.size() / 3);
    dynamic_array<uint32_t> records(kMemTempAlloc);
    records.resize_uninitialized(size_t(count) * 4);
    for (uint32_t t = 0; t < count; ++t)
    {
        records[t * 4] = m_Triangles[t * 3];
        records[t * 4 + 1] = m_Triangles[t * 3 + 1];
        records[t * 4 + 2] = m_Triangles[t * 3 + 2];
        records[t * 4 + 3] = 0;
    }
    m_KitCloth->setVirtualParticles(count, records.data(), 1, &weights);
}

void Cloth::SetSolverFrequency(float value)
{
    if (value < 1)
    {
        LogErrorF("%s", "value must be greater than or equal to 1");
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_KitCloth != nullptr)
        m_KitCloth->setSolverFrequency(value);
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = CheckNonNegative(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setSleepLinearVelocity(m_SleepThreshold);
}

void Cloth::ApplyParameters()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    if (m_KitCloth != nullptr)
        m_KitCloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    SetDamping(m_Damping);
    if (m_KitCloth != nullptr)
    {
        const float s = m_WorldAccelerationScale;
        m_KitCloth->setLinearInertiaScale(Vector3f(s, s, s));
        m_KitCloth->setAngularInertiaScale(Vector3f(s, s, s));
    }
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    if (m_KitCloth != nullptr)
        m_KitCloth->setClothFlag(ClothFlag::eSWEPT_CONTACT, m_UseContinuousCollision);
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

Transform* Cloth::GetRootTransform() const
{
    SkinnedMeshRenderer* r = GetSkinnedRenderer();
    if (r != nullptr)
        return r->GetActualRootBone();
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->GetTransform() : nullptr;
}

void Cloth::UpdateBounds()
{
    if (m_KitCloth == nullptr)
        return;
    const PxBounds3 b = m_KitCloth->getWorldBounds(1);
    m_BoundsCenter = Vector3f((b.minimum.x + b.maximum.x) * 0.5f, (b.minimum.y + b.maximum.y) * 0.5f,
                              (b.minimum.z + b.maximum.z) * 0.5f);
    m_BoundsExtents = Vector3f((b.maximum.x - b.minimum.x) * 0.5f, (b.maximum.y - b.minimum.y) * 0.5f,
                               (b.maximum.z - b.minimum.z) * 0.5f);
}

void Cloth::Create()
{
    if (m_KitCloth != nullptr)
        return;
    Destroy();
    SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
    if (renderer == nullptr)
    {
        LogErrorObjectF(GetInstanceID(), "%s", "Cannot initialize Cloth: Missing SkinnedMeshRenderer component");
        return;
    }
    AttachClothRenderer(*this, *renderer);
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr)
        return;
    Transform* root = GetRootTransform();
    if (root == nullptr)
        return;
    if (Magnitude(root->GetWorldScaleLossy()) < 1.1920929e-7f)
    {
        LogWarningObjectF(GetInstanceID(), "%s", "Cannot initialise Cloth: scale is zero!");
        return;
    }
    m_PreviousRootPosition = root->GetPosition();

    if (Resolve<Mesh>(m_MeshId) != nullptr && m_MeshId != mesh->GetInstanceID())
        m_Coefficients.clear();
    m_MeshId = mesh->GetInstanceID();

    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    dynamic_array<uint16_t> remap(kMemTempAlloc);
    if (mesh->GetVertexCount() != 0 && !ExtractCollisionMeshData(*mesh, positions, indices, remap))
    {
        LogErrorObjectF(GetInstanceID(), "%s", "Cannot initialize Cloth: Unable to extract collision mesh");
        return;
    }
    m_ParticlePositions.assign(positions.begin(), positions.end());
    m_Triangles.assign(indices.begin(), indices.end());
    m_VertexToParticle.assign(remap.begin(), remap.end());
    m_ParticleCount = uint32_t(m_ParticlePositions.size());
    m_MeshVertexCount = uint32_t(m_VertexToParticle.size());

    // Degenerate triangles: the last one takes the place, which is looked
    // at again.
    for (size_t t = 0; t * 3 < m_Triangles.size();)
    {
        const uint16_t a = m_Triangles[t * 3], b = m_Triangles[t * 3 + 1], c = m_Triangles[t * 3 + 2];
        if (a != b && b != c && a != c)
        {
            ++t;
            continue;
        }
        const size_t last = m_Triangles.size() / 3 - 1;
        for (int k = 0; k < 3; ++k)
            m_Triangles[t * 3 + k] = m_Triangles[last * 3 + k];
        m_Triangles.resize_uninitialized(last * 3);
    }
    ComputeNormals();

    ICloth* module = GetICloth();
    ClothScene* scene = module != nullptr ? module->GetClothScene() : nullptr;
    if (scene == nullptr)
        return;
    m_ClothScene = scene;
    const Quaternionf rootRotation = root->GetRotation();
    const Vector3f gravityDirection = RotateVectorByQuat(Conjugate(rootRotation), scene->getGravity());

    const size_t oldCount = m_Coefficients.size();
    m_Coefficients.resize_uninitialized(m_ParticleCount);
    for (size_t i = oldCount; i < m_Coefficients.size(); ++i)
        m_Coefficients[i] = ClothConstrainCoefficients();
    m_HasFixedParticles = false;

    Matrix3x3f scale;
    root->GetWorldScaleMatrix(scale);
    for (Vector3f& p : m_ParticlePositions)
        p = scale.MultiplyVector3(p);

    dynamic_array<ClothParticle> particles(kMemTempAlloc);
    particles.resize_uninitialized(m_ParticleCount);
    bool anyFree = false;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        const bool free = m_Coefficients[i].maxDistance > 0;
        particles[i] = ClothParticle{m_ParticlePositions[i].x, m_ParticlePositions[i].y, m_ParticlePositions[i].z,
                                     free ? 1.0f : 0.0f};
        anyFree |= free;
        m_HasFixedParticles |= !free;
    }
    if (!anyFree)
    {
        LogFormatted(kLogMessage, GetInstanceID(), "%s",
                     "All cloth particles are fixed so the Cloth component is not initialized");
        return;
    }

    ClothMeshDesc desc;
    desc.points = particles.data();
    desc.pointCount = m_ParticleCount;
    desc.triangles = m_Triangles.data();
    desc.triangleCount = uint32_t(m_Triangles.size() / 3);
    desc.gravityDirection = gravityDirection;
    desc.geodesicTethers = true;
    ClothFabric* fabric = ClothFabric::Cook(desc);
    if (fabric == nullptr)
    {
        LogErrorObjectF(GetInstanceID(), "%s", "Cannot initialize Cloth: Could not create PhysX PxClothFabric");
        return;
    }
    KitCloth* cloth = KitCloth::Create(PxTransform(PxVec3(0, 0, 0)), *fabric, particles.data(), 0);
    if (cloth == nullptr)
    {
        // The kit refused a valid fabric: nothing is kept half made.
        fabric->release();
        LogErrorObjectF(GetInstanceID(), "%s", "Cannot initialize Cloth: Could not create PhysX PxCloth");
        return;
    }
    m_KitCloth = cloth;
    SetupColliders();
    m_KitCloth->userData = this;
    scene->addActor(*m_KitCloth);
    m_PushedPositions = m_PushedNormals = nullptr;
    m_PushedStride = 0;
    UpdateBounds();
    ApplyParameters();
}

void Cloth::Destroy()
{
    if (m_KitCloth != nullptr)
    {
        ClothFabric& fabric = m_KitCloth->getFabric();
        m_KitCloth->release();
        fabric.release();
        m_KitCloth = nullptr;
    }
    DetachClothRenderer(*this);
    m_ParticleCount = 0;
    m_MeshVertexCount = 0;
}

void Cloth::ComputeNormals()
{
    m_ParticleNormals.resize_uninitialized(m_ParticleCount);
    for (Vector3f& n : m_ParticleNormals)
        n = Vector3f(0, 0, 0);
    const size_t count = std::min<size_t>(m_ParticlePositions.size(), m_ParticleCount);
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        if (a >= count || b >= count || c >= count)
            continue;
        const Vector3f n = Cross(m_ParticlePositions[b] - m_ParticlePositions[a],
                                 m_ParticlePositions[c] - m_ParticlePositions[a]);
        m_ParticleNormals[a] = m_ParticleNormals[a] + n;
        m_ParticleNormals[b] = m_ParticleNormals[b] + n;
        m_ParticleNormals[c] = m_ParticleNormals[c] + n;
    }
    for (Vector3f& n : m_ParticleNormals)
    {
        const float len = Magnitude(n);
        n = len > 1e-5f ? n / len : Vector3f(0, 0, 0);
    }
}

// ---- colliders ----
void Cloth::SetupColliders()
{
    if (m_KitCloth == nullptr)
        return;
    m_SphereColliderIds.clear();
    dynamic_array<uint32_t> capsules(kMemTempAlloc);
    auto indexOf = [&](int32_t id) -> int {
        for (size_t i = 0; i < m_SphereColliderIds.size(); ++i)
            if (m_SphereColliderIds[i] == id)
                return int(i);
        m_SphereColliderIds.push_back(id);
        return int(m_SphereColliderIds.size() - 1);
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
    uint32_t next = uint32_t(m_SphereColliderIds.size());
    for (const PPtr<CapsuleCollider>& c : m_CapsuleColliders)
        if (Resolve<CapsuleCollider>(c.GetInstanceID()) != nullptr)
        {
            capsules.push_back(next);
            capsules.push_back(next + 1);
            next += 2;
        }
    UpdateColliderSpheres();
    m_KitCloth->setCollisionSpheres(m_CollisionSpheres.data(), uint32_t(m_CollisionSpheres.size()));
    for (size_t i = 0; i + 1 < capsules.size(); i += 2)
        m_KitCloth->addCollisionCapsule(capsules[i], capsules[i + 1]);
}

void Cloth::UpdateColliderSpheres()
{
    m_CollisionSpheres.clear();
    Transform* root = GetRootTransform();
    if (root == nullptr)
        return;
    Matrix4x4f m;
    root->GetWorldToLocalMatrixNoScale(m);
    for (int32_t id : m_SphereColliderIds)
        if (SphereCollider* s = Resolve<SphereCollider>(id))
        {
            const Vector3f c = m.MultiplyPoint3(s->GetWorldCenter());
            m_CollisionSpheres.push_back(ClothSphere{c.x, c.y, c.z, s->GetWorldRadius()});
        }
    for (const PPtr<CapsuleCollider>& ref : m_CapsuleColliders)
        if (CapsuleCollider* c = Resolve<CapsuleCollider>(ref.GetInstanceID()))
        {
            float r = 0, length = 0;
            c->GetWorldRadiusAndLength(r, length);
            Matrix4x4f mc;
            MultiplyMatrices4x4(m, c->GetWorldMatrix(), mc);
            const Vector3f a = mc.MultiplyPoint3(Vector3f(length * 0.5f, 0, 0));
            const Vector3f b = mc.MultiplyPoint3(Vector3f(-length * 0.5f, 0, 0));
            m_CollisionSpheres.push_back(ClothSphere{a.x, a.y, a.z, r});
            m_CollisionSpheres.push_back(ClothSphere{b.x, b.y, b.z, r});
        }
}

// ---- the push and the write-back ----
void Cloth::SetSkinnedVertices(void* positionsIn, void* normalsIn, void*, int stride)
{
    SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr || mesh->GetInstanceID() != m_MeshId || mesh->GetVertexCount() != m_MeshVertexCount)
        Create();
    if (m_KitCloth == nullptr || positionsIn == nullptr)
        return;
    mesh = renderer->GetMesh();
    // A cloth created from another mesh keeps its particles until it is
    // initialised again; only vertices both know are exchanged.
    const uint32_t vertexCount = mesh != nullptr ? std::min<uint32_t>(mesh->GetVertexCount(), m_MeshVertexCount) : 0;
    uint8_t* positions = static_cast<uint8_t*>(positionsIn);
    uint8_t* normals = static_cast<uint8_t*>(normalsIn);
    Transform* root = GetRootTransform();
    const Vector3f rootPosition = root->GetPosition();
    const Quaternionf rootRotation = root->GetRotation();
    const PxTransform pose(PxVec3(rootPosition.x, rootPosition.y, rootPosition.z),
                           PxQuat(rootRotation.x, rootRotation.y, rootRotation.z, rootRotation.w));
    m_KitCloth->setTargetPose(pose);

    if (m_ResetParticles || !GetPlayModeFlag())
    {
        m_ResetParticles = false;
        KitCloth::ParticleData data = m_KitCloth->lockParticleData();
        dynamic_array<ClothParticle> copy(kMemTempAlloc);
        copy.assign(data.particles, data.particles + m_ParticleCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const Vector3f& p = At(positions, stride, v);
            ClothParticle& q = copy[m_VertexToParticle[v]];
            q.x = p.x;
            q.y = p.y;
            q.z = p.z;
        }
        m_KitCloth->unlockParticleData();
        m_KitCloth->setParticles(copy.data(), copy.data());
        m_KitCloth->setGlobalPose(pose);
        m_KitCloth->clearInterpolation();
    }

    const Vector3f lossy = root->GetWorldScaleLossy();
    const float s = (lossy.x + lossy.y + lossy.z) / 3.0f;
    dynamic_array<ClothSphere> motion(kMemTempAlloc);
    motion.resize_uninitialized(m_ParticleCount);
    for (ClothSphere& c : motion)
        c = ClothSphere{0, 0, 0, kUnconstrained};
    bool anyFinite = false;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint32_t p = m_VertexToParticle[v];
        const Vector3f& x = At(positions, stride, v);
        const float maxDistance = m_Coefficients[p].maxDistance;
        const float radius = maxDistance < kUnconstrained ? s * maxDistance : kUnconstrained;
        anyFinite |= maxDistance < kUnconstrained;
        motion[p] = ClothSphere{x.x, x.y, x.z, radius};
    }
    if (anyFinite || m_FadeWeight != 1)
        m_KitCloth->setMotionConstraints(motion.data());
    else if (m_KitCloth->getNbMotionConstraints() != 0)
        m_KitCloth->setMotionConstraints(nullptr);

    bool separation = false;
    if (normals != nullptr)
    {
        const float g = Magnitude(mesh->GetBounds().extent);
        dynamic_array<ClothSphere> spheres(kMemTempAlloc);
        spheres.resize_uninitialized(m_ParticleCount);
        for (ClothSphere& c : spheres)
            c = ClothSphere{0, 0, 0, 0};
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const uint32_t p = m_VertexToParticle[v];
            const ClothConstrainCoefficients& k = m_Coefficients[p];
            const float r = std::min(g, 2 * k.maxDistance);
            const float d = k.collisionSphereDistance + r;
            const Vector3f c = At(positions, stride, v) - At(normals, stride, v) * d;
            spheres[p] = ClothSphere{c.x, c.y, c.z, d < kUnconstrained ? s * r : r};
            separation |= d < kUnconstrained;
        }
        if (separation)
            m_KitCloth->setSeparationConstraints(spheres.data());
    }
    if (!separation && m_KitCloth->getNbSeparationConstraints() != 0)
        m_KitCloth->setSeparationConstraints(nullptr);

    m_PushedPositions = positions;
    m_PushedNormals = normals;
    m_PushedStride = stride;
    UpdateColliderSpheres();
    if (!m_CollisionSpheres.empty())
        m_KitCloth->setCollisionSpheres(m_CollisionSpheres.data(), uint32_t(m_CollisionSpheres.size()));
}

void Cloth::WriteBackResults()
{
    if (m_PushedPositions == nullptr || m_KitCloth == nullptr || !GetEnabled())
        return;
    KitCloth::ParticleData data = m_KitCloth->lockParticleData();
    if (data.particles == nullptr)
        return;
    const uint32_t vertexCount = std::min<uint32_t>(m_MeshVertexCount, uint32_t(m_VertexToParticle.size()));
    dynamic_array<ClothSphere> motion(kMemTempAlloc);
    const bool blend = m_FadeWeight != 1 && m_KitCloth->getNbMotionConstraints() != 0;
    if (blend)
    {
        motion.resize_uninitialized(m_KitCloth->getNbMotionConstraints());
        m_KitCloth->getMotionConstraints(motion.data());
    }
    const float w = m_FadeWeight;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint32_t p = m_VertexToParticle[v];
        Vector3f x(data.particles[p].x, data.particles[p].y, data.particles[p].z);
        if (blend)
            x = x * w + Vector3f(motion[p].x, motion[p].y, motion[p].z) * (1 - w);
        m_ParticlePositions[p] = x;
        Store(m_PushedPositions, m_PushedStride, v, x);
    }
    if (m_PushedNormals != nullptr)
    {
        ComputeNormals();
        for (uint32_t v = 0; v < vertexCount; ++v)
            Store(m_PushedNormals, m_PushedStride, v, m_ParticleNormals[m_VertexToParticle[v]]);
    }
    m_KitCloth->unlockParticleData();
    UpdateBounds();
}

// ---- per-frame update and life cycle ----
void Cloth::LateUpdate()
{
    Transform* root = GetRootTransform();
    if (m_KitCloth != nullptr && root != nullptr)
    {
        const float u1 = NextClothRandom(), u2 = NextClothRandom(), u3 = NextClothRandom();
        Vector3f a = m_ExternalAcceleration + Vector3f(m_RandomAcceleration.x * (1 - 2 * u1),
                                                       m_RandomAcceleration.y * (1 - 2 * u2),
                                                       m_RandomAcceleration.z * (1 - 2 * u3));
        const Vector3f position = root->GetPosition();
        if (m_HasFixedParticles)
        {
            TimeManager* time = GetTimeManagerPtr();
            const float inv = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
            const Vector3f v = (m_PreviousRootPosition - position) * inv;
            a = a + v * Magnitude(v) * m_WorldVelocityScale;
        }
        m_PreviousRootPosition = position;
        m_KitCloth->setExternalAcceleration(a);
    }
    if (m_FadeWeight != m_FadeTarget)
    {
        if (m_FadeTime == 0)
            m_FadeWeight = m_FadeTarget;
        else
        {
            TimeManager* time = GetTimeManagerPtr();
            const float step = (time != nullptr ? time->GetDeltaTime() : 0.0f) / m_FadeTime;
            if (m_FadeWeight < m_FadeTarget)
                m_FadeWeight = std::min(m_FadeTarget, m_FadeWeight + step);
            else
                m_FadeWeight = std::max(m_FadeTarget, m_FadeWeight - step);
        }
    }
    if (m_KitCloth != nullptr && m_WakeOnNextUpdate && !m_SleptByComponent)
        m_KitCloth->wakeUp();
    m_WakeOnNextUpdate = false;
}

void Cloth::SetSuspended(bool suspend)
{
    m_SuspendCount += suspend ? 1 : -1;
    if (m_KitCloth == nullptr)
        return;
    if (m_SuspendCount != 0 && !m_KitCloth->isSleeping())
    {
        m_SleptByComponent = true;
        m_KitCloth->putToSleep();
    }
    else if (m_SleptByComponent)
    {
        m_SleptByComponent = false;
        m_KitCloth->wakeUp();
    }
}

void Cloth::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    ApplyParameters();
    if (GetGameObjectPtr() == nullptr || !IsActiveInHierarchy() || !GetEnabled())
        Destroy();
    else if (m_KitCloth != nullptr)
        m_WakeOnNextUpdate = true;
    else
        Create();
    m_SuspendCount = 0;
    if (!GetEnabled())
        SetSuspended(true);
}

void Cloth::SetEnabled(bool value)
{
    if (value == GetEnabled())
        return;
    Behaviour::SetEnabled(value);
    SetSuspended(!value);
    if (value)
    {
        m_FadeWeight = 0;
        m_FadeTarget = 1;
        m_FadeTime = 0.1f;
        m_ResetParticles = true;
        Create();
    }
}

void Cloth::AddToLateUpdateList()
{
    if (LateBehaviourManager* manager = GetLateBehaviourManager())
        manager->AddToList(m_LateNode, -1);
    m_ResetParticles = true;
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

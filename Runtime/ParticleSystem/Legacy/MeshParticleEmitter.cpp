/*
 * Places newly spawned particles on a mesh and sends them off along its normals. InitNewParticles
 * builds one SpawnFrame and one MeshView of the first submesh for the whole batch, then hands each
 * particle to a vertex, triangle or strip initialiser. Those roll the energy, choose a point and
 * normal in mesh space and end in InitFromPoint, which sets position and velocity. The picks share
 * one generator, so the order of draws is part of the result. FollowMeshFilter keeps the mesh
 * equal to that of the object's mesh filter.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/ParticleSystem/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticleSystem/Legacy/OlderParticlesModule.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Shared by all mesh emitters, so one draw more or fewer in one emitter changes what the others
// get. The seed is the one ReseedMesh restores after a scene load.
XorshiftRandom g_MeshRandom(4);

// Fresh picks a strip gets before the particle is given up (a strip whose
// non-degenerate triangles all lie before every pick).
const int kMaxStripPicks = 32;

Mesh* ResolveMesh(const PPtr<Mesh>& mesh)
{
    const int32_t id = mesh.GetInstanceID();
    Object* o = id != 0 ? PPtr<Mesh>::Dereference(id) : nullptr;
    return o != nullptr && o->Is<Mesh>() ? static_cast<Mesh*>(o) : nullptr;
}

// The stride is in bytes, so packed and interleaved channels read alike. i must be below the
// vertex count; callers test that first.
Vector3f ReadVector(const uint8_t* base, uint32_t stride, uint32_t i)
{
    float v[3];
    std::memcpy(v, base + size_t(i) * stride, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}

bool Degenerate(const uint16_t* idx, uint32_t e)
{
    const uint16_t a = idx[e - 2], b = idx[e - 1], c = idx[e];
    return a == b || b == c || a == c;
}
} // namespace

Vector3f MeshParticleEmitter::MeshView::Position(uint32_t i) const
{
    return ReadVector(positions, positionStride, i);
}

Vector3f MeshParticleEmitter::MeshView::Normal(uint32_t i) const
{
    return normals != nullptr ? ReadVector(normals, normalStride, i) : Vector3f(0, 0, 0);
}

XorshiftRandom& MeshParticleEmitter::Random()
{
    return g_MeshRandom;
}

MeshParticleEmitter::MeshParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode)
    : ParticleEmitter(label, mode)
{
}

void MeshParticleEmitter::Reset()
{
    ParticleEmitter::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

template <class TransferFunction> void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    ParticleEmitter::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    // Pads after the two flags so that the floats start aligned; without it, stored data would be
    // read from shifted offsets.
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

void MeshParticleEmitter::InitFromPoint(EmitterParticle& p, const Vector3f& point, const Vector3f& normal,
                                        bool hasNormal, const SpawnFrame& f) const
{
    XorshiftRandom& random = Random();
    const Vector3f local = f.scale.MultiplyVector3(point);
    Vector3f n(0, 0, 0);
    if (hasNormal)
    {
        // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1,
        // 1) and no rotation, (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the
        // stretched edge (2, -1, 0).
        n = f.normalMatrix.MultiplyVector3(normal);
        const float length = Magnitude(n);
        if (length != 0.0f)
            n = n / length;
    }
    p.position = PathPoint(random, f.emitterVelocity, f.dt) + f.emission.MultiplyVector3(local);
    // Drawn even without a normal, where the zero n cancels it, so both cases use up the same
    // number of draws.
    const float speed = random.Range(m_MinNormalVelocity, m_MaxNormalVelocity);
    p.velocity = f.emitterVelocity + n * speed;
    FinishParticle(p, random, f.emission);
}

void MeshParticleEmitter::InitFromVertex(EmitterParticle& p, const MeshView& mesh, uint32_t vertex,
                                         const SpawnFrame& f) const
{
    RollEnergy(p, Random(), f.dt);
    // Also the path for a mesh that cannot be used: an empty view has no positions, so the
    // particle starts from the local origin without a normal speed.
    if (mesh.positions == nullptr || vertex >= mesh.vertexCount)
        InitFromPoint(p, Vector3f(0, 0, 0), Vector3f(0, 0, 0), false, f);
    else
        InitFromPoint(p, mesh.Position(vertex), mesh.Normal(vertex), mesh.normals != nullptr, f);
}

namespace
{
// The barycentric point and normal of corners (i0, i1, i2), two draws.
void Barycentric(XorshiftRandom& random, const MeshParticleEmitter::MeshView& mesh, uint32_t i0, uint32_t i1,
                 uint32_t i2, Vector3f& point, Vector3f& normal)
{
    const float a = random.Float();
    const float b = random.Float();
    float u = a, v = b;
    // Folds the half of the unit square outside the triangle back into it. With a = 0.8 and b =
    // 0.6, w would be -0.4; folding gives u = 0.2, v = 0.4 and w = 0.4.
    if (a + b > 1.0f)
    {
        u = 1.0f - a;
        v = 1.0f - b;
    }
    const float w = 1.0f - u - v;
    point = mesh.Position(i0) * u + mesh.Position(i1) * v + mesh.Position(i2) * w;
    normal = mesh.Normal(i0) * u + mesh.Normal(i1) * v + mesh.Normal(i2) * w;
}

bool CornersValid(const MeshParticleEmitter::MeshView& mesh, uint32_t i0, uint32_t i1, uint32_t i2)
{
    return i0 < mesh.vertexCount && i1 < mesh.vertexCount && i2 < mesh.vertexCount;
}
} // namespace

void MeshParticleEmitter::InitFromTriangle(EmitterParticle& p, const MeshView& mesh, uint32_t triangleCount,
                                           const SpawnFrame& f) const
{
    XorshiftRandom& random = Random();
    RollEnergy(p, random, f.dt);
    // triangleCount must not be 0. Area plays no part in the pick, so finely divided regions of
    // the mesh get more particles.
    const uint32_t t = random.Next() % triangleCount;
    const uint32_t i0 = mesh.indices[3 * t], i1 = mesh.indices[3 * t + 1], i2 = mesh.indices[3 * t + 2];
    if (!CornersValid(mesh, i0, i1, i2))
    {
        p = EmitterParticle{};
        return;
    }
    Vector3f point, normal;
    Barycentric(random, mesh, i0, i1, i2, point, normal);
    InitFromPoint(p, point, normal, mesh.normals != nullptr, f);
}

bool MeshParticleEmitter::InitFromStripTriangle(EmitterParticle& p, const MeshView& mesh, const SpawnFrame& f) const
{
    const uint32_t k = mesh.indexCount;
    if (k < 3)
        return false;
    XorshiftRandom& random = Random();
    RollEnergy(p, random, f.dt);
    const uint16_t* idx = mesh.indices;
    // k indices form k - 2 triangles, each named by its last corner: for k = 5 the result is 2, 3
    // or 4.
    auto pick = [&]() { return random.Next() % (k - 2) + 2; };
    uint32_t e = pick();
    bool found = !Degenerate(idx, e);
    // The first pick counts as one of the 32 and is not slid. Later ones move forward past
    // degenerate triangles; reaching k means that none usable followed the pick, and a new one is
    // drawn.
    for (int picks = 1; !found && picks < kMaxStripPicks; ++picks)
    {
        // A degenerate pick is replaced, then slid forward to the end.
        for (e = pick(); e < k && Degenerate(idx, e); ++e)
        {
        }
        found = e < k;
    }
    // found is tested first because e can equal k after a failed search, and idx[e] would then lie
    // past the submesh's indices.
    if (!found || !CornersValid(mesh, idx[e - 2], idx[e - 1], idx[e]))
    {
        p = EmitterParticle{};
        return false;
    }
    Vector3f point, normal;
    Barycentric(random, mesh, idx[e - 2], idx[e - 1], idx[e], point, normal);
    InitFromPoint(p, point, normal, mesh.normals != nullptr, f);
    return true;
}

void MeshParticleEmitter::InitNewParticles(EmitterParticleList& particles, const Vector3f& emitterVelocity,
                                           const Matrix3x3f& emissionMatrix, size_t first)
{
    TimeManager* time = GetTimeManagerPtr();
    SpawnFrame f;
    f.dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    f.emitterVelocity = emitterVelocity;
    f.emission = emissionMatrix;
    f.scale.SetIdentity();
    GameObject* go = GetGameObjectPtr();
    if (Transform* t = go != nullptr ? go->GetTransform() : nullptr)
        t->GetWorldScaleMatrix(f.scale);
    // Positions go through scale and then emission, so normals need the inverse transpose of that
    // product. If it cannot be inverted, as with a zero scale on one axis, normals are used
    // unturned.
    f.normalMatrix = emissionMatrix;
    f.normalMatrix.MultiplyInPlace(f.scale);
    if (!f.normalMatrix.InvertTranspose())
        f.normalMatrix.SetIdentity();

    MeshView view;
    Mesh* mesh = ResolveMesh(m_Mesh);
    bool usable = false;
    int32_t topology = -1;
    if (mesh != nullptr && mesh->GetSubMeshCount() > 0 && mesh->GetSubMesh(0).indexCount != 0 &&
        mesh->GetVertexCount() != 0)
    {
        const SubMesh& sub = mesh->GetSubMesh(0);
        const SharedMeshData& shared = *mesh->GetSharedMeshData();
        view.positions = mesh->GetChannelRange(0, 0, 3, view.positionStride);
        view.normals = mesh->GetChannelRange(1, 0, 3, view.normalStride);
        view.vertexCount = mesh->GetVertexCount();
        // firstByte is a byte offset and indices are 16 bits wide: offset 12 is index 6.
        const size_t firstIndex = sub.firstByte / 2;
        // An index range past the buffer reads as no indices.
        if (firstIndex + sub.indexCount <= shared.GetIndexCount())
        {
            view.indices = shared.GetIndices() + firstIndex;
            view.indexCount = sub.indexCount;
        }
        topology = sub.topology;
        // Only positions are essential: without normals there is no normal speed, and without
        // indices the vertex modes still work.
        usable = view.positions != nullptr;
    }
    const size_t end = particles.size();
    if (!usable)
    {
        MeshView none;
        for (size_t i = first; i < end; ++i)
        {
            InitFromVertex(particles[i], none, 0, f);
            m_State.GrowBounds(particles[i].position);
        }
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        EmitterParticle& p = particles[i];
        bool initialised = true;
        if (m_Systematic)
        {
            // The counter outlives this call and the mesh can change between calls, so it is
            // brought back into range first. With 4 vertices it runs 0, 1, 2, 3, 0.
            if (systematicCounter < 0 || uint32_t(systematicCounter) >= view.vertexCount)
                systematicCounter = 0;
            InitFromVertex(p, view, uint32_t(systematicCounter), f);
            systematicCounter = uint32_t(systematicCounter) + 1 >= view.vertexCount ? 0 : systematicCounter + 1;
        }
        else if (m_InterpolateTriangles)
        {
            if (topology == kMeshTopologyTriangles && view.indexCount >= 3)
                InitFromTriangle(p, view, view.indexCount / 3, f);
            else if (topology == kMeshTopologyTriangleStrip)
                initialised = InitFromStripTriangle(p, view, f);
            else
                initialised = false;
        }
        else
            InitFromVertex(p, view, Random().Next() % view.vertexCount, f);
        // Left zero: an animator removes it in its next step.
        if (initialised)
            m_State.GrowBounds(p.position);
    }
}

// Copies the filter's mesh even when that is null, after which new particles start from the
// emitter's origin. Without a filter the current mesh stays.
void MeshParticleEmitter::FollowMeshFilter()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    Zazav::Component* c = FindComponentByPersistentID(go, 33);
    if (c == nullptr || !c->Is<MeshFilter>())
        return;
    const PPtr<Mesh> mesh = static_cast<MeshFilter*>(c)->GetMeshPPtr();
    if (mesh.GetInstanceID() != m_Mesh.GetInstanceID())
        m_Mesh = mesh;
}

namespace
{
void OnMeshFilterChanged(Object* receiver, int, MessageData&)
{
    static_cast<MeshParticleEmitter*>(receiver)->FollowMeshFilter();
}
} // namespace

void RegisterMeshParticleEmitterMessages(MessageHandler& handler)
{
    handler.RegisterMessageCallback(TypeOf<MeshParticleEmitter>(), kOnMeshFilterChanged, &OnMeshFilterChanged, nullptr);
}

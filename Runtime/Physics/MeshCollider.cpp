/*
 * Turns a mesh into a collision shape and keeps that shape in step with the mesh, the scale and
 * the collider's settings. Most changes lead to Create, which gets a kit mesh from
 * GetCollisionMesh and hands it to CreateShapeWithMesh; ScaleChanged instead swaps the geometry
 * inside the existing shape. GetCollisionMesh also sets m_UsesSharedMesh, by which both callers
 * know whether they hold a reference to drop. Three list nodes tie the collider to its mesh, its
 * rigid body and a pending report, and UnlinkAll detaches them together.
 */
#include "Runtime/Physics/MeshCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/PhysicsRendererQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace physx;

namespace
{
// clang-format off
const char kNotReadable[] = "This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform.";
const char kScaleFailed[] = "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.";
const char kNonKinematic[] = "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Zazav 5.\nIf you want to use a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
const char kConcaveTrigger[] = "Non-convex MeshCollider cannot be used as a trigger in Zazav 5.\nIf you want to use this mesh as a trigger you have to make the MeshCollider convex.";
// Logged at once when a setter turns a request down. The two texts above it are queued by
// CreateShapeWithMesh instead, for combinations that did not come through these setters, such as
// loaded fields.
const char kTriggerRefused[] = "Triggers on concave MeshColliders are not supported";
// clang-format on

// The skin width's range: the upper bound is the float just below the
// largest.
constexpr float kMinSkinWidth = 1e-20f;
constexpr float kMaxSkinWidth = 3.4028233e38f;

// Fills the upper left 3x3 block and keeps the identity elsewhere, so the result carries scale and
// skew but no translation.
Matrix4x4f ToMatrix4(const Matrix3x3f& m)
{
    Matrix4x4f out;
    out.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = m.Get(r, c);
    return out;
}

// Only marks the collider. The mark lets a later SetMesh with the same mesh ID get past its early
// return and rebuild.
void OnMeshModified(Object* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->MarkMeshModified();
}
void OnMeshDeleted(Object* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->ReleaseShape();
}

void InitializeMeshColliderClass()
{
    MessageHandler& handler = GetMessageHandler();
    // If the handler already has classes, the new callbacks are resolved here as well; otherwise
    // that is left to a later resolve.
    const bool resolved = handler.GetClassCount() != 0;
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMesh, &OnMeshModified, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMeshDelete, &OnMeshDeleted, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

// The nodes store pointers back into this object, so it must stay at one address while it is
// linked. The report's node is owned by the report, which in turn points to the collider.
MeshCollider::MeshCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_MeshUser.owner = this;
    m_BodyLink.owner = this;
    m_Report.link.owner = &m_Report;
    m_Report.collider = this;
    m_Report.warning = false;
}

// The nodes are members, so they must leave their lists before their memory goes. CleanupOnDestroy
// may have unlinked them already, so Unlink has to accept a node that is in no list.
MeshCollider::~MeshCollider()
{
    UnlinkAll();
}

IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

void MeshCollider::RegisterClass()
{
    RegisterObjectClass<MeshCollider, Collider>("MeshCollider", "", 64, false, true, &InitializeMeshColliderClass);
}

void MeshCollider::UnlinkAll()
{
    m_MeshUser.Unlink();
    m_BodyLink.Unlink();
    m_Report.link.Unlink();
}

void MeshCollider::CleanupOnDestroy()
{
    UnlinkAll();
    Collider::CleanupOnDestroy();
}

void MeshCollider::CheckConsistency()
{
    Collider::CheckConsistency();
    m_SkinWidth = std::clamp(m_SkinWidth, kMinSkinWidth, kMaxSkinWidth);
}

void MeshCollider::Reset()
{
    Collider::Reset();
    m_Convex = false;
    m_InflateMesh = false;
    m_SkinWidth = 0.01f;
    m_MeshModified = true;
    // A collider added beside a MeshFilter collides with the filter's mesh.
    GameObject* go = GetGameObjectPtr();
    // A mesh that is already assigned is kept; the filter's mesh only fills an empty reference.
    if (m_Mesh.GetInstanceID() != 0 || go == nullptr)
        return;
    const int32_t filterMesh = GetMeshFilterMesh(*go);
    if (filterMesh == 0)
        return;
    m_Mesh = PPtr<Mesh>(filterMesh);
    if (go->IsActive())
        Create(nullptr);
}

void MeshCollider::WorldScale(Matrix3x3f& out, uint32_t& kind) const
{
    const Transform& t = *GetGameObject().GetTransform();
    kind = t.GetCombinedScaleType();
    t.GetWorldScaleMatrix(out);
}

// Skew is tested before the signs. Scale (1, 2, 3) without skew gives false and is left to the
// kit, (1, 1, -1) gives true, and (-2, -2, -2) gives false because its factors are equal.
bool MeshCollider::NeedsBakedScale() const
{
    Matrix3x3f s;
    uint32_t kind = 0;
    WorldScale(s, kind);
    if ((kind & kScaleTypeNonUniform) == 0)
        return false;
    // A negative uniform scale counts as non-uniform for the transform, yet
    // the kit scales by it as it is.
    const float e = 1e-4f;
    const bool uniform = std::fabs(s.Get(0, 0) - s.Get(1, 1)) <= e && std::fabs(s.Get(1, 1) - s.Get(2, 2)) <= e;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && !(std::fabs(s.Get(r, c)) <= 0.01f))
                return true;
    return !uniform && (s.Get(0, 0) < 0 || s.Get(1, 1) < 0 || s.Get(2, 2) < 0);
}

// Each getter returns false when the shape holds another geometry type, so the two are tried in
// turn.
void* MeshCollider::GetOwnedKitMesh() const
{
    if (m_Shape == nullptr || m_UsesSharedMesh)
        return nullptr;
    PxConvexMeshGeometry convex;
    if (m_Shape->getConvexMeshGeometry(convex))
        return convex.convexMesh;
    PxTriangleMeshGeometry triangles;
    if (m_Shape->getTriangleMeshGeometry(triangles))
        return triangles.triangleMesh;
    return nullptr;
}

void* MeshCollider::GetCollisionMesh(Vector3f& scale)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    Matrix3x3f s;
    uint32_t kind = 0;
    WorldScale(s, kind);
    // Remembered so that SetSkinWidth can tell whether a new width differs from the one last used
    // for cooking.
    if (m_InflateMesh)
        m_CookedSkinWidth = m_SkinWidth;
    void* result = nullptr;
    // A stale cache also forces a private mesh, because the shared cooked mesh no longer matches
    // the mesh data.
    if (m_InflateMesh || NeedsBakedScale() || mesh->GetCollisionCache().stale)
    {
        if (!mesh->GetIsReadable())
        {
            LogFormatted(kLogError, GetInstanceID(), "%s", kNotReadable);
            return nullptr;
        }
        m_UsesSharedMesh = false;
        result = CookMesh(*mesh, m_Convex, m_InflateMesh, ToMatrix4(s), int(kind), m_SkinWidth);
        // The scale is already in the cooked vertices. Passing it on as well would apply it twice,
        // turning a factor of 2 into 4.
        scale = Vector3f(1, 1, 1);
    }
    else
    {
        scale = Vector3f(s.Get(0, 0), s.Get(1, 1), s.Get(2, 2));
        m_UsesSharedMesh = true;
        result = m_Convex ? mesh->GetCookedConvexMesh() : mesh->GetCookedTriangleMesh();
    }
    // A private mesh comes with the creator's reference, which the caller
    // drops once a shape holds its own; a shape drops the mesh it held when
    // its geometry changes or it goes.
    return result;
}

void MeshCollider::Create(Rigidbody* ignored)
{
    // The old shape goes first, so if no kit mesh can be had below, the collider is left without a
    // shape.
    if (m_Shape != nullptr)
        ReleaseShape();
    m_BuiltMeshID = m_Mesh.GetInstanceID();
    Vector3f scale(1, 1, 1);
    void* kitMesh = GetCollisionMesh(scale);
    if (kitMesh == nullptr)
        return;
    if (Mesh* mesh = m_Mesh)
    {
        m_MeshUser.Unlink();
        mesh->AddObjectUser(m_MeshUser);
    }
    // Read before the shape is created, so that the release below depends on the kit mesh just
    // obtained.
    const bool privateMesh = !m_UsesSharedMesh;
    CreateShapeWithMesh(kitMesh, ignored, scale);
    // A private mesh is ours: the shape took its own reference, or, refused,
    // it is not needed.
    if (privateMesh)
        ReleaseKitMesh(kitMesh, m_Convex);
    m_MeshModified = false;
}

void MeshCollider::CreateShapeWithMesh(void* kitMesh, Rigidbody* ignored, const Vector3f& scale)
{
    if (kitMesh == nullptr)
        return;
    // Takes an earlier report out of its queue before m_ReportText can change, since the report's
    // message points into that string.
    m_Report.link.Unlink();
    const PxMeshScale meshScale(ToPxVec3(scale));
    if (m_Convex)
    {
        FinalizeCreate(PxConvexMeshGeometry(static_cast<PxConvexMesh*>(kitMesh), meshScale), ignored);
        return;
    }
    Rigidbody* body = FindNewAttachedRigidbody(ignored);
    // Linked before the refusal checks, so the body also lists a concave collider that ends up
    // without a shape.
    if (body != nullptr)
        body->AddDependentMeshCollider(m_BodyLink);
    const char* refusal = nullptr;
    // The body is checked first, so a concave trigger on a non-kinematic body reports only the
    // body problem.
    if (body != nullptr && !body->GetIsKinematic())
        refusal = kNonKinematic;
    else if (m_IsTrigger)
        refusal = kConcaveTrigger;
    if (refusal == nullptr)
    {
        FinalizeCreate(PxTriangleMeshGeometry(static_cast<PxTriangleMesh*>(kitMesh), meshScale, 0), ignored);
        return;
    }
    m_ReportText = refusal;
    if (Mesh* mesh = m_Mesh)
        m_ReportText += " " + GetMeshDebugDescription(*mesh);
    m_Report.message = m_ReportText.c_str();
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->QueueDeferredColliderReport(m_Report);
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    Vector3f scale(1, 1, 1);
    void* kitMesh = GetCollisionMesh(scale);
    // The shape is left untouched here and goes on colliding at its previous scale.
    if (kitMesh == nullptr)
    {
        LogFormatted(kLogWarning, GetInstanceID(), "%s", kScaleFailed);
        return;
    }
    const PxMeshScale meshScale(ToPxVec3(scale));
    PxConvexMeshGeometry convex;
    PxTriangleMeshGeometry triangles;
    // A kit shape cannot change its geometry type in place, so the geometry is replaced only when
    // m_Convex agrees with the type the shape holds. Reading it first keeps its other settings.
    if (m_Convex && m_Shape->getConvexMeshGeometry(convex))
    {
        convex.convexMesh = static_cast<PxConvexMesh*>(kitMesh);
        convex.scale = meshScale;
        m_Shape->setGeometry(convex);
    }
    else if (!m_Convex && m_Shape->getTriangleMeshGeometry(triangles))
    {
        triangles.triangleMesh = static_cast<PxTriangleMesh*>(kitMesh);
        triangles.scale = meshScale;
        m_Shape->setGeometry(triangles);
    }
    if (!m_UsesSharedMesh)
        ReleaseKitMesh(kitMesh, m_Convex);
}

void MeshCollider::ReleaseShape()
{
    UnlinkAll();
    Collider::ReleaseShape();
    m_MeshModified = false;
}

// On an inactive object or without a physics scene nothing is built, and the setters just store
// their values.
void MeshCollider::Rebuild()
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive() && GetPhysicsScene() != nullptr)
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    // A trigger has to stay convex, so the trigger flag must be cleared before convex is; in the
    // other direction, convex must be set before the trigger flag.
    if (!convex && GetIsTrigger())
    {
        LogFormatted(kLogError, GetInstanceID(), "%s", kTriggerRefused);
        return;
    }
    m_Convex = convex;
    Rebuild();
}

void MeshCollider::SetMesh(int32_t meshID)
{
    // Compared with the ID last built from, not with m_Mesh: AfterLoad passes in m_Mesh's own ID,
    // which would always match itself.
    if (meshID == m_BuiltMeshID && !m_MeshModified)
        return;
    m_Mesh = PPtr<Mesh>(meshID);
    Rebuild();
}

void MeshCollider::SetSkinWidth(float width)
{
    m_SkinWidth = std::clamp(width, kMinSkinWidth, kMaxSkinWidth);
    // The width matters to the shape only when a convex mesh is inflated; in other cases it is
    // just stored.
    if (m_Convex && m_InflateMesh && m_SkinWidth != m_CookedSkinWidth)
        Rebuild();
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        LogFormatted(kLogError, GetInstanceID(), "%s", kTriggerRefused);
        return;
    }
    Collider::SetIsTrigger(trigger);
}

// Loading writes the fields directly, so an existing shape may be out of date. Passing the stored
// values back through the setters rebuilds it where they differ from what was built.
void MeshCollider::AfterLoad(int mode)
{
    if (m_Shape != nullptr)
    {
        if (m_Convex != (m_Shape->getGeometryType() == PxGeometryType::eCONVEXMESH))
            SetConvex(m_Convex);
        // Tested again because SetConvex may have released the shape without managing to build a
        // new one.
        if (m_Shape != nullptr)
        {
            SetMesh(m_Mesh.GetInstanceID());
            SetSkinWidth(m_SkinWidth);
        }
    }
    Collider::AfterLoad(mode);
}

void MeshCollider::TransformChanged(int flags)
{
    // A collider without a shape, for instance because its mesh was not readable, gets another
    // attempt whenever its transform changes.
    if (m_Shape == nullptr)
    {
        GameObject* go = GetGameObjectPtr();
        if (go != nullptr && go->IsActive() && GetEnabled() && GetPhysicsScene() != nullptr)
            Create(nullptr);
        return;
    }
    ShapeTransformChanged(flags, false);
}

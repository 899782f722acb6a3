/*
 * Builds Box2D fixtures from collider components and keeps them in step with transforms, materials
 * and messages. Each Create here asks GetBodyAndShapeMatrix for a body and a matrix into that
 * body's space, maps its own geometry through the matrix, and hands the shapes to CreateFixtures,
 * which fills m_Fixtures. Setters, loading and transform messages go through Recreate, which
 * destroys the old fixtures before it calls Create again. Fixtures are neither added nor destroyed
 * while the Box2D world is locked. m_ShapeMatrix and m_BodyScale remember what the fixtures were
 * built from, so TransformChanged can tell whether a rebuild is needed.
 */
#include "Runtime/Physics2D/Collider2D.h"

// The type registry forward-declares the polygon as a struct; clang warns
// on the tag mismatch, harmless outside the Microsoft ABI.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wmismatched-tags"
#endif
#include "Runtime/Geometry/Polygon2D.h"
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Sections: helpers; the base (transfer, life, body choice, fixtures,
// material, messages); polygon validity; box; circle; capsule; edge;
// polygon; registration.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Library/CapsuleShape.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/UserData2D.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "platform/tess/Tessellator.h"

// ---- helpers ----
namespace
{
// Both limits are squared distances: this one is 0.0025 units, half of Box2D's default linear slop
// of 0.005.
constexpr float kWeldSquared = 6.25e-6f;
// About 0.0071 units, wider than the default slop, because chain vertices closer than the slop
// trip an assert in CreateChain.
constexpr float kEdgeWeldSquared = 0.00005025f;

bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

float DistanceSquared(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float ClampF(float v, float low, float high)
{
    // The negated test is also true for NaN, so NaN comes back as low instead of passing through.
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

// Rz(angle) as a matrix.
Matrix4x4f RotationZ(float angle)
{
    Matrix4x4f m;
    m.SetIdentity();
    const float c = std::cos(angle), s = std::sin(angle);
    m.Get(0, 0) = c;
    m.Get(0, 1) = -s;
    m.Get(1, 0) = s;
    m.Get(1, 1) = c;
    return m;
}

void RunNewContactSearchOutsidePlay()
{
    // In play mode the search is left to the world's own stepping; outside it the new pairs are
    // looked for at once.
    if (GetPlayModeFlag())
        return;
    // Box2D hands out its contact manager as const, hence the cast.
    if (b2World* world = GetWorld2D())
        const_cast<b2ContactManager&>(world->GetContactManager()).FindNewContacts();
}

// Gives the stream a nested "Polygon2D" level around the path list. It borrows the collider's
// paths by pointer, so reading through it writes straight into the collider.
struct Polygon2DData
{
    Polygon2DPaths* paths;
    static const char* GetTypeString() { return "Polygon2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(*paths, "m_Paths"); }
};
} // namespace

// ---- the base ----
Collider2D::Collider2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Fixtures(kMemDynamicArray)
{
    m_ShapeMatrix.SetIdentity();
}

Collider2D::~Collider2D() = default;

template <class TransferFunction> void Collider2D::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the fields in the stream, base class first. Align
    // pads after the two flags, so that the offset starts on an aligned position.
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset", 0x200000);
}

IMPLEMENT_OBJECT_SERIALIZE(Collider2D)

void Collider2D::Reset()
{
    Behaviour::Reset();
    m_Density = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_Offset = Vector2f(0, 0);
}

void Collider2D::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // A NaN density becomes 0 here, as ClampF sends NaN to its lower bound.
    m_Density = ClampF(m_Density, 0.0f, 1000000.0f);
    if (!Finite(m_Offset))
        m_Offset = Vector2f(0, 0);
}

void Collider2D::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    // Mode 0 or any of these three bits rebuilds the fixtures; other modes leave them as they are.
    if (mode == 0 || (mode & (0x4 | 0x8 | 0x10)) != 0)
    {
        Recreate(true, nullptr);
        // Asking without a search reads the owner from the fixtures just made, so nothing is woken
        // if the rebuild produced none.
        if (Rigidbody2D* rb = GetAttachedRigidbody(false))
            rb->SetSleeping(false);
    }
}

void Collider2D::AddToManager()
{
    // Shapes that already exist are kept. Create appends to m_Fixtures, so calling it on a
    // non-empty list would double them.
    if (m_Fixtures.empty())
        Create(nullptr);
}

void Collider2D::RemoveFromManager()
{
    DestroyShapes(false);
}

void Collider2D::Deactivate(int operation)
{
    Behaviour::Deactivate(operation);
    // The fixtures go first, because DestroyShapes still reports this collider's contacts to the
    // listener; after that its contact records and ignore pairs are removed.
    DestroyShapes(false);
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->RemoveColliderContacts(*this);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoreCollisions(*this);
}

void Collider2D::CleanupOnDestroy()
{
    // Same order as Deactivate, with the base cleanup last so that the collider's own members and
    // game object are still usable in these steps.
    DestroyShapes(false);
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->RemoveColliderContacts(*this);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoreCollisions(*this);
    Behaviour::CleanupOnDestroy();
}

Vector2f Collider2D::Apply(const Matrix4x4f& m, const Vector2f& p)
{
    // The point enters on the plane z = 0 and the resulting z is dropped, so tilted transforms are
    // projected flat onto xy.
    const Vector3f v = m.MultiplyPoint3(Vector3f(p.x, p.y, 0.0f));
    return Vector2f(v.x, v.y);
}

float Collider2D::GetDepth() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->GetTransform() != nullptr ? go->GetTransform()->GetPosition().z : 0.0f;
}

b2Body* Collider2D::GetBodyAndShapeMatrix(const Rigidbody2D* excluded, Matrix4x4f& matrix) const
{
    // Walks from the collider's own transform up to the first active rigidbody that has a body and
    // is not the excluded one, and returns that body. The matrix maps collider-local points into
    // the body's space. A Box2D body has position and angle but no scale, so the world scale stays
    // baked into the matrix.
    Transform* transform = GetGameObject().GetTransform();
    Matrix4x4f local;
    transform->GetLocalToWorldMatrix(local);
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        GameObject& go = t->GetGameObject();
        Rigidbody2D* rb = go.QueryComponent<Rigidbody2D>();
        if (rb == nullptr || rb == excluded || !go.IsActive() || rb->GetBody() == nullptr)
            continue;
        const float theta = ZAngleOf(t->GetRotation());
        const Matrix4x4f rz = RotationZ(-theta);
        if (t == transform)
        {
            Matrix4x4f noTranslation = local;
            // The collider sits on the body's own object, so their origins coincide; elements 12
            // to 14 are the translation. With the z rotation undone as well, moving or turning the
            // body leaves this matrix unchanged.
            noTranslation[12] = noTranslation[13] = noTranslation[14] = 0.0f;
            MultiplyMatrices4x4(rz, noTranslation, matrix);
        }
        else
        {
            Matrix4x4f T = rz;
            // T maps x to Rz(-theta) * (x - position). With the body at (3,0) turned by 90 degrees
            // and the collider at (3,2), p is (0,-3), the collider's origin rotates to (2,-3), and
            // subtracting p gives (2,0) in body space.
            const Vector3f p = rz.MultiplyPoint3(t->GetPosition());
            T[12] = -p.x, T[13] = -p.y, T[14] = -p.z;
            MultiplyMatrices4x4(T, local, matrix);
        }
        return rb->GetBody();
    }
    // With no usable rigidbody the shapes go on the shared ground body in world coordinates, so
    // any move of the transform changes this matrix.
    matrix = local;
    return GetGroundBody2D();
}

void Collider2D::CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& def, b2Body* body,
                                const b2Shape* const* shapes, int shapeCount)
{
    // Common last step of the Create methods. An inactive or disabled collider, a missing body or
    // a locked world leaves it without fixtures. New fixtures are appended, so the callers must
    // have emptied m_Fixtures first.
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive() || !GetEnabled() || body == nullptr || IsWorld2DLocked())
        return;
    GetFrictionAndBounciness(def.friction, def.restitution);
    def.restitutionThreshold = GetVelocityThreshold2D();
    auto* rb = RigidbodyOf(body);
    // The collider's density counts only on a dynamic body whose rigidbody computes its mass
    // automatically; elsewhere a plain 1 is used.
    def.density = rb != nullptr && rb->m_UseAutoMass && rb->m_BodyType == Rigidbody2D::kDynamic ? m_Density : 1.0f;
    // This back pointer leads from a fixture to its collider, so the fixtures must be gone before
    // the collider is.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.isSensor = m_IsTrigger;
    if (shapeCount > 0)
        for (int i = 0; i < shapeCount; ++i)
        {
            // Each shape gets its own copy of the definition. CreateFixture clones the shape,
            // which is why callers can pass shapes that live on their stack.
            b2FixtureDef copy = def;
            copy.shape = shapes[i];
            m_Fixtures.push_back(body->CreateFixture(&copy));
        }
    else
        m_Fixtures.push_back(body->CreateFixture(&def));
    // Done once after the whole set is attached, so the rigidbody's mass takes in all the new
    // fixtures.
    if (rb != nullptr)
        rb->ResetMassData();
    m_ShapeMatrix = matrix;
    m_BodyScale = rb != nullptr ? rb->GetGameObject().GetTransform()->GetLocalScale() : Vector3f(1, 1, 1);
}

void Collider2D::Recreate(bool changed, const Rigidbody2D* excluded)
{
    // In a locked world the old fixtures stay untouched and the request is dropped, not queued.
    if (IsWorld2DLocked())
        return;
    // This must run before the fixtures are destroyed, because their contacts disappear with them
    // and the bodies resting on this collider could then no longer be found.
    WakeContactBodies();
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
    {
        DestroyShapes(false);
        return;
    }
    // A disabled collider will not be rebuilt, so its contacts are reported as ended even when the
    // caller passed changed.
    DestroyShapes(GetEnabled() && changed);
    if (GetEnabled())
        Create(excluded);
}

void Collider2D::DestroyShapes(bool changed)
{
    if (!m_Fixtures.empty() && !IsWorld2DLocked())
    {
        // The listener hears about it while the contacts still exist. kInvalidated marks contacts
        // whose collider is about to be rebuilt, kDead those whose collider is going away.
        if (CollisionListener2D* listener = GetCollisionListener2D())
            listener->InvalidateColliderContacts(*this, changed ? Collision2D::kInvalidated : Collision2D::kDead);
        // CreateFixtures puts all fixtures of one call on a single body, so the first one's body
        // serves for the whole list. It is read before the list is cleared, since the mass update
        // below still needs it.
        b2Body* body = m_Fixtures[0]->GetBody();
        for (b2Fixture* f : m_Fixtures)
            body->DestroyFixture(f);
        m_Fixtures.clear();
        if (auto* rb = RigidbodyOf(body))
            rb->ResetMassData();
        RunNewContactSearchOutsidePlay();
    }
    m_ShapeMatrix.SetIdentity();
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    // Fixtures give the actual owner, which is null on the ground body. With search set, a null
    // result falls through to the walk up the parents, and that walk also accepts rigidbodies that
    // are inactive or have no body.
    if (!m_Fixtures.empty())
    {
        auto* rb = RigidbodyOf(m_Fixtures[0]->GetBody());
        if (rb != nullptr || !search)
            return rb;
    }
    else if (!search)
        return nullptr;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    for (Transform* t = go->GetTransform(); t != nullptr; t = t->GetParent())
        if (Rigidbody2D* rb = t->GetGameObject().QueryComponent<Rigidbody2D>())
            return rb;
    return nullptr;
}

void Collider2D::GetFrictionAndBounciness(float& friction, float& bounciness) const
{
    // The first material found wins: the collider's own, then the rigidbody's, then the default
    // from the settings. With none of these, friction is 0.4 and bounciness 0.
    PhysicsMaterial2D* material = m_Material;
    if (material == nullptr)
        if (Rigidbody2D* rb = GetAttachedRigidbody(true))
            material = rb->GetMaterial();
    if (material == nullptr)
        if (Physics2DSettings* settings = GetPhysics2DSettings())
            material = settings->m_DefaultMaterial;
    friction = material != nullptr ? material->friction : 0.4f;
    bounciness = material != nullptr ? material->bounciness : 0.0f;
}

void Collider2D::RefreshMaterial()
{
    if (m_Fixtures.empty())
        return;
    float friction, bounciness;
    GetFrictionAndBounciness(friction, bounciness);
    // Box2D mixes friction and restitution when a contact begins, so contacts that already exist
    // keep their old values until they are made anew.
    for (b2Fixture* f : m_Fixtures)
    {
        f->SetFriction(friction);
        f->SetRestitution(bounciness);
    }
}

void Collider2D::RefilterShapes()
{
    if (m_Fixtures.empty() || IsWorld2DLocked())
        return;
    for (b2Fixture* f : m_Fixtures)
        f->Refilter();
    // Refilter only marks the contacts; a later step does the filtering. Waking the body lets that
    // step reach it even if it was asleep.
    WakeBody2D(*m_Fixtures[0]->GetBody());
}

void Collider2D::WakeContactBodies()
{
    if (m_Fixtures.empty())
        return;
    const CollisionListener2D* listener = GetCollisionListener2D();
    // The list belongs to the body, so contacts of other colliders on the same body are covered
    // too. Both ends are woken, except for contacts the listener holds disabled until separation.
    for (b2ContactEdge* e = m_Fixtures[0]->GetBody()->GetContactList(); e != nullptr; e = e->next)
    {
        if (listener != nullptr && listener->IsDisabledUntilSeparation(e->contact))
            continue;
        WakeBody2D(*e->contact->GetFixtureA()->GetBody());
        WakeBody2D(*e->contact->GetFixtureB()->GetBody());
    }
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    // A squared limit of 1e-10 means moves up to 0.00001 units cause no rebuild.
    if (DistanceSquared(offset, m_Offset) <= 1e-10f)
        return;
    m_Offset = offset;
    Recreate(true, nullptr);
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    // The point is in world space and TestPoint applies the body's transform. One hit is enough
    // for a collider made of several pieces. A chain shape has no interior, so an edge collider
    // answers false.
    for (const b2Fixture* f : m_Fixtures)
        if (f->GetShape()->TestPoint(f->GetBody()->GetTransform(), b2Vec2(point.x, point.y)))
            return true;
    return false;
}

void Collider2D::TransformChanged(int flags)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (!IsRegistered() || manager == nullptr || !manager->TransformMessagesEnabled() || IsWorld2DLocked())
        return;
    // For this flag the owner itself is checked. If the rigidbody now found in the hierarchy
    // differs from the one holding the fixtures, the shapes have to move to another body whatever
    // the matrix says.
    if ((flags & 0x40) != 0)
    {
        Rigidbody2D* current = GetAttachedRigidbody(false);
        if (current != FindAttachedRigidbody2D(GetGameObject(), nullptr))
        {
            Recreate(true, nullptr);
            return;
        }
    }
    // Rebuilds only if the collider moved relative to its body. If body and child both shift by
    // (5,0), the matrix stays equal and nothing happens; if the child alone shifts, the
    // translation differs and the fixtures are remade.
    Matrix4x4f matrix;
    b2Body* body = GetBodyAndShapeMatrix(nullptr, matrix);
    auto* rb = body != nullptr ? RigidbodyOf(body) : nullptr;
    const Vector3f scale = rb != nullptr ? rb->GetGameObject().GetTransform()->GetLocalScale() : Vector3f(1, 1, 1);
    // The body's local scale is compared apart from the matrix, since a rebuild records both.
    const Vector3f ds(scale.x - m_BodyScale.x, scale.y - m_BodyScale.y, scale.z - m_BodyScale.z);
    bool same = ds.x * ds.x + ds.y * ds.y + ds.z * ds.z <= 1e-10f;
    // Each element may drift by up to 0.00001, which absorbs rounding from recomputing the matrix.
    // A NaN element fails the comparison and counts as a change.
    for (int i = 0; same && i < 16; ++i)
        same = std::fabs(matrix[i] - m_ShapeMatrix[i]) <= 0.00001f;
    if (!same && (flags & 0xB) != 0)
        Recreate(true, nullptr);
}

// ---- polygon validity ----
bool IsValidPolygon2D(const Vector2f* points, int count)
{
    // Follows the steps of b2PolygonShape::Set (weld, hull by gift wrapping, area) without
    // building anything, so that callers can turn down degenerate input on which Set would assert.
    // Eight is Box2D's default vertex limit.
    if (count < 3 || count > 8)
        return false;
    Vector2f kept[8];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!Finite(points[i]))
            return false;
        // A point within 0.0025 of any kept point is dropped, not just of its neighbour; the
        // earlier point wins.
        bool unique = true;
        for (int j = 0; j < n && unique; ++j)
            unique = !(DistanceSquared(points[i], kept[j]) < kWeldSquared);
        if (unique)
            kept[n++] = points[i];
    }
    if (n < 3)
        return false;
    // The rightmost point, the lower one on a tie, is certain to lie on the hull and so can start
    // the wrap.
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int hull[9];
    int m = 0, current = start;
    for (;;)
    {
        // A hull of eight returns to start before this test is reached again. Hitting it means
        // rounding kept the wrap from closing.
        if (m >= 8)
            return false;
        hull[m++] = current;
        int e = 0;
        for (int j = 1; j < n; ++j)
        {
            // Candidate 0 may be the current point itself, which gives no direction, so the next
            // index replaces it.
            if (e == current)
            {
                e = j;
                continue;
            }
            const Vector2f r(kept[e].x - kept[current].x, kept[e].y - kept[current].y);
            const Vector2f v(kept[j].x - kept[current].x, kept[j].y - kept[current].y);
            // A negative cross product puts j to the right of the line to e, so e cannot be the
            // next hull point. On a tie the farther one wins: from (1,0), (1,2) replaces (1,1),
            // and points in the middle of a side are dropped.
            const float c = r.x * v.y - r.y * v.x;
            if (c < 0.0f || (c == 0.0f && v.x * v.x + v.y * v.y > r.x * r.x + r.y * r.y))
                e = j;
        }
        current = e;
        if (e == start)
            break;
    }
    // Points that all lie on one line end here with a hull of two.
    if (m < 3)
        return false;
    // The area is summed around the average of the hull corners, which keeps the products small
    // and the rounding low for shapes far from the origin.
    Vector2f c(0, 0);
    for (int i = 0; i < m; ++i)
        c.x += kept[hull[i]].x, c.y += kept[hull[i]].y;
    c.x /= float(m), c.y /= float(m);
    float area = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const Vector2f& p = kept[hull[i]];
        const Vector2f& q = kept[hull[(i + 1) % m]];
        if (!(DistanceSquared(p, q) > 1.4210855e-14f))
            return false;
        area += 0.5f * ((p.x - c.x) * (q.y - c.y) - (p.y - c.y) * (q.x - c.x));
    }
    // The hull runs counter-clockwise, so a proper shape has a positive area; slivers at or below
    // float epsilon are refused.
    return std::isfinite(area) && area > 1.1920929e-7f;
}

// ---- box ----
template <class TransferFunction> void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    transfer.SetVersion(2);
    // Data of version 1 keeps the offset under "m_Center", so it is read into m_Offset after the
    // base has transferred its fields. The branch is compiled only for the converting reader, the
    // one asked for the stored version here.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
        {
            transfer.Transfer(m_Offset, "m_Center");
            if (!Finite(m_Offset))
                m_Offset = Vector2f(0, 0);
        }
    transfer.Transfer(m_Size, "m_Size", 0x200000);
}
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)

void BoxCollider2D::Reset()
{
    Collider2D::Reset();
    m_Size = Vector2f(1, 1);
}

void BoxCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    if (!Finite(m_Size))
        m_Size = Vector2f(1, 1);
    // A size of zero or less is raised to 0.0001 rather than refused, so the stored size stays
    // positive.
    m_Size.x = m_Size.x <= 0.0001f ? 0.0001f : m_Size.x;
    m_Size.y = m_Size.y <= 0.0001f ? 0.0001f : m_Size.y;
}

void BoxCollider2D::Create(const Rigidbody2D* excluded)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    Matrix4x4f m;
    b2Body* body = GetBodyAndShapeMatrix(excluded, m);
    const float hx = m_Size.x * 0.5f, hy = m_Size.y * 0.5f, ox = m_Offset.x, oy = m_Offset.y;
    // Corners are mapped one by one, so rotation, mirroring and shear under scaled parents end up
    // in the quad. With an identity matrix, size (2,1) and offset (1,0) give (0,-0.5), (2,-0.5),
    // (2,0.5) and (0,0.5).
    const Vector2f corners[4] = {Apply(m, Vector2f(ox - hx, oy - hy)), Apply(m, Vector2f(ox + hx, oy - hy)),
                                 Apply(m, Vector2f(ox + hx, oy + hy)), Apply(m, Vector2f(ox - hx, oy + hy))};
    // A scale of 0 on one axis welds corners in pairs and leaves two points, so no fixture is
    // made. Mirrored winding is fine, as the hull is found anew.
    if (!IsValidPolygon2D(corners, 4))
        return;
    b2Vec2 points[4];
    for (int i = 0; i < 4; ++i)
        points[i].Set(corners[i].x, corners[i].y);
    b2PolygonShape shape;
    shape.Set(points, 4);
    // Replaces the default skin radius that the shape's constructor set.
    shape.m_radius = GetPolygonSkinRadius();
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(m, def, body);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    if (DistanceSquared(size, m_Size) <= 1e-10f)
        return;
    m_Size = Vector2f(size.x <= 0.0001f ? 0.0001f : size.x, size.y <= 0.0001f ? 0.0001f : size.y);
    Recreate(true, nullptr);
}

void BoxCollider2D::SetPolygon(const Polygon2DPaths& polygon)
{
    // Fits the box to the bounds of all paths: points from (0,0) to (4,2) give offset (2,1) and
    // size (4,2). The bounds start inverted, so a polygon without points leaves them infinite and
    // changes nothing. NaN coordinates lose each comparison and are passed over.
    Vector2f low(INFINITY, INFINITY), high(-INFINITY, -INFINITY);
    for (const auto& path : polygon)
        for (const Vector2f& p : path)
        {
            low = Vector2f(std::min(low.x, p.x), std::min(low.y, p.y));
            high = Vector2f(std::max(high.x, p.x), std::max(high.y, p.y));
        }
    if (!Finite(low) || !Finite(high))
        return;
    // Each setter rebuilds on its own if its value changed, so one call here can build the fixture
    // twice.
    SetOffset(Vector2f((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f));
    SetSize(Vector2f(high.x - low.x, high.y - low.y));
}

// ---- circle ----
template <class TransferFunction> void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    transfer.SetVersion(2);
    // The same upgrade from "m_Center" as in the box collider.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
        {
            transfer.Transfer(m_Offset, "m_Center");
            if (!Finite(m_Offset))
                m_Offset = Vector2f(0, 0);
        }
    transfer.Transfer(m_Radius, "m_Radius");
}
IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)

void CircleCollider2D::Reset()
{
    Collider2D::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    m_Radius = ClampF(m_Radius, 0.0001f, 1000000.0f);
}

void CircleCollider2D::Create(const Rigidbody2D* excluded)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    Matrix4x4f m;
    b2Body* body = GetBodyAndShapeMatrix(excluded, m);
    const Vector2f centre = Apply(m, m_Offset);
    const Vector3f scale = go->GetTransform()->GetWorldScaleLossy();
    // A Box2D circle cannot become an ellipse, so the larger axis scale is used and signs are
    // ignored: radius 0.5 under scale (2,-3) gives 1.5.
    float radius = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    radius = ClampF(radius, 0.0001f, 1000000.0f);
    if (!Finite(centre))
        return;
    b2CircleShape shape;
    shape.m_p.Set(centre.x, centre.y);
    shape.m_radius = radius;
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(m, def, body);
}

// ---- capsule ----
template <class TransferFunction> void CapsuleCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size", 0x200000);
    transfer.Transfer(m_Direction, "m_Direction");
}
IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider2D)

void CapsuleCollider2D::Reset()
{
    Collider2D::Reset();
    m_Size = Vector2f(0.5f, 1.0f);
    m_Direction = 0;
}

void CapsuleCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    if (!Finite(m_Size))
        m_Size = Vector2f(1, 1);
    m_Size.x = m_Size.x <= 0.0001f ? 0.0001f : m_Size.x;
    m_Size.y = m_Size.y <= 0.0001f ? 0.0001f : m_Size.y;
    // Create treats 0 as a vertical capsule and anything else as horizontal, so other values are
    // brought back to 0.
    if (m_Direction != 0 && m_Direction != 1)
        m_Direction = 0;
}

void CapsuleCollider2D::Create(const Rigidbody2D* excluded)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    Matrix4x4f m;
    b2Body* body = GetBodyAndShapeMatrix(excluded, m);
    // Maps the midpoints of the four sides and measures the width and height between them
    // afterwards, so scale and rotation are already included. W and H then become the unit
    // directions of the two axes.
    const float hx = m_Size.x * 0.5f, hy = m_Size.y * 0.5f, ox = m_Offset.x, oy = m_Offset.y;
    const Vector2f L = Apply(m, Vector2f(ox - hx, oy)), R = Apply(m, Vector2f(ox + hx, oy));
    const Vector2f B = Apply(m, Vector2f(ox, oy - hy)), T = Apply(m, Vector2f(ox, oy + hy));
    if (!Finite(L) || !Finite(R) || !Finite(B) || !Finite(T))
        return;
    Vector2f W(R.x - L.x, R.y - L.y), H(T.x - B.x, T.y - B.y);
    float w = std::sqrt(W.x * W.x + W.y * W.y), h = std::sqrt(H.x * H.x + H.y * H.y);
    // Lengths below float epsilon count as zero, which avoids dividing by them.
    if (w < 1.1920929e-7f)
        w = 0.0f;
    else
        W = Vector2f(W.x / w, W.y / w);
    if (h < 1.1920929e-7f)
        h = 0.0f;
    else
        H = Vector2f(H.x / h, H.y / h);
    float r, d;
    Vector2f p, q;
    if (m_Direction == 0)
    {
        r = w * 0.5f;
        // A radius under 0.0025 makes no fixture.
        if (r * r < kWeldSquared)
            return;
        // The end centres move in from the bottom and top by d/2 each. Width 1 and height 3 give r
        // = 0.5, d = 1 and centres at y = -1 and 1, so the total height is 3 again. When the width
        // is not smaller than the height, d stops 0.0001 short of it, so the two centres stay
        // apart and the shape is nearly a circle.
        d = w < h ? w : h - 0.0001f;
        p = Vector2f(B.x + H.x * d * 0.5f, B.y + H.y * d * 0.5f);
        q = Vector2f(T.x - H.x * d * 0.5f, T.y - H.y * d * 0.5f);
    }
    else
    {
        r = h * 0.5f;
        if (r * r < kWeldSquared)
            return;
        // The same computation with the axes swapped, for a horizontal capsule.
        d = h < w ? h : w - 0.0001f;
        p = Vector2f(L.x + W.x * d * 0.5f, L.y + W.y * d * 0.5f);
        q = Vector2f(R.x - W.x * d * 0.5f, R.y - W.y * d * 0.5f);
    }
    b2CapsuleShape shape;
    shape.Set(b2Vec2(p.x, p.y), b2Vec2(q.x, q.y), r);
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(m, def, body);
}

// ---- edge ----
EdgeCollider2D::EdgeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Points(kMemDynamicArray)
{
}

template <class TransferFunction> void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points");
}
IMPLEMENT_OBJECT_SERIALIZE(EdgeCollider2D)

void EdgeCollider2D::Reset()
{
    Collider2D::Reset();
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

void EdgeCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    for (Vector2f& p : m_Points)
        if (!Finite(p))
            p = Vector2f(0, 0);
}

void EdgeCollider2D::Create(const Rigidbody2D* excluded)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive() || m_Points.size() < 2)
        return;
    Matrix4x4f m;
    b2Body* body = GetBodyAndShapeMatrix(excluded, m);
    std::vector<b2Vec2> kept;
    kept.reserve(m_Points.size());
    for (const Vector2f& point : m_Points)
    {
        const Vector2f p = Apply(m, Vector2f(point.x + m_Offset.x, point.y + m_Offset.y));
        // One point that is not finite leaves the whole collider without a fixture; the outline is
        // not patched around it.
        if (!Finite(p))
            return;
        // Compared with the last kept point, so a dense run is thinned rather than lost: of x = 0,
        // 0.005 and 0.01 the middle one goes and the last stays. First and last points are not
        // compared with each other.
        if (!kept.empty() && DistanceSquared(p, Vector2f(kept.back().x, kept.back().y)) <= kEdgeWeldSquared)
            continue;
        kept.push_back(b2Vec2(p.x, p.y));
    }
    if (kept.size() < 2)
        return;
    b2ChainShape chain;
    // The chain of a far-apart pair of kept points is always valid for the
    // library (it asserts on welded neighbours, which the weld removed).
    b2Vec2 prev = 2.0f * kept[0] - kept[1], next = 2.0f * kept.back() - kept[kept.size() - 2];
    // The ghost vertices mirror the second point about the first and likewise at the far end:
    // (0,0), (1,0) gets (-1,0) and (2,0). The end segments thus continue straight. CreateChain
    // copies the vertices, so the local vector may go afterwards.
    chain.CreateChain(kept.data(), int32(kept.size()), prev, next);
    chain.m_radius = GetPolygonSkinRadius();
    b2FixtureDef def;
    def.shape = &chain;
    const b2Shape* shapes[1] = {&chain};
    CreateFixtures(m, def, body, shapes, 1);
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    // A refused call leaves the present points and fixtures alone. The input must not point into
    // m_Points, which is cleared before the points are read.
    if (points == nullptr || count < 2)
        return false;
    m_Points.clear();
    for (int i = 0; i < count; ++i)
        m_Points.push_back(Finite(points[i]) ? points[i] : Vector2f(0, 0));
    Recreate(true, nullptr);
    // True means the points were stored; the rebuild may still have produced no fixture.
    return true;
}

void EdgeCollider2D::SetPolygon(const Polygon2DPaths& polygon)
{
    // Only the first path is used. An empty polygon or an empty first path is refused by
    // SetPoints, which keeps the old points.
    if (polygon.empty())
        SetPoints(nullptr, 0);
    else
        SetPoints(polygon[0].data(), int(polygon[0].size()));
}

// ---- polygon ----
template <class TransferFunction> void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    // The paths are stored one level down, as "m_Paths" inside "m_Points".
    Polygon2DData data{&m_Paths};
    transfer.Transfer(data, "m_Points");
}
IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)

void PolygonCollider2D::Reset()
{
    Collider2D::Reset();
    // A pentagon of radius 1, its first point straight up, clockwise.
    m_Paths.assign(1, std::vector<Vector2f>());
    for (int i = 0; i < 5; ++i)
    {
        // Steps of 72 degrees in radians. Taking sine for x and cosine for y starts at (0,1); the
        // second point is about (0.951, 0.309).
        const float a = float(i) * 72.0f * 0.017453292f;
        m_Paths[0].push_back(Vector2f(std::sin(a), std::cos(a)));
    }
}

void PolygonCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    for (auto& path : m_Paths)
        for (Vector2f& p : path)
            if (!Finite(p))
                p = Vector2f(0, 0);
}

void PolygonCollider2D::SetPaths(const Polygon2DPaths& paths)
{
    // Replaces the complete list of paths, unlike SetPolygon, which overwrites the first path and
    // leaves the others in place.
    m_Paths = paths;
    for (auto& path : m_Paths)
        for (Vector2f& p : path)
            if (!Finite(p))
                p = Vector2f(0, 0);
    Recreate(true, nullptr);
}

void PolygonCollider2D::SetPolygon(const Polygon2DPaths& polygon)
{
    if (polygon.empty())
        return;
    if (m_Paths.empty())
        m_Paths.resize(1);
    m_Paths[0] = polygon[0];
    for (Vector2f& p : m_Paths[0])
        if (!Finite(p))
            p = Vector2f(0, 0);
    Recreate(true, nullptr);
}

namespace
{
// Greedy merge of the tessellator's triangles into convex polygons of at
// most 8 vertices: two pieces sharing an edge join while the union stays
// convex (counter-clockwise throughout).
bool ConvexCCW(const std::vector<int>& poly, const std::vector<Vector2f>& v)
{
    // Looks at the turn at each corner. Only a right turn fails, so corners on a straight line are
    // allowed.
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& a = v[poly[i]];
        const Vector2f& b = v[poly[(i + 1) % n]];
        const Vector2f& c = v[poly[(i + 2) % n]];
        if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) < 0.0f)
            return false;
    }
    return true;
}

void MergeTriangles(std::vector<std::vector<int>>& pieces, const std::vector<Vector2f>& v)
{
    // An edge is keyed by direction, start index in the high 32 bits and end index in the low
    // ones. Counter-clockwise neighbours run their shared edge in opposite directions, so looking
    // up (e, s) finds the piece across edge (s, e).
    auto key = [](int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); };
    std::unordered_map<uint64_t, size_t> edgeOwner;
    for (size_t p = 0; p < pieces.size(); ++p)
        for (size_t i = 0; i < pieces[p].size(); ++i)
            edgeOwner[key(pieces[p][i], pieces[p][(i + 1) % pieces[p].size()])] = p;
    std::vector<bool> gone(pieces.size(), false);
    for (size_t p = 0; p < pieces.size(); ++p)
    {
        // After a merge the scan starts again at the first edge, since the grown piece has new
        // edges and new neighbours.
        bool merged = true;
        while (merged && !gone[p])
        {
            merged = false;
            std::vector<int>& a = pieces[p];
            for (size_t i = 0; i < a.size() && !merged; ++i)
            {
                const int s = a[i], e = a[(i + 1) % a.size()];
                auto it = edgeOwner.find(key(e, s));
                if (it == edgeOwner.end() || it->second == p || gone[it->second])
                    continue;
                const size_t q = it->second;
                std::vector<int>& b = pieces[q];
                // The two shared vertices count once in the union. The limit of 8 is also the size
                // of the arrays used for a piece in PolygonCollider2D::Create.
                if (a.size() + b.size() - 2 > 8)
                    continue;
                // b runs e ... s; splice its inner vertices between s and e.
                size_t j = 0;
                while (b[j] != e)
                    ++j;
                std::vector<int> joined(a.begin(), a.begin() + long(i) + 1);
                // In b, s follows e directly, so the inner vertices begin two places after e. For
                // a = 0,1,2 and b = 2,1,3 sharing edge 1-2, vertex 3 goes between 1 and 2, giving
                // 0,1,3,2.
                for (size_t k = 1; k + 1 < b.size(); ++k)
                    joined.push_back(b[(j + 1 + k) % b.size()]);
                joined.insert(joined.end(), a.begin() + long(i) + 1, a.end());
                if (!ConvexCCW(joined, v))
                    continue;
                // The edges of b are removed before those of the union are entered under p, so
                // later lookups lead to the surviving piece.
                for (size_t k = 0; k < b.size(); ++k)
                    edgeOwner.erase(key(b[k], b[(k + 1) % b.size()]));
                // Absorbed pieces are only flagged: erasing them here would shift the indices
                // stored in edgeOwner and break the references a and b.
                gone[q] = true;
                a = joined;
                for (size_t k = 0; k < a.size(); ++k)
                    edgeOwner[key(a[k], a[(k + 1) % a.size()])] = p;
                merged = true;
            }
        }
    }
    std::vector<std::vector<int>> kept;
    for (size_t p = 0; p < pieces.size(); ++p)
        if (!gone[p])
            kept.push_back(std::move(pieces[p]));
    pieces.swap(kept);
}
} // namespace

namespace
{
void DropCollinearPoints(std::vector<float>& xy)
{
    const size_t n = xy.size() / 2;
    std::vector<float> kept;
    kept.reserve(xy.size());
    for (size_t i = 0; i < n; ++i)
    {
        // The first point looks back to the last point of the closed path; once something is kept,
        // the previous point is the last kept one. The value -1 marks that second case.
        const size_t prev = kept.empty() ? (n - 1) : size_t(-1);
        const double px = prev != size_t(-1) ? xy[2 * prev] : kept[kept.size() - 2];
        const double py = prev != size_t(-1) ? xy[2 * prev + 1] : kept[kept.size() - 1];
        const size_t next = (i + 1) % n;
        const double ax = xy[2 * i] - px, ay = xy[2 * i + 1] - py;
        const double bx = xy[2 * next] - xy[2 * i], by = xy[2 * next + 1] - xy[2 * i + 1];
        const double cross = ax * by - ay * bx;
        const double scale = std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
        // The cross product is measured against the two lengths, so the test depends on the angle
        // and not on the size of the path. The positive dot product spares spikes: (0,0), (1,0),
        // (2,0) loses its middle point, while a path that turns straight back keeps the tip.
        if (std::fabs(cross) <= 1e-9 * scale && ax * bx + ay * by > 0.0)
            continue; // straight on
        kept.push_back(xy[2 * i]);
        kept.push_back(xy[2 * i + 1]);
    }
    xy.swap(kept);
}

double PathArea(const std::vector<float>& xy)
{
    const size_t n = xy.size() / 2;
    double area = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = (i + 1) % n;
        // Shoelace sum, positive for counter-clockwise paths and negative for clockwise ones, so
        // callers that want the size take the absolute value.
        area += double(xy[2 * i]) * xy[2 * j + 1] - double(xy[2 * j]) * xy[2 * i + 1];
    }
    return 0.5 * area;
}
} // namespace

bool PolygonCollider2D::TransformPath(const std::vector<Vector2f>& path, const Matrix4x4f& m, const Vector2f& offset,
                                      std::vector<float>& out)
{
    // Writes the path as x, y pairs in body space. True promises at least three points; on false
    // the output is empty.
    out.clear();
    if (path.size() < 3)
        return false;
    for (const Vector2f& point : path)
    {
        const Vector3f p = m.MultiplyPoint3(Vector3f(point.x + offset.x, point.y + offset.y, 0.0f));
        // One point that is not finite, or lies more than a million units from the origin (1e12
        // squared), discards the whole path.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
            double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z > 1e12)
        {
            out.clear();
            return false;
        }
        const size_t n = out.size();
        // Welds only against the previous kept point; the last and the first may still be close
        // together.
        if (n == 0 || DistanceSquared(Vector2f(p.x, p.y), Vector2f(out[n - 2], out[n - 1])) > kWeldSquared)
            out.push_back(p.x), out.push_back(p.y);
    }
    if (out.size() >= 6)
        return true;
    out.clear();
    return false;
}

void PolygonCollider2D::Create(const Rigidbody2D* excluded)
{
    GameObject* go = GetGameObjectPtr();
    // The first path decides whether there is anything to build: with fewer than three points in
    // it, the remaining paths are not looked at.
    if (go == nullptr || !go->IsActive() || m_Paths.empty() || m_Paths[0].size() <= 2)
        return;
    Matrix4x4f m;
    b2Body* body = GetBodyAndShapeMatrix(excluded, m);
    Tessellator tess;
    int contours = 0;
    std::vector<float> buffer;
    for (const auto& path : m_Paths)
    {
        // A path that fails here is skipped and the others still count.
        if (!TransformPath(path, m, m_Offset, buffer))
            continue;
        // Points on the line through their neighbours change no outline,
        // and a path of no area adds nothing under the odd rule; both would
        // only cost the tessellator (it is quadratic on collinear runs).
        DropCollinearPoints(buffer);
        if (buffer.size() < 6 || std::fabs(PathArea(buffer)) <= 1.1920929e-7)
            continue;
        tess.AddContour(2, buffer.data(), int(2 * sizeof(float)), int(buffer.size() / 2));
        ++contours;
    }
    // Under the odd rule a path inside another cuts a hole and a third one inside that is solid
    // again. The output is triangles with two coordinates per vertex.
    if (contours == 0 || !tess.Tessellate(kTessWindingOdd, kTessPolygons, 3, 2, nullptr))
        return;
    std::vector<Vector2f> vertices;
    for (int i = 0; i < tess.GetVertexCount(); ++i)
        vertices.push_back(Vector2f(tess.GetVertices()[2 * i], tess.GetVertices()[2 * i + 1]));
    std::vector<std::vector<int>> pieces;
    for (int e = 0; e < tess.GetElementCount(); ++e)
    {
        const int* t = tess.GetElements() + 3 * e;
        std::vector<int> tri(t, t + 3);
        // An index of -1 marks an unused corner, so the element is no full triangle and would
        // index outside the vertices.
        if (std::find(tri.begin(), tri.end(), -1) != tri.end())
            continue;
        // Counter-clockwise, as the merge expects.
        const Vector2f &a = vertices[tri[0]], &b = vertices[tri[1]], &c = vertices[tri[2]];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0.0f)
            std::swap(tri[1], tri[2]);
        pieces.push_back(tri);
    }
    MergeTriangles(pieces, vertices);
    std::vector<b2PolygonShape> polygons;
    polygons.reserve(pieces.size());
    for (const auto& piece : pieces)
    {
        Vector2f kept[8];
        int n = 0;
        // Neighbouring vertices of a piece can lie closer than Box2D's weld distance, so they are
        // thinned again. A piece that fails the check is left out alone, and the collider is built
        // from the rest.
        for (int index : piece)
            if (n < 8 && (n == 0 || DistanceSquared(vertices[index], kept[n - 1]) > kWeldSquared))
                kept[n++] = vertices[index];
        if (n < 3 || !IsValidPolygon2D(kept, n))
            continue;
        b2Vec2 points[8];
        for (int i = 0; i < n; ++i)
            points[i].Set(kept[i].x, kept[i].y);
        polygons.emplace_back();
        polygons.back().Set(points, n);
        polygons.back().m_radius = GetPolygonSkinRadius();
    }
    if (polygons.empty())
        return;
    // The addresses are taken only once polygons is complete, since growth of the vector could
    // move its elements.
    std::vector<const b2Shape*> shapes;
    for (const b2PolygonShape& p : polygons)
        shapes.push_back(&p);
    b2FixtureDef def;
    // CreateFixtures puts each listed shape into its own copy of def, so this first shape is just
    // a starting value.
    def.shape = shapes[0];
    CreateFixtures(m, def, body, shapes.data(), int(shapes.size()));
}

// ---- registration ----
namespace
{
void OnColliderTransformChanged(Object* receiver, int, MessageData& data)
{
    // The message payload carries the flag bits that TransformChanged tests.
    static_cast<Collider2D*>(receiver)->TransformChanged(int(data.data));
}

void OnColliderLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Collider2D*>(receiver)->RefilterShapes();
}

void OnColliderSetPolygon(Object* receiver, int, MessageData& data)
{
    // A message without its polygon changes nothing.
    // The "OnSetPolygon2D" data is the geometry polygon a sender (a sprite's
    // physics shape, a tool) hands every collider of the game object.
    const Polygon2D* polygon = data.GetPointer<Polygon2D>();
    if (!polygon)
        return;
    // The points are copied into the collider's own path type, so nothing here refers to the
    // sender's polygon after the call.
    Polygon2DPaths paths(polygon->GetPathCount());
    for (size_t i = 0; i < paths.size(); ++i)
        paths[i].assign(polygon->GetPath(i).begin(), polygon->GetPath(i).end());
    // What happens next depends on the collider: a box fits the bounds, an edge takes the first
    // path as its line, and a polygon replaces its first path.
    static_cast<Collider2D*>(receiver)->SetPolygon(paths);
}

void InitializeCollider2DClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before the callbacks are added. If the handler already had classes by then, its
    // callbacks are resolved again at the end to take in the new ones.
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnColliderTransformChanged>(handler, TypeOf<Collider2D>(), kOnTransformChanged,
                                                         TypeOf<int>());
    handler.RegisterMessageCallback(TypeOf<Collider2D>(), kOnLayersChanged, &OnColliderLayersChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider2D>(), kOnSetPolygon2D, &OnColliderSetPolygon, TypeOf<Polygon2D>());
    if (resolved)
        handler.ResolveCallbacks();
}

void InitializePolygonCollider2DClass()
{
    // Lets data that stored this field as "m_Poly" load into "m_Points".
    RegisterFieldRename("PolygonCollider2D", "m_Poly", "m_Points");
}
} // namespace

void Collider2D::RegisterClass()
{
    RegisterObjectClass<Collider2D, Behaviour>("Collider2D", "", 53, true, false, &InitializeCollider2DClass);
}
void BoxCollider2D::RegisterClass()
{
    RegisterObjectClass<BoxCollider2D, Collider2D>("BoxCollider2D", "", 61, false);
}
void CircleCollider2D::RegisterClass()
{
    RegisterObjectClass<CircleCollider2D, Collider2D>("CircleCollider2D", "", 58, false);
}
void CapsuleCollider2D::RegisterClass()
{
    RegisterObjectClass<CapsuleCollider2D, Collider2D>("CapsuleCollider2D", "", 70, false);
}
void EdgeCollider2D::RegisterClass()
{
    RegisterObjectClass<EdgeCollider2D, Collider2D>("EdgeCollider2D", "", 68, false);
}
void PolygonCollider2D::RegisterClass()
{
    RegisterObjectClass<PolygonCollider2D, Collider2D>("PolygonCollider2D", "", 60, false, false,
                                                       &InitializePolygonCollider2DClass);
}

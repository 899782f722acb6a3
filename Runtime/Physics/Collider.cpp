/*
 * Keeps a PhysX shape in step with the collider component that owns it. FinalizeCreate hangs the
 * shape on the actor of the nearest usable Rigidbody, or on a static actor made just for this
 * collider, and ReleaseShape undoes whichever was done. m_Shape is the shared state: while it is
 * null the setters just store their values, and CreateShape applies them later. Transform, layer
 * and recreate messages come in through the callbacks registered at the end. A move to another
 * body is a release followed by a fresh creation.
 */
#include "Runtime/Physics/Collider.h"

// Sections: helpers; life cycle; shape creation; pose; material, trigger and
// filters; ignore lists; bounds; messages and registration.

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/VehiclesInterface.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace physx;

// ---- helpers ----
uint32_t ContactReportBits(uint32_t supportedMessages)
{
    // Bit 0 is tested first, so a mask of 3 gives 0x21C00, not 0x21400. Both results leave the low
    // byte clear because the callers merge the layer into it: mask 1 on layer 5 becomes 0x21C05.
    if ((supportedMessages & 1u) != 0)
        return 0x21C00;
    if ((supportedMessages & 2u) != 0)
        return 0x21400;
    return 0;
}

// Walks from the object up to the root and puts each parent's name in front, so the path grows as
// "C", "B/C", "A/B/C". A component without a game object gives an empty string.
std::string PhysicsObjectDescription(const Zazav::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr)
        return std::string();
    std::string path;
    for (Transform* t = go->GetTransform(); t != nullptr; t = t->GetParent())
    {
        const char* name = t->GetGameObjectPtr() != nullptr ? t->GetGameObjectPtr()->GetName() : "";
        path = path.empty() ? std::string(name) : std::string(name) + "/" + path;
    }
    return "Scene hierarchy path \"" + path + "\"";
}

namespace
{
// clang-format off
const char kNonFinitePose[] = "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";
// clang-format on

bool IsDynamicActor(const PxRigidActor& actor)
{
    return actor.getConcreteType() == PxConcreteType::eRIGID_DYNAMIC;
}

// Only a dynamic actor's userData is read as a Rigidbody; static actors carry null there. A null
// result is therefore how the rest of the code recognises a collider that owns its static actor.
Rigidbody* BodyOf(const PxRigidActor& actor)
{
    return IsDynamicActor(actor) ? static_cast<Rigidbody*>(actor.userData) : nullptr;
}

// Checks the top three rows of every column, and the bottom row only in the last column, which
// makes 13 of the 16 values.
bool IsFiniteMatrix(const Matrix4x4f& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < (c == 3 ? 4 : 3); ++r)
            if (!std::isfinite(m.Get(r, c)))
                return false;
    return true;
}

// PxTransform holds a rotation and a position and nothing else, so the matrix must come in without
// scale.
PxTransform PoseFromMatrix(const Matrix4x4f& m)
{
    Quaternionf q = Matrix4x4ToQuaternion(m);
    return PxTransform(ToPxVec3(m.GetPosition()), ToPxQuat(q));
}
} // namespace

// ---- life cycle ----
Collider::Collider(MemLabelIdentifier label, ObjectCreationMode mode) : Zazav::Component(label, mode)
{
    // Without a manager the offset keeps the initial value of its field. CreateShape hands the
    // stored offset to each new shape.
    if (PhysicsManager* m = GetPhysicsManager())
        m_ContactOffset = m->GetDefaultContactOffset();
}

Collider::~Collider() = default;

IMPLEMENT_OBJECT_SERIALIZE(Collider)

void Collider::CleanupOnDestroy()
{
    // Partners forget this collider too, so none keeps a dangling entry.
    dynamic_array<Collider*> partners(m_IgnoreList);
    // The loop runs over a copy because SetIgnoreCollision erases from m_IgnoreList on both sides,
    // which would invalidate iterators into the list itself.
    for (Collider* other : partners)
        other->SetIgnoreCollision(*this, false);
    m_IgnoreList.clear();
    // No trigger pair may outlive its collider either.
    DropTriggerPairs();
    // Whatever the destruction order, no shape outlives its collider.
    ReleaseShape();
    Zazav::Component::CleanupOnDestroy();
}

// Brings the shape in line with freshly loaded fields. An inactive or disabled collider loses its
// shape, an existing shape gets material and trigger state again, and a missing one is created.
// The body's mass is recomputed last, when the shape is final.
void Collider::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive() || !GetEnabled())
    {
        ReleaseShape();
        return;
    }
    if (m_Shape != nullptr)
    {
        // The check keeps SetMaterial from logging its error for collider types that take no
        // material.
        if (SupportsMaterial())
            SetMaterial(m_Material.GetInstanceID());
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
    UpdateRigidbodyMass();
}

void Collider::CreateIfNeeded()
{
    GameObject* go = GetGameObjectPtr();
    if (m_Shape == nullptr && go != nullptr && go->IsActive() && GetEnabled() && GetPhysicsScene() != nullptr)
        Create(nullptr);
}

// Does nothing without a shape, so it cannot bring a disabled or inactive collider into the scene.
void Collider::Recreate()
{
    if (m_Shape == nullptr)
        return;
    ReleaseShape();
    Create(nullptr);
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Stored before the rebuild because CreateIfNeeded asks whether the collider is enabled.
    m_Enabled = enabled;
    if (!enabled)
        DropTriggerPairs();
    ReleaseShape();
    CreateIfNeeded();
}

void Collider::Deactivate(int mode)
{
    DropTriggerPairs();
    ReleaseShape();
    Zazav::Component::Deactivate(mode);
}

void Collider::DropTriggerPairs()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->DropColliderPairs(*this);
}

// Ends the shape's life according to who owns its actor. A Rigidbody's actor survives and only
// loses this shape, waking whatever touched it; a static actor belongs to this collider alone and
// is released whole, taking the shape with it. It may be called repeatedly, since a null m_Shape
// returns at once.
void Collider::ReleaseShape()
{
    if (m_Shape == nullptr)
        return;
    // Wheels resting on this shape forget it before it goes.
    if (IVehicles* vehicles = GetIVehicles())
        vehicles->ShapeReleased(*this);
    PxRigidActor* actor = m_Shape->getActor();
    if (actor != nullptr && BodyOf(*actor) != nullptr)
        actor->detachShape(*m_Shape, true);
    else if (actor != nullptr)
        actor->release();
    m_Shape = nullptr;
}

// The body on the collider's own object wins, then the closest one among the ancestors. Bodies on
// inactive objects are passed over, and so is `ignored`, which lets a caller ask where the
// collider would attach if that body were not there.
Rigidbody* Collider::FindNewAttachedRigidbody(Rigidbody* ignored) const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    auto usable = [ignored](Rigidbody* b)
    { return b != nullptr && b->GetGameObjectPtr() != nullptr && b->GetGameObjectPtr()->IsActive() && b != ignored; };
    Rigidbody* own = go->QueryComponent<Rigidbody>();
    if (usable(own))
        return own;
    Transform* t = go->GetTransform();
    for (Transform* p = t != nullptr ? t->GetParent() : nullptr; p != nullptr; p = p->GetParent())
        if (GameObject* pgo = p->GetGameObjectPtr())
        {
            Rigidbody* b = pgo->QueryComponent<Rigidbody>();
            if (usable(b))
                return b;
        }
    return nullptr;
}

// Unlike Recreate, this also creates when the collider has no shape yet.
void Collider::ForceRecreate()
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled())
        Create(nullptr);
}

// ---- shape creation ----
void Collider::FinalizeCreate(const PxGeometry& geometry, Rigidbody* ignored)
{
    PxScene* scene = GetPhysicsScene();
    PxPhysics* sdk = GetPhysicsSDK();
    if (scene == nullptr || sdk == nullptr)
        return;
    if (Rigidbody* body = FindNewAttachedRigidbody(ignored))
    {
        // The body must have its actor before the shape can be created on it, so it is asked to
        // create one first.
        body->Create(true);
        PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            LogErrorObjectF(GetInstanceID(), "%s",
                            "Could not create actor. Maybe you are using too many colliders or rigidbodies in your "
                            "scene?");
            return;
        }
        const int mode = body->GetCollisionDetectionMode();
        actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, mode == 1 || mode == 2);
        CreateShape(geometry, *actor, mode, !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        // The shape starts at the actor's origin and moves to its place relative to the body here.
        // When that pose is not finite it stays at the origin, and GetRelativeMatrix has logged
        // why.
        Matrix4x4f local;
        if (Transform* bt = body->GetGameObject().GetTransform())
            if (CalculateLocalPose(*bt, local))
                m_Shape->setLocalPose(PoseFromMatrix(local));
        // Comes after the local pose, because the mass distribution depends on where the shape
        // sits.
        body->UpdateMassDistribution();
        body->MarkVehicleDirty();
        return;
    }
    PxRigidStatic* actor = sdk->createRigidStatic(PxTransform());
    if (actor == nullptr)
    {
        LogErrorObjectF(GetInstanceID(), "%s",
                        "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?");
        return;
    }
    actor->userData = nullptr;
    CreateShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // Nothing else refers to this actor yet, so it would leak if it were not released when the
        // shape is refused.
        actor->release();
        return;
    }
    // The pose is set before the actor enters the scene, so it never appears there at the identity
    // pose it was created with.
    SetStaticActorPose();
    scene->addActor(*actor);
    SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
}

// Falls back to the default material, unlike GetKitMaterial, which reports null when the collider
// has no material of its own.
PxMaterial* Collider::ChooseKitMaterial() const
{
    PhysicMaterial* material = m_Material;
    if (material != nullptr && material->GetKitMaterial() != nullptr)
        return material->GetKitMaterial();
    return GetKitDefaultMaterial();
}

PxMaterial* Collider::GetKitMaterial() const
{
    PhysicMaterial* material = m_Material;
    return material != nullptr ? material->GetKitMaterial() : nullptr;
}

// Creates the shape on the given actor and fills in its flags, filter words and offsets. It
// overwrites m_Shape, so an earlier shape has to be released beforehand. Callers must test m_Shape
// afterwards, as a missing material or a refusal by PhysX leaves no new shape.
void Collider::CreateShape(const PxGeometry& geometry, PxRigidActor& actor, int collisionDetection, bool noPairs)
{
    PxMaterial* material = ChooseKitMaterial();
    if (material == nullptr)
        return;
    m_Shape = actor.createShape(geometry, *material,
                                PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                    PxShapeFlag::eVISUALIZATION);
    // A refused shape leaves the collider without one.
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;
    ApplyShapeFlagRule(m_IsTrigger);

    // Contacts are reported if either the collider's object or its body's object listens, so both
    // masks are merged.
    uint32_t mask = GetGameObject().GetSupportedMessages();
    if (Rigidbody* body = BodyOf(actor))
        mask |= body->GetGameObject().GetSupportedMessages();
    const uint32_t word0 = (GetGameObject().GetLayer() & 0xFF) | ContactReportBits(mask);
    // The collider's address is split over words 1 and 3 because a filter word has only 32 bits.
    const uint64_t address = reinterpret_cast<uintptr_t>(this);
    const uint32_t low = uint32_t(address), high = uint32_t(address >> 32);
    // Word 2 collects the pair rules: 1 for static, 2 for dynamic, 4 or 12 for collision detection
    // mode 1 or 2, and 16 for no pairs. A dynamic body in mode 2 with pairs off gives 12 + 2 + 16
    // = 30. The query data keeps 0 here.
    uint32_t word2 = collisionDetection == 1 ? 4u : (collisionDetection == 2 ? 12u : 0u);
    word2 |= IsDynamicActor(actor) ? 2u : 1u;
    if (noPairs)
        word2 |= 16u;
    m_Shape->setSimulationFilterData(PxFilterData(word0, low, word2, high));
    m_Shape->setQueryFilterData(PxFilterData(word0, low, 0, high));
    m_Shape->setRestOffset(0);
    m_Shape->setContactOffset(m_ContactOffset);
    SetNoPairsFilterBit(noPairs);
}

// Derives the simulation, query and trigger flags from the trigger state and the actor, leaving
// other flags alone. PhysX does not accept a shape that is both simulated and a trigger, so each
// branch clears the opposite flag before the result is set in one call.
void Collider::ApplyShapeFlagRule(bool trigger)
{
    PxShapeFlags flags = m_Shape->getFlags();
    if (trigger)
    {
        flags &= ~PxU32(PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
        flags |= PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE;
    }
    else
    {
        PxRigidActor* actor = m_Shape->getActor();
        const PxGeometryType type = m_Shape->getGeometryType();
        bool simulate = true;
        // PhysX does not simulate triangle meshes or height fields on a dynamic actor unless it is
        // kinematic. Such a shape loses its simulation flag but still answers scene queries.
        if (actor != nullptr && IsDynamicActor(*actor) &&
            (type == PxGeometryType::eTRIANGLEMESH || type == PxGeometryType::eHEIGHTFIELD) &&
            (static_cast<PxRigidDynamic*>(actor)->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
            simulate = false;
        flags = simulate ? (flags | PxShapeFlag::eSIMULATION_SHAPE) : (flags & ~PxU32(PxShapeFlag::eSIMULATION_SHAPE));
        flags |= PxShapeFlag::eSCENE_QUERY_SHAPE;
        flags &= ~PxU32(PxShapeFlag::eTRIGGER_SHAPE);
    }
    m_Shape->setFlags(flags);
}

// ---- pose ----
Matrix4x4f Collider::CalculateShapeMatrix(const Transform& transform) const
{
    Matrix4x4f m;
    m.SetTR(transform.GetPosition(), transform.GetRotation());
    return m;
}

bool Collider::CalculateLocalPose(const Transform& bodyTransform, Matrix4x4f& out) const
{
    return GetRelativeMatrix(bodyTransform, out);
}

// Multiplies the shape's world matrix by the inverse of the other transform, both without scale,
// so the product stays a rigid pose. On failure `out` still holds the non-finite values and must
// not be used.
bool Collider::GetRelativeMatrix(const Transform& relativeTo, Matrix4x4f& out) const
{
    Matrix4x4f worldToRelative;
    relativeTo.GetWorldToLocalMatrixNoScale(worldToRelative);
    const Matrix4x4f shape = CalculateShapeMatrix(*GetGameObject().GetTransform());
    MultiplyMatrices4x4(worldToRelative, shape, out);
    if (IsFiniteMatrix(out))
        return true;
    const std::string text = std::string(kNonFinitePose) + PhysicsObjectDescription(*this);
    LogErrorObjectF(GetInstanceID(), "%s", text.c_str());
    return false;
}

void Collider::ApplyLocalPose(PxShape& shape, PxRigidActor& actor, const Matrix4x4f& pose)
{
    shape.setLocalPose(PoseFromMatrix(pose));
    if (IsDynamicActor(actor) && actor.getScene() != nullptr)
    {
        // A sleeping body would not react to its shape having moved. PhysX allows wakeUp only on a
        // non-kinematic actor that is in a scene, hence both checks.
        PxRigidDynamic& dynamic = static_cast<PxRigidDynamic&>(actor);
        if ((dynamic.getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
            dynamic.wakeUp();
    }
}

void Collider::UpdateRigidbodyMass()
{
    if (m_Shape == nullptr)
        return;
    if (PxRigidActor* actor = m_Shape->getActor())
        if (Rigidbody* body = BodyOf(*actor))
            body->UpdateMassDistribution();
}

// Moves the actor rather than the shape, whose local pose stays at identity. It is meant only for
// the collider's own static actor; on a body's actor it would move the whole body.
void Collider::SetStaticActorPose()
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    const Transform& t = *GetGameObject().GetTransform();
    m_Shape->getActor()->setGlobalPose(PxTransform(ToPxVec3(t.GetPosition()), ToPxQuat(t.GetRotation())), true);
}

void Collider::TransformChanged(int flags)
{
    if ((flags & 0x40) == 0 || m_Shape == nullptr)
        return;
    // With flag 0x40 set, the body the shape hangs on now is compared with the one a fresh search
    // finds. Only a difference costs a rebuild, including the change between a body and none.
    Rigidbody* current = m_Shape->getActor() != nullptr ? BodyOf(*m_Shape->getActor()) : nullptr;
    if (current != FindNewAttachedRigidbody(nullptr))
        Recreate();
}

// Handles re-attachment first, then scale, then pose, then mass. The actor is looked up only after
// the first two, since Recreate may have put a new shape on another actor, or left none.
void Collider::ShapeTransformChanged(int flags, bool massOnScaleOrSetter)
{
    Collider::TransformChanged(flags);
    if (m_Shape == nullptr)
        return;
    if ((flags & 8) != 0)
        ScaleChanged();
    PxRigidActor* actor = m_Shape->getActor();
    Rigidbody* body = actor != nullptr ? BodyOf(*actor) : nullptr;
    if (body == nullptr)
    {
        SetStaticActorPose();
        return;
    }
    Matrix4x4f local;
    if (CalculateLocalPose(*body->GetGameObject().GetTransform(), local))
        ApplyLocalPose(*m_Shape, *actor, local);
    // The cast to unsigned is there because 0x80000000 is the sign bit of the int.
    const bool setterOrScale = (flags & 8) != 0 || (massOnScaleOrSetter && (uint32_t(flags) & 0x80000000u) != 0);
    // A collider on the body's own object moves along with it, so a plain move leaves the mass
    // distribution as it was. One on a child object shifts relative to the body and needs the
    // update each time.
    if (setterOrScale || body->GetGameObjectPtr() != GetGameObjectPtr())
        UpdateRigidbodyMass();
}

// ---- material, trigger and filters ----
void Collider::SetMaterial(int32_t materialID)
{
    if (!SupportsMaterial())
        LogErrorObjectF(GetInstanceID(), "Setting the Material property is not supported for Colliders of type %s.",
                        Object::GetClassName(this));
    m_Material = PPtr<PhysicMaterial>(materialID);
    if (m_Shape == nullptr)
        return;
    // Clearing the material puts the default one on the live shape, because ChooseKitMaterial
    // falls back to it.
    if (PxMaterial* material = ChooseKitMaterial())
        m_Shape->setMaterials(&material, 1);
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    ApplyShapeFlagRule(trigger);
    UpdateRigidbodyMass();
}

// Replaces just the low byte of word 0 and keeps the contact report bits above it: 0x21C05 moved
// to layer 8 becomes 0x21C08. Word 2 is not touched, as it differs between simulation and query
// data.
void Collider::RefreshLayerFilter()
{
    if (m_Shape == nullptr)
        return;
    PxFilterData sim = m_Shape->getSimulationFilterData();
    PxFilterData query = m_Shape->getQueryFilterData();
    const uint32_t w0 = (sim.word0 & ~0xFFu) | (GetGameObject().GetLayer() & 0xFF);
    const uint64_t address = reinterpret_cast<uintptr_t>(this);
    sim.word0 = query.word0 = w0;
    sim.word1 = query.word1 = uint32_t(address);
    sim.word3 = query.word3 = uint32_t(address >> 32);
    m_Shape->setSimulationFilterData(sim);
    m_Shape->setQueryFilterData(query);
}

void Collider::SetNoPairsFilterBit(bool noPairs)
{
    if (m_Shape == nullptr)
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    data.word2 = noPairs ? (data.word2 | 16u) : (data.word2 & ~16u);
    m_Shape->setSimulationFilterData(data);
}

// Bit 0x200 is handled before the shape test, so it also counts for a collider without a shape.
void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    if ((mask & 0x200u) != 0)
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->MoveColliderPairsToStay(*this);
    // Shapes on a body are left alone: their report bits also include the messages of the body's
    // object, and rewriting them from this mask alone would lose those.
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr || BodyOf(*m_Shape->getActor()) != nullptr)
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    data.word0 = (data.word0 & 0xFF) | ContactReportBits(mask);
    m_Shape->setSimulationFilterData(data);
}

// ---- ignore lists ----
void Collider::InsertIgnore(Collider& other)
{
    // The list is kept sorted by address and free of duplicates. IgnoresCollider searches it by
    // bisection, so entries must go in only at this position.
    auto it = std::lower_bound(m_IgnoreList.begin(), m_IgnoreList.end(), &other);
    if (it == m_IgnoreList.end() || *it != &other)
        m_IgnoreList.insert(it, &other);
}

void Collider::EraseIgnore(Collider& other)
{
    auto it = std::lower_bound(m_IgnoreList.begin(), m_IgnoreList.end(), &other);
    if (it != m_IgnoreList.end() && *it == &other)
        m_IgnoreList.erase(it);
}

void Collider::RefilterShape()
{
    // Writing the same data back is not a no-op: it makes PhysX filter the shape's pairs again.
    if (m_Shape != nullptr)
        m_Shape->setSimulationFilterData(m_Shape->getSimulationFilterData());
}

// Ignoring is mutual, so both lists change together. CleanupOnDestroy depends on this, because it
// finds the partners to notify through its own list alone.
void Collider::SetIgnoreCollision(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    RefilterShape();
    other.RefilterShape();
    if (ignore)
    {
        InsertIgnore(other);
        other.InsertIgnore(*this);
    }
    else
    {
        EraseIgnore(other);
        other.EraseIgnore(*this);
    }
}

bool Collider::IgnoresCollider(const Collider& other) const
{
    return std::binary_search(m_IgnoreList.begin(), m_IgnoreList.end(), const_cast<Collider*>(&other));
}

// ---- bounds ----
Rigidbody* Collider::GetRigidbody() const
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return nullptr;
    return BodyOf(*m_Shape->getActor());
}

// Without a shape the box has zero size and sits at the object's position, or at the origin if
// there is no object. Otherwise the corners become centre and half size: (0,0,0) to (2,4,6) gives
// centre (1,2,3) and extent (1,2,3). The factor 1.0 turns off the slight inflation PhysX applies
// by default.
AABB Collider::GetBounds() const
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
    {
        Transform* t = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
        return AABB(t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    }
    const PxBounds3 b = PxShapeExt::getWorldBounds(*m_Shape, *m_Shape->getActor(), 1.0f);
    const Vector3f mn = ToVector3(b.minimum), mx = ToVector3(b.maximum);
    return AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f);
}

// ---- messages and registration ----
namespace
{
void OnColliderTransformChanged(Object* receiver, int, MessageData& data)
{
    // The manager's switch can turn transform messages off for all colliders; without a manager
    // they are passed on.
    PhysicsManager* m = GetPhysicsManager();
    if (m != nullptr && !m->collidersReceiveTransformChanges)
        return;
    static_cast<Collider*>(receiver)->TransformChanged(int(data.data));
}

void OnColliderLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->RefreshLayerFilter();
}

void OnForceRecreateCollider(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->ForceRecreate();
}

void InitializeColliderClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before the registrations so that they cannot influence it. A handler that already knows
    // classes needs its callbacks resolved again to pick up the ones added here.
    bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnColliderTransformChanged>(handler, TypeOf<Collider>(), kOnTransformChanged,
                                                         TypeOf<int>());
    handler.RegisterMessageCallback(TypeOf<Collider>(), kOnLayersChanged, &OnColliderLayersChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider>(), kForceRecreateCollider, &OnForceRecreateCollider, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void Collider::RegisterClass()
{
    RegisterObjectClass<Collider, Zazav::Component>("Collider", "", 56, true, false, &InitializeColliderClass);
}

/*
 * Gives a terrain its PhysX height field shape and, in play mode, static colliders for its trees.
 * Create releases the old state, gets the height field, makes the shape, joins the heightmap's
 * users and then builds the trees, whose shapes copy their settings from the terrain's own. A
 * rebuilt height field comes back through RebuildShape to Create, while the message that the
 * terrain data will be destroyed leads to ReleaseShape. Tree shapes are grouped by position into a
 * grid of actors, so moving the terrain only has to move those actors.
 */
#include "Runtime/TerrainPhysics/TerrainCollider.h"

#include <cmath>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/HierarchyQueries.h"
#include "Runtime/Transform/Transform.h"

using namespace physx;

IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

namespace
{
// The cast to TerrainCollider relies on InitializeTerrainColliderClass registering this callback
// for that type.
void OnTerrainChanged(Object* receiver, int, MessageData& data)
{
    // Only the data's destruction concerns the collider.
    if (int(data.data) == kTerrainChangedWillBeDestroyed)
        static_cast<TerrainCollider*>(receiver)->ReleaseShape();
}

// A prefab collider that becomes a shape at every tree of its prototype.
struct TreeColliderShape
{
    const TypeRecord* type;
    // Points into the prefab, not a copy; the entries live only as long as one CreateTreeColliders
    // call.
    Collider* collider;
    Matrix4x4f matrix; // relative to the prefab root's position and rotation
    uint32_t layer;
};

Quaternionf MatrixToQuaternion(const Matrix4x4f& m)
{
    return Matrix4x4ToQuaternion(m);
}

// The persistent type id of Collider: every 3D collider derives from it.
const int32_t kColliderTypeID = 56;

// Appends the prefab's usable colliders to `out`. Disabled colliders and those under an inactive
// object are skipped silently, unsupported types with a warning.
void GatherPrototypeShapes(GameObject& prefab, std::vector<TreeColliderShape>& out)
{
    Transform* root = prefab.GetTransform();
    if (root == nullptr)
        return;
    dynamic_array<Zazav::Component*> colliders(kMemTempAlloc);
    GetComponentsInChildrenByTypeId(prefab, kColliderTypeID, colliders);
    for (Zazav::Component* component : colliders)
    {
        Collider* c = static_cast<Collider*>(component);
        GameObject& go = c->GetGameObject();
        if (!c->GetEnabled() || !IsActiveUpChain(go))
            continue;
        const TypeRecord* type = c->GetTypeRecord();
        // An exact type match, so a class derived from one of these is refused too.
        // CreateTreeColliders counts on this filter: whatever is neither box nor sphere there is
        // cast to a capsule.
        if (type != TypeOf<BoxCollider>() && type != TypeOf<SphereCollider>() && type != TypeOf<CapsuleCollider>())
        {
            LogWarningObjectF(prefab.GetInstanceID(), "TerrainCollider: %s is not supported on terrain at the moment.",
                              Object::GetClassName(c));
            continue;
        }
        TreeColliderShape shape{type, c, Matrix4x4f(), go.GetLayer()};
        // A non-finite matrix is reported; the shape is still made, as the
        // collider's own would be.
        (void)c->GetRelativeMatrix(*root, shape.matrix);
        out.push_back(shape);
    }
}

void InitializeTerrainColliderClass()
{
    // Lets data saved under m_CreateTreeColliders load into m_EnableTreeColliders.
    RegisterFieldRename("TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders");
    MessageHandler& handler = GetMessageHandler();
    // Read before registering: if the handler already has its classes, the callbacks are resolved
    // again so that the new one takes part.
    const bool resolved = handler.GetClassCount() != 0;
    handler.RegisterMessageCallback(TypeOf<TerrainCollider>(), kOnTerrainChanged, &OnTerrainChanged, TypeOf<int>());
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

int TreeColliderGridSide(int treeCount)
{
    // 0.015625 is 1 / 64, and adding just under 1 before truncating rounds up. No trees give 0, 1
    // to 63 give 1, and 100 give 1.25, so 2. Exactly 64 also gives 2, because 1 + 0.99999994
    // rounds to 2 in single precision.
    const float root = std::sqrt(float(treeCount) * 0.015625f);
    return int(root + 0.99999994f);
}

TerrainCollider::TerrainCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode) {}

TerrainCollider::~TerrainCollider()
{
    ReleaseTreeColliders();
    Heightmap::RemoveUser(*this);
}

void TerrainCollider::CleanupOnDestroy()
{
    // Leaves the heightmap's users before the base cleanup, so that a height field change cannot
    // call RebuildShape on a collider being torn down. The destructor repeats the removal.
    Heightmap::RemoveUser(*this);
    Collider::CleanupOnDestroy();
}

void TerrainCollider::SetIsTrigger(bool trigger)
{
    // The request is never passed to the base class; false is ignored without a warning.
    if (trigger)
        LogWarningObjectF(GetInstanceID(), "%s", "TerrainColliders can no longer act as triggers since Zazav 5.0");
}

TerrainData* TerrainCollider::GetTerrainData() const
{
    return m_TerrainData;
}

Matrix4x4f TerrainCollider::CalculateShapeMatrix(const Transform& transform) const
{
    // The terrain is never rotated or scaled by its transform.
    Matrix4x4f m;
    // Only the position goes in here; the heightmap's scale is part of the geometry built in
    // Create.
    m.SetTranslate(transform.GetPosition());
    return m;
}

void TerrainCollider::ReleaseShape()
{
    Collider::ReleaseShape();
    ReleaseTreeColliders();
    Heightmap::RemoveUser(*this);
}

void TerrainCollider::RebuildShape(Heightmap&)
{
    // Create takes this collider off the heightmap's users and, if a shape results, adds it again,
    // all within this call.
    Create(nullptr);
}

void TerrainCollider::Create(Rigidbody* body)
{
    // Releasing first means that every early return below leaves no shape, no tree actors and no
    // heightmap user.
    ReleaseShape();
    TerrainData* data = m_TerrainData;
    GameObject* go = GetGameObjectPtr();
    if (data == nullptr || go == nullptr || !go->IsActive() || !GetEnabled())
        return;
    Heightmap& heightmap = data->GetHeightmap();
    // The terrain manager builds the field when it is installed.
    void* field = nullptr;
    if (TerrainManager* manager = GetTerrainManager())
        field = manager->GetHeightField(heightmap);
    else
    {
        // Without a terrain manager the field is built on first use and then kept by the
        // heightmap.
        if (heightmap.GetPhysicsHeightField() == nullptr)
            heightmap.CreatePhysicsHeightField();
        field = heightmap.GetPhysicsHeightField();
    }
    if (field == nullptr)
        return;
    const Vector3f size = heightmap.GetSize();
    m_ReciprocalSize = Vector3f(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);
    const Vector3f& scale = heightmap.m_Scale;
    // Rows run along x, columns along z; heights are samples / 32766 of scale.y.
    const PxHeightFieldGeometry geometry(static_cast<PxHeightField*>(field), 0, scale.y / 32766.0f, scale.x, scale.z);
    if (!geometry.isValid())
        return;
    FinalizeCreate(geometry, body);
    if (m_Shape == nullptr)
        return;
    // Joined only once the shape exists, which keeps the rule that a collider without a shape is
    // not a user.
    heightmap.AddUser(*this);
    // Must follow FinalizeCreate, since the tree shapes read flags, offsets and filter data from
    // m_Shape.
    if (m_EnableTreeColliders && GetPlayModeFlag())
        CreateTreeColliders();
}

void TerrainCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    if (m_Shape == nullptr)
        return;
    // The terrain is never rotated: only its position moves the actors.
    const PxTransform pose(ToPxVec3(GetGameObject().GetTransform()->GetPosition()), PxQuat());
    // Tree shapes are placed relative to their actor, so moving the actor carries all of them.
    // Cells without trees hold null.
    for (PxRigidStatic* actor : m_TreeActors)
        if (actor != nullptr)
            actor->setGlobalPose(pose, true);
}

void TerrainCollider::ReleaseTreeColliders()
{
    for (PxRigidStatic* actor : m_TreeActors)
        if (actor != nullptr)
            actor->release();
    m_TreeActors.clear();
}

void TerrainCollider::CreateTreeColliders()
{
    TerrainData* data = m_TerrainData;
    if (data == nullptr || m_Shape == nullptr)
        return;
    TreeStore& trees = data->GetTreeDatabase();
    const Vector3f size = data->GetHeightmap().GetSize();
    // One list per prototype, indexed by tree.index. A prototype without a prefab keeps an empty
    // list, and its trees are skipped below.
    std::vector<std::vector<TreeColliderShape>> shapes(trees.m_TreePrototypes.size());
    bool any = false;
    for (size_t p = 0; p < trees.m_TreePrototypes.size(); ++p)
        if (GameObject* prefab = trees.m_TreePrototypes[p].prefab)
        {
            GatherPrototypeShapes(*prefab, shapes[p]);
            any = any || !shapes[p].empty();
        }
    if (!any)
        return;
    const int g = TreeColliderGridSide(int(trees.m_TreeInstances.size()));
    if (g <= 0)
        return;
    // Clearing does not release actors, so ReleaseTreeColliders must have run before; Create sees
    // to that through ReleaseShape.
    m_TreeActors.clear();
    m_TreeActors.resize_initialized(size_t(g) * size_t(g), nullptr);
    const PxTransform pose(ToPxVec3(GetGameObject().GetTransform()->GetPosition()), PxQuat());
    PxPhysics* sdk = GetPhysicsSDK();
    PxScene* scene = GetPhysicsScene();
    PxMaterial* material = GetKitMaterial();
    if (material == nullptr && sdk != nullptr)
        sdk->getMaterials(&material, 1);
    if (sdk == nullptr || scene == nullptr || material == nullptr)
        return;
    const PxFilterData simulation = m_Shape->getSimulationFilterData();
    const PxFilterData query = m_Shape->getQueryFilterData();
    const int last = g * g - 1;
    for (const TreeInstance& tree : trees.m_TreeInstances)
    {
        if (tree.index < 0 || size_t(tree.index) >= shapes.size() || shapes[size_t(tree.index)].empty())
            continue;
        // Tree positions are fractions of the terrain size. With g = 3, x 0.5 and z 0.9 give 1 + 2
        // * 3 = cell 7. An x of exactly 1 lands in the next row's first cell, which changes only
        // the grouping and not where the shapes stand.
        int cell = int(float(g) * tree.position.x) + int(float(g) * tree.position.z) * g;
        cell = cell > last ? last : (cell < 0 ? 0 : cell);
        PxRigidStatic*& actor = m_TreeActors[size_t(cell)];
        if (actor == nullptr)
        {
            // Made for the first tree that falls in the cell; later trees add their shapes to the
            // same actor.
            actor = sdk->createRigidStatic(pose);
            if (actor == nullptr)
            {
                LogErrorObjectF(GetInstanceID(), "%s",
                                "Could not create tree colliders. Maybe there are more trees than PhysX can handle?");
                ReleaseTreeColliders();
                return;
            }
            scene->addActor(*actor);
        }
        // Relative to the terrain's origin, because the actor's pose already holds the terrain
        // position.
        const Vector3f base(size.x * tree.position.x, size.y * tree.position.y, size.z * tree.position.z);
        const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
        for (const TreeColliderShape& s : shapes[size_t(tree.index)])
        {
            const Vector3f offset = s.matrix.GetPosition();
            // The collider's offset grows with the tree: an offset of 2 in y at heightScale 1.5
            // puts it 3 above the base.
            const Vector3f position = base + Vector3f(offset.x * scale.x, offset.y * scale.y, offset.z * scale.z);
            PxShape* shape = nullptr;
            if (s.type == TypeOf<BoxCollider>())
            {
                const Vector3f half = static_cast<BoxCollider*>(s.collider)->GetScaledHalfExtents(scale);
                shape = actor->createShape(PxBoxGeometry(ToPxVec3(half)), *material, 11);
            }
            else if (s.type == TypeOf<SphereCollider>())
            {
                const float radius = static_cast<SphereCollider*>(s.collider)->GetScaledRadius(scale);
                shape = actor->createShape(PxSphereGeometry(radius), *material, 11);
            }
            else
            {
                float radius = 0, height = 0;
                static_cast<CapsuleCollider*>(s.collider)->GetScaledRadiusAndHeight(scale, radius, height);
                // PxCapsuleGeometry takes a half height, hence the 0.5.
                shape = actor->createShape(PxCapsuleGeometry(radius, 0.5f * height), *material, 11);
            }
            if (shape == nullptr)
            {
                LogErrorObjectF(0, "%s",
                                "Could not create tree colliders. Maybe there are more Trees than PhysX can handle?");
                // One failure drops the trees' colliders altogether, not just this one; the
                // terrain's own shape stays.
                ReleaseTreeColliders();
                return;
            }
            shape->setLocalPose(PxTransform(ToPxVec3(position), ToPxQuat(MatrixToQuaternion(s.matrix))));
            // Replaces the flags given to createShape, so trees behave as the terrain's shape
            // does.
            shape->setFlags(m_Shape->getFlags());
            shape->setContactOffset(m_Shape->getContactOffset());
            shape->setRestOffset(m_Shape->getRestOffset());
            // A hit on a tree therefore carries the same userData as a hit on the terrain.
            shape->userData = m_Shape->userData;
            PxFilterData sim = simulation, q = query;
            // Only the low byte of word0, the layer, comes from the prefab's collider: 0x305 with
            // layer 8 becomes 0x308.
            sim.word0 = (sim.word0 & ~0xFFu) | (s.layer & 0xFFu);
            q.word0 = (q.word0 & ~0xFFu) | (s.layer & 0xFFu);
            shape->setSimulationFilterData(sim);
            shape->setQueryFilterData(q);
        }
    }
}

void TerrainCollider::RegisterClass()
{
    RegisterObjectClass<TerrainCollider, Collider>("TerrainCollider", "", 154, false, false,
                                                   &InitializeTerrainColliderClass);
}

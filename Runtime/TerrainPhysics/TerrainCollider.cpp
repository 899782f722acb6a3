#include "Runtime/TerrainPhysics/TerrainCollider.h"

#include <cmath>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace physx;

IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

namespace
{
void OnTerrainChanged(Object* receiver, int, MessageData& data)
{
    // Only the data's destruction concerns the collider.
    if (int(data.data) == kTerrainChangedWillBeDestroyed)
        static_cast<TerrainCollider*>(receiver)->ReleaseShape();
}

// A prefab collider that becomes a shape at every tree of its prototype.
struct TreeColliderShape
{
    Collider* collider;
    const TypeRecord* type;
    Vector3f offset;      // from the prefab root, in the root's space
    Quaternionf rotation; // relative to the root
    Vector3f lossyScale;  // the collider transform's world scale
    uint32_t layer;
};

bool IsActiveUpChain(GameObject& go)
{
    for (Transform* t = go.GetTransform(); t != nullptr; t = t->GetParent())
        if (!t->GetGameObject().IsSelfActive())
            return false;
    return true;
}

// The game object's colliders first, then each child's, depth first.
void CollectColliders(GameObject& go, std::vector<Collider*>& out)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (Collider* c = dynamic_cast<Collider*>(go.GetComponentAtIndex(i)))
            out.push_back(c);
    if (Transform* t = go.GetTransform())
        for (int i = 0; i < t->GetChildCount(); ++i)
            CollectColliders(t->GetChild(i)->GetGameObject(), out);
}

void GatherPrototypeShapes(GameObject& prefab, std::vector<TreeColliderShape>& out)
{
    Transform* root = prefab.GetTransform();
    if (root == nullptr)
        return;
    const Vector3f rootPosition = root->GetPosition();
    const Quaternionf rootInverse = Conjugate(root->GetRotation());
    std::vector<Collider*> colliders;
    CollectColliders(prefab, colliders);
    for (Collider* c : colliders)
    {
        GameObject& go = c->GetGameObject();
        if (!c->GetEnabled() || !IsActiveUpChain(go))
            continue;
        const TypeRecord* type = c->GetTypeRecord();
        if (type != TypeOf<BoxCollider>() && type != TypeOf<SphereCollider>() && type != TypeOf<CapsuleCollider>())
        {
            LogWarningObjectF(prefab.GetInstanceID(), "TerrainCollider: %s is not supported on terrain at the moment.",
                              Object::GetClassName(c));
            continue;
        }
        Transform* t = go.GetTransform();
        Vector3f centre(0, 0, 0);
        if (type == TypeOf<BoxCollider>())
            centre = static_cast<BoxCollider*>(c)->GetCenter();
        else if (type == TypeOf<SphereCollider>())
            centre = static_cast<SphereCollider*>(c)->GetCenter();
        else
            centre = static_cast<CapsuleCollider*>(c)->GetCenter();
        const Vector3f scale = t->GetWorldScaleLossy();
        const Vector3f world =
            t->GetPosition() +
            RotateVectorByQuat(t->GetRotation(), Vector3f(centre.x * scale.x, centre.y * scale.y, centre.z * scale.z));
        TreeColliderShape shape{
            c,     type,         RotateVectorByQuat(rootInverse, world - rootPosition), rootInverse * t->GetRotation(),
            scale, go.GetLayer()};
        out.push_back(shape);
    }
}

float MaxOf(float a, float b)
{
    return a > b ? a : b;
}

void InitializeTerrainColliderClass()
{
    RegisterFieldRename("TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders");
    MessageHandler& handler = GetMessageHandler();
    const bool resolved = handler.GetClassCount() != 0;
    handler.RegisterMessageCallback(TypeOf<TerrainCollider>(), kOnTerrainChanged, &OnTerrainChanged, TypeOf<int>());
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

int TreeColliderGridSide(int treeCount)
{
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
    Heightmap::RemoveUser(*this);
    Collider::CleanupOnDestroy();
}

void TerrainCollider::SetIsTrigger(bool trigger)
{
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
    Create(nullptr);
}

void TerrainCollider::Create(Rigidbody* body)
{
    ReleaseShape();
    TerrainData* data = m_TerrainData;
    GameObject* go = GetGameObjectPtr();
    if (data == nullptr || go == nullptr || !go->IsActive() || !GetEnabled())
        return;
    Heightmap& heightmap = data->GetHeightmap();
    if (heightmap.GetPhysicsHeightField() == nullptr)
        heightmap.CreatePhysicsHeightField();
    void* field = heightmap.GetPhysicsHeightField();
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
    heightmap.AddUser(*this);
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
        int cell = int(float(g) * tree.position.x) + int(float(g) * tree.position.z) * g;
        cell = cell > last ? last : (cell < 0 ? 0 : cell);
        PxRigidStatic*& actor = m_TreeActors[size_t(cell)];
        if (actor == nullptr)
        {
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
        const Vector3f base(size.x * tree.position.x, size.y * tree.position.y, size.z * tree.position.z);
        const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
        for (const TreeColliderShape& s : shapes[size_t(tree.index)])
        {
            const Vector3f position = base + Vector3f(s.offset.x * scale.x, s.offset.y * scale.y, s.offset.z * scale.z);
            const Vector3f extra(s.lossyScale.x * scale.x, s.lossyScale.y * scale.y, s.lossyScale.z * scale.z);
            PxShape* shape = nullptr;
            if (s.type == TypeOf<BoxCollider>())
            {
                Vector3f half = Abs(static_cast<BoxCollider*>(s.collider)->GetSize()) * 0.5f;
                half = Vector3f(half.x * std::fabs(extra.x), half.y * std::fabs(extra.y), half.z * std::fabs(extra.z));
                const float least = 1.0f / 8388608.0f;
                half = Vector3f(MaxOf(half.x, least), MaxOf(half.y, least), MaxOf(half.z, least));
                shape = actor->createShape(PxBoxGeometry(ToPxVec3(half)), *material, 11);
            }
            else if (s.type == TypeOf<SphereCollider>())
            {
                const Vector3f e = Abs(extra);
                const float radius =
                    std::fabs(static_cast<SphereCollider*>(s.collider)->GetRadius()) * MaxOf(e.x, MaxOf(e.y, e.z));
                shape = actor->createShape(PxSphereGeometry(MaxOf(radius, 1e-5f)), *material, 11);
            }
            else
            {
                const Vector3f e = Abs(extra);
                CapsuleCollider* capsule = static_cast<CapsuleCollider*>(s.collider);
                const int axis = capsule->GetDirection();
                const float along = axis == 0 ? e.x : (axis == 2 ? e.z : e.y);
                const float across = axis == 0 ? MaxOf(e.y, e.z) : (axis == 2 ? MaxOf(e.x, e.y) : MaxOf(e.x, e.z));
                const float radius = MaxOf(std::fabs(capsule->GetRadius()) * across, 1e-5f);
                const float height = MaxOf(std::fabs(capsule->GetHeight()) * along, 1e-5f);
                shape = actor->createShape(PxCapsuleGeometry(radius, 0.5f * height), *material, 11);
            }
            if (shape == nullptr)
            {
                LogErrorObjectF(0, "%s",
                                "Could not create tree colliders. Maybe there are more Trees than PhysX can handle?");
                ReleaseTreeColliders();
                return;
            }
            shape->setLocalPose(PxTransform(ToPxVec3(position), ToPxQuat(s.rotation)));
            shape->setFlags(m_Shape->getFlags());
            shape->setContactOffset(m_Shape->getContactOffset());
            shape->setRestOffset(m_Shape->getRestOffset());
            shape->userData = m_Shape->userData;
            PxFilterData sim = simulation, q = query;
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

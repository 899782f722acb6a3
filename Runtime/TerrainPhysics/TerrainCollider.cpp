#include "Runtime/TerrainPhysics/TerrainCollider.h"

#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics/PhysicsManager.h"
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
    const PxMeshScale meshScale(PxVec3(scale.x, scale.y / 32766.0f, scale.z));
    if (!meshScale.isValid())
        return;
    FinalizeCreate(PxTriangleMeshGeometry(static_cast<PxTriangleMesh*>(field), meshScale, 0), body);
    if (m_Shape != nullptr)
        heightmap.AddUser(*this);
}

void TerrainCollider::RegisterClass()
{
    RegisterObjectClass<TerrainCollider, Collider>("TerrainCollider", "", 154, false, false,
                                                   &InitializeTerrainColliderClass);
}

#pragma once

// Transform: a game object's position, rotation and scale relative to its
// parent, and the links (m_Father, m_Children) that make game objects into
// trees. All transforms of a tree share one HierarchyStorage, which is the
// authority for the local values while it exists; the serialized copies are
// only meaningful between reading and AfterLoad, and are refreshed from the
// storage before writing and when the storage is released.
//
// Sections of the implementation: Transform.cpp (class, storage management,
// tree shape, search, consistency), TransformChanges.cpp (change dispatch and
// messages), TransformPose.cpp (getters, setters, conversions).
// Main thread only.

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/HierarchyStorage.h"

struct Matrix3x3f;
class Matrix4x4f;
class ZazavScene;
struct Vector2f;

namespace UI
{
class RectTransform;
}

enum TransformScaleType : uint32_t
{
    kScaleTypeUniform = 1,
    kScaleTypeNonUniform = 2,
    kScaleTypeOddNegative = 4,
};

enum SetParentFlags : int
{
    kWorldPositionStays = 1,
};

// Membership in a scene's intrusive list of roots; unlinked while next is null.
struct SceneRootLink
{
    SceneRootLink* next = nullptr;
    SceneRootLink** prevLink = nullptr;
    Transform* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

// The scene manager (a module above this one) keeps the root lists; until
// it installs these hooks roots belong to no scene.
struct TransformSceneHooks
{
    void (*addRootToScene)(ZazavScene* scene, Transform* root);
    void (*removeRootFromScene)(Transform* root);
    ZazavScene* (*getActiveScene)();
    // Top of the integration stack of scenes being loaded, or null.
    ZazavScene* (*getIntegrationScene)();
};
void SetTransformSceneHooks(const TransformSceneHooks* hooks);

// A rect transform's save and restore around keeping the world pose.
struct RectTransformPoseHooks
{
    void (*save)(Transform* transform, Vector3f* worldPosition, float size[2]);
    void (*restore)(Transform* transform, const Vector3f& worldPosition, const float size[2], bool sendUpdate);
};
void SetRectTransformPoseHooks(const RectTransformPoseHooks* hooks);
// Null until the rect transform's module installs them.
const RectTransformPoseHooks* GetRectTransformPoseHooks();

class Transform : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(Transform)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    typedef dynamic_array<Transform*> TransformList;

    explicit Transform(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Transform() override;

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    uint32_t SupportedMessageMask() const override;
    void SupportedMessagesChanged(uint32_t mask) override;

    static void RegisterClass();

    // Tree shape.
    bool SetParent(Transform* newParent, int flags = kWorldPositionStays);
    void SetSiblingIndex(int index, bool notify = true);
    void SetAsFirstSibling() { SetSiblingIndex(0, true); }
    void SetAsLastSibling() { SetSiblingIndex(0x7fffffff, true); }
    int GetSiblingIndex() const;
    void DetachChildren();
    void RemoveFromParentForDestroy(bool updateStorage);
    Transform* GetParent() const { return m_Father; }
    Transform* GetRoot();
    bool IsChildOf(const Transform* other) const;
    int GetDepth() const;
    int CountSubtreeNodes() const;
    size_t FindChildSlot(const Transform* child) const;
    int32_t LastDescendantIndex() const;
    ZazavScene* GetRootScene() const;
    int GetChildCount() const { return int(m_Children.size()); }
    Transform* GetChild(int index) const { return m_Children[index]; }
    const TransformList& GetChildren() const { return m_Children; }
    // Loading and repairs link trees through these before the storage exists.
    TransformList& GetChildrenInternal() { return m_Children; }
    void SetParentInternal(Transform* father) { m_Father = father; }

    // Search.
    Transform* Find(const char* path, bool onlyActive = false);
    static Transform* FindFromRoots(const char* path);
    void GetPathRelativeTo(const Transform* root, char* out, size_t capacity) const;

    // Storage management.
    HierarchyStorage* GetStorage() const { return m_Storage; }
    uint32_t GetNodeIndex() const { return m_NodeIndex; }
    void BindToStorage(HierarchyStorage* storage, uint32_t node)
    {
        m_Storage = storage;
        m_NodeIndex = node;
    }
    Transform& EnsureStorage();
    void RebuildStorage();
    void ReleaseStorage();
    void ResizeStorage(uint32_t capacity);
    void EnsureStorageCapacity(uint32_t extraNodes);
    void WriteSerializedFromStorage();

    // Change dispatch and messages.
    bool GetHasChanged() const;
    void SetHasChanged(bool flag);
    void MarkChanged(int flags);
    void NotifyHierarchyChange(int flags);
    void FlushPendingChanges();
    void SendMessageToSubtree(const MessageRecord& message, MessageData& data);
    // The game object of `transform`, then those of its descendants in
    // depth-first order (the canvas code's notifications).
    static void SendMessageToHierarchy(Transform& transform, const MessageRecord& message, MessageData& data)
    {
        transform.SendMessageToSubtree(message, data);
    }

    // Pose: getters.
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    void GetWorldScaleMatrix(Matrix3x3f& out) const;
    Vector3f GetWorldScaleLossy() const;
    void GetLocalToWorldMatrix(Matrix4x4f& out) const;
    void GetWorldToLocalMatrix(Matrix4x4f& out) const;
    void GetLocalToWorldMatrixNoScale(Matrix4x4f& out) const;
    void GetWorldToLocalMatrixNoScale(Matrix4x4f& out) const;
    Vector3f TransformPoint(const Vector3f& v) const;
    Vector3f TransformVector(const Vector3f& v) const;
    Vector3f TransformDirection(const Vector3f& v) const;
    Vector3f InverseTransformPoint(const Vector3f& v) const;
    Vector3f InverseTransformDirection(const Vector3f& v) const;
    uint32_t GetCombinedScaleType() const;
    Vector3f PositionForLocalPoint(const Vector3f& target, const Vector3f& localPoint) const;

    // Pose: notifying setters.
    void SetLocalPosition(const Vector3f& v);
    void SetLocalRotation(const Quaternionf& q);
    void SetLocalScale(const Vector3f& v);
    void SetPosition(const Vector3f& v);
    void SetRotation(const Quaternionf& q);
    void SetPositionAndRotation(const Vector3f& v, const Quaternionf& q);
    void SetLocalPositionRotationScale(const Vector3f& v, const Quaternionf& q, const Vector3f& s);
    void SetLocalEulerAngles(const Vector3f& degrees, int order);
    void RotateAroundInternal(const Vector3f& worldAxis, float radians);
    void MoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint);
    // Deferred setters.
    void SetLocalPositionDeferred(const Vector3f& v);
    void SetLocalRotationDeferred(const Quaternionf& q);
    void SetLocalScaleDeferred(const Vector3f& v);
    // Silent setters.
    void SetPositionSilently(const Vector3f& v);
    void SetRotationSilently(const Quaternionf& q);
    void SetPositionAndRotationSilently(const Vector3f& v, const Quaternionf& q);

    // Serialized copies (loading writes them, Reset sets them).
    Vector3f m_LocalPosition;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalScale;

    // Scene root list membership (owned by the scene manager).
    SceneRootLink& GetSceneRootLink() { return m_SceneRootLink; }
    ZazavScene* GetScene() const { return m_Scene; }
    void SetScene(ZazavScene* scene) { m_Scene = scene; }

    // Serialized fields in stream order; children and father are skipped
    // under transfer flag 0x4000.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Zazav::Component::Transfer(transfer);
        if (m_Storage != nullptr && transfer.IsWriting())
            WriteSerializedFromStorage();
        transfer.Transfer(m_LocalRotation, "m_LocalRotation");
        transfer.Transfer(m_LocalPosition, "m_LocalPosition");
        transfer.Transfer(m_LocalScale, "m_LocalScale");
        if ((transfer.GetFlags() & 0x4000) == 0)
        {
            transfer.Transfer(m_Children, "m_Children", 0x41);
            transfer.Transfer(m_Father, "m_Father", 1);
        }
    }

private:
    bool SetParentPose(Transform* newParent, int flags);
    // The child list's repairs after loading: children that could not be
    // loaded, that have another parent, or that are listed twice leave the
    // list (each logged); true when anything left.
    bool RepairChildList();
    // Cuts a father chain above this transform that comes back on itself
    // (a corrupt file can make a transform its own ancestor), so that every
    // walk up the tree ends.
    void BreakAncestorLoop();
    void SetWorldPoseSilently(const Vector3f& position, const Quaternionf& rotation, const Matrix3x3f& scale);

    HierarchyStorage* m_Storage = nullptr;
    uint32_t m_NodeIndex = 0xffffffffu;
    TransformList m_Children;
    Transform* m_Father = nullptr;
    SceneRootLink m_SceneRootLink;
    ZazavScene* m_Scene = nullptr;
};

// Scale type of a local scale (bits kScaleTypeUniform, kScaleTypeNonUniform, kScaleTypeOddNegative).
uint32_t ComputeScaleType(const Vector3f& s);

// World-space conversions into a parent node's space.
Vector3f WorldPointToParentSpace(const HierarchyStorage* storage, int32_t parentNode, const Vector3f& point);
Quaternionf WorldRotationToParentSpace(const HierarchyStorage* storage, int32_t parentNode, const Quaternionf& r);
void WorldPoseToParentSpace(const HierarchyStorage* storage, int32_t parentNode, Vector3f& position,
                            Quaternionf& rotation);
// Sets a world pose without messages or queueing; true when anything changed.
bool SetWorldPose(HierarchyStorage* storage, int32_t node, const Vector3f& position, const Quaternionf& rotation,
                  const Matrix3x3f& worldScale);

/*
 * Keeps the father and child links of transforms in step with the HierarchyStorage that holds
 * their poses. A tree gets its storage on first need from RebuildStorage, which repairs the links,
 * numbers the nodes depth-first and takes values from an older storage or from the m_Local fields.
 * From then on the storage has the current values, and WriteSerializedFromStorage copies them
 * back. Shape changes edit links and node runs together, mark the nodes affected and queue the
 * storage for the change dispatch. Making or growing a storage can renumber nodes, so indices are
 * read afresh after such steps.
 */
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

// Sections: hooks and registration - construction and slots - storage
// management - tree shape - search - consistency.

namespace
{
// Both tables are kept by pointer, so they must outlive their use here. Entries of the scene table
// may be null; the rect table's save and restore are called without a test.
const TransformSceneHooks* g_SceneHooks = nullptr;
const RectTransformPoseHooks* g_RectHooks = nullptr;
int g_FindDepth = 0;

GameObject* ParentGameObject(Zazav::Component* c)
{
    Transform* father = static_cast<Transform*>(c)->GetParent();
    return father != nullptr ? father->GetGameObjectPtr() : nullptr;
}
int ChildCount(Zazav::Component* c)
{
    return static_cast<Transform*>(c)->GetChildCount();
}
GameObject* ChildGameObject(Zazav::Component* c, int index)
{
    return static_cast<Transform*>(c)->GetChild(index)->GetGameObjectPtr();
}
void MergeTransform(Zazav::Component* source, Zazav::Component* destination, bool copyLocalValues);
// Lets GameObject code, which sits below the hierarchy, reach it through function pointers. The
// component passed must be a Transform, since the casts are unchecked.
const GameObjectHierarchyHooks kHierarchyHooks = {&ParentGameObject, &ChildCount, &ChildGameObject,
                                                  &MergeTransform};

void InitializeTransformClass()
{
    // The dispatch exists before the hooks let callers in; the cleanup undoes the two in reverse.
    CreateTransformChangeDispatch();
    SetGameObjectHierarchyHooks(&kHierarchyHooks);
}
void CleanupTransformClass()
{
    SetGameObjectHierarchyHooks(nullptr);
    DestroyTransformChangeDispatch();
}

// Compares the exact type index, so a class derived from RectTransform does not count. Without
// hooks the answer is false, which keeps SetParentPose from calling through a null table.
bool IsRectTransform(const Transform* t)
{
    return g_RectHooks != nullptr && t->GetRuntimeTypeIndex() == TypeOf<UI::RectTransform>()->typeIndex;
}

void AddRootToScene(Transform* t, ZazavScene* scene)
{
    if (g_SceneHooks != nullptr && g_SceneHooks->addRootToScene != nullptr && scene != nullptr)
        g_SceneHooks->addRootToScene(scene, t);
}
// Does nothing for a transform that is not linked as a scene root, so callers need not test first.
void RemoveRootFromScene(Transform* t)
{
    if (g_SceneHooks != nullptr && g_SceneHooks->removeRootFromScene != nullptr && t->GetSceneRootLink().IsLinked())
        g_SceneHooks->removeRootFromScene(t);
}
ZazavScene* ActiveScene()
{
    return g_SceneHooks != nullptr && g_SceneHooks->getActiveScene != nullptr ? g_SceneHooks->getActiveScene()
                                                                               : nullptr;
}

// A null transform or one without a game object answers false, so a missing father can be passed.
bool BeingDestroyed(const Transform* t)
{
    return t != nullptr && t->GetGameObjectPtr() != nullptr && t->GetGameObjectPtr()->IsBeingDestroyed();
}
bool InActivationPass(const Transform* t)
{
    return t != nullptr && t->GetGameObjectPtr() != nullptr && t->GetGameObjectPtr()->IsInActivationPass();
}
} // namespace

void SetTransformSceneHooks(const TransformSceneHooks* hooks)
{
    g_SceneHooks = hooks;
}

void SetRectTransformPoseHooks(const RectTransformPoseHooks* hooks)
{
    g_RectHooks = hooks;
}

const RectTransformPoseHooks* GetRectTransformPoseHooks()
{
    return g_RectHooks;
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)

void Transform::RegisterClass()
{
    RegisterObjectClass<Transform, Zazav::Component>("Transform", "", 4, false, false, &InitializeTransformClass,
                                                     nullptr, &CleanupTransformClass);
}

// ---------------------------------------------------------------------------
// Construction and slots

Transform::Transform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Zazav::Component(label, mode), m_Children(label)
{
    m_SceneRootLink.owner = this;
}

Transform::~Transform() {}

// Only the transform at node 0 frees the storage; any other just drops its pointer, as freeing it
// would take the poses from the rest of the tree.
void Transform::CleanupOnDestroy()
{
    if (m_Father == nullptr)
        RemoveRootFromScene(this);
    if (m_Storage != nullptr && m_NodeIndex == 0)
        HierarchyStorage::Destroy(m_Storage);
    m_Storage = nullptr;
}

// Sets the serialized fields alone; an existing storage keeps its values until AfterLoad copies
// the fields into it in mode 0.
void Transform::Reset()
{
    m_LocalRotation = Quaternionf(0, 0, 0, 1);
    m_LocalPosition = Vector3f(0, 0, 0);
    m_LocalScale = Vector3f(1, 1, 1);
}

// The value 8 reports that kOnTransformChanged is handled; SupportedMessagesChanged tests the same
// bit and stores it for the node. Without a storage it stores nothing, as FillNode asks the game
// object later.
uint32_t Transform::SupportedMessageMask() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->WillHandleMessage(kOnTransformChanged) ? 8u : 0u;
}

void Transform::SupportedMessagesChanged(uint32_t mask)
{
    if (m_Storage != nullptr)
        m_Storage->SetMessageBit(int32_t(m_NodeIndex), (mask & 8u) != 0);
}

void Transform::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    if (m_Storage == nullptr)
        RebuildStorage();
    if (mode == 0)
    {
        // The storage may have been built earlier, through another transform of the tree, and hold
        // other values than the fields, so mode 0 copies them over. The scale type is derived from
        // the scale and has to follow it. The whole subtree is marked because a parent's pose
        // moves its descendants in the world.
        NodeTRS& trs = m_Storage->localTRS[m_NodeIndex];
        trs.position = m_LocalPosition;
        trs.rotation = m_LocalRotation;
        trs.scale = m_LocalScale;
        m_Storage->scaleType[m_NodeIndex] = ComputeScaleType(m_LocalScale);
        const uint32_t* ci = m_Storage->cachedInterest;
        m_Storage->MarkSubtree(int32_t(m_NodeIndex), ci[0] | ci[1] | ci[2]);
        MarkChanged(kPositionChanged | kRotationChanged | kScaleChanged | kChangedFromLoad);
    }
    if (!m_SceneRootLink.IsLinked())
    {
        // The integration scene comes before the active one. The father is tested only after
        // RebuildStorage had its chance to cut a looping link, which can turn this transform into
        // a root.
        ZazavScene* scene = nullptr;
        if (g_SceneHooks != nullptr && g_SceneHooks->getIntegrationScene != nullptr)
            scene = g_SceneHooks->getIntegrationScene();
        if (scene == nullptr)
            scene = ActiveScene();
        if (m_Father == nullptr && scene != nullptr && !IsPersistent())
            AddRootToScene(this, scene);
    }
}

// ---------------------------------------------------------------------------
// Storage management

Transform& Transform::EnsureStorage()
{
    if (m_Storage == nullptr)
        RebuildStorage();
    return *this;
}

namespace
{
// Fills the nodes of one transform in depth-first order; its subtree size
// is written once its last descendant is placed.
void FillNode(HierarchyStorage* s, Transform* t, int32_t node, int32_t parentNode)
{
    // These have to be read before BindToStorage replaces them. An old storage supplies the
    // values, the message bit and the earlier changes; without one the serialized fields do, and
    // changed and interested both start as the has-changed mask.
    HierarchyStorage* oldStorage = t->GetStorage();
    uint32_t oldNode = t->GetNodeIndex();
    s->TouchLayout();
    t->BindToStorage(s, uint32_t(node));
    s->parentIndex[node] = parentNode;
    s->transforms[node] = t;
    s->pendingMessageFlags[node] = 0;
    if (oldStorage != nullptr)
    {
        s->localTRS[node] = oldStorage->localTRS[oldNode];
        s->scaleType[node] = oldStorage->scaleType[oldNode];
        s->SetMessageBit(node, oldStorage->GetMessageBit(int32_t(oldNode)));
        s->changed[node] = oldStorage->changed[oldNode];
        s->interested[node] = oldStorage->interested[oldNode];
    }
    else
    {
        NodeTRS& trs = s->localTRS[node];
        trs.position = t->m_LocalPosition;
        trs.pad0 = 0;
        trs.rotation = t->m_LocalRotation;
        trs.scale = t->m_LocalScale;
        trs.pad1 = 0;
        s->scaleType[node] = ComputeScaleType(t->m_LocalScale);
        GameObject* go = t->GetGameObjectPtr();
        s->SetMessageBit(node, go != nullptr && go->WillHandleMessage(kOnTransformChanged));
        s->changed[node] = GetHasChangedMask();
        s->interested[node] = GetHasChangedMask();
    }
    s->combinedChanged |= s->changed[node];
}

// Without recursion, so that a deep hierarchy from a file cannot exhaust
// the stack.
void FillTree(HierarchyStorage* s, Transform* root)
{
    struct Pending
    {
        Transform* t;
        int32_t node;
        int nextChild;
    };
    dynamic_array<Pending> stack(kMemTempAlloc);
    // The next node to hand out. Counting up matches the chain TakeFreshNodes left, so next and
    // prev need no writes. For A with children B and D, and C under B, the nodes are A 0, B 1, C
    // 2, D 3.
    int32_t p = 0;
    FillNode(s, root, p, -1);
    stack.push_back(Pending{root, p++, 0});
    while (!stack.empty())
    {
        Pending& top = stack.back();
        if (top.nextChild < top.t->GetChildCount())
        {
            Transform* child = top.t->GetChild(top.nextChild++);
            int32_t parentNode = top.node;
            FillNode(s, child, p, parentNode);
            stack.push_back(Pending{child, p++, 0}); // `top` is stale from here
            continue;
        }
        // Everything placed since this node lies below it. In that example B closes with p = 3,
        // giving 3 - 1 = 2 nodes, and A with 4 - 0 = 4.
        s->subtreeSize[top.node] = uint32_t(p - top.node);
        s->TouchLayout();
        stack.pop_back();
    }
}
} // namespace

void Transform::RebuildStorage()
{
    // Links come from files: the tree is made sound before it is counted,
    // so that the walks below end and meet each node once.
    BreakAncestorLoop();
    // Every link up from here is listed by the father too, so that this
    // transform is reached from the root (its own repairs may not have run
    // yet: a repair of its game object can wake it first).
    for (Transform* t = this; t->m_Father != nullptr; t = t->m_Father)
        if (t->m_Father->FindChildSlot(t) == t->m_Father->m_Children.size())
            t->m_Father->m_Children.push_back(t);
    Transform* root = GetRoot();
    uint32_t n = 0;
    {
        // Each child list is repaired before its entries are pushed, so null, foreign or repeated
        // children are not counted and n matches what FillTree places.
        dynamic_array<Transform*> pending(kMemTempAlloc);
        pending.push_back(root);
        while (!pending.empty())
        {
            Transform* t = pending.back();
            pending.pop_back();
            t->RepairChildList();
            ++n;
            for (Transform* child : t->m_Children)
                pending.push_back(child);
        }
    }
    // Both are read now because FillTree rebinds the root. The old storage has to live until
    // FillTree has copied from it.
    HierarchyStorage* old = root->m_Storage;
    uint32_t oldRootNode = root->m_NodeIndex;
    HierarchyStorage* s = HierarchyStorage::Create(n);
    HierarchyStorage::TakeFreshNodes(s, n);
    FillTree(s, root);
    // Only a storage the root owned goes; one shared with a former tree
    // stays with its owner.
    if (old != nullptr && oldRootNode == 0)
        HierarchyStorage::Destroy(old);
    // Changes copied from the old storage are still unread by the systems
    // that queue; the old storage has just left the queue with them.
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        d->QueueStorage(s);
}

// Without a storage the fields are themselves the current values, so there is nothing to copy.
void Transform::WriteSerializedFromStorage()
{
    if (m_Storage == nullptr)
        return;
    const NodeTRS& trs = m_Storage->localTRS[m_NodeIndex];
    m_LocalPosition = trs.position;
    m_LocalRotation = trs.rotation;
    m_LocalScale = trs.scale;
}

void Transform::ReleaseStorage()
{
    HierarchyStorage* s = m_Storage;
    if (s == nullptr)
        return;
    // The root's subtree size is the number of nodes in use, so the whole tree is released
    // whichever transform is asked.
    uint32_t n = s->subtreeSize[0];
    int32_t i = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        Transform* t = s->transforms[i];
        int32_t next = s->next[i];
        // Must come before m_Storage is cleared, or it would return early and the pose would be
        // lost.
        t->WriteSerializedFromStorage();
        t->m_Storage = nullptr;
        t->m_NodeIndex = 0xffffffffu;
        i = next;
    }
    HierarchyStorage::Destroy(s);
}

// The capacity must not be below the nodes in use. The copy numbers nodes afresh in list order, so
// storage pointers and node indices taken earlier no longer hold. Destroying the old storage takes
// it off the queue, which is why the new one is queued with the copied changes.
void Transform::ResizeStorage(uint32_t capacity)
{
    HierarchyStorage* old = m_Storage;
    if (old == nullptr || old->capacity == capacity)
        return;
    HierarchyStorage* s = HierarchyStorage::Create(capacity);
    HierarchyStorage::CopyRunFresh(old, 0, s, GetTransformInterest(kChangeCopied), false);
    HierarchyStorage::BindTransforms(s, 0);
    HierarchyStorage::Destroy(old);
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        d->QueueStorage(s);
}

void Transform::EnsureStorageCapacity(uint32_t extraNodes)
{
    // Asking for double the need leaves room for later additions: 6 nodes in use and 3 extra need
    // 9, so a capacity of 8 grows to 18. The storage must exist already.
    uint32_t need = extraNodes + m_Storage->subtreeSize[0];
    if (m_Storage->capacity < need)
        ResizeStorage(2 * need);
}

// ---------------------------------------------------------------------------
// Tree shape

Transform* Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t;
}

// A transform counts as a child of itself; null gives false.
bool Transform::IsChildOf(const Transform* other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == other)
            return true;
    return false;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

// Goes by the child lists, so it needs no storage; this transform is counted and null entries are
// skipped.
int Transform::CountSubtreeNodes() const
{
    int n = 1;
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i] != nullptr)
            n += m_Children[i]->CountSubtreeNodes();
    return n;
}

// Returns the list size when the child is missing, which callers test before they erase.
size_t Transform::FindChildSlot(const Transform* child) const
{
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i] == child)
            return i;
    return m_Children.size();
}

int Transform::GetSiblingIndex() const
{
    return m_Father != nullptr ? int(m_Father->FindChildSlot(this)) : 0;
}

// Following the last child down leads to the end of the subtree's run in pre-order, the node a new
// last child is linked after. With A over B and C, and D under C, A gives D's node; a leaf gives
// its own.
int32_t Transform::LastDescendantIndex() const
{
    const Transform* t = this;
    while (!t->m_Children.empty())
        t = t->m_Children.back();
    return int32_t(t->m_NodeIndex);
}

// For a transform that is not linked as a scene root, the top of its father chain answers.
ZazavScene* Transform::GetRootScene() const
{
    if (m_SceneRootLink.IsLinked())
        return m_Scene;
    const Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t->m_Scene;
}

// True also covers a parent that is already the one asked for; false means the move was refused
// and nothing changed.
bool Transform::SetParent(Transform* newParent, int flags)
{
    if (newParent == m_Father)
        return true;
    if (BeingDestroyed(this) || BeingDestroyed(newParent))
        return false;
    if (InActivationPass(m_Father) || InActivationPass(newParent))
    {
        LogErrorObjectF(GetInstanceID(),
                        "Cannot change GameObject hierarchy while activating or deactivating the parent.");
        return false;
    }
    // A new parent at or below this transform would close the father chain into a loop, and walks
    // such as GetRoot would not end.
    for (Transform* t = newParent; t != nullptr; t = t->m_Father)
        if (t == this)
            return false;
    return SetParentPose(newParent, flags);
}

// Expects SetParent's tests to have passed: the parent really changes and is not in this subtree.
// A null newParent therefore implies an old father, which the code uses without a test.
bool Transform::SetParentPose(Transform* newParent, int flags)
{
    EnsureStorage();
    if (newParent != nullptr)
        newParent->EnsureStorage();

    MessageData none;
    SendMessageToSubtree(kOnBeforeTransformParentChanged, none);

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    Vector3f rectPosition(0, 0, 0);
    float rectSize[2] = {0, 0};
    bool keepWorld = (flags & kWorldPositionStays) != 0;
    // World values depend on the father chain, so they are taken before any link changes.
    if (keepWorld)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        GetWorldScaleMatrix(worldScale);
    }
    bool rect = IsRectTransform(this);
    if (rect)
        g_RectHooks->save(this, &rectPosition, rectSize);

    Transform* oldFather = m_Father;
    if (oldFather != nullptr)
    {
        // Has to happen before LastDescendantIndex below. With G over F over T and T moving under
        // G, the run belongs after F; with T still listed, the answer would be T itself.
        size_t slot = oldFather->FindChildSlot(this);
        if (slot < oldFather->m_Children.size())
            oldFather->m_Children.erase(oldFather->m_Children.begin() + slot);
    }
    int32_t after = -1;
    if (newParent != nullptr)
    {
        // Only a move into another storage needs nodes there. Growing may renumber newParent's
        // nodes, so after is read afterwards, yet before this transform is appended, as it would
        // otherwise point into the moved subtree.
        if (oldFather == nullptr || oldFather->m_Storage != newParent->m_Storage)
            newParent->EnsureStorageCapacity(m_Storage->subtreeSize[m_NodeIndex]);
        after = newParent->LastDescendantIndex();
        newParent->m_Children.push_back(this);
    }
    // BindTransforms reads the father to fill parentIndex, so the link is set before the nodes
    // move.
    m_Father = newParent;

    uint32_t k3 = GetTransformInterest(kChangeCopied);
    HierarchyStorage* oldStorage = m_Storage;
    int32_t node = int32_t(m_NodeIndex);
    int32_t n = int32_t(oldStorage->subtreeSize[node]);
    if (oldFather != nullptr && newParent != nullptr && oldStorage == newParent->m_Storage)
    {
        // Inside one storage the run is only relinked and its nodes keep their indices. Shared
        // ancestors lose and regain n: with n = 2, a root of size 5 goes to 3 and back to 5.
        int32_t last = oldStorage->RunLast(node);
        oldStorage->UnlinkRun(node, last);
        oldStorage->AdjustSubtreeSizes(int32_t(oldFather->m_NodeIndex), -n);
        oldStorage->LinkRunAfter(after, node, last);
        oldStorage->parentIndex[node] = int32_t(newParent->m_NodeIndex);
        oldStorage->AdjustSubtreeSizes(int32_t(newParent->m_NodeIndex), n);
    }
    else if (oldFather != nullptr && newParent != nullptr)
    {
        // Between two trees the run is copied before its old nodes are freed, because freeing
        // rewrites links the copy follows. The old tree keeps its storage, with the freed nodes
        // ready for reuse.
        HierarchyStorage* dst = newParent->m_Storage;
        int32_t first, last;
        HierarchyStorage::CopyRunInto(oldStorage, node, dst, k3, false, &first, &last);
        int32_t oldLast = oldStorage->RunLast(node);
        oldStorage->UnlinkRun(node, oldLast);
        oldStorage->FreeRun(node, oldLast);
        oldStorage->AdjustSubtreeSizes(int32_t(oldFather->m_NodeIndex), -n);
        dst->LinkRunAfter(after, first, last);
        HierarchyStorage::BindTransforms(dst, first);
        dst->AdjustSubtreeSizes(int32_t(newParent->m_NodeIndex), n);
    }
    else if (newParent == nullptr)
    {
        // A subtree that loses its parent gets a storage of exactly n nodes, with this transform
        // at node 0 as the owner.
        HierarchyStorage* fresh = HierarchyStorage::Create(uint32_t(n));
        HierarchyStorage::CopyRunFresh(oldStorage, node, fresh, k3, false);
        int32_t oldLast = oldStorage->RunLast(node);
        oldStorage->UnlinkRun(node, oldLast);
        oldStorage->FreeRun(node, oldLast);
        oldStorage->AdjustSubtreeSizes(int32_t(oldFather->m_NodeIndex), -n);
        HierarchyStorage::BindTransforms(fresh, 0);
    }
    else
    {
        // A root joins another tree with all its nodes, so the copy starts at node 0. The old
        // storage is destroyed only after BindTransforms has moved the transforms off it.
        HierarchyStorage* dst = newParent->m_Storage;
        int32_t first, last;
        HierarchyStorage::CopyRunInto(oldStorage, 0, dst, k3, false, &first, &last);
        dst->LinkRunAfter(after, first, last);
        HierarchyStorage::BindTransforms(dst, first);
        dst->AdjustSubtreeSizes(int32_t(newParent->m_NodeIndex), n);
        HierarchyStorage::Destroy(oldStorage);
    }

    uint32_t k4 = GetTransformInterest(kChangeChildren);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (oldFather != nullptr)
    {
        // The old father may be in another storage than this transform is now, so it is marked and
        // queued by itself; the new father shares m_Storage, which is queued further down.
        HierarchyStorage::MarkAncestors(oldFather->m_Storage, int32_t(oldFather->m_NodeIndex), k4);
        if (dispatch != nullptr)
            dispatch->QueueStorage(oldFather->m_Storage);
    }
    if (newParent != nullptr)
        HierarchyStorage::MarkAncestors(newParent->m_Storage, int32_t(newParent->m_NodeIndex), k4);
    // Even with unchanged local values, world poses may differ under the new parent, for the whole
    // subtree.
    const uint32_t* ci = m_Storage->cachedInterest;
    m_Storage->MarkSubtree(int32_t(m_NodeIndex), ci[0] | ci[1] | ci[2]);

    if (keepWorld)
    {
        // Runs once the new parent is in place, as the world pose has to come out the same under
        // it. Saved rect values go back after the pose, and only when it is kept.
        SetWorldPose(m_Storage, int32_t(m_NodeIndex), worldPosition, worldRotation, worldScale);
        if (rect)
            g_RectHooks->restore(this, rectPosition, rectSize, true);
    }

    if (dispatch != nullptr)
        dispatch->QueueStorage(m_Storage);
    NotifyHierarchyChange(kPositionChanged | kRotationChanged | kScaleChanged | kParentChanged);

    if (oldFather != nullptr)
        oldFather->SendMessageAny(kOnTransformChildrenChanged, none);
    if (newParent != nullptr)
        newParent->SendMessageAny(kOnTransformChildrenChanged, none);

    // A former root leaves its scene. A new root joins the scene of the tree it left, or the
    // active scene when that tree has none, unless it is persistent.
    if (oldFather == nullptr)
        RemoveRootFromScene(this);
    else if (newParent == nullptr)
    {
        Transform* from = oldFather;
        if (!from->m_SceneRootLink.IsLinked())
            from = from->GetRoot();
        ZazavScene* scene = from->m_Scene != nullptr ? from->m_Scene : ActiveScene();
        if (scene != nullptr && !IsPersistent())
            AddRootToScene(this, scene);
    }
    return true;
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    TransformList& siblings = m_Father->m_Children;
    size_t count = siblings.size();
    if (index >= 0 && size_t(index) < count && siblings[index] == this)
        return;
    // The unsigned comparison sends negative values to the end too: among 4 siblings, -1 becomes
    // 4294967295 and is cut to 3, as is 10.
    size_t position = uint32_t(index) > uint32_t(count - 1) ? count - 1 : size_t(index);
    size_t slot = m_Father->FindChildSlot(this);
    // The position counts in the finished list. Moving A in A, B, C, D to 2 first leaves B, C, D
    // and then gives B, C, A, D.
    if (slot < count)
        siblings.erase(siblings.begin() + slot);
    siblings.insert(siblings.begin() + position, this);
    if (m_Storage != nullptr)
    {
        // A first child directly follows its father; any other follows the end of the previous
        // sibling's subtree. The list is already in its new order here. Parent and sizes stay the
        // same, so relinking the run is enough.
        int32_t after = position == 0 ? int32_t(m_Father->m_NodeIndex) : siblings[position - 1]->LastDescendantIndex();
        int32_t node = int32_t(m_NodeIndex);
        int32_t last = m_Storage->RunLast(node);
        m_Storage->UnlinkRun(node, last);
        m_Storage->LinkRunAfter(after, node, last);
    }
    if (notify)
    {
        if (m_Storage != nullptr)
        {
            HierarchyStorage::MarkAncestors(m_Storage, int32_t(m_Father->m_NodeIndex),
                                            GetTransformInterest(kChangeChildren));
            if (TransformChangeDispatch* d = GetTransformChangeDispatch())
                d->QueueStorage(m_Storage);
        }
        // A hierarchy still loading has no storage yet; the father hears of
        // the new order all the same.
        NotifyHierarchyChange(kSiblingOrderChanged);
    }
}

void Transform::DetachChildren()
{
    // A successful SetParent takes child 0 off the list. A refusal leaves it there, and without
    // the break the loop would not end.
    while (!m_Children.empty())
        if (!m_Children[0]->SetParent(nullptr, kWorldPositionStays))
            break;
}

void Transform::RemoveFromParentForDestroy(bool updateStorage)
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    TransformList& siblings = father->m_Children;
    // Children destroyed from the back are found at once, without a search.
    if (!siblings.empty() && siblings.back() == this)
        siblings.pop_back();
    else
    {
        size_t slot = father->FindChildSlot(this);
        if (slot < siblings.size())
            siblings.erase(siblings.begin() + slot);
    }
    // Without the storage update a father that survives would keep this
    // subtree's nodes, and pointers to the transforms about to be destroyed;
    // the update is skipped only when the father goes with it.
    bool fatherSurvives = !BeingDestroyed(father);
    // In a shared storage the nodes are given back if the caller asks for it or the father
    // survives; the father gets a message only in the first case.
    if (m_Storage == nullptr || m_Storage != father->m_Storage || (!updateStorage && !fatherSurvives))
        return;
    int32_t node = int32_t(m_NodeIndex);
    int32_t last = m_Storage->RunLast(node);
    int32_t n = int32_t(m_Storage->subtreeSize[node]);
    // m_Storage still points to the father's storage afterwards, but the node index is not 0, so
    // CleanupOnDestroy does not free it.
    m_Storage->UnlinkRun(node, last);
    m_Storage->FreeRun(node, last);
    m_Storage->AdjustSubtreeSizes(int32_t(father->m_NodeIndex), -n);
    HierarchyStorage::MarkAncestors(m_Storage, int32_t(father->m_NodeIndex), GetTransformInterest(kChangeChildren));
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        d->QueueStorage(m_Storage);
    if (updateStorage)
    {
        MessageData none;
        father->SendMessageAny(kOnTransformChildrenChanged, none);
    }
}

// ---------------------------------------------------------------------------
// Search

namespace
{
// Ties the count to a scope, so that each way out of Find lowers it again.
struct FindDepthGuard
{
    FindDepthGuard() { ++g_FindDepth; }
    ~FindDepthGuard() { --g_FindDepth; }
};

// A path segment may end at a slash instead of a terminator, so the lengths are compared first and
// then that many bytes.
bool NameMatches(const Transform* t, const char* name, size_t length)
{
    GameObject* go = t->GetGameObjectPtr();
    if (go == nullptr)
        return false;
    const char* n = go->GetName();
    return std::strlen(n) == length && std::memcmp(n, name, length) == 0;
}
} // namespace

Transform* Transform::Find(const char* path, bool onlyActive)
{
    FindDepthGuard guard;
    // Each further path segment nests one more call, so this bounds the stack for long paths;
    // nested call 2001 answers as if nothing was found.
    if (g_FindDepth > 2000)
        return nullptr;
    // An empty rest means the path is used up, so "a/" gives the child a.
    if (path == nullptr || path[0] == 0)
        return this;
    if (path[0] == '/')
        return FindFromRoots(path);
    const char* slash = std::strchr(path, '/');
    size_t length = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        if (slash == nullptr)
            return m_Father;
        return m_Father != nullptr ? m_Father->Find(slash + 1, false) : nullptr;
    }
    // Children may share a name: if the first "a" has no "b", the search for "a/b" goes on to the
    // next "a". The active test covers this level only, since the calls below pass false.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (onlyActive && (child->GetGameObjectPtr() == nullptr || !child->GetGameObjectPtr()->IsActive()))
            continue;
        if (!NameMatches(child, path, length))
            continue;
        if (slash == nullptr)
            return child;
        if (Transform* found = child->Find(slash + 1, false))
            return found;
    }
    return nullptr;
}

Transform* Transform::FindFromRoots(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // With a leading slash the first name must belong to a transform without a father; otherwise
    // one at any depth can start the path.
    bool absolute = path[0] == '/';
    if (absolute)
        ++path;
    if (path[0] == 0)
        return nullptr;
    GameObjectLists* lists = GetGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    const char* slash = std::strchr(path, '/');
    size_t length = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    GameObjectListNode* heads[2] = {&lists->tagged, &lists->untagged};
    // Tagged objects are searched before untagged ones. Each list is a ring, so the walk ends when
    // it is back at the head, which is not an entry itself.
    for (GameObjectListNode* head : heads)
    {
        for (GameObjectListNode* n = head->next; n != head; n = n->next)
        {
            GameObject* go = n->owner;
            const char* name = go->GetName();
            if (std::strlen(name) != length || std::memcmp(name, path, length) != 0)
                continue;
            Transform* t = go->GetTransform();
            if (t == nullptr || (absolute && t->m_Father != nullptr))
                continue;
            if (slash == nullptr)
                return t;
            if (Transform* found = t->Find(slash + 1, true))
                return found;
        }
    }
    return nullptr;
}

// Walks up and puts each name in front, leaving out root. When root is null or not an ancestor,
// the path starts at the top of the tree.
void Transform::GetPathRelativeTo(const Transform* root, char* out, size_t capacity) const
{
    std::string path;
    for (const Transform* t = this; t != nullptr && t != root; t = t->m_Father)
    {
        const char* name = t->GetGameObjectPtr() != nullptr ? t->GetGameObjectPtr()->GetName() : "";
        path = path.empty() ? std::string(name) : std::string(name) + "/" + path;
    }
    if (capacity == 0)
        return;
    // Keeps one byte for the terminator: "Body/Arm" with capacity 5 becomes "Body". Capacity 0
    // writes nothing.
    size_t n = path.size() < capacity - 1 ? path.size() : capacity - 1;
    std::memcpy(out, path.data(), n);
    out[n] = 0;
}

// ---------------------------------------------------------------------------
// Consistency

void Transform::CheckConsistency()
{
    Zazav::Component::CheckConsistency();
    // A repair of the game object (a merge) may have built the storage
    // already: the repairs then apply to the values it holds.
    if (m_Storage != nullptr)
        WriteSerializedFromStorage();
    // Zeroing comes before the normalization, as one NaN would otherwise spread to all four
    // rotation components.
    float* values[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                         &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                         &m_LocalScale.y,    &m_LocalScale.z};
    for (float* v : values)
        if (!std::isfinite(*v))
            *v = 0.0f;
    Quaternionf& q = m_LocalRotation;
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Too short to give a direction, so it becomes the identity; a longer one is scaled, as (0, 0,
    // 0, 2) to (0, 0, 0, 1).
    if (length < 0.00001f)
        q = Quaternionf(0, 0, 0, 1);
    else
        q = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
    if (m_Storage != nullptr)
    {
        NodeTRS& trs = m_Storage->localTRS[m_NodeIndex];
        trs.position = m_LocalPosition;
        trs.rotation = m_LocalRotation;
        trs.scale = m_LocalScale;
        m_Storage->scaleType[m_NodeIndex] = ComputeScaleType(m_LocalScale);
    }

    // The father link decides: a father that does not list this transform gets it appended, while
    // RepairChildList drops children whose m_Father is another.
    if (m_Father != nullptr && m_Father->FindChildSlot(this) == m_Father->m_Children.size())
        m_Father->m_Children.push_back(this);
    BreakAncestorLoop();
    RepairChildList();
}

// Returns whether an entry was removed. The first pass stays at i after an erase, because the next
// entry has moved there; it also removes nulls, so the later passes can use each child.
bool Transform::RepairChildList()
{
    bool repaired = false;
    size_t i = 0;
    while (i < m_Children.size())
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            LogErrorObjectF(GetInstanceID(), "CheckConsistency: Transform child can't be loaded");
            m_Children.erase(m_Children.begin() + i);
            repaired = true;
            continue;
        }
        if (child->m_Father != this)
        {
            LogErrorObjectF(child->GetInstanceID(), "CheckConsistency: Transform child has another parent");
            m_Children.erase(m_Children.begin() + i);
            repaired = true;
            continue;
        }
        ++i;
    }
    // Repeats: sorted when the list is long, so that a wide hierarchy does
    // not cost the square of its width.
    bool repeats = false;
    if (m_Children.size() > 32)
    {
        // A copy is sorted, since the order of m_Children is the sibling order. Equal pointers end
        // up side by side.
        dynamic_array<Transform*> sorted(kMemTempAlloc);
        sorted.assign(m_Children.begin(), m_Children.end());
        std::sort(sorted.begin(), sorted.end());
        repeats = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }
    else
        for (size_t a = 0; a < m_Children.size() && !repeats; ++a)
            for (size_t b = a + 1; b < m_Children.size() && !repeats; ++b)
                repeats = m_Children[a] == m_Children[b];
    if (!repeats)
        return repaired;
    // Keeps the first of each set: A, B, A, C, A becomes A, B, C, with one message for A.
    for (i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        bool removed = false;
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
                ++j;
        }
        if (removed)
            LogErrorObjectF(
                child->GetInstanceID(),
                "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent");
    }
    return true;
}

void Transform::BreakAncestorLoop()
{
    // Two walkers up the father chain, one twice as fast: they meet only on a
    // loop. Then the first transform of the loop is found, and the link into
    // it from inside the loop is cut.
    Transform* slow = this;
    Transform* fast = this;
    for (;;)
    {
        if (fast->m_Father == nullptr || fast->m_Father->m_Father == nullptr)
            return;
        fast = fast->m_Father->m_Father;
        slow = slow->m_Father;
        if (slow == fast)
            break;
    }
    // The start and the meeting point are equally many steps from the loop's first transform, up
    // to whole rounds, so single steps bring both there. With fathers A to B to C to D and back to
    // B, the walkers meet at D, and one step from A and from D leads to B.
    slow = this;
    while (slow != fast)
    {
        slow = slow->m_Father;
        fast = fast->m_Father;
    }
    Transform* entry = slow;
    Transform* last = entry;
    // In that example this stops at D, which becomes the root above C, B and A. A transform that
    // is its own father is both entry and last.
    while (last->m_Father != entry)
        last = last->m_Father;
    LogErrorObjectF(last->GetInstanceID(), "CheckConsistency: Transform is its own ancestor; removed the link to "
                                           "its parent");
    size_t slot = entry->FindChildSlot(last);
    if (slot < entry->m_Children.size())
        entry->m_Children.erase(entry->m_Children.begin() + slot);
    last->m_Father = nullptr;
}

// ---------------------------------------------------------------------------
// Merging a surplus transform (game-object repairs)

namespace
{
// The transform at node 0 releases the whole tree. If source and destination share one, the second
// call finds no storage and does nothing.
void ReleaseTreeStorage(Transform* t)
{
    if (HierarchyStorage* s = t->GetStorage())
        s->transforms[0]->ReleaseStorage();
}

// Both trees give their local values back to the serialized copies, the
// links are rewired, and the trees that remain are rebuilt from the copies.
void MergeTransform(Zazav::Component* sourceComponent, Zazav::Component* destinationComponent, bool copyLocalValues)
{
    Transform* source = static_cast<Transform*>(sourceComponent);
    Transform* destination = static_cast<Transform*>(destinationComponent);
    source->EnsureStorage();
    destination->EnsureStorage();
    Vector3f position = source->GetLocalPosition();
    Quaternionf rotation = source->GetLocalRotation();
    Vector3f scale = source->GetLocalScale();
    ReleaseTreeStorage(source);
    ReleaseTreeStorage(destination);

    Transform::TransformList& sourceChildren = source->GetChildrenInternal();
    // A destination below the source first leaves it, so that it can take
    // the source's place.
    if (destination->GetParent() == source)
    {
        size_t slot = source->FindChildSlot(destination);
        if (slot < sourceChildren.size())
            sourceChildren.erase(sourceChildren.begin() + slot);
        destination->SetParentInternal(nullptr);
    }

    Transform* father = source->GetParent();
    if (father != nullptr)
    {
        Transform::TransformList& siblings = father->GetChildrenInternal();
        size_t slot = father->FindChildSlot(source);
        // The destination takes the source's slot only if it has no father, is not listed there
        // already, and is neither this father nor above it, which would make a loop. Otherwise the
        // source is just removed.
        if (destination->GetParent() == nullptr && father->FindChildSlot(destination) == siblings.size() &&
            !father->IsChildOf(destination))
        {
            if (slot < siblings.size())
                siblings[slot] = destination;
            else
                siblings.push_back(destination);
            destination->SetParentInternal(father);
            RemoveRootFromScene(destination);
        }
        else if (slot < siblings.size())
            siblings.erase(siblings.begin() + slot);
        source->SetParentInternal(nullptr);
    }

    // A root in another scene hands its place there to the destination, unless that has a father
    // or a scene link already.
    if (source->GetSceneRootLink().IsLinked() && source->GetScene() != destination->GetScene())
    {
        ZazavScene* scene = source->GetScene();
        RemoveRootFromScene(source);
        if (destination->GetParent() == nullptr && !destination->GetSceneRootLink().IsLinked())
            AddRootToScene(destination, scene);
    }

    Transform::TransformList& destinationChildren = destination->GetChildrenInternal();
    // Children are appended in order; null entries, the destination itself and children it already
    // lists are passed over.
    for (size_t i = 0; i < sourceChildren.size(); ++i)
    {
        Transform* child = sourceChildren[i];
        if (child == nullptr || child == destination || destination->FindChildSlot(child) < destinationChildren.size())
            continue;
        child->SetParentInternal(destination);
        destinationChildren.push_back(child);
    }
    sourceChildren.clear();

    if (copyLocalValues)
    {
        // RebuildStorage fills the node from these fields, since the old storage was released, so
        // they are set before it runs.
        destination->m_LocalPosition = position;
        destination->m_LocalRotation = rotation;
        destination->m_LocalScale = scale;
    }
    destination->RebuildStorage();
    // A father that lost the source to nobody still needs its storage back.
    if (father != nullptr && father->GetStorage() == nullptr)
        father->RebuildStorage();
}
} // namespace

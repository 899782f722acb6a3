/*
 * Turns a source object into a finished clone by way of one table of id pairs that the entry
 * points own and pass from step to step. CloneObjectImpl has the table filled and sorted, copies
 * each object's data across and remaps its references. The entry point then names and places the
 * root, and AwakeClonedObjects comes last, so after-load code meets the final name, parent and
 * pose. The table is appended to while clones are being made and has to stay sorted and unchanged
 * from then on, because lookups search it by bisection.
 */
#include "Runtime/Behaviours/CloneObject.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

// Sections: remap table - producing clones - the transform subtree - data
// copy - waking - names and poses - entry points.

namespace
{
enum : uint32_t
{
    kCloneWriteFlags = kPerformUnloadDependencyTracking,
    kCloneReadFlags = 0x10000000u | kPerformUnloadDependencyTracking,
    // Rect transforms are recognised by this persistent id, so their class need not be included
    // here.
    kRectTransformPersistentID = 224,
};

// The per-node maps of a subtree copy live on the stack for trees of usual
// size.
enum
{
    // With 8-byte pointers 249 entries take 1992 bytes, and 499 four-byte indices take 1996, so
    // each stack map stays below 2000 bytes.
    kStackDestinationNodes = 249,
    kStackSourceNodes = 499,
};

// Bisects the table, which must be in ascending source id order. With sources 10, 20 and 30, id 20
// finds its pair, id 25 lands on 30 and gives null, and id 40 runs off the end and gives null too.
const CloneRemapPair* FindPair(const CloneRemapTable& table, int32_t sourceID)
{
    const CloneRemapPair* at = std::lower_bound(
        table.begin(), table.end(), sourceID, [](const CloneRemapPair& p, int32_t id) { return p.sourceID < id; });
    return at != table.end() && at->sourceID == sourceID ? at : nullptr;
}

// Compares the exact runtime type, so a class derived from the given one does not match.
// CloneObjectImpl relies on this to leave out plain transforms while still copying the data of
// derived ones.
bool IsExactly(const Object& object, const TypeRecord* type)
{
    return object.GetRuntimeTypeIndex() == type->typeIndex;
}

bool IsRectTransform(const Object& object)
{
    const TypeRecord* type = object.GetTypeRecord();
    return type != nullptr && type->persistentId == kRectTransformPersistentID;
}
} // namespace

// Runs once per reference the remap transfer visits. The flags are ignored, so one rule holds
// whatever kind of field the reference sits in.
int32_t RemapFunctorTempRemapTable::GenerateInstanceID(int32_t instanceID, uint32_t)
{
    const CloneRemapPair* pair = FindPair(*m_Table, instanceID);
    return pair != nullptr ? pair->cloneID : instanceID;
}

// ---------------------------------------------------------------------------
// Producing clones

Object* ProduceCloneObject(Object& source)
{
    // The type is looked up by persistent id first; the source's own record serves when that id
    // has no registered type.
    const TypeRecord* type = GetTypeByPersistentID(source.GetTypeRecord()->persistentId);
    if (type == nullptr)
        type = source.GetTypeRecord();
    // The caller holds the object mutex.
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefaultNoLock);
}

// ---------------------------------------------------------------------------
// The transform subtree

void CloneTransformSubtree(Transform& source, Transform* parent, CloneRemapTable& table)
{
    // The storage and node index are read directly below, so both transforms need their storage in
    // place first.
    source.EnsureStorage();
    if (parent != nullptr)
        parent->EnsureStorage();
    // The count includes the source itself, so a transform without children gives 1.
    const uint32_t n = source.GetStorage()->subtreeSize[source.GetNodeIndex()];
    const uint32_t hasChanged = GetHasChangedMask();

    HierarchyStorage* destination;
    int32_t first = 0, last = 0, after = -1;
    if (parent != nullptr)
    {
        // Growing may move the source too when it lives in the parent's tree.
        parent->EnsureStorageCapacity(n);
        // Storage and last descendant are fetched after the growth, which may have replaced them.
        // The new run is hooked in behind that descendant at the very end.
        destination = parent->GetStorage();
        after = parent->LastDescendantIndex();
        HierarchyStorage::CopyRunInto(source.GetStorage(), int32_t(source.GetNodeIndex()), destination, hasChanged,
                                      true, &first, &last);
    }
    else
    {
        // Without a parent the copy becomes a tree of its own, sized exactly and filled from node
        // 0: three nodes occupy 0 to 2.
        destination = HierarchyStorage::Create(n);
        HierarchyStorage::CopyRunFresh(source.GetStorage(), int32_t(source.GetNodeIndex()), destination, hasChanged,
                                       true);
        first = 0;
        last = int32_t(n) - 1;
    }
    // Read again here because growing the parent's tree may have moved the source to another
    // storage.
    const HierarchyStorage* sourceStorage = source.GetStorage();

    // Per destination node its source transform; per source node its copy.
    Transform* sourceOfStack[kStackDestinationNodes];
    int32_t copyOfStack[kStackSourceNodes];
    // The maps are indexed by node number, so the capacities decide and not the subtree size. If
    // either storage is too large, both maps go to temporary memory, even for a small subtree.
    bool small = destination->capacity <= kStackDestinationNodes && sourceStorage->capacity <= kStackSourceNodes;
    dynamic_array<Transform*> sourceOf(kMemTempAlloc);
    dynamic_array<int32_t> copyOf(kMemTempAlloc);
    if (!small)
    {
        sourceOf.resize_initialized(destination->capacity);
        copyOf.resize_initialized(sourceStorage->capacity);
    }
    Transform** sourceOfNode = small ? sourceOfStack : sourceOf.data();
    int32_t* copyOfNode = small ? copyOfStack : copyOf.data();

    const TypeRecord* gameObjectType = TypeOf<GameObject>();
    int32_t d = first;
    int32_t s = int32_t(source.GetNodeIndex());
    // Both storages are walked in step: the copied run keeps the source's order, so d and s name a
    // copy and its original. The count ends the walk, since the source's links may lead on to
    // nodes outside the subtree.
    for (uint32_t k = 0; k < n; ++k, d = destination->next[d], s = sourceStorage->next[s])
    {
        // The copied node still holds the source's transform pointer at this point. It is noted in
        // the map before the clone replaces it at the end of the loop body.
        Transform* sourceTransform = destination->transforms[d];
        sourceOfNode[d] = sourceTransform;
        copyOfNode[s] = d;
        Transform* cloneTransform = nullptr;
        GameObject* sourceGO = sourceTransform->GetGameObjectPtr();
        if (sourceGO != nullptr)
        {
            GameObject* go = static_cast<GameObject*>(
                Object::CreateByType(gameObjectType, 0, kMemBaseObject, kCreateObjectDefaultNoLock));
            table.push_back(CloneRemapPair{sourceGO->GetInstanceID(), go->GetInstanceID()});
            go->CopyFieldsFrom(*sourceGO);
            const GameObject::Container& components = sourceGO->GetComponentContainer();
            GameObject::Container& clones = go->GetComponentContainerInternal();
            clones.reserve(components.size());
            for (size_t i = 0; i < components.size(); ++i)
            {
                Zazav::Component* component = components[i].component;
                // Empty component slots are dropped from the clone's list, which may therefore be
                // shorter than the source's.
                if (component == nullptr)
                    continue;
                Zazav::Component* clone = static_cast<Zazav::Component*>(ProduceCloneObject(*component));
                // A component that yields no clone gets no pair, so references to it keep pointing
                // at the source component.
                if (clone == nullptr)
                    continue;
                // The list entry and the back pointer are set by hand as a pair, with the
                // component order of the source kept.
                clones.push_back(ComponentPair{components[i].typeIndex, clone});
                clone->SetGameObjectInternal(go);
                table.push_back(CloneRemapPair{component->GetInstanceID(), clone->GetInstanceID()});
                // The transform is one of the components, so its clone comes out of this loop and
                // is picked out by pointer.
                if (component == sourceTransform)
                    cloneTransform = static_cast<Transform*>(clone);
            }
        }
        else
        {
            // A transform without a game object is cloned by itself, with one pair instead of one
            // per component.
            cloneTransform = static_cast<Transform*>(ProduceCloneObject(*sourceTransform));
            table.push_back(CloneRemapPair{sourceTransform->GetInstanceID(), cloneTransform->GetInstanceID()});
        }
        destination->transforms[d] = cloneTransform;
    }

    // Parent indices and links of the copies.
    d = first;
    // Linking needs a second pass because a node's children come later in the walk, so their
    // clones did not all exist during the first.
    for (uint32_t k = 0; k < n; ++k, d = destination->next[d])
    {
        Transform* clone = destination->transforms[d];
        Transform* from = sourceOfNode[d];
        clone->BindToStorage(destination, uint32_t(d));
        if (k == 0)
        {
            destination->parentIndex[d] = parent != nullptr ? int32_t(parent->GetNodeIndex()) : -1;
            clone->SetParentInternal(parent);
        }
        else
        {
            // Translates the father through the map. If source nodes 5, 6 and 7 became 20, 21 and
            // 22 and node 7 hangs on 5, then node 22 gets parent index 20. Below the root the
            // father is in the copied run, so the entry is filled.
            int32_t fatherNode = copyOfNode[sourceStorage->parentIndex[from->GetNodeIndex()]];
            destination->parentIndex[d] = fatherNode;
            clone->SetParentInternal(destination->transforms[fatherNode]);
        }
        Transform::TransformList& children = clone->GetChildrenInternal();
        // The slots may start uninitialized because the loop writes every one, in the source's
        // child order.
        children.resize_uninitialized(size_t(from->GetChildCount()));
        for (int i = 0; i < from->GetChildCount(); ++i)
            children[size_t(i)] = destination->transforms[copyOfNode[from->GetChild(i)->GetNodeIndex()]];
    }

    // Only now does the finished run join the parent's tree. The child list, the node links and
    // the subtree counts must change together, or later walks would miss the new nodes or stop
    // early.
    if (parent != nullptr)
    {
        parent->GetChildrenInternal().push_back(destination->transforms[first]);
        destination->LinkRunAfter(after, first, last);
        destination->AdjustSubtreeSizes(int32_t(parent->GetNodeIndex()), int32_t(n));
    }
}

// Chooses between copying a hierarchy and copying a lone object. A component leads to its game
// object's transform; an object without a transform gets a single clone, and the parent is
// ignored. If that clone cannot be made the table stays empty.
void CollectAndProduceClones(Object& source, Transform* parent, CloneRemapTable& table)
{
    table.reserve(64);
    {
        // The lock covers creation, which uses the no-lock mode and counts on the caller holding
        // the mutex. Sorting touches just the local table and is done after release.
        Mutex::AutoLock lock(GetObjectMutex());
        Transform* transform = nullptr;
        if (source.Is<GameObject>())
            transform = static_cast<GameObject&>(source).GetTransform();
        else if (source.Is<Zazav::Component>() && static_cast<Zazav::Component&>(source).GetGameObjectPtr() != nullptr)
            transform = static_cast<Zazav::Component&>(source).GetGameObject().GetTransform();
        if (transform != nullptr)
            CloneTransformSubtree(*transform, parent, table);
        else if (Object* clone = ProduceCloneObject(source))
            table.push_back(CloneRemapPair{source.GetInstanceID(), clone->GetInstanceID()});
    }
    // Pairs were added in hierarchy order. Sorting by source id is what makes FindPair work, and
    // it also sets the order in which the later loops visit the clones.
    std::sort(table.begin(), table.end(),
              [](const CloneRemapPair& a, const CloneRemapPair& b) { return a.sourceID < b.sourceID; });
}

// ---------------------------------------------------------------------------
// Data copy

Object* CloneObjectImpl(Object& source, Transform* parent, CloneRemapTable& table)
{
    CollectAndProduceClones(source, parent, table);

    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    // The functor keeps a pointer to the table, not a copy, so the table must outlive it and stay
    // as it is.
    RemapFunctorTempRemapTable functor(&table);
    RemapReferencesTransfer remap(functor, true, kPerformUnloadDependencyTracking);
    const TypeRecord* gameObjectType = TypeOf<GameObject>();
    const TypeRecord* transformType = TypeOf<Transform>();
    for (size_t i = 0; i < table.size(); ++i)
    {
        Object* from = DereferenceInstanceID(table[i].sourceID);
        // Game objects had their fields copied and plain transforms their node data during
        // creation, and their links already point at clones. Both therefore skip the write and
        // read trip.
        if (from == nullptr || IsExactly(*from, gameObjectType) || IsExactly(*from, transformType))
            continue;
        Object* clone = instance_id_map_detail::FindLive(table[i].cloneID);
        if (clone == nullptr)
            continue;

        StreamWriteTransfer writer(kCloneWriteFlags, kTargetPlatformPlayer);
        writer.GetCachedWriter().InitWrite(blocks);
        from->VirtualRedirectTransfer(writer);
        // The writer must be completed before the size is taken, as that size bounds what the
        // reader may consume.
        writer.GetCachedWriter().CompleteWriting();

        uint64_t length = blocks.GetSize();
        MemoryCacherReadBlocks readBlocks(blocks.GetBlocks(), uint32_t(length), BlockMemoryCacheWriter::kBlockSize);
        StreamReadTransfer reader(kCloneReadFlags, clone->GetMemoryLabel());
        reader.GetCachedReader().InitRead(readBlocks, 0, length);
        clone->VirtualRedirectTransfer(reader);
        reader.GetCachedReader().End();

        // After the read the clone still refers to the source's neighbours. With a pair 100 to
        // 900, a field holding 100 becomes 900, while an id 7 without a pair stays 7.
        clone->VirtualRedirectTransfer(remap);
    }

    // The result is the clone of the very object passed in: cloning a component returns the cloned
    // component and not its game object.
    const CloneRemapPair* root = FindPair(table, source.GetInstanceID());
    return root != nullptr ? instance_id_map_detail::FindLive(root->cloneID) : nullptr;
}

// ---------------------------------------------------------------------------
// Waking

void AwakeClonedObjects(CloneRemapTable& table)
{
    AwakeQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        Object* clone = instance_id_map_detail::FindLive(table[i].cloneID);
        // Clones are found again by id, so one that has gone in the meantime is passed over.
        if (clone == nullptr)
            continue;
        // Clones start without hide flags, whatever the data copy brought over from the source.
        clone->SetHideFlags(0);
        queue.Add(*clone);
    }
    queue.AwakeInScriptOrder(4, false);
}

// ---------------------------------------------------------------------------
// Names and poses

namespace
{
// The suffix size counts its terminator: for "Cube" the buffer is 4 + 8 = 12 bytes and holds
// "Cube(Clone)" with its end mark. Cloning a clone appends the suffix again.
void AppendCloneSuffix(Object& clone)
{
    static const char kSuffix[] = "(Clone)";
    const char* name = clone.GetName();
    size_t length = std::strlen(name);
    dynamic_array<char> buffer(length + sizeof(kSuffix), kMemTempAlloc);
    std::memcpy(buffer.data(), name, length);
    std::memcpy(buffer.data() + length, kSuffix, sizeof(kSuffix));
    clone.SetName(buffer.data());
}

void SendChildrenChanged(Transform& parent)
{
    MessageData none;
    parent.SendMessageAny(kOnTransformChildrenChanged, none);
}
} // namespace

Transform* GetTransformOfObject(Object& object)
{
    if (object.Is<GameObject>())
        return static_cast<GameObject&>(object).GetTransform();
    if (object.Is<Zazav::Component>())
    {
        GameObject* go = static_cast<Zazav::Component&>(object).GetGameObjectPtr();
        return go != nullptr ? go->GetTransform() : nullptr;
    }
    return nullptr;
}

// Gives the target the source's world position, rotation and scale, whatever parent the target
// has. Does nothing if either object lacks a transform.
void CopyWorldPose(Object& sourceObject, Object& targetObject)
{
    Transform* source = GetTransformOfObject(sourceObject);
    Transform* target = GetTransformOfObject(targetObject);
    if (source == nullptr || target == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    Matrix3x3f scale;
    source->GetPositionAndRotation(position, rotation);
    source->GetWorldScaleMatrix(scale);
    // Without installed hooks a rect transform is handled like a plain one. With them, its
    // rectangle is saved before the pose is written and put back afterwards.
    const RectTransformPoseHooks* rect = IsRectTransform(*source) ? GetRectTransformPoseHooks() : nullptr;
    Vector3f rectPosition(0, 0, 0);
    float rectSize[2] = {0, 0};
    if (rect != nullptr)
        rect->save(source, &rectPosition, rectSize);
    target->EnsureStorage();
    SetWorldPose(target->GetStorage(), int32_t(target->GetNodeIndex()), position, rotation, scale);
    if (rect != nullptr)
        rect->restore(target, rectPosition, rectSize, false);
}

// ---------------------------------------------------------------------------
// Entry points

Object* InstantiateObjectImpl(Object& source, Transform* parent, const Vector3f& position,
                              const Quaternionf& rotation, CloneRemapTable& table)
{
    Object* clone = CloneObjectImpl(source, parent, table);
    if (clone == nullptr)
        return nullptr;
    Transform* transform = GetTransformOfObject(*clone);
    AppendCloneSuffix(*clone);
    // A rect transform goes through its load step before it is placed, so the position and
    // rotation below are applied to a loaded transform.
    if (transform != nullptr && IsRectTransform(*transform))
        transform->AfterLoad(0);
    if (transform != nullptr)
    {
        // Only position and rotation are replaced; the scale stays as copied. Objects without a
        // transform ignore both arguments.
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return clone;
}

Object* CloneObject(Object& source)
{
    CloneRemapTable table(kMemTempAlloc);
    Object* clone = CloneObjectImpl(source, nullptr, table);
    if (clone != nullptr)
        AppendCloneSuffix(*clone);
    AwakeClonedObjects(table);
    return clone;
}

// The world pose is copied after parenting, since it has to be expressed under the new parent, and
// before waking. The parent hears of its new child once the clones are awake.
Object* CloneObjectWithParent(Object& source, Transform& parent, bool worldPositionStays)
{
    CloneRemapTable table(kMemTempAlloc);
    Object* clone = CloneObjectImpl(source, &parent, table);
    if (clone != nullptr)
    {
        AppendCloneSuffix(*clone);
        if (worldPositionStays)
            CopyWorldPose(source, *clone);
    }
    AwakeClonedObjects(table);
    SendChildrenChanged(parent);
    return clone;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapTable table(kMemTempAlloc);
    Object* clone = InstantiateObjectImpl(source, nullptr, position, rotation, table);
    AwakeClonedObjects(table);
    return clone;
}

Object* InstantiateObjectWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation)
{
    CloneRemapTable table(kMemTempAlloc);
    Object* clone = InstantiateObjectImpl(source, &parent, position, rotation, table);
    AwakeClonedObjects(table);
    SendChildrenChanged(parent);
    return clone;
}

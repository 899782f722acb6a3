/*
 * Builds game objects with transforms, tears whole trees down, and compares a tree's node storage
 * with the links its transforms keep. Teardown works on instance ids instead of pointers: it
 * collects the subtree's ids, then looks each one up again before use, so an object that has gone
 * meanwhile is skipped. DestroyRootHierarchies hands each root to such a teardown. The storage
 * check walks parents before children, the order in which the ids are collected too, and expects
 * the storage's linked list to follow it.
 */
#include "tests/support/objects/TestHierarchy.h"

#include <sstream>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
void CollectSubtree(Transform* t, dynamic_array<int32_t>& ids)
{
    // A transform without a game object adds no id, but its children are still visited.
    if (GameObject* go = t->GetGameObjectPtr())
        ids.push_back(go->GetInstanceID());
    for (int i = 0; i < t->GetChildCount(); ++i)
        CollectSubtree(t->GetChild(i), ids);
}

void Walk(Transform* t, std::vector<Transform*>& order)
{
    order.push_back(t);
    for (int i = 0; i < t->GetChildCount(); ++i)
        Walk(t->GetChild(i), order);
}
} // namespace

GameObject* MakeTestGameObject(const char* name, GameObject* parent, Zazav::Component* extra)
{
    GameObject* go = NewTestObject<GameObject>();
    go->SetName(name);
    Transform* t = NewTestObject<Transform>();
    t->Reset();
    go->AddComponentInternal(t);
    if (extra != nullptr)
        go->AddComponentInternal(extra);
    // Activation waits until the components are attached, so none of them joins an object that is
    // already active.
    go->Activate();
    if (parent != nullptr)
        t->SetParent(parent->GetTransform(), 0);
    return go;
}

void DestroyTestHierarchy(GameObject& gameObject)
{
    // Teardown already under way elsewhere is left to finish there.
    if (gameObject.IsBeingDestroyed())
        return;
    if (gameObject.IsActive())
        gameObject.Deactivate(0);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Transform* t = gameObject.GetTransform();
    if (t != nullptr)
        CollectSubtree(t, ids);
    else
        ids.push_back(gameObject.GetInstanceID());
    for (size_t i = 0; i < ids.size(); ++i)
        if (Object* o = instance_id_map_detail::FindLive(ids[i]))
            static_cast<GameObject*>(o)->WillDestroy();
    if (t != nullptr)
        t->RemoveFromParentForDestroy(true);
    // Deepest objects last in the id list: destroy in reverse so that a
    // storage's owner (node 0) goes after the nodes that point into it.
    for (size_t i = ids.size(); i-- > 0;)
    {
        GameObject* go = static_cast<GameObject*>(instance_id_map_detail::FindLive(ids[i]));
        if (go == nullptr)
            continue;
        while (go->GetComponentCount() > 0)
        {
            Zazav::Component* c = go->GetComponentAtIndex(go->GetComponentCount() - 1);
            // The slot goes and the back pointer is cleared before the component is destroyed, so
            // the game object never lists a dead one. Working from the back, an object from
            // MakeTestGameObject loses `extra` before its Transform.
            go->GetComponentContainerInternal().pop_back();
            if (c != nullptr)
            {
                c->SetGameObjectInternal(nullptr);
                DestroySingleObject(c);
            }
        }
        DestroySingleObject(go);
    }
}

void DestroyRootHierarchies(void (*destroyHierarchy)(GameObject& gameObject))
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // Ids are gathered before anything is destroyed, as the callback removes objects while the
    // loop runs.
    Object::FindAllDerivedInstanceIDs(TypeOf<GameObject>(), ids, false);
    for (int32_t id : ids)
    {
        // Looked up again: an earlier tree may have taken it along.
        GameObject* go = static_cast<GameObject*>(instance_id_map_detail::FindLive(id));
        if (go == nullptr)
            continue;
        // A child is left to the teardown of its root. An object without a Transform has no parent
        // either and counts as a root.
        if (Transform* t = go->GetTransform(); t != nullptr && t->GetParent() != nullptr)
            continue;
        destroyHierarchy(*go);
    }
}

std::string CheckTransformStorage(Transform* root)
{
    std::ostringstream err;
    HierarchyStorage* s = root->GetStorage();
    if (s == nullptr)
        return "no storage";
    if (root->GetNodeIndex() != 0)
        err << "root at node " << root->GetNodeIndex() << "; ";
    std::vector<Transform*> order;
    Walk(root, order);
    if (s->subtreeSize[0] != order.size())
        err << "size " << s->subtreeSize[0] << " != " << order.size() << "; ";
    // i follows the storage's next links from node 0 while k follows the walk; at each step both
    // must name the same transform.
    int32_t i = 0;
    std::vector<bool> used(s->capacity, false);
    for (size_t k = 0; k < order.size(); ++k)
    {
        // -1 here means the list ran out before the walk did. Stopping also keeps the arrays from
        // being read out of range.
        if (i < 0 || uint32_t(i) >= s->capacity)
        {
            err << "list ends early; ";
            break;
        }
        used[i] = true;
        Transform* t = order[k];
        if (s->transforms[i] != t)
            err << "node " << i << " holds the wrong transform; ";
        if (t->GetStorage() != s || t->GetNodeIndex() != uint32_t(i))
            err << t->GetGameObject().GetName() << " bound wrongly; ";
        // The root expects -1; any other node expects the index at which its parent transform says
        // it is stored.
        int32_t expectParent = t->GetParent() != nullptr && t != root ? int32_t(t->GetParent()->GetNodeIndex()) : -1;
        if (s->parentIndex[i] != expectParent)
            err << "parent of " << i << "; ";
        if (s->subtreeSize[i] != uint32_t(t->CountSubtreeNodes()))
            err << "subtree size of " << t->GetGameObject().GetName() << "; ";
        int32_t n = s->next[i];
        if (n != -1 && s->prev[n] != i)
            err << "prev link at " << n << "; ";
        i = n;
    }
    // After a full match the last next link is -1, so any other index means more linked nodes than
    // transforms, or a link out of range.
    if (i != -1)
        err << "list too long; ";
    uint32_t freeCount = 0;
    // The bound on freeCount ends the loop even if the free list runs in a circle.
    for (int32_t f = s->firstFree; f != -1 && freeCount <= s->capacity; f = s->next[f], ++freeCount)
        if (used[f])
            err << "node " << f << " used and free; ";
    // Each node is either used or free: with capacity 8 and 3 transforms the free list must hold
    // 5.
    if (freeCount + order.size() != s->capacity)
        err << "free " << freeCount << " + used " << order.size() << " != capacity " << s->capacity << "; ";
    return err.str();
}

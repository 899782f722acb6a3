/*
 * Destroys objects at once after checking whether they may go. DestroyObjectChecked tests the hide
 * flag and then branches by type: components are detached and deleted singly, game objects go
 * through DestroyGameObjectHierarchy, asset bundles are refused, and anything else is deleted
 * directly. A hierarchy is handled in two passes: MarkSubtree flags and counts what will die, then
 * CollectSubtree queues the flagged objects for batched deletion. The second pass relies on the
 * flags of the first, so the two must run in that order.
 */
#include "Runtime/Player/GameObjectDestruction.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PersistentObjectProvider.h"
#include "Runtime/Player/BatchDelete.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/ComponentScripting.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const char kDestroyTwice[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kActivationInProgress[] = "Cannot destroy GameObject while it is being activated or deactivated.";

// Compares addresses without dereferencing the object, so it may be asked about a pointer that is
// already deleted. An id that is gone, or that now belongs to another object, gives false.
bool StillLive(int32_t id, const Object* object)
{
    return instance_id_map_detail::FindLive(id) == object;
}

bool DestroyComponent(Zazav::Component* c, bool force)
{
    // A script component carries its own destruction flag, reachable only through the hooks. It is
    // tested before anything else, so a script that destroys itself again from its own callback is
    // stopped here.
    if (IsScriptComponent(c))
    {
        const ComponentScriptingHooks* h = GetComponentScriptingHooks();
        if (h != nullptr && h->isBeingDestroyed != nullptr && h->isBeingDestroyed(c))
        {
            LogErrorF("%s", kDestroyTwice);
            return false;
        }
    }
    GameObject* go = c->GetGameObjectPtr();
    if (go == nullptr)
    {
        // With no owner there is no list to leave and no dependency to check, so the remaining
        // refusals are skipped.
        c->WillDestroyWithGameObject();
        DestroySingleObject(c);
        return true;
    }
    if (GetDisableImmediateDestroy() != 0)
    {
        LogErrorObjectF(c->GetInstanceID(),
                        "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.");
        return false;
    }
    if (go->IsBeingDestroyed())
    {
        LogErrorF("%s", kDestroyTwice);
        return false;
    }
    if (go->IsInActivationPass())
    {
        LogErrorObjectF(go->GetInstanceID(), "Cannot destroy Component while GameObject is being activated or deactivated.");
        return false;
    }
    // force skips only this dependency check; the refusals above and the transform rule below
    // still apply.
    if (!force)
    {
        CoreString error;
        if (!CanRemoveComponent(*c, &error))
        {
            LogErrorObjectF(c->GetInstanceID(), "%s", error.c_str());
            return false;
        }
    }
    int32_t typeId = c->GetTypeRecord()->persistentId;
    if (typeId == kTransformPersistentId || typeId == kRectTransformPersistentId)
    {
        const char* cls = c->GetTypeRecord()->className;
        LogErrorObjectF(c->GetInstanceID(),
                        "Can't destroy %s component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                        cls, go->GetName(), cls);
        return false;
    }

    // Read now because the callbacks below may delete the component, after which it could no
    // longer be asked for its id.
    int32_t id = c->GetInstanceID();
    if (go->IsActive())
    {
        c->Deactivate(1);
        if (StillLive(id, c))
            c->WillDestroyWithGameObject();
    }
    else
        c->WillDestroyWithGameObject();
    // Already deleted during its callbacks: the goal is reached, so this reports success without
    // touching the pointer.
    if (!StillLive(id, c))
        return true;
    // The callbacks may have moved it to another game object or none.
    if (GameObject* owner = c->GetGameObjectPtr())
    {
        // The index is looked up only now, since callbacks may have changed the list. The entry is
        // removed before deletion so that the owner keeps no pointer to a dead component.
        int index = owner->GetComponentIndex(c);
        if (index < 0)
            LogErrorF("Component Removing internal failure");
        else
            owner->RemoveComponentAtIndex(index);
    }
    DestroySingleObject(c);
    return true;
}

bool DestroyGameObjectChecked(GameObject* go)
{
    if (GetDisableImmediateDestroy() != 0)
    {
        LogErrorObjectF(go->GetInstanceID(),
                        "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.");
        return false;
    }
    if (go->IsBeingDestroyed())
    {
        LogErrorF("%s", kDestroyTwice);
        return false;
    }
    if (go->IsInActivationPass())
    {
        LogErrorObjectF(go->GetInstanceID(), "%s", kActivationInProgress);
        return false;
    }
    // Looks at the immediate parent only, and refuses while that parent is switching in either
    // direction.
    if (Transform* t = go->GetTransform())
    {
        Transform* parent = t->GetParent();
        GameObject* parentGO = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        if (parentGO != nullptr &&
            (parentGO->GetActivationState() & (kActivatingTowardsActive | kActivatingTowardsInactive)) != 0)
        {
            LogErrorObjectF(go->GetInstanceID(),
                            "Cannot destroy GameObject while it's parent is being activated or deactivated.");
            return false;
        }
    }
    DestroyGameObjectHierarchy(*go);
    return true;
}

// The game object of a child transform, when the stored links agree: the
// child names `parent` as its father and is its game object's own transform.
// Whatever a damaged file left behind, each object of a tree is reached once,
// so nothing is queued for deletion twice.
GameObject* ChildGameObjectOf(Transform* parent, int index)
{
    Transform* child = parent->GetChild(index);
    if (child == nullptr || child->GetParent() != parent)
        return nullptr;
    GameObject* go = child->GetGameObjectPtr();
    return go != nullptr && go->GetTransform() == child ? go : nullptr;
}

// Parents before children; a game object in an activation pass keeps its
// subtree, which leaves the dying tree so that nothing points into it.
void MarkSubtree(GameObject* go, int& count)
{
    if (go->IsBeingDestroyed())
        return;
    if (go->IsInActivationPass())
    {
        LogErrorObjectF(go->GetInstanceID(), "%s", kActivationInProgress);
        if (Transform* t = go->GetTransform())
            t->SetParent(nullptr, 0);
        return;
    }
    // Must precede CollectSubtree, which skips every game object that does not report being
    // destroyed.
    go->WillDestroy();
    // One for the game object plus its component slots: a root with 3 components and a child with
    // 2 give 4 + 3 = 7. Empty slots are counted but not collected, so the total can exceed the
    // number queued.
    count += 1 + go->GetComponentCount();
    if (Transform* t = go->GetTransform())
    {
        // Index from the end: a detached child shortens the list.
        for (int i = t->GetChildCount(); i-- > 0;)
            if (i < t->GetChildCount())
                if (GameObject* child = ChildGameObjectOf(t, i))
                    MarkSubtree(child, count);
    }
}

// Feeds objects into the current batch and starts another when it is full, so a tree may span
// several batches while keeping its order. The caller begins the first batch and commits the last.
struct Collector
{
    BatchDeleter batch;

    void Add(Object* object)
    {
        if (batch.count == batch.capacity)
        {
            BatchDeleter::Commit(batch);
            BatchDeleter::Begin(batch, kMaxBatchDeleteCount);
        }
        // Done while the object still exists, because its instance id is needed to cut the tie to
        // its stored form.
        if (object->IsPersistent())
            if (IPersistentObjectProvider* p = GetPersistentObjectProvider())
                p->MakeObjectUnpersistent(object->GetInstanceID(), 1);
        batch.objects[batch.count++] = object;
    }
};

// Children first, each subtree complete before its parent.
void CollectSubtree(GameObject* go, Collector& collector)
{
    if (!go->IsBeingDestroyed())
        return; // left out by MarkSubtree
    if (Transform* t = go->GetTransform())
        for (int i = 0; i < t->GetChildCount(); ++i)
            if (GameObject* child = ChildGameObjectOf(t, i))
                CollectSubtree(child, collector);
    // Reached after the children, so a root R with component T and a child A with component U is
    // queued as U, A, T, R.
    CheckDestroyAllowed(go);
    for (int i = 0; i < go->GetComponentCount(); ++i)
        if (Zazav::Component* c = go->GetComponentAtIndex(i))
        {
            CheckDestroyAllowed(c);
            collector.Add(c);
        }
    collector.Add(go);
}
} // namespace

bool CheckDestroyAllowed(Object* object)
{
    // A bit test, so other flags do not matter: 65 (64 + 1) is refused, 61 is not.
    if ((object->GetHideFlags() & kHideFlagDontDestroy) != 0)
    {
        LogErrorObjectF(object->GetInstanceID(), "Destroying object \"%s\" is not allowed at this time.",
                        object->GetName());
        return false;
    }
    return true;
}

bool DestroyObjectChecked(Object* object, bool force)
{
    if (object == nullptr)
        return false;
    // Comes before the type branches, so force cannot override the hide flag.
    if (!CheckDestroyAllowed(object))
        return false;
    if (object->Is<Zazav::Component>())
        return DestroyComponent(static_cast<Zazav::Component*>(object), force);
    if (object->Is<GameObject>())
        return DestroyGameObjectChecked(static_cast<GameObject*>(object));
    // Covers classes derived from the asset bundle class as well as the class itself.
    if (IsDerivedFromPersistentID(object->GetTypeRecord()->persistentId, kAssetBundlePersistentId))
    {
        LogErrorObjectF(object->GetInstanceID(), "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle.");
        return false;
    }
    DestroySingleObject(object);
    return true;
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // Deactivation comes first, so that marking and counting see the tree as its callbacks left
    // it.
    gameObject.Deactivate(2);
    int count = 0;
    MarkSubtree(&gameObject, count);
    if (Transform* t = gameObject.GetTransform())
        t->RemoveFromParentForDestroy(true);
    // Zero means that MarkSubtree turned the root away, as already being destroyed or in an
    // activation pass, so nothing is queued.
    if (count == 0)
        return;
    Collector collector;
    BatchDeleter::Begin(collector.batch, count);
    CollectSubtree(&gameObject, collector);
    // Add commits only batches that are full when another object arrives; this sends the last one,
    // which would otherwise never be deleted.
    BatchDeleter::Commit(collector.batch);
}

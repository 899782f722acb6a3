#include "tests/support/objects/TestHierarchy.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
void CollectSubtree(Transform* t, dynamic_array<int32_t>& ids)
{
    if (GameObject* go = t->GetGameObjectPtr())
        ids.push_back(go->GetInstanceID());
    for (int i = 0; i < t->GetChildCount(); ++i)
        CollectSubtree(t->GetChild(i), ids);
}
} // namespace

void DestroyTestHierarchy(GameObject& gameObject)
{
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

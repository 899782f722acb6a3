/*
 * Walks the transform tree on behalf of game objects: one walk goes down and collects components
 * by type, the other goes up and tests active flags.
 */
#include "Runtime/Transform/HierarchyQueries.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Transform/Transform.h"

void GetComponentsInChildrenByTypeId(GameObject& gameObject, int32_t persistentTypeID,
                                     dynamic_array<Zazav::Component*>& out)
{
    // An id with no registered type leaves out as it was; results are appended and earlier entries
    // stay.
    const TypeRecord* type = TypeRegistry::FindTypeByPersistentID(persistentTypeID);
    if (type == nullptr)
        return;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zazav::Component* c = gameObject.GetComponentAtIndex(i);
        if (c != nullptr && IsDerivedFrom(c->GetTypeRecord(), type))
            out.push_back(c);
    }
    if (Transform* t = gameObject.GetTransform())
        for (int i = 0; i < t->GetChildCount(); ++i)
            GetComponentsInChildrenByTypeId(t->GetChild(i)->GetGameObject(), persistentTypeID, out);
}

bool IsActiveUpChain(const GameObject& gameObject)
{
    if (!gameObject.IsSelfActive())
        return false;
    // Starts at the parent because the own flag was tested above; without a transform, that flag
    // alone decides.
    for (Transform* t = gameObject.GetTransform() != nullptr ? gameObject.GetTransform()->GetParent() : nullptr;
         t != nullptr; t = t->GetParent())
        if (!t->GetGameObject().IsSelfActive())
            return false;
    return true;
}

#include "Runtime/Terrain/TreeStore.h"

#include <algorithm>
#include <set>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
int OwnerID(Object* owner)
{
    return owner != nullptr ? owner->GetInstanceID() : 0;
}
} // namespace

void TreeStore::RefreshPrototypes()
{
    m_Records.clear();
    m_Records.resize(m_TreePrototypes.size());
    for (size_t i = 0; i < m_TreePrototypes.size(); ++i)
    {
        const TreePrototype& prototype = m_TreePrototypes[i];
        TreePrototypeRecord& record = m_Records[i];
        GameObject* prefab = prototype.prefab;
        if (prefab == nullptr)
        {
            LogErrorObjectF(OwnerID(m_Owner), "%s", "A tree couldn't be loaded because the prefab is missing.");
            continue;
        }
        record.prefab = prototype.prefab.GetInstanceID();
        // Old data ignore the prefab's scale.
        if (!m_OldData)
            if (Transform* t = prefab->GetTransform())
                record.scale = t->GetWorldScaleLossy();
    }
    if (m_Notifier != nullptr)
        m_Notifier(m_Owner, 8);
}

void TreeStore::ValidateTrees()
{
    const int32_t prototypes = int32_t(m_TreePrototypes.size());
    std::set<int32_t> removed;
    size_t kept = 0;
    for (size_t i = 0; i < m_TreeInstances.size(); ++i)
    {
        TreeInstance& tree = m_TreeInstances[i];
        // Written so that NaN becomes 0.
        tree.position.x = tree.position.x > 0.0f ? std::min(tree.position.x, 1.0f) : 0.0f;
        tree.position.y = tree.position.y > 0.0f ? std::min(tree.position.y, 1.0f) : 0.0f;
        tree.position.z = tree.position.z > 0.0f ? std::min(tree.position.z, 1.0f) : 0.0f;
        if (tree.index < 0 || tree.index >= prototypes)
        {
            if (tree.index >= 0)
                removed.insert(tree.index);
            continue;
        }
        m_TreeInstances[kept++] = tree;
    }
    m_TreeInstances.resize(kept);
    for (int32_t index : removed)
        LogErrorObjectF(OwnerID(m_Owner), "Tree removed: invalid prototype %d", index);
}

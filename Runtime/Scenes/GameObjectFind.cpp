/*
 * Resolves a name or slash-separated path to a game object by splitting it into elements and
 * walking transform trees depth first. FindGameObjectByPath chooses the roots to try, loaded
 * scenes first and then objects kept across loads, and stops at the first match. SearchTree looks
 * for a place where the path can start, and Descend matches the remaining elements one level at a
 * time. An object that fails the active test is skipped together with its subtree.
 */
#include "Runtime/Scenes/GameObjectFind.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Transform/Transform.h"

namespace
{
bool NameIs(const Transform& t, const std::string& name)
{
    const GameObject* go = t.GetGameObjectPtr();
    return go != nullptr && std::strcmp(go->GetName(), name.c_str()) == 0;
}

bool IsActive(const Transform& t)
{
    return t.GetGameObjectPtr() != nullptr && t.GetGameObjectPtr()->IsActive();
}

// The rest of the path below `from`, element `index` onward.
Transform* Descend(Transform& from, const std::vector<std::string>& elements, size_t index)
{
    if (index == elements.size())
        return &from;
    for (int i = 0; i < from.GetChildCount(); i++)
    {
        Transform* child = from.GetChild(i);
        if (!IsActive(*child) || !NameIs(*child, elements[index]))
            continue;
        // A dead end does not stop the loop: with two active children named B, the path A/B/C
        // still succeeds when only the second has a child C.
        if (Transform* found = Descend(*child, elements, index + 1))
            return found;
    }
    return nullptr;
}

// Depth first through the active part of the tree: the first object named
// like the first element from which the rest of the path continues.
Transform* SearchTree(Transform& t, const std::vector<std::string>& elements)
{
    if (!IsActive(t))
        return nullptr;
    // When the rest of the path fails here, the search still goes deeper. For A/B in a tree A > A
    // > B, the outer A has no child B and the inner A leads to the result.
    if (NameIs(t, elements[0]))
        if (Transform* found = Descend(t, elements, 1))
            return found;
    for (int i = 0; i < t.GetChildCount(); i++)
        if (Transform* found = SearchTree(*t.GetChild(i), elements))
            return found;
    return nullptr;
}
} // namespace

GameObject* FindGameObjectByPath(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    const bool rootsOnly = path[0] == '/';
    std::vector<std::string> elements;
    std::string element;
    // The terminator also closes an element, so elements[0] exists for the searches below. "/A/B"
    // gives A and B with rootsOnly set; "A/" gives A and an empty name, which a child must then
    // match.
    for (const char* p = rootsOnly ? path + 1 : path;; ++p)
    {
        if (*p == '/' || *p == '\0')
        {
            elements.push_back(element);
            element.clear();
            if (*p == '\0')
                break;
        }
        else
            element += *p;
    }
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
        return nullptr;
    auto search = [&](Transform& root) -> Transform* {
        if (rootsOnly)
            return IsActive(root) && NameIs(root, elements[0]) ? Descend(root, elements, 1) : nullptr;
        return SearchTree(root, elements);
    };
    dynamic_array<ZazavScene*> loaded;
    scenes->GetLoadedScenes(loaded);
    for (ZazavScene* scene : loaded)
    {
        dynamic_array<Transform*> roots;
        scene->GetRoots(roots);
        for (Transform* root : roots)
            if (Transform* found = search(*root))
                return found->GetGameObjectPtr();
    }
    // Objects kept across loads belong to no loaded scene but are still
    // found by name (message targets such as a plug-in's receiver live there).
    for (int32_t id : scenes->GetDontDestroyOnLoadList())
    {
        Object* o = instance_id_map_detail::FindLive(id);
        GameObject* go = o != nullptr && o->Is<GameObject>() ? static_cast<GameObject*>(o) : nullptr;
        Transform* root = go != nullptr ? go->GetTransform() : nullptr;
        // Searches start at parentless objects only; children are reached through their root, so
        // the active test covers their ancestors and a leading slash keeps its meaning.
        if (root == nullptr || root->GetParent() != nullptr)
            continue;
        if (Transform* found = search(*root))
            return found->GetGameObjectPtr();
    }
    return nullptr;
}

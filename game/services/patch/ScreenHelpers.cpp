/*
 * Holds helpers for screens: one finds two grids under a root and empties containers, the other is
 * a behaviour that owns a copy of a prefab. Start makes the copy and OnDestroy removes it, with
 * spawned as the link between them.
 */
#include "game/services/patch/ScreenHelpers.h"

#include <vector>

#include "engine-api/Quaternion.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UIGrid.h"

namespace zz::game
{
using ZazavEngine::Object;

TwoRowLayout::TwoRowLayout(ZazavEngine::Component* rootComponent, ZazavEngine::GameObject* templateObject)
    : root(rootComponent), itemTemplate(templateObject)
{
    firstRow = TransformUtil::FindComponentOf<ui::UIGrid>(root, kFirstRowName);
    secondRow = TransformUtil::FindComponentOf<ui::UIGrid>(root, kSecondRowName);
}

void TwoRowLayout::ClearChildren(ZazavEngine::Transform* transform)
{
    if (!Object::op_Implicit(transform) || transform->get_childCount() == 0)
        return;
    // Collected first because detaching shifts the indices: removing child 0 of three would move
    // the next into its place, and a counting loop would skip it.
    std::vector<script::Rooted<ZazavEngine::Transform>> children;
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        children.emplace_back(transform->GetChild(i));
    for (auto& child : children)
    {
        // Detached before Destroy, so the container's child count is already zero when this
        // returns.
        child->set_parent(nullptr);
        Object::Destroy(child->get_gameObject());
    }
}

void ShaderLibrarySpawner::Start()
{
    if (!Object::op_Implicit(prefab))
        return;
    // The copy gets this object's position but no parent, so it does not go away with this object
    // and OnDestroy must remove it.
    spawned = static_cast<ZazavEngine::GameObject*>(
        Object::Instantiate(prefab, get_transform()->get_position(), ZazavEngine::Quaternion::get_identity()));
    // Both hooks are optional; each is tested for null before its call.
    if (Object::op_Implicit(spawned) && ShaderLibraryHooks::isLibrary != nullptr &&
        ShaderLibraryHooks::isLibrary(spawned) && ShaderLibraryHooks::refreshInChildren != nullptr)
        ShaderLibraryHooks::refreshInChildren(spawned, get_gameObject());
}

void ShaderLibrarySpawner::OnDestroy()
{
    if (Object::op_Implicit(spawned))
        Object::Destroy(spawned);
    spawned = nullptr;
}

void RegisterScreenHelperClasses(script::ImageBuilder& image)
{
    image.Class<ShaderLibrarySpawner>("", "ShaderLibrarySpawner")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(ShaderLibrarySpawner, prefab))
        .Field(ZZ_MEMBER(ShaderLibrarySpawner, spawned))
        .Method(ZZ_MEMBER(ShaderLibrarySpawner, Start))
        .Method(ZZ_MEMBER(ShaderLibrarySpawner, OnDestroy));
}

} // namespace zz::game

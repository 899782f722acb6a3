/*
 * Makes, names, activates and checks the engine objects behind the movers, and hands out the one
 * set of these operations in use. Callers go through MoverEngine::Get, which returns the installed
 * replacement or, without one, a default built on first use. That default finds no collider and no
 * cached component, so callers must accept null for both.
 */
#include "game/scene/MoverEngine.h"

#include <cstdlib>

#include "engine-api/GameObject.h"
#include "engine-api/Object.h"
#include "game/scene/Mover.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
IMoverEngine* installed = nullptr;

} // namespace

Mover* IMoverEngine::Instantiate(ZazavEngine::GameObject* templateObject)
{
    auto* object = ZazavEngine::Object::Instantiate<ZazavEngine::GameObject>(templateObject);
    if (object == nullptr)
        return nullptr;
    ZazavEngine::Object::DontDestroyOnLoad(object);
    return object->GetComponent<Mover>();
}

ZazavEngine::GameObject* IMoverEngine::MakeTemplate(const std::string& name)
{
    auto* object = ZazavEngine::GameObject::New(script::StringNew(name.c_str()));
    object->AddComponent<Mover>();
    auto* second = object->AddComponent<FixedTransform>();
    if (second != nullptr)
        second->set_enabled(false);
    return object;
}

bool IMoverEngine::IsLive(const Mover* mover)
{
    // A destroyed engine object can still have a non-null pointer, so the engine's own check
    // follows the null test.
    return mover != nullptr && ZazavEngine::Object::op_Implicit(const_cast<Mover*>(mover));
}

bool IMoverEngine::IsLive(ZazavEngine::GameObject* object)
{
    return object != nullptr && ZazavEngine::Object::op_Implicit(object);
}

std::string IMoverEngine::NameOf(ZazavEngine::GameObject* object)
{
    if (object == nullptr)
        return {};
    char* text = script::StringToCString(object->get_name());
    std::string name = text != nullptr ? text : "";
    // The C string is freed here, after the copy above has been taken; free accepts null.
    std::free(text);
    return name;
}

void IMoverEngine::SetActive(Mover* mover, bool value)
{
    if (mover != nullptr)
        mover->get_gameObject()->SetActive(value);
}

TrackedBehaviour* IMoverEngine::FindCollider(Mover*)
{
    // The collision world's bodies register themselves through the
    // projectiles' set-up; none is known here.
    return nullptr;
}

ZazavEngine::Component* IMoverEngine::FindCachedComponent(Mover*)
{
    return nullptr;
}

IMoverEngine& MoverEngine::Get()
{
    static IMoverEngine engine;
    return installed != nullptr ? *installed : engine;
}

void MoverEngine::Install(IMoverEngine* engine)
{
    // The pointer is borrowed: the installed object must outlive its use and is not deleted here.
    installed = engine;
}

} // namespace zz::game

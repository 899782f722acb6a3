/*
 * Instantiates the prefab of a chosen record and, if the record names a parent, attaches the clone
 * to it. The instantiate pointer, when set, takes the place of the engine's own call.
 */
#include "game/screens/kit/PrefabEventSpawner.h"

#include "engine-api/GameObject.h"
#include "engine-api/Object.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using namespace ZazavEngine;

namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
GameObject* EngineInstantiate(GameObject* prefab)
{
    return static_cast<GameObject*>(ZazavEngine::Object::Instantiate(prefab));
}
} // namespace

GameObject* PrefabEventSpawner::Spawn(int32_t index)
{
    // An unset array raises the same index error as a bad index. With three records, 0 to 2 are
    // valid.
    if (!events || index < 0 || index >= events.Length())
        script::RaiseIndexOutOfRange();
    const Event record = events[index];
    GameObject* clone = (instantiate ? instantiate : &EngineInstantiate)(record.prefab);
    if (Alive(clone) && Alive(record.parent))
    {
        // The true keeps the clone's world position while it changes parent. Without a live parent
        // the clone keeps its own layer.
        clone->get_transform()->SetParent(record.parent, true);
        clone->set_layer(get_gameObject()->get_layer());
    }
    return clone;
}

void PrefabEventSpawner::Register(script::ImageBuilder& image)
{
    using S = PrefabEventSpawner;
    script::ClassBuilder b = image.Class<S>("", "PrefabEventSpawner").Parent<MonoBehaviour>();
    // The record type is described before the events field, whose elements are of that type.
    image.ValueType<Event>("", "PrefabEventSpawner/Event")
        .Serializable()
        .Field("prefab", &Event::prefab)
        .Field("parent", &Event::parent);
    b.Field("events", &S::events).Method("Spawn", &S::Spawn);
}
} // namespace zz::game

#pragma once
// Spawns the prefab of one of its records by index, called by name (an
// animation event or a message); a record with a parent puts the clone
// under it on the spawner's layer. An index outside the records is the
// runtime's index error.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace zz::game
{
class PrefabEventSpawner : public ZazavEngine::MonoBehaviour
{
public:
    struct Event
    {
        ZazavEngine::GameObject* prefab = nullptr;
        ZazavEngine::Transform* parent = nullptr;
    };
    script::ArrayOf<Event> events;

    ZazavEngine::GameObject* Spawn(int32_t index);
    // Makes the clone (the engine's instantiation; tests put their own).
    static inline ZazavEngine::GameObject* (*instantiate)(ZazavEngine::GameObject* prefab) = nullptr;

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game

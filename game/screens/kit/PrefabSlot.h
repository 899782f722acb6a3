#pragma once
// Two small components: PrefabSlot instantiates a prefab as a named child
// once (on activation, unless told not to) and can destroy it again;
// ParticleRandomStart starts a playing particle system at a random point of
// its first five seconds, so copies placed together do not pulse in step.
#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class GameObject;
class ParticleSystem;
} // namespace ZazavEngine

namespace zz::game
{
class PrefabSlot : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::GameObject* prefab = nullptr;
    script::String* childName = nullptr; // empty: the prefab's name
    bool loadOnEnable = true;
    bool isLoaded = false;
    ZazavEngine::GameObject* instance = nullptr;

    // An existing child of the name is taken unless force is set.
    void Load(bool force);
    void Unload();
    void OnEnable();
    ZazavEngine::GameObject* get_instance() const { return instance; }

    static void Register(script::ImageBuilder& image);
};

class ParticleRandomStart : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr float kLongestStart = 5.0f;
    ZazavEngine::ParticleSystem* system = nullptr;

    void Awake();
    void OnEnable();

    static void Register(script::ImageBuilder& image);
};
} // namespace zz::game

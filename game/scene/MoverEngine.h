#pragma once
// The engine operations of the mover pool: making instances of a template,
// the liveness of engine objects, names, activation and the components a
// mover looks up. The default goes to the engine; suites install fakes.
#include <string>

namespace ZazavEngine
{
class GameObject;
class Component;
} // namespace ZazavEngine

namespace zz::game
{

class Mover;
class TrackedBehaviour;

class IMoverEngine
{
public:
    virtual ~IMoverEngine() = default;
    // A new instance kept across scene loads; its mover component.
    virtual Mover* Instantiate(ZazavEngine::GameObject* templateObject);
    // A new template: a game object of that name with a mover and a
    // disabled second behaviour.
    virtual ZazavEngine::GameObject* MakeTemplate(const std::string& name);
    virtual bool IsLive(const Mover* mover);
    virtual bool IsLive(ZazavEngine::GameObject* object);
    virtual std::string NameOf(ZazavEngine::GameObject* object);
    virtual void SetActive(Mover* mover, bool active);
    // The mover's fixed-point collider, or null.
    virtual TrackedBehaviour* FindCollider(Mover* mover);
    virtual ZazavEngine::Component* FindCachedComponent(Mover* mover);
};

struct MoverEngine
{
    static IMoverEngine& Get();
    // Null restores the engine's.
    static void Install(IMoverEngine* engine);
};

} // namespace zz::game

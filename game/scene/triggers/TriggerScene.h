#pragma once
// What the scene triggers and receivers ask of the engine, the clocks and
// the players' input: object lookups, receivers in component order, waits
// on simulation ticks and on the game clock, activation, animation and
// particle playback, and the log. The default goes to the engine; suites
// install fakes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZazavEngine
{
class GameObject;
class Component;
class Behaviour;
class Transform;
} // namespace ZazavEngine

namespace zz::game
{

class TriggerReceiver;

class ITriggerScene
{
public:
    virtual ~ITriggerScene() = default;

    virtual ZazavEngine::GameObject* ObjectOf(ZazavEngine::Component* component);
    virtual bool IsAlive(ZazavEngine::GameObject* object);
    virtual std::string NameOf(ZazavEngine::GameObject* object);
    virtual ZazavEngine::Transform* TransformOf(ZazavEngine::Component* component);
    // The trigger receivers of the object, in component order.
    virtual std::vector<TriggerReceiver*> ReceiversOf(ZazavEngine::GameObject* object);
    virtual void SetActive(ZazavEngine::GameObject* object, bool active);
    virtual void SetEnabled(ZazavEngine::Component* behaviour, bool enabled);
    // Renderer and collider of the object: false when it has none.
    virtual bool SetRendererEnabled(ZazavEngine::GameObject* object, bool enabled);
    virtual bool SetColliderEnabled(ZazavEngine::GameObject* object, bool enabled);
    virtual void SetChildrenActive(ZazavEngine::GameObject* object, bool active);

    // The players' input words ORed together.
    virtual int32_t InputWord();
    // `then` runs after that many simulation ticks (the tick scheduler).
    virtual void AfterTicks(int32_t ticks, std::function<void()> then);
    // `then` runs after that many seconds of the pausable game clock, in a
    // routine of the component.
    virtual void AfterGameSeconds(ZazavEngine::Component* owner, float seconds, std::function<void()> then);
    // `then` runs after that many seconds of the real clock, in a routine
    // of the game main behaviour.
    virtual void AfterRealSeconds(float seconds, std::function<void()> then);

    // The object's Animation: whether it plays, play a clip (empty: the
    // component's own clip) or the named animation.
    // The object's Animation component; null without one.
    virtual ZazavEngine::Component* FindAnimation(ZazavEngine::GameObject* object);
    virtual bool IsAnimationPlaying(ZazavEngine::GameObject* object);
    virtual void PlayAnimation(ZazavEngine::GameObject* object, const std::string& clip);
    // Particle playback with children; false without a particle system.
    virtual bool PlayParticles(ZazavEngine::Component* particles, bool play);
    // The interface scene root's camera of kind 0; null without one.
    virtual ZazavEngine::Transform* InterfaceCamera();
    // Parents the object under the transform, unrotated, at a local position.
    virtual void AttachUnder(ZazavEngine::GameObject* object, ZazavEngine::Transform* parent, float x, float y,
                             float z);

    virtual void LogWarning(const std::string& text, ZazavEngine::GameObject* context);
    virtual void LogError(const std::string& text, ZazavEngine::GameObject* context);
};

struct TriggerScene
{
    static ITriggerScene& Get();
    // Null restores the engine's.
    static void Install(ITriggerScene* scene);
    // Where the players' input word comes from; null: every player's input
    // ORed together.
    static inline int32_t (*inputSource)() = nullptr;
};

} // namespace zz::game

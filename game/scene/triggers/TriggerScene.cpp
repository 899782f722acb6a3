/*
 * Carries out the requests of triggers and receivers on the real engine: object lookups,
 * switching, animation, particles, input, delayed calls and logging. Callers reach it through
 * TriggerScene::Get, which returns an installed replacement or else the engine-backed default.
 * Object arguments are tested for life before use, so a missing object or component leads to an
 * empty, false or null answer, or to no action. Delays are small coroutines that yield one wait
 * and then run a callback; tick and real-time waits run on the main battle hooks, game-clock waits
 * on the component that asked.
 */
#include "game/scene/triggers/TriggerScene.h"

#include "engine-api/Animation.h"
#include "engine-api/Behaviour.h"
#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/ParticleSystem.h"
#include "engine-api/Physics.h"
#include "engine-api/Renderer.h"
#include "engine-api/Transform.h"
#include "game/effects/cameras/CameraRigs.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/battle/BattleFlowHooks.h"
#include "game/network/triggers/NamedTrigger.h"
#include "game/shared/ComponentLookup.h"
#include "game/tools/PlayerInput.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{
namespace
{
ITriggerScene engineScene;
// Null means that the default above is in use. The pointer is not owned here.
ITriggerScene* installedScene = nullptr;

// A routine yields script objects, so the plain tick count has to be boxed before it can be
// yielded.
script::Object* BoxTicks(int32_t n)
{
    return script::Box(script::ClassOf<int32_t>(), &n);
}

// The parameters are taken by value on purpose: the coroutine frame keeps its own copies, while
// references would dangle once the caller has returned during the wait.
script::IEnumerator WaitTicksThen(int32_t ticks, std::function<void()> then)
{
    co_yield BoxTicks(ticks);
    then();
}

// Waits on the pausable game clock, so the callback comes later if that clock is paused meanwhile.
script::IEnumerator WaitSecondsThen(float seconds, std::function<void()> then)
{
    co_yield GameTime::GetGameClock().WaitSeconds(seconds);
    then();
}

// The twin of WaitSecondsThen on the real clock, for waits that must finish while the game clock
// is paused.
script::IEnumerator WaitRealSecondsThen(float seconds, std::function<void()> then)
{
    co_yield GameTime::GetRealClock().WaitSeconds(seconds);
    then();
}

// Asks the engine's own object-to-bool conversion instead of comparing pointers. Callers also pass
// null here, for example after a failed cast or component lookup.
bool Live(ZazavEngine::Object* object)
{
    return ZazavEngine::Object::op_Implicit(object);
}

std::string Narrow(script::String* text)
{
    return lookup_detail::Utf8(text);
}
} // namespace

ZazavEngine::GameObject* ITriggerScene::ObjectOf(ZazavEngine::Component* component)
{
    return component != nullptr ? component->get_gameObject() : nullptr;
}

ZazavEngine::Transform* ITriggerScene::TransformOf(ZazavEngine::Component* component)
{
    return component != nullptr ? component->get_transform() : nullptr;
}

bool ITriggerScene::IsAlive(ZazavEngine::GameObject* object)
{
    return Live(object);
}

std::string ITriggerScene::NameOf(ZazavEngine::GameObject* object)
{
    return Live(object) ? Narrow(object->get_name()) : std::string();
}

// Returns a fresh list, empty for an object that is gone. The pointers are borrowed from the
// engine's components, so they should be used at once and not kept.
std::vector<TriggerReceiver*> ITriggerScene::ReceiversOf(ZazavEngine::GameObject* object)
{
    std::vector<TriggerReceiver*> out;
    if (!Live(object))
        return out;
    // The engine is asked for every MonoBehaviour and the C++ cast then picks the receivers, which
    // keeps the order in which the engine returned them.
    auto components = object->GetComponents(engine_api::TypeOfArgument<ZazavEngine::MonoBehaviour>());
    for (int32_t i = 0; i < components.Length(); ++i)
        if (Live(components[i]))
            if (auto* receiver = dynamic_cast<TriggerReceiver*>(components[i]))
                out.push_back(receiver);
    return out;
}

void ITriggerScene::SetActive(ZazavEngine::GameObject* object, bool active)
{
    if (Live(object))
        object->SetActive(active);
}

void ITriggerScene::SetEnabled(ZazavEngine::Component* behaviour, bool enabled)
{
    // The cast yields null for a null argument and for a component that is not a Behaviour, so
    // both are ignored.
    if (auto* b = dynamic_cast<ZazavEngine::Behaviour*>(behaviour))
        b->set_enabled(enabled);
}

// Switches the single renderer that GetComponent finds on this object; renderers on children are
// left to SetChildrenActive.
bool ITriggerScene::SetRendererEnabled(ZazavEngine::GameObject* object, bool enabled)
{
    auto* renderer = Live(object) ? object->GetComponent<ZazavEngine::Renderer>() : nullptr;
    if (!Live(renderer))
        return false;
    renderer->set_enabled(enabled);
    return true;
}

bool ITriggerScene::SetColliderEnabled(ZazavEngine::GameObject* object, bool enabled)
{
    auto* collider = Live(object) ? object->GetComponent<ZazavEngine::Collider>() : nullptr;
    if (!Live(collider))
        return false;
    collider->set_enabled(enabled);
    return true;
}

// Switches the direct children only; the object's own active flag is not touched.
void ITriggerScene::SetChildrenActive(ZazavEngine::GameObject* object, bool active)
{
    if (!Live(object))
        return;
    ZazavEngine::Transform* t = object->get_transform();
    // The transform's life and the child count are asked again on each pass, because SetActive can
    // run script code that changes the hierarchy.
    for (int32_t i = 0; Live(t) && i < t->get_childCount(); ++i)
        if (ZazavEngine::Transform* child = t->GetChild(i); Live(child))
            child->get_gameObject()->SetActive(active);
}

int32_t ITriggerScene::InputWord()
{
    // A set input source replaces the players' input completely; the two are not merged.
    if (TriggerScene::inputSource != nullptr)
        return TriggerScene::inputSource();
    return static_cast<int32_t>(PlayerInputList::CombinedBits());
}

void ITriggerScene::AfterTicks(int32_t ticks, std::function<void()> then)
{
    BattleFlowHooks::Main().StartTickRoutine(WaitTicksThen(ticks, std::move(then)));
}

// The owner must be a MonoBehaviour, since the routine is started on it. For any other component,
// or null, the callback is dropped without ever running.
void ITriggerScene::AfterGameSeconds(ZazavEngine::Component* owner, float seconds, std::function<void()> then)
{
    if (auto* behaviour = dynamic_cast<ZazavEngine::MonoBehaviour*>(owner))
        behaviour->StartCoroutine(WaitSecondsThen(seconds, std::move(then)));
}

void ITriggerScene::AfterRealSeconds(float seconds, std::function<void()> then)
{
    BattleFlowHooks::Main().StartFrameRoutine(WaitRealSecondsThen(seconds, std::move(then)));
}

ZazavEngine::Component* ITriggerScene::FindAnimation(ZazavEngine::GameObject* object)
{
    auto* animation = Live(object) ? object->GetComponent<ZazavEngine::Animation>() : nullptr;
    return Live(animation) ? animation : nullptr;
}

bool ITriggerScene::IsAnimationPlaying(ZazavEngine::GameObject* object)
{
    auto* animation = Live(object) ? object->GetComponent<ZazavEngine::Animation>() : nullptr;
    return Live(animation) && animation->get_isPlaying();
}

void ITriggerScene::PlayAnimation(ZazavEngine::GameObject* object, const std::string& clip)
{
    auto* animation = Live(object) ? object->GetComponent<ZazavEngine::Animation>() : nullptr;
    if (!Live(animation))
        return;
    if (clip.empty())
        animation->Play();
    else
        animation->Play(script::StringNew(clip.c_str()));
}

// False covers null, a component of another type and a destroyed system alike, which lets the
// caller log one warning for all of them.
bool ITriggerScene::PlayParticles(ZazavEngine::Component* particles, bool play)
{
    auto* system = dynamic_cast<ZazavEngine::ParticleSystem*>(particles);
    if (!Live(system))
        return false;
    if (play)
        system->Play(true);
    else
        system->Stop(true, 1);
    return true;
}

ZazavEngine::Transform* ITriggerScene::InterfaceCamera()
{
    // Either the scene root or its camera may be absent, so each step is tested and null is passed
    // on to the caller.
    IUiSceneRoot* root = CameraRigServices::Get().GetUiSceneRoot();
    ZazavEngine::Camera* camera = root != nullptr ? root->GetTaggedCamera(0) : nullptr;
    return Live(camera) ? camera->get_transform() : nullptr;
}

void ITriggerScene::AttachUnder(ZazavEngine::GameObject* object, ZazavEngine::Transform* parent, float x, float y,
                                float z)
{
    if (!Live(object) || !Live(parent))
        return;
    ZazavEngine::Transform* own = object->get_transform();
    // The parent is set first because the position and rotation that follow are measured against
    // it. The local scale is not written.
    own->set_parent(parent);
    own->set_localPosition(ZazavEngine::Vector3{x, y, z});
    own->set_localRotation(ZazavEngine::Quaternion::get_identity());
}

void ITriggerScene::LogWarning(const std::string& text, ZazavEngine::GameObject* context)
{
    GameDebug::LogWarningWithContext(script::StringNew(text.c_str()), context);
}

void ITriggerScene::LogError(const std::string& text, ZazavEngine::GameObject* context)
{
    GameDebug::LogError(script::StringNew(text.c_str()), context);
}

// The choice is made on each call, so an Install takes effect for the next caller; a reference
// kept across an Install would still point to the earlier scene.
ITriggerScene& TriggerScene::Get()
{
    return installedScene != nullptr ? *installedScene : engineScene;
}

// Ownership stays with the caller, who must keep the scene alive until another one, or null, is
// installed.
void TriggerScene::Install(ITriggerScene* scene)
{
    installedScene = scene;
}

} // namespace zz::game

/*
 * Runs the scene triggers: each one checks its own condition, from an engine callback, a bus event
 * or a per-frame Update, and then passes its list to TriggerTargetEntry::FireAll. Firing delivers
 * a message to the receivers on each target, and since several triggers are receivers too, one can
 * start another. Engine work such as animation, waits, input and logging goes through the
 * ITriggerScene that Scene returns.
 */
#include "game/scene/triggers/SceneTriggers.h"

#include "engine-api/GameObject.h"
#include "game/flow/EventBus.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/triggers/TriggerScene.h"
#include "game/shared/ComponentLookup.h"

namespace zz::game
{
namespace
{
ITriggerScene& Scene()
{
    return TriggerScene::Get();
}
} // namespace

// A target that is no longer alive costs only a warning, and the rest of the list still fires.
void TriggerTargetEntry::Fire(script::Object* argument) const
{
    ITriggerScene& scene = Scene();
    if (!scene.IsAlive(targetObject))
    {
        scene.LogWarning(kNoTargetWarning + message, nullptr);
        return;
    }
    // The receiver unpacks these by exact type, so they must hold a script::Object* and a
    // std::string; a null argument still travels as a typed null pointer.
    std::any arg(argument);
    std::any payload(message);
    for (TriggerReceiver* receiver : scene.ReceiversOf(targetObject))
        if (receiver != nullptr && receiver->Alive())
            receiver->OnTrigger(arg, payload);
}

int32_t TriggerTargetEntry::FireAll(const std::vector<TriggerTargetEntry>& list, script::Object* argument)
{
    // A receiver may change the list: the count is read at every test.
    for (size_t i = 0; i < list.size(); ++i)
        list[i].Fire(argument);
    return static_cast<int32_t>(list.size());
}

// The default recognises no message; subclasses override this overload.
bool TriggerReceiverComponent::OnTrigger(script::Object*, const std::string&)
{
    return false;
}

bool TriggerReceiverComponent::OnTrigger(const std::any& argument, const std::any& payload)
{
    const auto* arg = std::any_cast<script::Object*>(&argument);
    const auto* message = std::any_cast<std::string>(&payload);
    // A payload that is not text counts as unrecognised, while an argument of another type is
    // merely passed on as null.
    if (message == nullptr)
        return false;
    return OnTrigger(arg != nullptr ? *arg : nullptr, *message);
}

ZazavEngine::GameObject* TriggerReceiverComponent::Object()
{
    return Scene().ObjectOf(this);
}

std::string TriggerReceiverComponent::ObjectName()
{
    return Scene().NameOf(Object());
}

// Animation end.

void TriggerOnAnimationEnd::Awake()
{
    isPlaying = false;
    if (animationComponent == nullptr)
        animationComponent = Scene().FindAnimation(Object());
}

// Play and Update must ask about the same object, so both get it here.
ZazavEngine::GameObject* TriggerOnAnimationEnd::AnimatedObject()
{
    return animationComponent != nullptr ? Scene().ObjectOf(animationComponent) : Object();
}

void TriggerOnAnimationEnd::Play()
{
    Scene().PlayAnimation(AnimatedObject(), clip);
    isPlaying = true;
}

// Polls for the end, as nothing here is told when the clip finishes.
void TriggerOnAnimationEnd::Update()
{
    if (!isPlaying || Scene().IsAnimationPlaying(AnimatedObject()))
        return;
    // Cleared before firing, so a receiver that sends the play message back starts a new run whose
    // flag is not wiped afterwards.
    isPlaying = false;
    TriggerTargetEntry::FireAll(targets, nullptr);
}

bool TriggerOnAnimationEnd::OnTrigger(script::Object*, const std::string& message)
{
    if (message != kPlayMessage)
        return false;
    Play();
    return true;
}

// Bus events.

void TriggerOnCombatEvent::OnEnable()
{
    EventBus::get_Instance()->AddNamedListener(this);
}

void TriggerOnCombatEvent::OnDisable()
{
    // Takes the bus only if there is one, so disabling with no bus left does nothing.
    if (EventBus* bus = EventBus::InstanceIfExists())
        bus->RemoveNamedListener(this);
}

void TriggerOnCombatEvent::OnNamedEvent(script::String* name, ZazavEngine::GameObject* source)
{
    OnNamedEvent(lookup_detail::Utf8(name), source);
}

void TriggerOnCombatEvent::OnNamedEvent(const std::string& name, ZazavEngine::GameObject* source)
{
    if (name != eventName)
        return;
    if (!objectFilter.empty())
    {
        ITriggerScene& scene = Scene();
        // With a filter set, an event from a dead source is dropped before its name is read.
        if (!scene.IsAlive(source) || scene.NameOf(source) != objectFilter)
            return;
    }
    TriggerTargetEntry::FireAll(targets, nullptr);
}

void TriggerOnEvent::OnEnable()
{
    EventBus::get_Instance()->AddListener(this);
}

void TriggerOnEvent::OnDisable()
{
    if (EventBus* bus = EventBus::InstanceIfExists())
        bus->RemoveListener(this);
}

void TriggerOnEvent::OnEvent(int32_t id, script::ArrayOf<script::Object*> args)
{
    if (id != eventId)
        return;
    if (!objectFilter.empty() && args.Get() != nullptr && args.Length() >= 1)
    {
        ITriggerScene& scene = Scene();
        // A first argument of another type becomes null here, so it cannot match by name.
        auto* object = dynamic_cast<ZazavEngine::GameObject*>(args[0]);
        if (!scene.IsAlive(object) || scene.NameOf(object) != objectFilter)
            return;
    }
    TriggerTargetEntry::FireAll(targets, nullptr);
}

// Delay.

void TriggerOnDelay::Begin()
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (isStopped || !(enableValue > 0.0f))
        return;
    ITriggerScene& scene = Scene();
    if (delayUnit != kTicksUnit)
    {
        scene.LogError(kUnsupportedUnitError + std::to_string(delayUnit), Object());
        return;
    }
    scene.AfterTicks(tickCount, [this] {
        // Tested when the wait ends, so a Stop during the wait prevents the firing.
        if (!isStopped)
            TriggerTargetEntry::FireAll(targets, nullptr);
    });
}

bool TriggerOnDelay::OnTrigger(script::Object*, const std::string& message)
{
    if (message == kStartMessage)
    {
        Begin();
        isStopped = false;
        return true;
    }
    if (message == kStopMessage)
    {
        Stop();
        return true;
    }
    return false;
}

// Buttons.

void TriggerOnKeyPress::Update()
{
    if ((fireOnce && hasFired) || targets.empty())
        return;
    // Mode 3 accepts any input and so needs no button list; the other modes index into it.
    if (matchMode > 3 || (matchMode <= 2 && buttons.empty()))
        return;
    int32_t word = Scene().InputWord();
    auto down = [word](int32_t button) {
        // Wraps any number into bits 0 to 31, as the remainder of a negative number is negative:
        // 33 gives 1, and -1 gives (-1 + 32) % 32 = 31.
        int32_t bit = ((button % 32) + 32) % 32;
        return (static_cast<uint32_t>(word) >> bit & 1u) != 0;
    };
    const int32_t count = static_cast<int32_t>(buttons.size());
    switch (matchMode)
    {
    case 0:
        // One position is tested per Update, and a miss sends the sequence back to its first
        // button.
        if (down(buttons[static_cast<size_t>(sequencePosition)]))
        {
            if (++sequencePosition >= count)
                Fire();
        }
        else
            sequencePosition = 0;
        break;
    case 1:
    case 2:
    {
        bool any = false;
        for (int32_t i = 0; i < count; ++i)
            if (down(buttons[static_cast<size_t>(i)]))
            {
                // Bits stay set between updates, so mode 2 does not need its buttons down
                // together.
                pressedMask |= 1 << (i & 31);
                any = true;
            }
        // Mode 2 fires when every listed button has been seen: with three buttons the mask reaches
        // 7, and 7 + 1 equals 1 << 3. The sum is done in 64 bits to avoid overflow.
        if (matchMode == 1 ? any : static_cast<int64_t>(pressedMask) + 1 == (int64_t{1} << count))
            Fire();
        break;
    }
    default:
        if (word != 0)
            Fire();
        break;
    }
}

void TriggerOnKeyPress::Fire()
{
    TriggerTargetEntry::FireAll(targets, nullptr);
    sequencePosition = 0;
    pressedMask = 0;
    hasFired = true;
}

void TriggerOnKeyPress::ResetState()
{
    sequencePosition = 0;
    pressedMask = 0;
    hasFired = false;
}

bool TriggerOnKeyPress::OnTrigger(script::Object*, const std::string& message)
{
    if (message == kDisableMessage)
    {
        Scene().SetEnabled(this, false);
        return true;
    }
    if (message == kEnableMessage)
    {
        Scene().SetEnabled(this, true);
        // Progress is cleared as well, so a trigger that fires once can fire again after being
        // enabled.
        ResetState();
        return true;
    }
    return false;
}

// Life phases.

void TriggerOnLifecycle::OnEnable()
{
    hasFired = false;
    if (phase == 0)
    {
        TriggerTargetEntry::FireAll(targets, nullptr);
        hasFired = true;
    }
}

// Fires at most once per enable, since OnEnable clears hasFired.
void TriggerOnLifecycle::OnPhase(int32_t k)
{
    if (hasFired || phase != k)
        return;
    TriggerTargetEntry::FireAll(targets, nullptr);
    hasFired = true;
}

// Flag.

void TriggerOnFlag::Arm()
{
    conditionMet = false;
    isArmed = true;
    Scene().LogWarning(kNotConfiguredWarning + label, nullptr);
}

void TriggerOnFlag::Update()
{
    if (!isConfigured)
        Scene().LogWarning(kNotConfiguredWarning + label, nullptr);
    // The condition may be set before arming has any effect; both flags are needed, and disarming
    // keeps later updates from firing again.
    if (conditionMet && isArmed)
    {
        TriggerTargetEntry::FireAll(targets, nullptr);
        isArmed = false;
    }
}

// Toggles.

bool TriggerToggleReceiver::OnTrigger(script::Object*, const std::string& message)
{
    if (message == kActivateMessage)
    {
        Activate();
        return true;
    }
    if (message == kDeactivateMessage)
    {
        Deactivate();
        return true;
    }
    return false;
}

void TriggerSetActiveReceiver::Activate()
{
    Scene().SetActive(Object(), true);
}

void TriggerSetActiveReceiver::Deactivate()
{
    Scene().SetActive(Object(), false);
}

// Timer.

void TriggerOnTimer::Start()
{
    // Each start runs its own wait.
    Scene().AfterGameSeconds(this, delaySeconds, [this] { Scene().PlayAnimation(Object(), clipName); });
}

bool TriggerOnTimer::OnTrigger(script::Object*, const std::string& message)
{
    if (message != kTimerMessage)
        return false;
    Start();
    return true;
}

} // namespace zz::game

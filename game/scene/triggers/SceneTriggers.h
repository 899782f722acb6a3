/*
 * Two kinds of component are declared here. Those built on TriggerReceiverComponent can be driven
 * by messages, so they may stand as targets in another trigger's list; the bus, lifecycle and flag
 * triggers derive from MonoBehaviour alone and only send. Public fields mix settings with running
 * state, such as hasFired or isPlaying, which the methods change as they go.
 */
#pragma once
// Scene triggers: a trigger watches for something (a bus event, buttons,
// an animation's end, a delay, a moment of its object's life, a flag) and
// fires its target list; each entry sends its message to every trigger
// receiver on its target object. Every trigger here fires with a null
// argument. Main thread only.
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "game/network/triggers/NamedTrigger.h"
#include "game/shared/EventListeners.h"

namespace zz::game
{

// One line of a trigger's list. The target is a plain pointer that the entry does not own, so Fire
// checks that it is alive each time.
struct TriggerTargetEntry
{
    static constexpr const char* kNoTargetWarning = "TriggerTargetEntry: no target object for the message ";

    ZazavEngine::GameObject* targetObject = nullptr;
    std::string message;

    void Fire(script::Object* argument) const;
    // Returns the list's length after firing, not the number of messages delivered: entries with a
    // dead target count too.
    static int32_t FireAll(const std::vector<TriggerTargetEntry>& list, script::Object* argument);
};

// The receiver contract as a scene component: the argument object and the
// message text; true when the message was recognised.
class TriggerReceiverComponent : public ZazavEngine::MonoBehaviour, public TriggerReceiver
{
public:
    // The overload for subclasses to override. Overriding it hides the std::any one for direct
    // calls on the subclass, but calls through TriggerReceiver still reach that.
    virtual bool OnTrigger(script::Object* argument, const std::string& message);
    // Final, so the unpacking of argument and message stays in one place.
    bool OnTrigger(const std::any& argument, const std::any& payload) final;

protected:
    ZazavEngine::GameObject* Object();
    std::string ObjectName();
};

class TriggerOnAnimationEnd : public TriggerReceiverComponent
{
public:
    static constexpr const char* kPlayMessage = "Play";
    // The clip's name; empty plays the object's own clip.
    std::string clip;
    // The Animation that plays the clip; the object's own when not set.
    ZazavEngine::Component* animationComponent = nullptr;
    std::vector<TriggerTargetEntry> targets;
    // True from Play until the first Update that finds the animation over.
    bool isPlaying = false;

    void Awake();
    void Play();
    void Update();
    bool OnTrigger(script::Object* argument, const std::string& message) override;

private:
    ZazavEngine::GameObject* AnimatedObject();
};

class TriggerOnCombatEvent : public ZazavEngine::MonoBehaviour, public INamedEventListener
{
public:
    std::string eventName;
    std::vector<TriggerTargetEntry> targets;
    // Empty accepts any source; otherwise the source object's name must be equal to it.
    std::string objectFilter;

    void OnEnable();
    void OnDisable();
    void OnNamedEvent(script::String* name, ZazavEngine::GameObject* source) override;
    // Holds the actual matching; the script string overload converts its name and calls this one.
    void OnNamedEvent(const std::string& name, ZazavEngine::GameObject* source);
};

class TriggerOnEvent : public ZazavEngine::MonoBehaviour, public IEventListener
{
public:
    int32_t eventId = 0;
    std::vector<TriggerTargetEntry> targets;
    // Compared with the name of the event's first argument, and consulted only when the event
    // carries arguments.
    std::string objectFilter;

    void OnEnable();
    void OnDisable();
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override;
};

class TriggerOnDelay : public TriggerReceiverComponent
{
public:
    static constexpr const char* kStartMessage = "Start";
    static constexpr const char* kStopMessage = "Stop";
    static constexpr int32_t kTicksUnit = 4;
    static constexpr const char* kUnsupportedUnitError = "TriggerOnDelay: unsupported delay unit ";

    // Works as a switch: Begin does nothing unless it is above zero, and the amount beyond that
    // has no effect.
    float enableValue = 0.0f;
    int32_t tickCount = 0;
    bool isStopped = false;
    // Any unit other than kTicksUnit makes Begin log an error and schedule nothing.
    int32_t delayUnit = kTicksUnit;
    std::vector<TriggerTargetEntry> targets;

    void Begin();
    void Stop() { isStopped = true; }
    bool OnTrigger(script::Object* argument, const std::string& message) override;
};

class TriggerOnKeyPress : public TriggerReceiverComponent
{
public:
    static constexpr const char* kDisableMessage = "Disable";
    static constexpr const char* kEnableMessage = "Enable";

    std::vector<int32_t> buttons;
    // 0 wants the buttons in list order, 1 any one of them, 2 all of them in any order, and 3 any
    // input at all; values above 3 switch the trigger off.
    int32_t matchMode = 0;
    bool fireOnce = false;
    std::vector<TriggerTargetEntry> targets;
    int32_t sequencePosition = 0;
    // Bit i stands for buttons[i], the place in the list, not for the button's number. With
    // buttons {5, 9}, seeing 9 sets bit 1, giving 2.
    int32_t pressedMask = 0;
    // Set by every firing, but it blocks further ones only when fireOnce is on.
    bool hasFired = false;

    void Update();
    void ResetState();
    bool GetHasFired() const { return hasFired; }
    bool OnTrigger(script::Object* argument, const std::string& message) override;

private:
    void Fire();
};

class TriggerOnLifecycle : public ZazavEngine::MonoBehaviour
{
public:
    // Names the one callback that fires the list, by the number it passes to OnPhase; the default
    // 1 is Start.
    int32_t phase = 1;
    std::vector<TriggerTargetEntry> targets;
    bool hasFired = false;

    // Phases 0 to 6 in the engine's order; 0 re-arms.
    void OnEnable();
    void Start() { OnPhase(1); }
    void OnBecameVisible() { OnPhase(2); }
    void OnBecameInvisible() { OnPhase(3); }
    void OnDisable() { OnPhase(4); }
    void OnDestroy() { OnPhase(5); }
    void OnApplicationQuit() { OnPhase(6); }
    void OnPhase(int32_t k);
};

class TriggerOnFlag : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kDefaultLabel = "Flag";
    static constexpr const char* kNotConfiguredWarning = "TriggerOnFlag: no flag configured for ";

    std::string label = kDefaultLabel;
    int32_t flagValue = 0;
    std::vector<TriggerTargetEntry> targets;
    bool isConfigured = false;
    // SetCondition only records the fact; the firing waits for the next Update that finds the
    // trigger armed.
    bool conditionMet = false;
    bool isArmed = false;

    void Arm();
    void SetCondition() { conditionMet = true; }
    void Update();
    int32_t GetFlagValue() const { return flagValue; }
};

// Maps two messages onto two virtual methods that do nothing by default, so a subclass overrides
// just the effect.
class TriggerToggleReceiver : public TriggerReceiverComponent
{
public:
    static constexpr const char* kActivateMessage = "Activate";
    static constexpr const char* kDeactivateMessage = "Deactivate";
    std::string toggleLabel;

    bool OnTrigger(script::Object* argument, const std::string& message) override;
    virtual void Activate() {}
    virtual void Deactivate() {}
};

// Switches its own object on and off, not a separate target.
class TriggerSetActiveReceiver : public TriggerToggleReceiver
{
public:
    void Activate() override;
    void Deactivate() override;
};

// Waits delaySeconds of game time and then plays clipName on its own object; it has no target list
// to fire.
class TriggerOnTimer : public TriggerReceiverComponent
{
public:
    static constexpr const char* kTimerMessage = "StartTimer";
    std::string clipName;
    float delaySeconds = 0;

    void Start();
    bool OnTrigger(script::Object* argument, const std::string& message) override;
};

} // namespace zz::game

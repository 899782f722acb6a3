/*
 * Declares receivers that share one pattern: public fields hold the scene's settings, string
 * constants name the accepted messages, and an OnTrigger override maps a message to an action.
 * Some also act on their own from Start. The sound receiver alone carries playback state from one
 * message to the next, so the order of its messages matters, while the others work from their
 * settings and the objects they find when called.
 */
#pragma once
// The receivers scenes point their triggers at: show and hide, pause and
// resume a clock, play sounds and particles, teleport a unit to a marker,
// post bus events and start a fighter's action. Each answers true for the
// messages it knows and false for any other.
#include <cstdint>
#include <string>

#include "game/scene/triggers/SceneTriggers.h"

namespace zz::game
{

// Switches the renderer and direct children together, with the collider as an optional part when
// hiding.
class TriggerTargetVisibility : public TriggerReceiverComponent
{
public:
    static constexpr const char* kShowMessage = "Show";
    static constexpr const char* kHideMessage = "Hide";
    // False by default, so an object with untouched settings hides itself at Start.
    bool initiallyVisible = false;
    // Affects hiding only; Show enables the collider in either case.
    bool switchColliderOff = false;

    void Start();
    void Show();
    void Hide();
    bool OnTrigger(script::Object* argument, const std::string& message) override;
};

// Pauses or resumes one clock, at once or after a delay that differs by direction.
class TriggerTargetPause : public TriggerReceiverComponent
{
public:
    static constexpr const char* kPauseMessage = "Pause";
    static constexpr const char* kResumeMessage = "Resume";
    static constexpr const char* kNoClockError = "TriggerTargetPause: no clock chosen on ";
    static constexpr const char* kUnknownClockError = "TriggerTargetPause: unknown clock kind ";
    // Converts in both directions: seconds to ticks for a pause, ticks back to seconds for a
    // resume.
    static constexpr int32_t kTicksPerSecond = 60;

    bool pauseOnStart = false;
    // In seconds; zero or less means no wait. The same holds for resumeDelay.
    float pauseDelay = 0;
    float resumeDelay = 0;
    // Apply knows 2 for the game clock, 4 for simulation time and 5 for the input pause; 0 counts
    // as not chosen, and other values are logged and treated as 4.
    int32_t clockKind = 4;

    void Start();
    // The wait of a delayed pause, in simulation ticks.
    static int32_t DelayTicks(float seconds) { return static_cast<int32_t>(seconds) * kTicksPerSecond; }
    // The entry point that honours the delays; Apply switches the clock immediately.
    void Request(bool pause);
    void Apply(bool pause);
    bool OnTrigger(script::Object* argument, const std::string& message) override;
};

// Holds at most one sound handle, so Pause, Resume, FadeOut, Stop and SetVolume act on the latest
// sound only.
class TriggerTargetPlaySFX : public TriggerReceiverComponent
{
public:
    static constexpr const char* kComponentMenu = "Game/Triggers/TriggerTargetPlaySFX";
    static constexpr const char* kPlayMessage = "Play";
    static constexpr const char* kPauseMessage = "Pause";
    static constexpr const char* kResumeMessage = "Resume";
    static constexpr const char* kFadeOutMessage = "FadeOut";
    static constexpr const char* kStopMessage = "Stop";

    std::string soundName;
    bool playOnStart = false;
    bool followTransform = false;
    // The starting volume, copied to currentVolume by Start; later changes go through SetVolume
    // and leave this field alone.
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    // Seconds on the game clock between Play and the sound; zero or less plays at once.
    float delay = 0;
    // Zero when nothing is held. It is not cleared when a sound ends by itself, so a nonzero value
    // does not prove that one is audible.
    int32_t playingHandle = 0;
    // Records the loop setting of the sound behind playingHandle, which PlayNow needs after loop
    // has been changed.
    bool lastPlayLooped = false;
    float currentVolume = 1.0f;

    void Start();
    void OnDestroy() { Shutdown(); }
    void Shutdown();
    void Play();
    void PlayNow();
    void Pause();
    void Resume();
    void FadeOut();
    void Stop();
    float GetVolume() const { return currentVolume; }
    void SetVolume(float value);
    bool OnTrigger(script::Object* argument, const std::string& message) override;
};

// Shows or hides its object along with a particle system, which is referenced separately and may
// sit elsewhere.
class TriggerTargetPlayVFX : public TriggerReceiverComponent
{
public:
    static constexpr const char* kShowMessage = "Show";
    static constexpr const char* kHideMessage = "Hide";
    static constexpr const char* kNoParticlesWarning = "TriggerTargetPlayVFX: no particle system on ";

    bool attachToInterfaceCamera = false;
    // Offset from the interface camera, used only when attachToInterfaceCamera is set and a camera
    // is found.
    float localPosition[3] = {0, 0, 0};
    ZazavEngine::Component* particleSystem = nullptr;

    void Show();
    void Hide();
    bool OnTrigger(script::Object* argument, const std::string& message) override;
};

// The unit to move comes with the message as its argument; the destination is the FixedAnchor on
// this object.
class TriggerTargetTeleport : public TriggerReceiverComponent
{
public:
    static constexpr const char* kTeleportMessage = "Teleport";
    static constexpr const char* kNoUnitWarning = "TriggerTargetTeleport: no unit to move for ";
    static constexpr const char* kNoMarkerWarning = "TriggerTargetTeleport: no position marker on ";

    // True when a unit was moved.
    bool Teleport(script::Object* argument);
    bool OnTrigger(script::Object* argument, const std::string& message) override;
};

// Posts by name, whereas TriggerTargetEvent posts by number.
class TriggerTargetNamedEvent : public TriggerReceiverComponent
{
public:
    static constexpr const char* kPostMessage = "Post";
    std::string eventName;
    bool OnTrigger(script::Object* argument, const std::string& message) override;
};

class TriggerTargetEvent : public TriggerReceiverComponent
{
public:
    static constexpr const char* kPostMessage = "Post";
    static constexpr const char* kUnsetIdWarning = "TriggerTargetEvent: no event id set on ";
    // -1 means unset: the receiver then warns and posts nothing.
    int32_t eventId = -1;
    bool OnTrigger(script::Object* argument, const std::string& message) override;
};

class TriggerTargetUnitAction : public TriggerReceiverComponent
{
public:
    static constexpr const char* kActMessage = "Act";
    // The fighter is set in advance here; the argument of the message is not consulted.
    ZazavEngine::GameObject* targetObject = nullptr;
    std::string actionName;
    bool OnTrigger(script::Object* argument, const std::string& message) override;
};

// Two independent one-shot sounds, either of which may be left without a name.
class TriggerTargetSounds : public TriggerReceiverComponent
{
public:
    static constexpr const char* kFirstMessage = "PlayFirst";
    static constexpr const char* kSecondMessage = "PlaySecond";
    std::string firstSoundName;
    std::string secondSoundName;
    bool OnTrigger(script::Object* argument, const std::string& message) override;
};

} // namespace zz::game

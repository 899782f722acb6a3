/*
 * Turns trigger messages into effects on the scene, the clocks, the audio and the event bus. A
 * message enters through a receiver's OnTrigger, which compares its text, runs the matching action
 * and reports whether the message was known, not whether the action succeeded. Engine access goes
 * through the current trigger scene and sound through GameAudio. Some actions also start from
 * Start, and pauses and sounds can be put off by a delay, in which case a callback finishes the
 * work later from the fields as they are then.
 */
#include "game/scene/triggers/TriggerTargets.h"

#include "engine-api/GameObject.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/scene/FixedAnchor.h"
#include "game/scene/triggers/GameAudio.h"
#include "game/scene/triggers/TriggerScene.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitCompanions.h"

namespace zz::game
{
namespace
{
// Fetched anew for each use so that a scene installed later is picked up.
ITriggerScene& Host()
{
    return TriggerScene::Get();
}
} // namespace

// Visibility.

void TriggerTargetVisibility::Start()
{
    // A hidden start takes the full Hide path, including the optional collider switch. A visible
    // start sets the renderer and children but leaves the collider as the scene has it.
    if (!initiallyVisible)
    {
        Hide();
        return;
    }
    ITriggerScene& scene = Host();
    scene.SetRendererEnabled(Object(), true);
    scene.SetChildrenActive(Object(), true);
}

// Turns the collider on whatever switchColliderOff says. The results are ignored because an object
// without a renderer or collider is acceptable here.
void TriggerTargetVisibility::Show()
{
    ITriggerScene& scene = Host();
    scene.SetRendererEnabled(Object(), true);
    scene.SetColliderEnabled(Object(), true);
    scene.SetChildrenActive(Object(), true);
}

void TriggerTargetVisibility::Hide()
{
    ITriggerScene& scene = Host();
    scene.SetRendererEnabled(Object(), false);
    // With the flag clear the collider keeps its state, so a hidden object can go on colliding.
    if (switchColliderOff)
        scene.SetColliderEnabled(Object(), false);
    scene.SetChildrenActive(Object(), false);
}

bool TriggerTargetVisibility::OnTrigger(script::Object*, const std::string& message)
{
    if (message == kShowMessage)
        Show();
    else if (message == kHideMessage)
        Hide();
    else
        return false;
    return true;
}

// Pause.

void TriggerTargetPause::Start()
{
    if (pauseOnStart)
        Request(true);
}

// Picks the delay by direction and then a clock that will still run during the wait. Each call
// starts a wait of its own; a later request does not cancel an earlier one.
void TriggerTargetPause::Request(bool pause)
{
    float delaySeconds = pause ? pauseDelay : resumeDelay;
    // Written as a negated comparison so that NaN, like zero and negative delays, applies at once.
    if (!(delaySeconds > 0.0f))
    {
        Apply(pause);
        return;
    }
    // The count is built from whole seconds: 2.0 gives 120 ticks, and so does 2.5. The resume
    // branches divide by 60 again and wait 2 seconds.
    int32_t ticks = DelayTicks(delaySeconds);
    if (pause)
        Host().AfterTicks(ticks, [this] { Apply(true); });
    else if (clockKind == 2)
        // The game clock is the one paused: its resume waits on real time.
        Host().AfterRealSeconds(static_cast<float>(ticks / kTicksPerSecond), [this] { Apply(false); });
    else
        // Simulation ticks stand still while the pause holds: a resume waits
        // on the game clock instead.
        Host().AfterGameSeconds(this, static_cast<float>(ticks / kTicksPerSecond), [this] { Apply(false); });
}

// Reads clockKind when it runs, so a delayed request acts on the clock chosen at that moment.
void TriggerTargetPause::Apply(bool pause)
{
    switch (clockKind)
    {
    case 2:
        GameTime::GetGameClock().SetPaused(pause);
        return;
    case 4:
        GameTime::GetSimTime().SetPaused(pause);
        return;
    case 5:
        GameTime::GetInputPause().SetPaused(pause);
        return;
    // Kind 0 only logs; no clock is changed.
    case 0:
        Host().LogError(kNoClockError + ObjectName(), Object());
        return;
    // An unknown kind is logged but still acts, falling back to the simulation clock as kind 4
    // does.
    default:
        Host().LogError(kUnknownClockError + std::to_string(clockKind) + " on " + ObjectName(), Object());
        GameTime::GetSimTime().SetPaused(pause);
        return;
    }
}

bool TriggerTargetPause::OnTrigger(script::Object*, const std::string& message)
{
    if (message == kPauseMessage)
        Request(true);
    else if (message == kResumeMessage)
        Request(false);
    else
        return false;
    return true;
}

// Sound.

void TriggerTargetPlaySFX::Start()
{
    // Must come before Play, which starts the sound at currentVolume and not at the configured
    // volume.
    currentVolume = volume;
    if (playOnStart)
        Play();
}

void TriggerTargetPlaySFX::Shutdown()
{
    // Only a loop needs ending here; a sound that plays once is left to run out. Handle 0 means
    // nothing is held.
    if (loop && playingHandle != 0)
        FadeOut();
}

void TriggerTargetPlaySFX::Play()
{
    // The wait runs on this component and the game clock. Messages arriving during the wait each
    // start another, so two Play messages lead to two PlayNow calls.
    if (delay > 0.0f)
        Host().AfterGameSeconds(this, delay, [this] { PlayNow(); });
    else
        PlayNow();
}

void TriggerTargetPlaySFX::PlayNow()
{
    if (soundName.empty())
        return;
    IGameAudio& audio = GameAudio::Get();
    // Tests how the held sound was started, not the present loop setting, which may have changed
    // since. An earlier sound that did not loop keeps playing while its handle is replaced.
    if (playingHandle != 0 && lastPlayLooped)
        audio.FadeOutSound(playingHandle);
    lastPlayLooped = loop;
    // The volume is read at this point, so SetVolume(0.2) during the delay makes the sound start
    // at 0.2.
    playingHandle = audio.PlaySound(soundName, Host().TransformOf(this), loop, followTransform, currentVolume, pitch);
}

// Keeps the handle, because Resume needs it to find the same sound.
void TriggerTargetPlaySFX::Pause()
{
    GameAudio::Get().PauseSound(playingHandle);
}

void TriggerTargetPlaySFX::Resume()
{
    GameAudio::Get().ResumeSound(playingHandle);
}

void TriggerTargetPlaySFX::FadeOut()
{
    GameAudio::Get().FadeOutSound(playingHandle);
    // Forgetting the handle keeps PlayNow and Shutdown from fading the same sound a second time.
    playingHandle = 0;
}

void TriggerTargetPlaySFX::Stop()
{
    GameAudio::Get().StopSound(playingHandle);
    playingHandle = 0;
}

void TriggerTargetPlaySFX::SetVolume(float value)
{
    // Stored as well as sent on, so the value also holds for the next play when nothing is
    // sounding now.
    currentVolume = value;
    GameAudio::Get().SetVolume(playingHandle, value);
}

bool TriggerTargetPlaySFX::OnTrigger(script::Object*, const std::string& message)
{
    if (message == kPlayMessage)
        Play();
    else if (message == kPauseMessage)
        Pause();
    else if (message == kResumeMessage)
        Resume();
    else if (message == kFadeOutMessage)
        FadeOut();
    else if (message == kStopMessage)
        Stop();
    else
        return false;
    return true;
}

// Particles.

void TriggerTargetPlayVFX::Show()
{
    ITriggerScene& scene = Host();
    // Without an interface camera the object stays under its present parent and is still shown.
    if (attachToInterfaceCamera)
        if (ZazavEngine::Transform* camera = scene.InterfaceCamera(); camera != nullptr)
            scene.AttachUnder(Object(), camera, localPosition[0], localPosition[1], localPosition[2]);
    // Activated before playback, since a particle system on an inactive object does not play.
    scene.SetActive(Object(), true);
    if (!scene.PlayParticles(particleSystem, true))
        scene.LogWarning(kNoParticlesWarning + ObjectName(), Object());
}

void TriggerTargetPlayVFX::Hide()
{
    ITriggerScene& scene = Host();
    scene.SetActive(Object(), false);
    if (!scene.PlayParticles(particleSystem, false))
        scene.LogWarning(kNoParticlesWarning + ObjectName(), Object());
}

bool TriggerTargetPlayVFX::OnTrigger(script::Object*, const std::string& message)
{
    if (message == kShowMessage)
        Show();
    else if (message == kHideMessage)
        Hide();
    else
        return false;
    return true;
}

// Teleport.

bool TriggerTargetTeleport::Teleport(script::Object* argument)
{
    ITriggerScene& scene = Host();
    auto* object = dynamic_cast<ZazavEngine::GameObject*>(argument);
    // A null argument, one that is not a GameObject and a destroyed object all end up as a null
    // unit, and so share one warning.
    Unit* unit = scene.IsAlive(object) ? object->GetComponent<Unit>() : nullptr;
    if (unit == nullptr)
    {
        scene.LogWarning(kNoUnitWarning + ObjectName(), Object());
        return false;
    }
    ZazavEngine::GameObject* self = Object();
    // The destination is the anchor on this receiver's own object. It is checked before the unit
    // is touched, so a failed teleport leaves the unit as it was.
    auto* marker = scene.IsAlive(self) ? self->GetComponent<FixedAnchor>() : nullptr;
    if (marker == nullptr)
    {
        scene.LogWarning(kNoMarkerWarning + ObjectName(), Object());
        return false;
    }
    // Motion is stopped before the move and again after position and facing are set, so the unit
    // does not arrive still moving.
    unit->StopMotion();
    unit->SetPosition(marker->GetWorldPosition());
    unit->SetFacing(1, true);
    unit->StopMotion();
    return true;
}

bool TriggerTargetTeleport::OnTrigger(script::Object* argument, const std::string& message)
{
    if (message != kTeleportMessage)
        return false;
    // The result is dropped: the message was recognised, so the answer is true even if no unit
    // moved.
    Teleport(argument);
    return true;
}

// Events.

bool TriggerTargetNamedEvent::OnTrigger(script::Object*, const std::string& message)
{
    if (message != kPostMessage)
        return false;
    // This receiver's own object goes along with the name; the trigger's argument is not
    // forwarded.
    EventBus::get_Instance()->PostNamed(script::StringNew(eventName.c_str()), Object());
    return true;
}

bool TriggerTargetEvent::OnTrigger(script::Object*, const std::string& message)
{
    if (message != kPostMessage)
        return false;
    // An unset id has no event to post: the bus would raise its key error.
    if (eventId == -1)
    {
        Host().LogWarning(kUnsetIdWarning + ObjectName(), Object());
        return true;
    }
    // The event carries exactly one argument, the object this receiver sits on.
    auto args = script::ArrayOf<script::Object*>::New(1);
    args[0] = Object();
    EventBus::get_Instance()->Post(eventId, args);
    return true;
}

// Action.

bool TriggerTargetUnitAction::OnTrigger(script::Object*, const std::string& message)
{
    if (message != kActMessage)
        return false;
    // A target that is gone or has no CharacterActor is passed over without a log entry, and the
    // message still counts as handled.
    auto* actor = Host().IsAlive(targetObject) ? targetObject->GetComponent<CharacterActor>() : nullptr;
    if (actor != nullptr)
        actor->PlayClip(actionName);
    return true;
}

// Two sounds.

bool TriggerTargetSounds::OnTrigger(script::Object*, const std::string& message)
{
    // A null pointer marks an unknown message, while a known message whose sound has no name gives
    // a pointer to an empty string: it plays nothing but answers true.
    const std::string* name = message == kFirstMessage    ? &firstSoundName
                              : message == kSecondMessage ? &secondSoundName
                                                          : nullptr;
    if (name == nullptr)
        return false;
    if (!name->empty())
        GameAudio::Get().PlaySound(*name, Host().TransformOf(this), false, false, 1.0f, 1.0f);
    return true;
}

} // namespace zz::game

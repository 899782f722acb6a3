/*
 * Declares the scene trigger and receiver components to the script runtime, one chained class
 * entry at a time: name, parent, then the fields and methods listed for it. It runs as one
 * function over the image builder passed in, and installs the game's audio before the first class.
 * Bases are declared ahead of the classes that name them as parent. Members left out of an entry
 * are still used from C++; receivers, for instance, do their work through the virtual OnTrigger,
 * which no entry here lists.
 */
#include "game/scene/triggers/TriggerImage.h"

#include "game/scene/triggers/GameAudio.h"
#include "game/scene/triggers/SceneTriggers.h"
#include "game/scene/triggers/TriggerTargets.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
// Nothing is returned or checked, so a new component needs its own entry here, placed after the
// entry of its parent.
void RegisterTriggerClasses(script::ImageBuilder& image)
{
    // The sound receivers play through GameAudio::Get(), so the audio is installed before any
    // class that uses it is declared.
    GameAudio::Install(&GameAudio::ManagerAudio());
    using Mono = ZazavEngine::MonoBehaviour;
    // Declared first because most entries below name it as their parent.
    image.Class<TriggerReceiverComponent>("", "TriggerReceiver").Parent<Mono>();

    using AE = TriggerOnAnimationEnd;
    // The template argument binds the C++ type and the string gives the script-side name; the two
    // have to stay in step when a class is renamed.
    image.Class<AE>("", "TriggerOnAnimationEnd")
        .Parent<TriggerReceiverComponent>()
        .Field(ZZ_MEMBER(AE, isPlaying))
        .Method(ZZ_MEMBER(AE, Awake))
        .Method(ZZ_MEMBER(AE, Update))
        .Method(ZZ_MEMBER(AE, Play));
    using CE = TriggerOnCombatEvent;
    // Derives from the plain behaviour rather than from the receiver base, and lists only the
    // enable and disable pair.
    image.Class<CE>("", "TriggerOnCombatEvent")
        .Parent<Mono>()
        .Method(ZZ_MEMBER(CE, OnEnable))
        .Method(ZZ_MEMBER(CE, OnDisable));
    using EV = TriggerOnEvent;
    image.Class<EV>("", "TriggerOnEvent")
        .Parent<Mono>()
        .Field(ZZ_MEMBER(EV, eventId))
        .Method(ZZ_MEMBER(EV, OnEnable))
        .Method(ZZ_MEMBER(EV, OnDisable));
    using DL = TriggerOnDelay;
    // No per-frame method is listed for this class; its entry offers Begin and Stop instead.
    image.Class<DL>("", "TriggerOnDelay")
        .Parent<TriggerReceiverComponent>()
        .Field(ZZ_MEMBER(DL, enableValue))
        .Field(ZZ_MEMBER(DL, tickCount))
        .Field(ZZ_MEMBER(DL, isStopped))
        .Field(ZZ_MEMBER(DL, delayUnit))
        .Method(ZZ_MEMBER(DL, Begin))
        .Method(ZZ_MEMBER(DL, Stop));
    using KP = TriggerOnKeyPress;
    // The progress fields are listed beside the settings, so sequencePosition, pressedMask and
    // hasFired are visible to the runtime too.
    image.Class<KP>("", "TriggerOnKeyPress")
        .Parent<TriggerReceiverComponent>()
        .Field(ZZ_MEMBER(KP, matchMode))
        .Field(ZZ_MEMBER(KP, fireOnce))
        .Field(ZZ_MEMBER(KP, sequencePosition))
        .Field(ZZ_MEMBER(KP, pressedMask))
        .Field(ZZ_MEMBER(KP, hasFired))
        .Method(ZZ_MEMBER(KP, Update))
        .Method(ZZ_MEMBER(KP, ResetState))
        .Method(ZZ_MEMBER(KP, GetHasFired));
    using LC = TriggerOnLifecycle;
    // All the methods listed here are engine messages, which the engine calls itself as the
    // object's state changes.
    image.Class<LC>("", "TriggerOnLifecycle")
        .Parent<Mono>()
        .Field(ZZ_MEMBER(LC, phase))
        .Field(ZZ_MEMBER(LC, hasFired))
        .Method(ZZ_MEMBER(LC, OnEnable))
        .Method(ZZ_MEMBER(LC, Start))
        .Method(ZZ_MEMBER(LC, OnBecameVisible))
        .Method(ZZ_MEMBER(LC, OnBecameInvisible))
        .Method(ZZ_MEMBER(LC, OnDisable))
        .Method(ZZ_MEMBER(LC, OnDestroy))
        .Method(ZZ_MEMBER(LC, OnApplicationQuit));
    using FL = TriggerOnFlag;
    image.Class<FL>("", "TriggerOnFlag")
        .Parent<Mono>()
        .Field(ZZ_MEMBER(FL, flagValue))
        .Field(ZZ_MEMBER(FL, isConfigured))
        .Field(ZZ_MEMBER(FL, conditionMet))
        .Field(ZZ_MEMBER(FL, isArmed))
        .Method(ZZ_MEMBER(FL, Arm))
        .Method(ZZ_MEMBER(FL, Update))
        .Method(ZZ_MEMBER(FL, SetCondition))
        .Method(ZZ_MEMBER(FL, GetFlagValue));
    // Must stay ahead of TriggerSetActiveReceiver, whose parent it is.
    image.Class<TriggerToggleReceiver>("", "TriggerToggleReceiver").Parent<TriggerReceiverComponent>();
    // The one entry whose parent is itself a derived receiver, giving a chain of three declared
    // classes.
    image.Class<TriggerSetActiveReceiver>("", "TriggerSetActiveReceiver").Parent<TriggerToggleReceiver>();
    using TM = TriggerOnTimer;
    image.Class<TM>("", "TriggerOnTimer")
        .Parent<TriggerReceiverComponent>()
        .Field(ZZ_MEMBER(TM, delaySeconds))
        .Method(ZZ_MEMBER(TM, Start));

    using VI = TriggerTargetVisibility;
    // Show and Hide are not listed: they are reached from Start and from OnTrigger in C++.
    image.Class<VI>("", "TriggerTargetVisibility")
        .Parent<TriggerReceiverComponent>()
        .Field(ZZ_MEMBER(VI, initiallyVisible))
        .Field(ZZ_MEMBER(VI, switchColliderOff))
        .Method(ZZ_MEMBER(VI, Start));
    using PA = TriggerTargetPause;
    // Request and Apply stay out of the entry; Start and OnTrigger lead to them.
    image.Class<PA>("", "TriggerTargetPause")
        .Parent<TriggerReceiverComponent>()
        .Field(ZZ_MEMBER(PA, pauseOnStart))
        .Field(ZZ_MEMBER(PA, pauseDelay))
        .Field(ZZ_MEMBER(PA, resumeDelay))
        .Field(ZZ_MEMBER(PA, clockKind))
        .Method(ZZ_MEMBER(PA, Start));
    using SF = TriggerTargetPlaySFX;
    // OnDestroy is listed because it forwards to Shutdown, which fades a loop that is still
    // playing. Shutdown and PlayNow themselves are internal steps and are not listed.
    image.Class<SF>("", "TriggerTargetPlaySFX")
        .Parent<TriggerReceiverComponent>()
        .Field(ZZ_MEMBER(SF, playOnStart))
        .Field(ZZ_MEMBER(SF, followTransform))
        .Field(ZZ_MEMBER(SF, volume))
        .Field(ZZ_MEMBER(SF, pitch))
        .Field(ZZ_MEMBER(SF, loop))
        .Field(ZZ_MEMBER(SF, delay))
        .Method(ZZ_MEMBER(SF, Start))
        .Method(ZZ_MEMBER(SF, OnDestroy))
        .Method(ZZ_MEMBER(SF, Play))
        .Method(ZZ_MEMBER(SF, Pause))
        .Method(ZZ_MEMBER(SF, Resume))
        .Method(ZZ_MEMBER(SF, FadeOut))
        .Method(ZZ_MEMBER(SF, Stop))
        .Method(ZZ_MEMBER(SF, GetVolume))
        .Method(ZZ_MEMBER(SF, SetVolume));
    using VF = TriggerTargetPlayVFX;
    image.Class<VF>("", "TriggerTargetPlayVFX")
        .Parent<TriggerReceiverComponent>()
        .Field(ZZ_MEMBER(VF, attachToInterfaceCamera));
    // This receiver has no settings and no engine messages of its own, so the name and the parent
    // are the whole entry.
    image.Class<TriggerTargetTeleport>("", "TriggerTargetTeleport").Parent<TriggerReceiverComponent>();
    image.Class<TriggerTargetNamedEvent>("", "TriggerTargetNamedEvent").Parent<TriggerReceiverComponent>();
    using TE = TriggerTargetEvent;
    // An eventId left at its default of -1 makes the receiver warn instead of posting.
    image.Class<TE>("", "TriggerTargetEvent").Parent<TriggerReceiverComponent>().Field(ZZ_MEMBER(TE, eventId));
    image.Class<TriggerTargetUnitAction>("", "TriggerTargetUnitAction").Parent<TriggerReceiverComponent>();
    image.Class<TriggerTargetSounds>("", "TriggerTargetSounds").Parent<TriggerReceiverComponent>();
}
} // namespace zz::game

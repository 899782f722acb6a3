#pragma once
// What the actor needs of the fighter's animation player: the current
// clip's frame, frame count and name, the clips it has, set-up from a state
// set, playback with a state's frame events, and the event listener it
// feeds. The animation player implements it; tests use a fake.
#include <cstdint>
#include <vector>

#include "game/data/actions/ActionSet.h"

namespace zz::game
{

class ActionStateActor;

class IActorAnimation
{
public:
    virtual ~IActorAnimation() = default;
    // -1 without a current clip.
    virtual int32_t GetCurrentFrame() const = 0;
    // 0 without a current clip.
    virtual int32_t GetCurrentFrameCount() const = 0;
    // Null without a current clip.
    virtual const Text* GetCurrentClipName() const = 0;
    virtual bool HasClip(TextView name) const = 0;
    virtual void AddClip(TextView name) = 0;
    // Appends the set's tracks.
    virtual void Initialise(const ActionSet& set) = 0;
    virtual void Play(TextView clipName, int32_t loopLimit, int32_t mask, bool keepIfCurrent, int32_t fadeTicks,
                      const std::vector<ActionEvent>& frameEvents) = 0;
    virtual void StopAll() = 0;
    // Events the player does not handle itself reach the listener's
    // TriggerTransition.
    virtual void AddListener(ActionStateActor* listener) = 0;
};

} // namespace zz::game

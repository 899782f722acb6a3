#include "game/combat/actor/AnimationPlayerPort.h"

#include "game/combat/actor/ActionStateActor.h"
#include "game/data/TextUtf.h"

namespace zz::game
{

int32_t AnimationPlayerPort::GetCurrentFrame() const
{
    return player_.GetCurrentFrame();
}

int32_t AnimationPlayerPort::GetCurrentFrameCount() const
{
    return player_.GetCurrent() != nullptr ? player_.GetCurrentFrameCount() : 0;
}

const Text* AnimationPlayerPort::GetCurrentClipName() const
{
    const AnimationTrack* track = player_.GetCurrent();
    if (track == nullptr)
        return nullptr;
    clipName_ = FromUtf8(track->name);
    return &clipName_;
}

bool AnimationPlayerPort::HasClip(TextView name) const
{
    AnimationView* view = player_.GetAnimation();
    return view != nullptr && view->GetState(ToUtf8(name)) != nullptr;
}

void AnimationPlayerPort::AddClip(TextView name)
{
    // Headless, the player's value store takes the clip as a state of its
    // own; the engine component's clips come with the fighter's asset.
    if (auto* values = dynamic_cast<ValueAnimationView*>(player_.GetAnimation()))
        values->AddState(ToUtf8(name), 0.0f);
}

void AnimationPlayerPort::Initialise(const ActionSet& set)
{
    // The action scripts carry no clip frames yet: the player takes its
    // tracks from the clip component's states.
    (void)set;
    player_.Initialise(nullptr);
}

void AnimationPlayerPort::Play(TextView clipName, int32_t loopLimit, int32_t mask, bool keepIfCurrent,
                               int32_t fadeTicks, const std::vector<ActionEvent>& frameEvents)
{
    RootMotionMask rootMask{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
    player_.Play(ToUtf8(clipName), fadeTicks, &frameEvents, loopLimit, rootMask, keepIfCurrent);
}

void AnimationPlayerPort::StopAll()
{
    player_.StopAll();
}

void AnimationPlayerPort::AddListener(ActionStateActor* listener)
{
    player_.AddListener(listener);
}

} // namespace zz::game

/*
 * Adapts an AnimationPlayer to the interface the actor works with. The player is held by reference
 * and not owned, so it must outlive the port.
 */
#pragma once
// The actor's view of the fighter's AnimationPlayer.
#include <memory>

#include "game/combat/actor/ActorAnimation.h"
#include "game/combat/animation/AnimationPlayer.h"

namespace zz::game
{

class AnimationPlayerPort final : public IActorAnimation
{
public:
    explicit AnimationPlayerPort(AnimationPlayer& player) : player_(player) {}

    int32_t GetCurrentFrame() const override;
    int32_t GetCurrentFrameCount() const override;
    const Text* GetCurrentClipName() const override;
    bool HasClip(TextView name) const override;
    void AddClip(TextView name) override;
    void Initialise(const ActionSet& set) override;
    void Play(TextView clipName, int32_t loopLimit, int32_t mask, bool keepIfCurrent, int32_t fadeTicks,
              const std::vector<ActionEvent>& frameEvents) override;
    void StopAll() override;
    void AddListener(ActionStateActor* listener) override;

    AnimationPlayer& Player() const { return player_; }

private:
    AnimationPlayer& player_;
    // Backs the pointer that GetCurrentClipName returns. The next call that finds a clip
    // overwrites it, so a caller that keeps the name must copy it.
    mutable Text clipName_;
};

} // namespace zz::game

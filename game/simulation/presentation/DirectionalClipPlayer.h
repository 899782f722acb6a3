#pragma once
// Plays the clips of an engine Animation forward or backward in unscaled
// real time, for interface animations (panels sliding in and out). It
// advances the clips itself, so it keeps running at time scale 0; when the
// clips are done it runs its finish callbacks, optionally sends a message
// to a receiver and optionally deactivates the animated object. Unrelated to
// the fighters' tick-locked playback. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "game/combat/animation/AnimationView.h"

namespace ZazavEngine
{
class Animation;
class GameObject;
} // namespace ZazavEngine

namespace zz::game
{

enum class PlayDirection : int32_t
{
    Reverse = -1,
    Toggle = 0,
    Forward = 1,
};

// The clips of one Animation as the player drives them: the states, the
// component's switch and sampling, and which clips are playing.
class ClipAnimation
{
public:
    virtual ~ClipAnimation() = default;
    virtual AnimationView& View() = 0;
    // Empty name: whether any clip plays.
    virtual bool IsPlaying(const std::string& name) = 0;
    // Empty name: the default clip.
    virtual void Play(const std::string& name) = 0;
};

class DirectionalClipPlayer : public ZazavEngine::MonoBehaviour
{
public:
    // A finish callback; a one-shot one is dropped once it ran.
    struct FinishCallback
    {
        std::function<void()> call;
        bool oneShot = false;
        bool IsValid() const { return static_cast<bool>(call); }
    };

    std::vector<FinishCallback> onFinished;
    // The older notification path beside onFinished.
    ZazavEngine::GameObject* eventReceiver = nullptr;
    std::string callWhenFinished;
    ZazavEngine::Animation* animation = nullptr;
    int32_t lastDirection = 0;
    int32_t disableDirection = 0;
    bool notify = false;
    // The player whose finish callbacks are running.
    static inline DirectionalClipPlayer* current = nullptr;

    // The player on the animation's object (added when missing), or null
    // when the object is inactive and enableCondition is not 1.
    static DirectionalClipPlayer* Play(ZazavEngine::Animation* animation, const std::string& clipName,
                                       PlayDirection direction, int32_t enableCondition, int32_t disableCondition);
    static DirectionalClipPlayer* Play(ZazavEngine::Animation* animation, const std::string& clipName,
                                       PlayDirection direction)
    {
        return Play(animation, clipName, direction, 0, 0);
    }
    static DirectionalClipPlayer* Play(ZazavEngine::Animation* animation, PlayDirection direction)
    {
        return Play(animation, std::string(), direction, 0, 0);
    }
    void Play(const std::string& clipName, PlayDirection direction);
    bool get_isPlaying();
    void Reset();

    // The engine's messages.
    void Start();
    void Update();

    // Seams: the clips of an Animation (the engine component by default) and
    // the real-time frame delta (the engine's unscaled delta by default).
    using ClipsMaker = std::unique_ptr<ClipAnimation> (*)(ZazavEngine::Animation* animation);
    static inline ClipsMaker makeClips = nullptr;
    static inline float (*realTimeDelta)() = nullptr;

private:
    ClipAnimation* Clips();
    bool Matches(AnimationStateView& state, const std::string& clipName) const;

    std::unique_ptr<ClipAnimation> clips;
    ZazavEngine::Animation* clipsOf = nullptr;
};

void RegisterDirectionalClipPlayerClasses(script::ImageBuilder& image);

} // namespace zz::game

#pragma once
// The player's view of the engine's clip component and its per-clip states:
// state by name, enumeration, time, weight, speed, wrap mode, enabled, clip
// length and one Sample per rendered frame. ValueAnimationView stores the
// values and samples nothing (headless runs and tests);
// EngineAnimationView drives an engine Animation.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZazavEngine
{
class Animation;
class AnimationClip;
class AnimationState;
} // namespace ZazavEngine

namespace zz::game
{

// Engine wrap modes the player uses.
struct AnimationWrap
{
    static constexpr uint8_t Loop = 2;
    static constexpr uint8_t ClampForever = 8;
};

class AnimationStateView
{
public:
    virtual ~AnimationStateView() = default;
    virtual const std::string& GetName() const = 0;
    // False when the state has no clip (a warning at track construction).
    virtual bool HasClip() const = 0;
    // The engine clip; null headless or without clip.
    virtual ZazavEngine::AnimationClip* GetClip() const { return nullptr; }
    virtual float GetLength() const = 0;
    virtual float GetTime() const = 0;
    virtual void SetTime(float value) = 0;
    virtual float GetWeight() const = 0;
    virtual void SetWeight(float value) = 0;
    virtual float GetSpeed() const = 0;
    virtual void SetSpeed(float value) = 0;
    virtual uint8_t GetWrapMode() const = 0;
    virtual void SetWrapMode(uint8_t value) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool value) = 0;
};

class AnimationView
{
public:
    virtual ~AnimationView() = default;
    // Null when there is no state of that name.
    virtual AnimationStateView* GetState(const std::string& name) = 0;
    virtual int32_t GetStateCount() = 0;
    virtual AnimationStateView* GetStateAt(int32_t index) = 0;
    virtual void SetPlayAutomatically(bool on) = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual void Sample() = 0;
};

class ValueAnimationState final : public AnimationStateView
{
public:
    ValueAnimationState(std::string name, float length, bool hasClip = true)
        : name(std::move(name)), length(length), hasClip(hasClip)
    {
    }
    const std::string& GetName() const override { return name; }
    bool HasClip() const override { return hasClip; }
    float GetLength() const override { return length; }
    float GetTime() const override { return time; }
    void SetTime(float value) override { time = value; }
    float GetWeight() const override { return weight; }
    void SetWeight(float value) override { weight = value; }
    float GetSpeed() const override { return speed; }
    void SetSpeed(float value) override { speed = value; }
    uint8_t GetWrapMode() const override { return wrapMode; }
    void SetWrapMode(uint8_t value) override { wrapMode = value; }
    bool IsEnabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }

    std::string name;
    float length;
    bool hasClip;
    float time = 0.0f;
    float weight = 0.0f;
    float speed = 1.0f;
    uint8_t wrapMode = 0;
    bool enabled = false;
};

class ValueAnimationView final : public AnimationView
{
public:
    // Appends a state in enumeration order and returns it.
    ValueAnimationState& AddState(const std::string& name, float length, bool hasClip = true);
    AnimationStateView* GetState(const std::string& name) override;
    int32_t GetStateCount() override { return static_cast<int32_t>(states.size()); }
    AnimationStateView* GetStateAt(int32_t index) override;
    void SetPlayAutomatically(bool on) override { playAutomatically = on; }
    void SetEnabled(bool on) override { enabled = on; }
    void Sample() override { ++sampleCount; }

    std::vector<std::unique_ptr<ValueAnimationState>> states;
    bool playAutomatically = true;
    bool enabled = true;
    int32_t sampleCount = 0;
};

// Over the engine component: its states are wrapped once, in the engine's
// enumeration order, on first use.
class EngineAnimationView final : public AnimationView
{
public:
    explicit EngineAnimationView(ZazavEngine::Animation* animation) : animation(animation) {}
    AnimationStateView* GetState(const std::string& name) override;
    int32_t GetStateCount() override;
    AnimationStateView* GetStateAt(int32_t index) override;
    void SetPlayAutomatically(bool on) override;
    void SetEnabled(bool on) override;
    void Sample() override;

private:
    void Wrap();
    ZazavEngine::Animation* animation;
    std::vector<std::unique_ptr<AnimationStateView>> states;
    bool wrapped = false;
};

} // namespace zz::game

/*
 * Looks up clip states by name or index, over stored values or a live engine component. Both views
 * own their states through unique_ptr, so a pointer handed out stays valid while the vector grows
 * and ends with the view. In the engine view the lookups and the count first run Wrap, which reads
 * the component's state list once; the setters and Sample go straight to the component. An unknown
 * name or index gives null, which the caller must check.
 */
#include "game/combat/animation/AnimationView.h"

#include "engine-api/Animation.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{
ValueAnimationState& ValueAnimationView::AddState(const std::string& name, float length, bool hasClip)
{
    states.push_back(std::make_unique<ValueAnimationState>(name, length, hasClip));
    return *states.back();
}
AnimationStateView* ValueAnimationView::GetState(const std::string& name)
{
    // Names are not checked for duplicates when added, so the first state added under a name is
    // the one found.
    for (auto& s : states)
        if (s->name == name)
            return s.get();
    return nullptr;
}
AnimationStateView* ValueAnimationView::GetStateAt(int32_t index)
{
    if (index < 0 || index >= GetStateCount())
        return nullptr;
    return states[static_cast<size_t>(index)].get();
}
namespace
{
bool Live(ZazavEngine::Object* o)
{
    // A non-null pointer is not enough: the engine's own conversion to bool must also accept the
    // object.
    return o != nullptr && ZazavEngine::Object::op_Implicit(o);
}

// One engine state; the engine keeps its clip, the root keeps the wrapper.
class EngineAnimationState final : public AnimationStateView
{
public:
    explicit EngineAnimationState(ZazavEngine::AnimationState* state)
        : state(state), name(state != nullptr ? lookup_detail::Utf8(state->get_name()) : std::string())
    {
    }
    const std::string& GetName() const override { return name; }
    bool HasClip() const override { return Live(S()->get_clip()); }
    ZazavEngine::AnimationClip* GetClip() const override
    {
        // Reduced to null unless Live, so GetClip and HasClip agree on what counts as a clip.
        ZazavEngine::AnimationClip* clip = S()->get_clip();
        return Live(clip) ? clip : nullptr;
    }
    float GetLength() const override { return S()->get_length(); }
    float GetTime() const override { return S()->get_time(); }
    void SetTime(float value) override { S()->set_time(value); }
    float GetWeight() const override { return S()->get_weight(); }
    void SetWeight(float value) override { S()->set_weight(value); }
    float GetSpeed() const override { return S()->get_speed(); }
    void SetSpeed(float value) override { S()->set_speed(value); }
    uint8_t GetWrapMode() const override { return static_cast<uint8_t>(S()->get_wrapMode()); }
    void SetWrapMode(uint8_t value) override { S()->set_wrapMode(static_cast<ZazavEngine::WrapMode>(value)); }
    bool IsEnabled() const override { return enabled; }
    void SetEnabled(bool value) override
    {
        // IsEnabled answers from this copy, so it shows what was last set through this wrapper,
        // not a change made on the engine state directly.
        enabled = value;
        S()->set_enabled(value);
    }

private:
    ZazavEngine::AnimationState* S() const { return state.Get(); }
    script::Rooted<ZazavEngine::AnimationState> state;
    std::string name;
    bool enabled = false;
};
} // namespace

void EngineAnimationView::Wrap()
{
    // A flag rather than a test for an empty list, so a component without states is not enumerated
    // again. States the component gains later are not picked up.
    if (wrapped)
        return;
    wrapped = true;
    int32_t n = animation->GetStateCount();
    for (int32_t i = 0; i < n; ++i)
    {
        ZazavEngine::AnimationState* s = animation->GetStateAtIndex(i);
        // Skipped nulls close the gap, so an index here can be lower than the engine's: with a
        // null at engine index 1, engine state 2 becomes index 1.
        if (s != nullptr)
            states.push_back(std::make_unique<EngineAnimationState>(s));
    }
}

AnimationStateView* EngineAnimationView::GetState(const std::string& name)
{
    Wrap();
    for (auto& s : states)
        if (s->GetName() == name)
            return s.get();
    return nullptr;
}

int32_t EngineAnimationView::GetStateCount()
{
    Wrap();
    return static_cast<int32_t>(states.size());
}

AnimationStateView* EngineAnimationView::GetStateAt(int32_t index)
{
    Wrap();
    if (index < 0 || index >= static_cast<int32_t>(states.size()))
        return nullptr;
    return states[static_cast<size_t>(index)].get();
}

void EngineAnimationView::SetPlayAutomatically(bool on)
{
    animation->set_playAutomatically(on);
}

void EngineAnimationView::SetEnabled(bool on)
{
    animation->set_enabled(on);
}

void EngineAnimationView::Sample()
{
    animation->Sample();
}
} // namespace zz::game

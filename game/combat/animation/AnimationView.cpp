#include "game/combat/animation/AnimationView.h"

namespace zz::game
{
ValueAnimationState& ValueAnimationView::AddState(const std::string& name, float length, bool hasClip)
{
    states.push_back(std::make_unique<ValueAnimationState>(name, length, hasClip));
    return *states.back();
}
AnimationStateView* ValueAnimationView::GetState(const std::string& name)
{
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
AnimationStateView* EngineAnimationView::GetState(const std::string&) { return nullptr; }
int32_t EngineAnimationView::GetStateCount() { return 0; }
AnimationStateView* EngineAnimationView::GetStateAt(int32_t) { return nullptr; }
void EngineAnimationView::SetPlayAutomatically(bool) {}
void EngineAnimationView::SetEnabled(bool) {}
void EngineAnimationView::Sample() {}
void EngineAnimationView::Wrap() {}
} // namespace zz::game

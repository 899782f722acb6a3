#include "game/combat/animation/AnimationEvents.h"

namespace zz::game
{
const PoolType TimedAnimationEvent::Type{"TimedAnimationEvent",
                                         []() -> std::unique_ptr<IPoolable> { return std::make_unique<TimedAnimationEvent>(); }};
int16_t AnimationCallbackTable::RegisterCallback(const AnimationEventCallback&) { return -1; }
AnimationEventCallback AnimationCallbackTable::GetCallback(int32_t) { return {}; }
int32_t AnimationCallbackTable::Count() { return 0; }
void AnimationCallbackTable::Clear() {}
void TimedAnimationEvent::Reset() {}
void TimedAnimationEvent::WriteState(GameBinaryWriter&) {}
void TimedAnimationEvent::ReadState(GameBinaryReader&) {}
} // namespace zz::game

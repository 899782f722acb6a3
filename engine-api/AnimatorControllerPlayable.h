#pragma once

// ZazavEngine.Experimental.Director.AnimatorControllerPlayable: a value type
// holding one Playable (the controller node), as the state-machine callbacks
// receive it.

#include "engine-api/Playables.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine::Experimental::Director
{
struct AnimatorControllerPlayable
{
    Playable handle;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    Playable get_node() const { return handle; }
    static Playable ToPlayable(AnimatorControllerPlayable playable) { return playable.handle; }
    bool IsValid() { return handle.IsValid(); }
    int32_t get_inputCount() { return handle.get_inputCount(); }
    Playable GetInput(int32_t index) { return handle.GetInput(index); }
    bool Equals(script::Object* other) { return handle.Equals(other); }
    int32_t GetHashCode() const { return handle.GetHashCode(); }
};

void RegisterAnimatorControllerPlayable(script::ImageBuilder& image);
} // namespace ZazavEngine::Experimental::Director
